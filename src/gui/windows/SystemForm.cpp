/*
 * Turns the register image, the ticked outputs and the drivers' measurements into the curves and
 * notes of one window. Recompute is the centre: it settles the rate and the drivers, asks a signal
 * path model for one response per way, sums them, then calls Draw and ShowNotes. Image and rate
 * changes arrive through ScheduleRecompute, which folds a burst into one run; controls that alter
 * just the look of the chart call Draw, which works from the stored results. paths_ runs parallel
 * to ways_, so a change of ways_ must be followed by Recompute before anything draws. Time
 * responses are held apart and exist while a time view is shown.
 */
#include "windows/SystemForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/ToolHost.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Mixersunit.h"
#include "charts/SystemChart.h"
#include "coeff/Measurement.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/RegisterChange.h"
#include "windows/LevelColumnDialog.h"
#include "windows/MeasurementPanel.h"
#include "windows/SystemDesign.h"
#include "windows/SystemFormUi.h"

namespace vqm::gui {

namespace {

// The Parametric EQ window's channel colours, one per output.
const QColor kWayColours[SystemForm::kOutputs] = {
    QColor(0x4f, 0xc3, 0xf7), QColor(0xff, 0xb7, 0x4d), QColor(0x81, 0xc7, 0x84),
    QColor(0xf0, 0x62, 0x92), QColor(0xba, 0x68, 0xc8), QColor(0xff, 0xf1, 0x76),
    QColor(0x4d, 0xd0, 0xe1), QColor(0xbc, 0xaa, 0xa4)};
const QColor kSumColour(0xff, 0xff, 0xff);
const QColor kPowerSumColour(0xff, 0x50, 0x50);
// The rate is polled while the window is visible, because it is read from the data clocks and
// compared with fs_, not taken from the register observer.
constexpr int kRateCheckIntervalMs = 250;
// Below this the level is taken as nothing at all (a path the input does not reach).
constexpr double kSilentDb = -300.0;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// From 1000 up the value is written in kHz: 20000 gives "20 kHz", 999 gives "999 Hz".
QString Hz(double v) {
    return v >= 1000.0 ? QString::number(v / 1000.0) + " kHz" : QString::number(v) + " Hz";
}

// The output counts from 0 and is not checked here; callers pass an entry of ways_ or an index
// below kOutputs.
char OutputLetter(int output) {
    return vqm::kOutputMappings[static_cast<std::size_t>(output)].letter;
}

// Tests for exact zeros, not for a low level, so a strongly attenuated path is not reported as
// unreached. A response without points counts as silent too.
bool Silent(const vqm::PathResponse& r) {
    return std::all_of(r.response.begin(), r.response.end(),
                       [](const std::complex<double>& v) { return std::norm(v) == 0.0; });
}

}  // namespace

// The window is found again by the object name its constructor sets and by being a direct child of
// the host window. Changing either would open a second window on each call.
SystemForm* ShowSystemForm(IToolHost& host) {
    auto* form = host.HostWindow().findChild<SystemForm*>("SystemForm", Qt::FindDirectChildrenOnly);
    if (!form) form = new SystemForm(host);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// The host window is the parent and so owns the form, while Qt::Window keeps it a window of its
// own. The controls are filled before Connect, so setting them up triggers no handler. The closing
// Recompute clears stale_, so the first show computes again just when something changed in
// between.
SystemForm::SystemForm(IToolHost& host)
    : QWidget(&host.HostWindow(), Qt::Window),
      host_(host),
      ui_(std::make_unique<SystemFormUi>()),
      rateTimer_(new QTimer(this)) {
    setObjectName("SystemForm");
    ui_->setupUi(this);
    // Each item carries its View value as data, and both directions of the lookup go through that
    // data, so the list could be reordered without touching the enum.
    const std::pair<const char*, View> views[] = {{"Magnitude", View::Magnitude},
                                                  {"Phase", View::Phase},
                                                  {"Phase, unwrapped", View::UnwrappedPhase},
                                                  {"Phase without delay", View::PhaseWithoutDelay},
                                                  {"Group delay", View::GroupDelay},
                                                  {"Impulse response", View::Impulse},
                                                  {"Step response", View::Step}};
    for (const auto& [name, view] : views) ui_->ViewComboBox->addItem(name, static_cast<int>(view));
    ShowDelayControls();
    for (int p = 0; p < kOutputs; ++p) {
        ui_->WayCheckBoxes[static_cast<std::size_t>(p)]->setChecked(
            std::find(ways_.begin(), ways_.end(), p) != ways_.end());
        ShowMeasurementState(p);
    }
    rateTimer_->setObjectName("SystemRateTimer");
    rateTimer_->setInterval(kRateCheckIntervalMs);
    openState_.title = "Open driver measurement";
    Connect();
    observerId_ =
        host_.Image().AddChangeObserver([this](const vqm::RegisterChange& c) { ImageChanged(c); });
    Recompute();
}

// The observer's lambda holds this form's pointer, so it must be gone before the form is. The host
// and its image have to outlive the window for the same reason.
SystemForm::~SystemForm() { host_.Image().RemoveChangeObserver(observerId_); }

// Uses activated, clicked and textEdited, which Qt emits for the user's actions and not for
// setCurrentIndex, setChecked or setText. The public setters can therefore move the widgets
// without being called back. The delay's valueChanged is the exception and needs its own guard.
void SystemForm::Connect() {
    connect(ui_->InputComboBox, &QComboBox::activated, this,
            [this](int index) { SetInput(index + 1); });
    connect(ui_->ViewComboBox, &QComboBox::activated, this, [this](int index) {
        SetView(static_cast<View>(ui_->ViewComboBox->itemData(index).toInt()));
    });
    // valueChanged also fires when ShowDelayControls writes the box. Without the guard the box's
    // rounded number would replace the exact delay that was just fitted or set.
    connect(ui_->DelaySpinBox, &QDoubleSpinBox::valueChanged, this, [this](double ms) {
        if (showingDelay_) return;
        delaySeconds_ = ms / 1000.0;
        Draw();
    });
    connect(ui_->DelayFitButton, &QPushButton::clicked, this, [this] {
        if (FitDelay()) Draw();
    });
    // The sums are computed whether or not they are shown, so ticking them needs a redraw alone.
    // The drivers' box below changes the paths themselves and needs the full recompute.
    for (QCheckBox* box : {ui_->SumCheckBox, ui_->PowerSumCheckBox})
        connect(box, &QCheckBox::clicked, this, [this] { Draw(); });
    connect(ui_->AcousticCheckBox, &QCheckBox::clicked, this, [this] { Recompute(); });
    for (int p = 0; p < kOutputs; ++p) {
        const auto i = static_cast<std::size_t>(p);
        connect(ui_->WayCheckBoxes[i], &QCheckBox::clicked, this, [this] {
            ReadControls();
            Recompute();
        });
        connect(ui_->WayNameEdits[i], &QLineEdit::textEdited, this, [this] { Draw(); });
        connect(ui_->MeasurementButtons[i], &QPushButton::clicked, this,
                [this, p] { ChooseMeasurement(p); });
        connect(ui_->ClearButtons[i], &QPushButton::clicked, this,
                [this, p] { ClearMeasurement(p); });
    }
    // fs_ keeps the old rate until Recompute has run, so the difference is seen again at the next
    // tick if the scheduled run has not come yet.
    connect(rateTimer_, &QTimer::timeout, this, [this] {
        if (host_.DataClocks().GetSampleRateHz() != fs_) ScheduleRecompute();
    });
    connect(ui_->CrossoverButton, &QPushButton::clicked, this, [this] { OpenCrossover(); });
    connect(ui_->AlignButton, &QPushButton::clicked, this, [this] { OpenAlign(); });
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

namespace {

// The dialog of that type replaced by a new one, for the window's ways as they are now.
template <typename Dialog>
Dialog* Reopen(SystemForm& form, IToolHost& host, const char* name) {
    // deleteLater leaves the old dialog among the children until the event loop runs. Clearing its
    // name keeps a second reopening within the same event from finding the dying dialog in place
    // of the live one.
    if (auto* old = form.findChild<Dialog*>(name, Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
        old->setObjectName(QString());
    }
    auto* dialog = new Dialog(host, form);
    // The dialog deletes itself when closed, so the returned pointer must not be kept beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

}  // namespace

CrossoverDialog* SystemForm::OpenCrossover() { return Reopen<CrossoverDialog>(*this, host_, "CrossoverDialog"); }

AlignDialog* SystemForm::OpenAlign() { return Reopen<AlignDialog>(*this, host_, "AlignDialog"); }

void SystemForm::showEvent(QShowEvent* event) {
    // Changes made while the window was hidden are taken now, before it is seen.
    if (stale_ || host_.DataClocks().GetSampleRateHz() != fs_) Recompute();
    // The timer runs between show and hide; a rate changed while it stood still is caught by the
    // comparison above.
    rateTimer_->start();
    QWidget::showEvent(event);
}

void SystemForm::hideEvent(QHideEvent* event) {
    rateTimer_->stop();
    QWidget::hideEvent(event);
}

void SystemForm::ImageChanged(const vqm::RegisterChange&) {
    // Every block on a path can matter (mixer, biquads, routing, volumes, mutes, output
    // words, the rate): any change is followed, but a load or a replay that sends many
    // registers in a row is followed once, after the event that sent them.
    ScheduleRecompute();
}

// A hidden window just notes that it is stale and leaves the work to showEvent. A visible one
// queues a single zero-delay call: if a load writes 200 registers, the first sets pending_ and the
// other 199 return at once, giving one Recompute.
void SystemForm::ScheduleRecompute() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    if (pending_) return;
    pending_ = true;
    // A direct Recompute in the meantime clears pending_, and the queued call then does nothing.
    // Having this as context object, the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (pending_) Recompute();
    });
}

// Makes ways_ and input_ follow the widgets. Going through the boxes in order keeps ways_
// ascending and free of duplicates: boxes 0 and 2 ticked give {0, 2}. paths_ still belongs to the
// old ways afterwards, so callers recompute next.
void SystemForm::ReadControls() {
    ways_.clear();
    for (int p = 0; p < kOutputs; ++p)
        if (ui_->WayCheckBoxes[static_cast<std::size_t>(p)]->isChecked()) ways_.push_back(p);
    input_ = ui_->InputComboBox->currentIndex() + 1;
}

// Input numbers outside 1 to 8 go to the nearest end: 0 becomes 1 and 9 becomes 8. The box counts
// from 0, hence the shift by one here and back in ReadControls.
void SystemForm::SetInput(int input) {
    ui_->InputComboBox->setCurrentIndex(std::clamp(input, 1, 8) - 1);
    ReadControls();
    Recompute();
}

// The list passes through the check boxes, which drops its order, duplicates and numbers that are
// no output: {3, 1, 3, 9} becomes {1, 3}.
void SystemForm::SetWays(const std::vector<int>& outputs) {
    for (int p = 0; p < kOutputs; ++p)
        ui_->WayCheckBoxes[static_cast<std::size_t>(p)]->setChecked(
            std::find(outputs.begin(), outputs.end(), p) != outputs.end());
    ReadControls();
    Recompute();
}

void SystemForm::SetWayName(int output, const QString& name) {
    if (output < 0 || output >= kOutputs) return;
    ui_->WayNameEdits[static_cast<std::size_t>(output)]->setText(name);
    // setText does not emit textEdited, so the new label has to be drawn from here.
    Draw();
}

// view_ is set first, because the delay controls, the time responses and the drawing all depend on
// it. A delay fit that fails leaves delayFitted_ false, and the next visit to that view tries
// again.
void SystemForm::SetView(View view) {
    const bool wasTime = IsTimeView(view_);
    view_ = view;
    // findData gives -1 for a view the list does not hold; the maximum turns that into the first
    // entry instead of an empty box.
    ui_->ViewComboBox->setCurrentIndex(
        std::max(0, ui_->ViewComboBox->findData(static_cast<int>(view))));
    // The first look at the phase without delay takes out the sum's own delay.
    if (view_ == View::PhaseWithoutDelay && !delayFitted_) FitDelay();
    ShowDelayControls();
    // Each time response holds both impulse and step, so switching between those two views reuses
    // it. It is computed on entering a time view and dropped on leaving, and Recompute renews it
    // in between.
    if (IsTimeView(view_) && !wasTime) ComputeTimeResponses();
    if (!IsTimeView(view_)) timeResponses_.clear();
    Draw();
}

void SystemForm::SetDelaySeconds(double seconds) {
    delaySeconds_ = seconds;
    // A delay set from outside counts as fitted, so the first look at the view without delay does
    // not replace it.
    delayFitted_ = true;
    ShowDelayControls();
    Draw();
}

// Fits to the sum of the last Recompute and leaves the drawing to the caller. The upper end stays
// within half the rate: at 32 kHz the band ends at 16 kHz, at 48 kHz at 20 kHz. On failure the
// delay and the controls stay as they were.
bool SystemForm::FitDelay() {
    double delay = 0.0;
    if (!vqm::BestFitDelaySeconds(sum_, kDelayFitLowHz, std::min(kDelayFitHighHz, fs_ / 2.0),
                                  delay))
        return false;
    delaySeconds_ = delay;
    delayFitted_ = true;
    ShowDelayControls();
    return true;
}

void SystemForm::ShowDelayControls() {
    const bool shown = view_ == View::PhaseWithoutDelay;
    // Marks the change as the form's own while the box is written, so that the box's handler
    // ignores it. The box shows milliseconds and the member holds seconds: 0.00125 appears as
    // 1.25.
    showingDelay_ = true;
    ui_->DelaySpinBox->setValue(delaySeconds_ * 1000.0);
    showingDelay_ = false;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->DelayLabel, ui_->DelaySpinBox, ui_->DelayFitButton})
        w->setVisible(shown);
    // Powers have no phase and no time response.
    ui_->PowerSumCheckBox->setEnabled(view_ == View::Magnitude);
}

// The order matters. PrepareDrivers decides acoustic_, which Shown reads, and the sums are taken
// after Shown so that they include the drivers. ShowNotes comes last and rewrites the message
// label, so a caller with a message of its own must show it after this returns.
void SystemForm::Recompute() {
    // Cleared at the start, which turns a call still queued by ScheduleRecompute into a no-op.
    pending_ = false;
    stale_ = false;
    ++recomputes_;
    const double fs = host_.DataClocks().GetSampleRateHz();
    if (fs != fs_ || hz_.empty()) {
        fs_ = fs;
        hz_ = vqm::LogFrequencies(kLowHz, fs_ / 2.0, kPointsPerOctave);
    }
    PrepareDrivers();
    const vqm::SignalPath model(host_.Image(), fs_, hz_);
    // The grid is taken back from the model, so that the x values drawn are the ones its responses
    // belong to.
    hz_ = model.Frequencies();
    std::vector<vqm::PathResponse> paths;
    // Outputs count from 0 in this class and from 1 in the model. Pushing in the order of ways_ is
    // what makes paths_[i] the path of output ways_[i].
    for (int p : ways_) paths.push_back(model.Response(input_, p + 1));
    paths_ = Shown(std::move(paths));
    sum_ = vqm::CoherentSum(paths_);
    powerSumDb_ = vqm::PowerSumDb(paths_);
    if (IsTimeView(view_)) ComputeTimeResponses();
    ui_->RateLabel->setText(QStringLiteral("fs %1 kHz").arg(fs_ / 1000.0));
    Draw();
    ShowNotes();
}

// The letter always leads and the trimmed name follows if there is one: output 0 named " woofer "
// reads "S woofer", and "S woofer (driver)" when the curves are acoustic.
QString SystemForm::WayLabel(int output) const {
    const QString name = ui_->WayNameEdits[static_cast<std::size_t>(output)]->text().trimmed();
    const QString letter(QChar(OutputLetter(output)));
    const QString way = name.isEmpty() ? letter : letter + " " + name;
    return acoustic_ ? way + QStringLiteral(" (driver)") : way;
}

// Leaves one entry per way and the sum after them, or nothing at all without ways; DrawTime relies
// on that layout. acoustic_ and the drivers must already be up to date, since Shown applies them
// here as well.
void SystemForm::ComputeTimeResponses() {
    timeResponses_.clear();
    if (ways_.empty()) return;
    // The same model on the grid an inverse FFT turns into samples at the chip's rate.
    const std::size_t length = vqm::TimeResponseLength(fs_, kTimeResponseSeconds);
    const vqm::SignalPath model(host_.Image(), fs_, vqm::TimeResponseFrequencies(fs_, length));
    // The lead in whole samples: 0.001 s at 48000 Hz is 48, at 44100 Hz it is 44.1 and rounds to
    // 44.
    const auto lead = static_cast<std::size_t>(std::lround(kTimeLeadSeconds * fs_));
    std::vector<vqm::PathResponse> paths;
    for (int p : ways_) paths.push_back(model.Response(input_, p + 1));
    paths = Shown(std::move(paths));
    for (const vqm::PathResponse& r : paths)
        timeResponses_.push_back(vqm::TimeResponses(r, fs_, lead));
    timeResponses_.push_back(vqm::TimeResponses(vqm::CoherentSum(paths), fs_, lead));
}

// A driver is made again just when its stored rate differs from fs_, so ordinary register changes
// cost nothing here. A driverRate of 0 marks a newly read file.
void SystemForm::PrepareDrivers() {
    for (DriverMeasurement& m : measurements_) {
        if (m.response.Empty() || m.driverRate == fs_) continue;
        m.driver = vqm::DriverResponseOf(m.response, fs_);
        m.driverRate = fs_;
    }
    // all_of is true for an empty list, so having no ways must be excluded explicitly. One way
    // without a measurement turns the drivers off for all of them, which keeps the sum from mixing
    // acoustic and electrical responses.
    acoustic_ = ui_->AcousticCheckBox->isChecked() && !ways_.empty() &&
                std::all_of(ways_.begin(), ways_.end(), [this](int p) {
                    return !measurements_[static_cast<std::size_t>(p)].response.Empty();
                });
}

// Expects the paths in the order of ways_, because the position alone tells which driver belongs
// to which path.
std::vector<vqm::PathResponse> SystemForm::Shown(std::vector<vqm::PathResponse> paths) const {
    if (!acoustic_) return paths;
    for (std::size_t i = 0; i < paths.size(); ++i)
        paths[i] = vqm::AcousticResponse(
            paths[i], measurements_[static_cast<std::size_t>(ways_[i])].driver.response);
    return paths;
}

// The default is the magnitude view; the time views do not come here, as Draw hands them to
// DrawTime first. Levels below kSilentDb become minus infinity, so -310 dB is passed on as no
// level, not as a very low one.
std::vector<double> SystemForm::Curve(const vqm::PathResponse& r) const {
    switch (view_) {
        case View::Phase:
            return vqm::PhaseDegrees(r);
        case View::UnwrappedPhase:
            return vqm::UnwrappedPhaseDegrees(r);
        case View::PhaseWithoutDelay:
            return vqm::PhaseWithoutDelayDegrees(r, delaySeconds_);
        case View::GroupDelay: {
            std::vector<double> ms = vqm::GroupDelaySeconds(r);
            for (double& v : ms) v *= 1000.0;
            return ms;
        }
        default: {
            std::vector<double> db = vqm::MagnitudeDb(r);
            for (double& v : db)
                if (v < kSilentDb) v = -std::numeric_limits<double>::infinity();
            return db;
        }
    }
}

QString SystemForm::Caption() const {
    return QStringLiteral("fs %1 kHz, input %2%3")
        .arg(fs_ / 1000.0)
        .arg(QChar(vqm::kInputLetters[static_cast<std::size_t>(input_ - 1)]))
        .arg(acoustic_ ? QStringLiteral(", predicted acoustic (drivers through the chip)")
                       : QString());
}

// Works from the stored results without asking the model, which makes it cheap enough for every
// keystroke in a name field. It needs paths_, ways_ and hz_ to come from the same Recompute.
void SystemForm::Draw() {
    if (IsTimeView(view_)) {
        DrawTime();
        return;
    }
    SystemChart::Scale scale;
    scale.axis = SystemChart::Axis::LogFrequency;
    scale.minX = kLowHz;
    scale.maxX = fs_ / 2.0;
    scale.caption = Caption();
    // Stays 0 except for the wrapped phase. There the period of 360 tells the chart that 179 and
    // -179 degrees are 2 degrees apart, not 358.
    double wrap = 0.0;
    switch (view_) {
        case View::Phase:
            scale.unit = QStringLiteral("degrees");
            scale.fixed = true;
            scale.minY = -180.0;
            scale.maxY = 180.0;
            wrap = 360.0;
            break;
        case View::UnwrappedPhase:
            scale.unit = QStringLiteral("degrees");
            break;
        case View::PhaseWithoutDelay:
            scale.unit = QStringLiteral("degrees");
            scale.caption +=
                QStringLiteral(", delay %1 ms removed").arg(delaySeconds_ * 1000.0, 0, 'f', 4);
            break;
        case View::GroupDelay:
            scale.unit = QStringLiteral("ms");
            break;
        default:
            scale.unit = QStringLiteral("dB");
            scale.span = 60.0;
            scale.minY = -60.0;
            scale.maxY = 6.0;
            break;
    }
    std::vector<SystemChart::Trace> traces;
    // The sums first, under the ways: where the ways lie on the sum (in phase) they show.
    if (paths_.size() > 1 && ui_->SumCheckBox->isChecked()) {
        // With a single way the sum would merely repeat it, so it is drawn from two ways up.
        SystemChart::Trace t;
        t.x = hz_;
        t.y = Curve(sum_);
        t.colour = kSumColour;
        t.label = QStringLiteral("Sum");
        t.width = 2.4;
        t.wrapPeriod = wrap;
        traces.push_back(std::move(t));
    }
    // The view is tested as well as the box, because the box can stay ticked while it is disabled
    // in the other views.
    if (paths_.size() > 1 && ui_->PowerSumCheckBox->isChecked() && view_ == View::Magnitude) {
        SystemChart::Trace t;
        t.x = hz_;
        t.y = powerSumDb_;
        for (double& v : t.y)
            if (v < kSilentDb) v = -std::numeric_limits<double>::infinity();
        t.colour = kPowerSumColour;
        t.label = QStringLiteral("Power sum");
        t.dashed = true;
        traces.push_back(std::move(t));
    }
    // Colour and label go by output number, not by position, so a way keeps its colour when others
    // are ticked or cleared.
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        SystemChart::Trace t;
        t.x = hz_;
        t.y = Curve(paths_[i]);
        t.colour = kWayColours[ways_[i]];
        t.label = WayLabel(ways_[i]);
        t.wrapPeriod = wrap;
        traces.push_back(std::move(t));
    }
    ui_->Chart->SetCurves(scale, std::move(traces));
}

void SystemForm::DrawTime() {
    SystemChart::Scale scale;
    scale.axis = SystemChart::Axis::Time;
    scale.unit = view_ == View::Step ? QStringLiteral("step") : QStringLiteral("impulse");
    scale.caption = Caption();
    // The time shown: up to where every impulse has decayed below 1/1000 of its peak
    // (-60 dB), at least 2 ms, at most the responses' length.
    double end = 0.002;
    // Each impulse is searched from its end for the last sample above the threshold. With
    // firstSample -48, index 240 and 48000 Hz that is 193 / 48000, about 4.02 ms, and the margin
    // of a tenth below makes the axis end near 4.42 ms. An all-zero impulse has no such sample and
    // leaves the 2 ms minimum.
    for (const vqm::TimeResponse& t : timeResponses_) {
        double peak = 0.0;
        for (double v : t.impulse) peak = std::max(peak, std::abs(v));
        for (std::size_t i = t.impulse.size(); i-- > 0;) {
            if (std::abs(t.impulse[i]) > 1e-3 * peak) {
                end = std::max(end, (t.firstSample + static_cast<double>(i) + 1.0) / t.sampleRate);
                break;
            }
        }
    }
    scale.minX = -kTimeLeadSeconds;
    scale.maxX = std::min(end * 1.1, kTimeResponseSeconds);
    std::vector<SystemChart::Trace> traces;
    auto trace = [&](const vqm::TimeResponse& r, const QColor& colour, const QString& label,
                     double width) {
        SystemChart::Trace t;
        const std::vector<double>& y = view_ == View::Step ? r.step : r.impulse;
        t.x.resize(y.size());
        for (std::size_t i = 0; i < y.size(); ++i)
            t.x[i] = (r.firstSample + static_cast<double>(i)) / r.sampleRate;
        t.y = y;
        t.colour = colour;
        t.label = label;
        t.width = width;
        traces.push_back(std::move(t));
    };
    // One response per way plus the sum is expected. Without ways both lists are empty, the sizes
    // do not match, and back() is not called on an empty list.
    if (timeResponses_.size() == paths_.size() + 1) {
        if (paths_.size() > 1 && ui_->SumCheckBox->isChecked())
            trace(timeResponses_.back(), kSumColour, QStringLiteral("Sum"), 2.4);
        for (std::size_t i = 0; i < paths_.size(); ++i)
            trace(timeResponses_[i], kWayColours[ways_[i]], WayLabel(ways_[i]), 1.6);
    }
    ui_->Chart->SetCurves(scale, std::move(traces));
}

// Builds one message from what applies: missing ways or unreached outputs, then missing drivers,
// then an unstable biquad. With nothing to say it clears the label, which also removes an earlier
// message.
void SystemForm::ShowNotes() {
    QStringList silent;
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (Silent(paths_[i])) silent << QString(QChar(OutputLetter(ways_[i])));
    const QString input(QChar(vqm::kInputLetters[static_cast<std::size_t>(input_ - 1)]));
    QString text;
    if (ways_.empty()) {
        text = QStringLiteral("Tick the outputs that make the loudspeaker.");
    } else if (!silent.isEmpty()) {
        text =
            QStringLiteral("Input %1 does not reach %2 (input mixer, routing or output mapping).")
                .arg(input, silent.join(", "));
    }
    const QString drivers = DriverNote();
    if (!drivers.isEmpty()) text += (text.isEmpty() ? "" : " ") + drivers;
    if (sum_.unstable)
        text += (text.isEmpty() ? "" : " ") +
                QStringLiteral(
                    "A biquad on these paths is unstable: its curve is not a steady response.");
    if (!text.isEmpty())
        ShowMessage(text, false);
    else
        ui_->MessageLabel->clear();

    QStringList blocks;
    for (const std::string& s : sum_.notModelled) blocks << Text(s);
    ui_->NotModelledLabel->setText(
        ways_.empty() ? QString()
        : blocks.isEmpty()
            ? QStringLiteral("Every block on these paths is in the model.")
            : QStringLiteral("Not modelled, counted as passing the signal at their path gains: %1.")
                  .arg(blocks.join(", ")));
}

// Stays empty when the box is unticked, the curves are already acoustic, there are no ways, or no
// file has been read for any output. A measurement on an output that is not a way still counts as
// read: with ways 0 and 1 and a file for output 5 alone, both ways are named.
QString SystemForm::DriverNote() const {
    if (!ui_->AcousticCheckBox->isChecked() || acoustic_ || ways_.empty()) return QString();
    const bool any = std::any_of(measurements_.begin(), measurements_.end(),
                                 [](const DriverMeasurement& m) { return !m.response.Empty(); });
    if (!any) return QString();
    QStringList without;
    for (int p : ways_)
        if (measurements_[static_cast<std::size_t>(p)].response.Empty())
            without << QString(QChar(OutputLetter(p)));
    return QStringLiteral("No driver for %1: the curves are the chip's paths alone.")
        .arg(without.join(", "));
}

void SystemForm::ShowMessage(const QString& text, bool error) {
    // The style is set for plain messages too, otherwise the red of an earlier error would stay.
    ui_->MessageLabel->setStyleSheet(error ? QStringLiteral("color: #ff6060;") : QString());
    ui_->MessageLabel->setText(text);
}

// openState_ is shared by all outputs and keeps the last chosen file, so name, filter, title and
// folder are set anew each time. Cancelling the dialog leaves the measurements and the remembered
// folder alone.
void SystemForm::ChooseMeasurement(int output) {
    openState_.fileName = "*.txt";
    openState_.defaultExt = "txt";
    openState_.nameFilter = MeasurementPanel::kMeasurementFilter;
    openState_.title =
        QStringLiteral("Open the driver measurement of output %1").arg(QChar(OutputLetter(output)));
    openState_.initialDir = measurementFolder_;
    if (!host_.Dialogs().ExecuteOpen(this, openState_)) return;
    measurementFolder_ = QFileInfo(openState_.fileName).absolutePath();
    vqm::Result<std::string> read = vqm::ReadTextFile(openState_.fileName.toStdString());
    if (!read) {
        ShowMessage(QStringLiteral("Cannot read %1.").arg(openState_.fileName), true);
        return;
    }
    LoadMeasurementText(output, std::move(read).value(), QFileInfo(openState_.fileName).fileName());
}

// The measurement is stored after both refusals are past, so a failed read keeps the output's
// previous driver. The two cases differ: a false return means that no level column was chosen,
// while read.ok being false means that the text itself was refused.
bool SystemForm::LoadMeasurementText(int output, const std::string& text, const QString& name,
                                     const QString& wanted) {
    if (output < 0 || output >= kOutputs) return false;
    const QString letter(QChar(OutputLetter(output)));
    QString column = wanted;
    vqm::MeasurementRead read;
    const auto choose = [this, &name](const std::vector<vqm::MeasurementColumn>& columns,
                                      int& number) {
        return ChooseLevelColumn(host_.Dialogs(), this, name, columns, number);
    };
    if (!ReadMeasurementWithColumn(text, column, read, choose)) {
        ShowMessage(
            QStringLiteral("%1 has %2 level columns and none was chosen - nothing read for %3.")
                .arg(name)
                .arg(read.levelColumns.size())
                .arg(letter),
            true);
        return false;
    }
    if (!read.ok) {
        ShowMessage(
            QStringLiteral("%1, %2 - nothing read for %3.").arg(name, Text(read.error), letter),
            true);
        return false;
    }
    // A file without level columns has none to name, so a wanted column must not end up in the
    // displayed name.
    if (read.levelColumns.empty()) column.clear();
    DriverMeasurement& m = measurements_[static_cast<std::size_t>(output)];
    m.response = read.response;
    m.name = column.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, column);
    m.driverRate = 0.0;  // made again for the rate by the recompute
    ShowMeasurementState(output);
    Recompute();
    // Put together after Recompute for two reasons: the driver and its note are made there, and
    // its ShowNotes would have overwritten this message.
    QString note = QStringLiteral("%1: driver %2 read, %3 points from %4 to %5, %6.")
                       .arg(letter, m.name)
                       .arg(m.response.Size())
                       .arg(Hz(m.response.hz.front()), Hz(m.response.hz.back()),
                            m.response.phase.empty() ? QStringLiteral("magnitude only")
                                                     : QStringLiteral("magnitude and phase"));
    for (const std::string& n : read.notes) note += " " + Text(n) + ".";
    if (!m.driver.note.empty()) note += " " + Text(m.driver.note) + ".";
    // This message replaces the one from ShowNotes, so the hint about ways still lacking a driver
    // is added again.
    if (!DriverNote().isEmpty()) note += " " + DriverNote();
    ShowMessage(note, false);
    return true;
}

void SystemForm::ClearMeasurement(int output) {
    if (output < 0 || output >= kOutputs) return;
    // Response, name, driver and rate are reset together, so no driver made from the old file
    // remains. If the output is a way, the recompute takes the curves back to the chip's paths
    // alone.
    measurements_[static_cast<std::size_t>(output)] = DriverMeasurement{};
    ShowMeasurementState(output);
    Recompute();
}

void SystemForm::ShowMeasurementState(int output) {
    const DriverMeasurement& m = measurements_[static_cast<std::size_t>(output)];
    QLabel* label = ui_->MeasurementLabels[static_cast<std::size_t>(output)];
    ui_->ClearButtons[static_cast<std::size_t>(output)]->setEnabled(!m.response.Empty());
    if (m.response.Empty()) {
        label->setText(QString());
        label->setToolTip(QString());
        return;
    }
    const QString what = m.response.phase.empty()
                             ? QStringLiteral("magnitude only, minimum phase computed from it")
                             : QStringLiteral("magnitude and phase");
    // The name is shortened in the middle to 260 pixels, which keeps its beginning and its ending
    // readable; the tooltip has it in full.
    label->setText(label->fontMetrics().elidedText(m.name, Qt::ElideMiddle, 260) + ": " + what);
    label->setToolTip(m.name);
}

}  // namespace vqm::gui
