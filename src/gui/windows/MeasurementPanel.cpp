/*
 * Keeps a measurement, target and display settings for each of eight channels, and turns the
 * present channel's into measured, target and predicted curves. User changes go from the controls
 * into the channel's tuning, then back through ShowControls, so the tuning is what counts and the
 * widgets only mirror it. MeasurementChanged redoes the smoothing and target and passes on to
 * Recompute, which adds the filter cascade, aligns the levels, measures the deviation and draws.
 * SetCascade enters at Recompute, reusing the smoothed points. No curve appears until SetCascade
 * has given a rate above zero, since the rate starts at 0.
 */
#include "windows/MeasurementPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "windows/LevelColumnDialog.h"

namespace vqm::gui {

namespace {

const QColor kMeasuredColour(0xb8, 0xc4, 0xe8);
const QColor kTargetColour(0x7c, 0xf0, 0x7c);
const QColor kPredictedColour(0xff, 0xd0, 0x40);
// The span the deviation figures cover. Recompute lowers the upper end to half the sample rate
// where that is less.
constexpr double kDeviationLowHz = 20.0;
constexpr double kDeviationHighHz = 20000.0;

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString Figure(double v) { return QString::number(v, 'f', 2); }

// Switches to kHz from 1000 up: 300 gives "300 Hz", 20000 gives "20 kHz".
QString Hz(double v) { return v >= 1000.0 ? QString::number(v / 1000.0) + " kHz" : QString::number(v) + " Hz"; }

}  // namespace

// Every extension the measuring tools give the layouts the reader takes (REW's text
// export, .frd, CSV and TAB text of AutoEq, Klippel and Audio Precision), in both cases.
const QString MeasurementPanel::kMeasurementFilter = QStringLiteral(
    "Measurements (*.txt *.TXT *.csv *.CSV *.frd *.FRD *.tsv *.TSV *.dat *.DAT);;All files (*)");

// The chart may be null, in which case the curves are still computed but not drawn. An empty
// reader makes the two file buttons do nothing, and an empty chooser counts as no column chosen.
MeasurementPanel::MeasurementPanel(PeqChart* chart, FileReader reader, QWidget* parent,
                                   ColumnChooser chooser)
    : QWidget(parent), chart_(chart), reader_(std::move(reader)), chooser_(std::move(chooser)) {
    setObjectName("MeasurementPanel");
    BuildUi();
    ShowControls();
}

void MeasurementPanel::BuildUi() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    MeasurementButton = new QPushButton("&Measurement...", this);
    MeasurementButton->setObjectName("MeasurementButton");
    MeasurementButton->setToolTip(
        "Read a measured response for this channel: REW's text export, .frd, CSV, Klippel or Audio "
        "Precision text");
    MeasurementLabel = new QLabel(this);
    MeasurementLabel->setObjectName("MeasurementLabel");
    ClearMeasurementButton = new QPushButton("Clear", this);
    ClearMeasurementButton->setObjectName("ClearMeasurementButton");
    ClearMeasurementButton->setToolTip("Forget this channel's measurement");
    auto* smoothingLabel = new QLabel("Smoothing", this);
    SmoothingComboBox = new QComboBox(this);
    SmoothingComboBox->setObjectName("SmoothingComboBox");
    // The divisor is kept as item data, so the tuning stores 12 for "1/12 octave" and not the
    // entry's index, 3.
    for (int n : kSmoothings) SmoothingComboBox->addItem(n == 0 ? QStringLiteral("None") : QStringLiteral("1/%1 octave").arg(n), n);
    smoothingLabel->setBuddy(SmoothingComboBox);

    auto* targetLabel = new QLabel("&Target", this);
    TargetComboBox = new QComboBox(this);
    TargetComboBox->setObjectName("TargetComboBox");
    // The order must match the values of Target::Kind, because ShowControls and ControlsChanged
    // cast between the index and the kind.
    TargetComboBox->addItems({"Flat", "Tilt", "House curve"});
    TargetComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    targetLabel->setBuddy(TargetComboBox);
    TiltSpinBox = new QDoubleSpinBox(this);
    TiltSpinBox->setObjectName("TiltSpinBox");
    TiltSpinBox->setRange(-3.0, 3.0);
    TiltSpinBox->setSingleStep(0.1);
    TiltSpinBox->setDecimals(2);
    TiltSpinBox->setSuffix(" dB/oct");
    TiltSpinBox->setToolTip("Slope of the target through 0 dB at 1 kHz (negative: falling towards the treble)");
    HouseCurveButton = new QPushButton("&House curve...", this);
    HouseCurveButton->setObjectName("HouseCurveButton");
    HouseCurveButton->setToolTip("Read a target curve (same formats as a measurement)");
    auto* alignLabel = new QLabel("Alig&n level", this);
    AlignLowSpinBox = new QDoubleSpinBox(this);
    AlignLowSpinBox->setObjectName("AlignLowSpinBox");
    AlignHighSpinBox = new QDoubleSpinBox(this);
    AlignHighSpinBox->setObjectName("AlignHighSpinBox");
    for (QDoubleSpinBox* box : {AlignLowSpinBox, AlignHighSpinBox}) {
        box->setRange(10.0, 96000.0);
        box->setDecimals(0);
        box->setSuffix(" Hz");
        box->setSingleStep(10.0);
        box->setToolTip("Measured and predicted curves are moved in level to sit on the target on average "
                        "over this range");
    }
    alignLabel->setBuddy(AlignLowSpinBox);
    // Boxes without a caption of their own, named for screen readers.
    TiltSpinBox->setAccessibleName("Target tilt");
    AlignHighSpinBox->setAccessibleName("Align level to");
    DeviationLabel = new QLabel(this);
    DeviationLabel->setObjectName("DeviationLabel");

    // The rows set their own spacing: the grid's differs across and down, so nested rows
    // would otherwise get none and captions would touch their boxes.
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    // The list's type is spelled out because buttons and a label have no common pointer type the
    // compiler could deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{MeasurementButton, MeasurementLabel, ClearMeasurementButton})
        first->addWidget(w);
    first->addSpacing(12);
    first->addWidget(smoothingLabel);
    first->addWidget(SmoothingComboBox);
    first->addStretch(1);
    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(targetLabel);
    second->addWidget(TargetComboBox);
    second->addWidget(TiltSpinBox);
    second->addWidget(HouseCurveButton);
    second->addSpacing(12);
    second->addWidget(alignLabel);
    second->addWidget(AlignLowSpinBox);
    second->addWidget(new QLabel("to", this));
    second->addWidget(AlignHighSpinBox);
    second->addStretch(1);
    grid->addLayout(first, 0, 0);
    grid->addLayout(second, 1, 0);
    DeviationLabel->setWordWrap(true);
    grid->addWidget(DeviationLabel, 2, 0);
    // Spin boxes legible on the window's dark blue, like the table's cells.
    setStyleSheet("QDoubleSpinBox { background-color: #ffffff; color: #000000; }"
                  "QDoubleSpinBox:disabled { background-color: #c8d0e4; color: #505868; }"
                  "QLabel#DeviationLabel { color: #ffd040; }");
    MeasurementLabel->setMinimumWidth(120);
    // ShowControls shortens the file name to this maximum width, so changing it also changes where
    // names are cut.
    MeasurementLabel->setMaximumWidth(220);

    connect(MeasurementButton, &QPushButton::clicked, this, [this] {
        std::string text;
        QString name;
        if (reader_ &&
            reader_(kMeasurementFilter,
                    "Open measurement (REW text, .frd, CSV, Klippel, Audio Precision)", text, name))
            LoadMeasurementText(text, name);
    });
    // Also reached from ControlsChanged, which clicks this button when "House curve" is picked
    // before any curve has been read.
    connect(HouseCurveButton, &QPushButton::clicked, this, [this] {
        std::string text;
        QString name;
        if (reader_ && reader_(kMeasurementFilter,
                               "Open house curve (same formats as a measurement)", text, name))
            LoadHouseCurveText(text, name);
    });
    connect(ClearMeasurementButton, &QPushButton::clicked, this, [this] { ClearMeasurement(); });
    // Connected only after the boxes are filled. Adding the first entry selects index 0, and
    // setting a range from 10 lifts a spin box off 0; either would run ControlsChanged and
    // overwrite the tuning's defaults with half-built controls.
    connect(SmoothingComboBox, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
    connect(TargetComboBox, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
    connect(TiltSpinBox, &QDoubleSpinBox::valueChanged, this, [this] { ControlsChanged(); });
    connect(AlignLowSpinBox, &QDoubleSpinBox::valueChanged, this, [this] { ControlsChanged(); });
    connect(AlignHighSpinBox, &QDoubleSpinBox::valueChanged, this, [this] { ControlsChanged(); });
}

// Copies the present tuning into the widgets. Each setter may emit a change signal, and showing_
// makes ControlsChanged ignore these; otherwise the first one would write the other boxes' old
// values, perhaps those of another channel, back into the tuning.
void MeasurementPanel::ShowControls() {
    showing_ = true;
    const ChannelTuning& t = Tuning();
    const QString shown =
        t.measurementColumn.isEmpty()
            ? t.measurementName
            : QStringLiteral("%1 (%2)").arg(t.measurementName, t.measurementColumn);
    // A long file name loses its middle, so the column chosen at its end stays in sight.
    MeasurementLabel->setText(t.measured.Empty()
                                  ? QStringLiteral("(no measurement for Ch%1)").arg(channel_ + 1)
                                  : MeasurementLabel->fontMetrics().elidedText(
                                        shown, Qt::ElideMiddle, MeasurementLabel->maximumWidth()));
    // The tooltip keeps the whole name with its column. LoadMeasurementText takes it from here for
    // its message.
    MeasurementLabel->setToolTip(shown);
    ClearMeasurementButton->setEnabled(!t.measured.Empty());
    // findData gives -1 for a smoothing that isn't in the list; the box then shows "None" while
    // the tuning keeps its value.
    SmoothingComboBox->setCurrentIndex(std::max(0, SmoothingComboBox->findData(t.smoothing)));
    TargetComboBox->setCurrentIndex(static_cast<int>(t.target.kind));
    TiltSpinBox->setValue(t.target.tiltDbPerOctave);
    TiltSpinBox->setEnabled(t.target.kind == vqm::Target::Kind::Tilt);
    HouseCurveButton->setText(t.target.kind == vqm::Target::Kind::House && !t.houseName.isEmpty()
                                  ? t.houseName
                                  : QStringLiteral("&House curve..."));
    AlignLowSpinBox->setValue(t.alignLowHz);
    AlignHighSpinBox->setValue(t.alignHighHz);
    showing_ = false;
}

// Out-of-range indexes are clamped: -1 becomes 0 and 9 becomes 7. The curves drawn here still use
// the rate and sections of the last SetCascade, so the new channel's own have to follow in another
// call.
void MeasurementPanel::SetChannel(int channelIndex) {
    channel_ = std::clamp(channelIndex, 0, static_cast<int>(tunings_.size()) - 1);
    ShowControls();
    MeasurementChanged();
}

// Takes over all the controls at once, whichever one changed, then shows them again because the
// kind of target decides whether the tilt box is enabled and what the house curve button says.
void MeasurementPanel::ControlsChanged() {
    if (showing_) return;
    ChannelTuning& t = Current();
    t.smoothing = SmoothingComboBox->currentData().toInt();
    const auto kind = static_cast<vqm::Target::Kind>(TargetComboBox->currentIndex());
    if (kind == vqm::Target::Kind::House && t.target.house.Empty()) {
        // A house curve needs its file first; the choice waits for it.
        showing_ = true;
        // Puts the box back to the kind still in force, with showing_ set so that this doesn't
        // come back into ControlsChanged. If the file is then read, LoadHouseCurveText sets the
        // kind to House; if it is cancelled or refused, the old target simply stays.
        TargetComboBox->setCurrentIndex(static_cast<int>(t.target.kind));
        showing_ = false;
        HouseCurveButton->click();
        return;
    }
    t.target.kind = kind;
    t.target.tiltDbPerOctave = TiltSpinBox->value();
    t.alignLowHz = AlignLowSpinBox->value();
    t.alignHighHz = AlignHighSpinBox->value();
    ShowControls();
    MeasurementChanged();
}

// Works only on the caller's column and read and leaves the tuning alone, which is what makes
// "nothing changed" in its messages true. Callers store the result only after it returns true.
bool MeasurementPanel::Read(const std::string& text, const QString& name, const QString& what,
                            QString& column, vqm::MeasurementRead& read) {
    const auto choose = [this, &name](const std::vector<vqm::MeasurementColumn>& columns,
                                      int& number) {
        return chooser_ && chooser_(name, columns, number);
    };
    if (!ReadMeasurementWithColumn(text, column, read, choose)) {
        emit message(
            QStringLiteral(
                "%1 has %2 level columns and none was chosen - %3 not read, nothing changed.")
                .arg(name)
                .arg(read.levelColumns.size())
                .arg(what),
            true);
        return false;
    }
    // ReadMeasurementWithColumn returns true for a refused text as well, so the reading itself is
    // checked here.
    if (!read.ok) {
        emit message(QStringLiteral("%1, %2 - %3 not read, nothing changed.")
                         .arg(name, Text(read.error), what),
                     true);
        return false;
    }
    // A file that lists no level columns has none to name, so a column asked for by the caller is
    // dropped and doesn't appear beside the file name.
    if (read.levelColumns.empty()) column.clear();
    return true;
}

bool MeasurementPanel::LoadMeasurementText(const std::string& text, const QString& name,
                                           const QString& wanted) {
    vqm::MeasurementRead read;
    QString column = wanted;
    if (!Read(text, name, QStringLiteral("measurement"), column, read)) return false;
    ChannelTuning& t = Current();
    t.measured = read.response;
    t.measurementName = name;
    t.measurementColumn = column;
    // The tuning is complete before anything is shown or emitted. The window's slots look at it
    // when measurementReplaced and message arrive, for instance to decide whether a fit is
    // available.
    ShowControls();
    MeasurementChanged();
    emit measurementReplaced();
    QString note = QStringLiteral("Ch%1: measurement %2 read, %3 points from %4 to %5.")
                       .arg(channel_ + 1)
                       .arg(MeasurementLabel->toolTip())
                       .arg(t.measured.Size())
                       .arg(Hz(t.measured.hz.front()), Hz(t.measured.hz.back()));
    for (const std::string& n : read.notes) note += " " + Text(n) + ".";
    emit message(note, false);
    return true;
}

// Reading a curve also selects it as the target, which completes a choice that ControlsChanged put
// off. measurementReplaced isn't emitted, as the measured response stays the same.
bool MeasurementPanel::LoadHouseCurveText(const std::string& text, const QString& name,
                                          const QString& wanted) {
    vqm::MeasurementRead read;
    QString column = wanted;
    if (!Read(text, name, QStringLiteral("house curve"), column, read)) return false;
    ChannelTuning& t = Current();
    t.target.house = read.response;
    t.target.kind = vqm::Target::Kind::House;
    t.houseName = column.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, column);
    ShowControls();
    MeasurementChanged();
    emit message(
        QStringLiteral("Ch%1: house curve %2 is the target.").arg(channel_ + 1).arg(t.houseName),
        false);
    return true;
}

// Only the response and its names go; the channel's smoothing, target and alignment range are kept
// for its next measurement.
void MeasurementPanel::ClearMeasurement() {
    ChannelTuning& t = Current();
    t.measured = vqm::FrequencyResponse{};
    t.measurementName.clear();
    t.measurementColumn.clear();
    ShowControls();
    MeasurementChanged();
    emit measurementReplaced();
}

// To be called whenever the measurement, smoothing, target or channel changes, as Recompute reads
// smoothed_ and targetAtPoints_ without checking that they are current. A smoothing the library
// doesn't accept is treated as none.
void MeasurementPanel::MeasurementChanged() {
    const ChannelTuning& t = Tuning();
    smoothed_ = vqm::SmoothResponse(t.measured, vqm::IsValidSmoothing(t.smoothing) ? t.smoothing : 0);
    targetAtPoints_ = vqm::TargetDb(t.target, smoothed_.hz);
    // Recompute gets as far as the grid only with a rate above 0, so 0 here never matches and
    // forces a rebuild at the new points.
    gridFs_ = 0.0;  // the grid follows the smoothed points
    Recompute();
}

// The short path for filter edits: the smoothing and target stay as they are, and the grid is
// rebuilt only if the rate differs.
void MeasurementPanel::SetCascade(double fs, const std::vector<vqm::BiquadCoefficients>& chipSections) {
    fs_ = fs;
    sections_ = chipSections;
    Recompute();
}

// Clears the shown curves and offsets first, so that the early return without a measurement or
// rate leaves nothing old in the accessors or on the chart.
void MeasurementPanel::Recompute() {
    measuredShown_ = vqm::FrequencyResponse{};
    predictedShown_ = vqm::FrequencyResponse{};
    targetShown_.clear();
    measuredOffset_ = predictedOffset_ = 0.0;
    const ChannelTuning& t = Tuning();
    // Written as a negation so that a NaN rate is turned away too.
    if (smoothed_.Empty() || !(fs_ > 0.0)) {
        DeviationLabel->setText(QString());
        Draw();
        return;
    }
    if (gridFs_ != fs_) {
        grid_ = vqm::ResponseGrid(smoothed_.hz, fs_);
        gridFs_ = fs_;
    }
    const std::size_t n = grid_.Size();  // the points below fs/2
    grid_.CascadeDb(sections_, cascadeDb_);
    predictedShown_.hz = grid_.Frequencies();
    predictedShown_.db.resize(n);
    // The prediction is the sum in dB: 80 dB measured with +3 dB from the cascade gives 83 dB.
    // Index i must mean the same frequency in both, so the grid has to hold the leading smoothed
    // points. At 48 kHz, points from 24 kHz up get no prediction, and this curve can be shorter
    // than the measured one.
    for (std::size_t i = 0; i < n; ++i) predictedShown_.db[i] = smoothed_.db[i] + cascadeDb_[i];

    // The two boxes may be set either way round: 3000 to 300 is taken as 300 to 3000.
    double lo = std::min(t.alignLowHz, t.alignHighHz), hi = std::max(t.alignLowHz, t.alignHighHz);
    // Both curves must have points in the range. One above half the rate, say 30 to 40 kHz at 48
    // kHz, can succeed for the measured curve and fail for the predicted one; both are then
    // aligned again below, so they share one range.
    bool aligned = vqm::AlignmentOffsetDb(smoothed_.hz, smoothed_.db, targetAtPoints_, lo, hi, measuredOffset_) &&
                   vqm::AlignmentOffsetDb(predictedShown_.hz, predictedShown_.db, targetAtPoints_, lo, hi,
                                          predictedOffset_);
    if (!aligned) {
        // No point of the measurement in the range: align over all of it instead.
        lo = 0.0;
        hi = 1e12;
        vqm::AlignmentOffsetDb(smoothed_.hz, smoothed_.db, targetAtPoints_, lo, hi, measuredOffset_);
        vqm::AlignmentOffsetDb(predictedShown_.hz, predictedShown_.db, targetAtPoints_, lo, hi, predictedOffset_);
    }
    measuredShown_.hz = smoothed_.hz;
    measuredShown_.db = smoothed_.db;
    for (double& v : measuredShown_.db) v += measuredOffset_;
    // Each curve has its own offset, so a plain level change doesn't count as deviation. If the
    // cascade only lowers everything by 6 dB, the predicted offset comes out 6 dB higher and the
    // two curves coincide over their common points.
    for (double& v : predictedShown_.db) v += predictedOffset_;
    targetShown_ = targetAtPoints_;

    // At 48 kHz the limit stays at 20 kHz, at 32 kHz it drops to 16 kHz. The measured curve is
    // judged over the same span, so that the before and after figures can be compared.
    const double devHigh = std::min(kDeviationHighHz, fs_ / 2.0);
    vqm::Deviation before, after;
    const bool haveBefore =
        vqm::DeviationOver(measuredShown_.hz, measuredShown_.db, targetShown_, kDeviationLowHz, devHigh, before);
    const bool haveAfter =
        vqm::DeviationOver(predictedShown_.hz, predictedShown_.db, targetShown_, kDeviationLowHz, devHigh, after);
    QString text;
    // Without a figure for both curves no numbers are shown, though the alignment note may still
    // be.
    if (haveBefore && haveAfter)
        text = QStringLiteral("From the target, %1 to %2: predicted RMS %3 dB, largest %4 dB (measured RMS %5 dB, largest %6 dB)")
                   .arg(Hz(kDeviationLowHz), Hz(devHigh), Figure(after.rmsDb), Figure(after.maxDb),
                        Figure(before.rmsDb), Figure(before.maxDb));
    if (!aligned) text += QStringLiteral(" - no measured point in the alignment range: aligned over all points");
    DeviationLabel->setText(text);
    Draw();
}

// Without a measurement or rate the list is empty and is still handed over, so that it replaces
// the earlier traces.
void MeasurementPanel::Draw() {
    if (!chart_) return;
    std::vector<PeqChart::Trace> traces;
    if (!measuredShown_.Empty()) {
        const ChannelTuning& t = Tuning();
        const QString smoothing = t.smoothing ? QStringLiteral(", 1/%1 oct").arg(t.smoothing) : QString();
        traces.push_back({measuredShown_.hz, measuredShown_.db, kMeasuredColour,
                          QStringLiteral("Measured%1 (level %2 dB)").arg(smoothing).arg(measuredOffset_, 0, 'f', 1), false});
        QString target = QStringLiteral("Target: flat");
        if (t.target.kind == vqm::Target::Kind::Tilt)
            target = QStringLiteral("Target: tilt %1 dB/oct").arg(t.target.tiltDbPerOctave, 0, 'f', 2);
        if (t.target.kind == vqm::Target::Kind::House) target = QStringLiteral("Target: ") + t.houseName;
        // The target has one value per smoothed point, so it goes with the measured frequencies;
        // the predicted trace needs its own list, which may be shorter.
        traces.push_back({measuredShown_.hz, targetShown_, kTargetColour, target, true});
        traces.push_back({predictedShown_.hz, predictedShown_.db, kPredictedColour,
                          QStringLiteral("Predicted, as the chip holds Ch%1 (level %2 dB)")
                              .arg(channel_ + 1)
                              .arg(predictedOffset_, 0, 'f', 1),
                          false});
    }
    chart_->SetTraces(std::move(traces));
}

}  // namespace vqm::gui
