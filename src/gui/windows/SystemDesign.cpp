/*
 * Builds and runs two dialogs of the System window, one that designs a crossover and one that
 * searches an alignment of two measured ways. In the crossover dialog, control changes flow
 * through ShowEnabled and Replan, which turns the controls into a design and keeps the resulting
 * plan in plan_ for Apply, copy and save. In the alignment dialog, Start hands a private Job to a
 * worker thread, a timer polls its done flag, and Poll moves the result back for ShowResult and
 * Apply. Both write through the host's register image and then refresh the host's controls from
 * it. Widgets are touched on the GUI thread only.
 */
#include "windows/SystemDesign.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

#include "app/Seams.h"
#include "app/ToolHost.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Mixersunit.h"
#include "charts/SystemChart.h"
#include "regimage/SafeFileWriter.h"
#include "windows/SystemForm.h"
#include "windows/SystemFormUi.h"

namespace vqm::gui {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The output number indexes the mapping table directly, with no range check, so callers must pass
// 0 to 7. By that numbering 0 gives S and 7 gives Z.
char OutputLetter(int output) {
    return vqm::kOutputMappings[static_cast<std::size_t>(output)].letter;
}

// Sets how soon a finished search is noticed, and also the steps in which the progress delay is
// measured. With a 200 ms delay the bar can first appear at about the seventh tick, near 210 ms.
constexpr int kPollMs = 30;
// The bar shows only for a search that takes long enough to be seen waiting.
constexpr int kProgressDelayMs = 200;

// The two message labels are matched by object name, so renaming either one in its constructor
// would silently lose its green text.
const char* kDialogStyle =
    "QDialog { background-color: #0a1633; }"
    "QLabel#CrossoverMessageLabel, QLabel#AlignResultLabel { color: #00ff00; }"
    "QDoubleSpinBox, QSpinBox { background-color: #ffffff; color: #000000; }"
    "QPlainTextEdit { background-color: #ffffff; color: #000000; }";

// The combo boxes show these in table order and start on the first entry. Each family travels as
// item data rather than as a row number, so rows can be reordered without changing what Design
// reads back.
const std::pair<const char*, vqm::CrossoverFamily> kFamilies[] = {
    {"Linkwitz-Riley", vqm::CrossoverFamily::LinkwitzRiley},
    {"Butterworth", vqm::CrossoverFamily::Butterworth},
    {"Bessel (phase)", vqm::CrossoverFamily::BesselPhase},
    {"Bessel (delay)", vqm::CrossoverFamily::BesselDelay},
    {"Bessel (magnitude)", vqm::CrossoverFamily::BesselMagnitude}};

QComboBox* FamilyCombo(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const auto& [name, family] : kFamilies) box->addItem(name, static_cast<int>(family));
    return box;
}

// Range and decimals are set before the value because a spin box clamps and rounds what it is
// given. With Qt's default upper limit of 99.99, a start value of 2000 would otherwise be cut down
// to 99.99.
QDoubleSpinBox* HzBox(QWidget* parent, double hz) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(10.0, 96000.0);
    box->setDecimals(1);
    box->setSuffix(" Hz");
    box->setValue(hz);
    return box;
}

// Sets both names in one go: the object name, which style sheets and findChild use, and the
// accessible name, which assistive technology reads out.
void Name(QWidget* w, const QString& objectName, const QString& accessible) {
    w->setObjectName(objectName);
    w->setAccessibleName(accessible);
}

}  // namespace

// --- crossover ---------------------------------------------------------------------------

CrossoverDialog::CrossoverDialog(IToolHost& host, SystemForm& form)
    : QDialog(&form, Qt::Dialog), host_(host), form_(form) {
    setObjectName("CrossoverDialog");
    setWindowTitle("Crossover design");
    setStyleSheet(kDialogStyle);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* inputLabel = new QLabel("&Input", this);
    input_ = new QComboBox(this);
    Name(input_, "CrossoverInputComboBox", "Serial input every way takes");
    // Item order carries the meaning: Design sends the row index plus one, so A is input 1 and H
    // is input 8.
    for (char c = 'A'; c <= 'H'; ++c) input_->addItem(QString(QChar(c)));
    inputLabel->setBuddy(input_);
    rate_ = new QLabel(this);
    rate_->setObjectName("CrossoverRateLabel");
    top->addWidget(inputLabel);
    top->addWidget(input_);
    top->addSpacing(16);
    top->addWidget(rate_, 1);
    layout->addLayout(top);

    // The ways are read once, here. Later changes to the window's selection do not reach this
    // dialog, while the way names are read again each time a design is made.
    std::vector<int> outputs = form_.Ways();
    for (std::size_t i = 0; i < outputs.size(); ++i)
        AddWay(outputs[i], static_cast<int>(i), static_cast<int>(outputs.size()));
    for (WayControls& w : ways_) layout->addWidget(w.box);
    if (ways_.empty())
        layout->addWidget(
            new QLabel("Take at least one output as a way in the System window.", this));

    auto* planLabel = new QLabel("&Plan (nothing is written before Apply)", this);
    planText_ = new QPlainTextEdit(this);
    Name(planText_, "CrossoverPlanText", "Crossover plan");
    planText_->setReadOnly(true);
    planText_->setTabChangesFocus(true);
    planText_->setMinimumHeight(130);
    planLabel->setBuddy(planText_);
    layout->addWidget(planLabel);
    layout->addWidget(planText_, 1);

    auto* bottom = new QHBoxLayout;
    message_ = new QLabel(this);
    message_->setObjectName("CrossoverMessageLabel");
    message_->setWordWrap(true);
    apply_ = new QPushButton("Apply", this);
    Name(apply_, "CrossoverApplyButton", "Apply the crossover");
    apply_->setDefault(true);
    close_ = new QPushButton("Close", this);
    Name(close_, "CrossoverCloseButton", "Close the crossover design");
    close_->setAutoDefault(false);
    bottom->addWidget(message_, 1);
    bottom->addWidget(apply_);
    bottom->addWidget(close_);
    layout->addLayout(bottom);

    // The input does not decide which controls are usable, so this goes straight to Replan without
    // ShowEnabled.
    connect(input_, &QComboBox::currentIndexChanged, this, [this] { Replan(); });
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // From here on control changes are acted on. It has to come after the plan text, rate label
    // and Apply button exist, because Replan writes to all of them.
    building_ = false;
    ShowEnabled();
    Replan();
    // The plan keeps the biquads the design does not take as they are: it is made again
    // when anything changes them (once per event that changed the image).
    observerId_ = host_.Image().AddChangeObserver([this](const vqm::RegisterChange&) {
        // A write touching twenty registers calls this twenty times but queues one Replan. The
        // zero timer lets the code that is changing the image return to the event loop first, so
        // the plan is not made from a half-written image. Using this dialog as the timer's context
        // drops a queued call if the dialog is destroyed before it runs.
        if (replanPending_) return;
        replanPending_ = true;
        QTimer::singleShot(0, this, [this] {
            replanPending_ = false;
            Replan();
        });
    });
}

// The observer captures this dialog, so it must be removed before the members go, or the next
// register change would call into a destroyed object.
CrossoverDialog::~CrossoverDialog() { host_.Image().RemoveChangeObserver(observerId_); }

// Makes the group box and controls of one way and appends them to ways_. The output is the
// hardware output number, while index is the position among count chosen ways and serves only to
// pick the starting pass.
void CrossoverDialog::AddWay(int output, int index, int count) {
    WayControls w;
    w.output = output;
    const QString letter(QChar(OutputLetter(output)));
    const QString name = form_.Ui().WayNameEdits[static_cast<std::size_t>(output)]->text();
    w.box = new QGroupBox(
        QStringLiteral("Way %1%2").arg(letter, name.isEmpty() ? QString() : " - " + name), this);
    w.box->setObjectName("CrossoverWay" + letter);
    auto* grid = new QGridLayout(w.box);
    // Puts a caption and its control in neighbouring grid cells, which is why the callers step the
    // column by two: 0, 2 and 4, leaving column 6 for the check box and the buttons.
    auto label = [&](const QString& text, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(text, w.box);
        l->setBuddy(buddy);
        grid->addWidget(l, row, column);
        grid->addWidget(buddy, row, column + 1);
    };
    w.channel = new QSpinBox(w.box);
    Name(w.channel, "CrossoverChannel" + letter, "DAP channel of way " + letter);
    w.channel->setRange(1, 8);
    w.channel->setPrefix("DAP Ch");
    // Starts each way on the channel with its output's number, so output 0 gets DAP Ch1 and output
    // 7 gets DAP Ch8, both inside the range of 1 to 8.
    w.channel->setValue(output + 1);
    w.pass = new QComboBox(w.box);
    Name(w.pass, "CrossoverPass" + letter, "Pass of way " + letter);
    w.pass->addItem("Low pass", static_cast<int>(vqm::CrossoverPass::LowPass));
    w.pass->addItem("High pass", static_cast<int>(vqm::CrossoverPass::HighPass));
    // The starting row chosen below counts on this order of items: 0 low, 1 high, 2 band. Three
    // ways start as low, band and high. A single way has index 0, which is tested first, so it
    // starts as a low pass.
    w.pass->addItem("Band pass", static_cast<int>(vqm::CrossoverPass::BandPass));
    // Outputs in order from the lowest way up: the first a low pass, the last a high pass.
    w.pass->setCurrentIndex(index == 0 ? 0 : (index == count - 1 ? 1 : 2));
    w.level = new QDoubleSpinBox(w.box);
    Name(w.level, "CrossoverLevel" + letter, "Level of way " + letter);
    w.level->setRange(-40.0, 12.0);
    w.level->setDecimals(2);
    w.level->setSuffix(" dB");
    w.invert = new QCheckBox("Invert", w.box);
    Name(w.invert, "CrossoverInvert" + letter, "Invert way " + letter);
    label("Channel", w.channel, 0, 0);
    label("Pass", w.pass, 0, 2);
    label("Level", w.level, 0, 4);
    grid->addWidget(w.invert, 0, 6);

    w.highFamily = FamilyCombo(w.box);
    Name(w.highFamily, "CrossoverHighFamily" + letter, "High-pass family of way " + letter);
    w.highOrder = new QSpinBox(w.box);
    Name(w.highOrder, "CrossoverHighOrder" + letter, "High-pass order of way " + letter);
    w.highOrder->setRange(1, 8);
    w.highOrder->setValue(4);
    w.highHz = HzBox(w.box, 2000.0);
    Name(w.highHz, "CrossoverHighHz" + letter, "High-pass frequency of way " + letter);
    label("High pass", w.highFamily, 1, 0);
    label("Order", w.highOrder, 1, 2);
    label("at", w.highHz, 1, 4);

    w.lowFamily = FamilyCombo(w.box);
    Name(w.lowFamily, "CrossoverLowFamily" + letter, "Low-pass family of way " + letter);
    w.lowOrder = new QSpinBox(w.box);
    Name(w.lowOrder, "CrossoverLowOrder" + letter, "Low-pass order of way " + letter);
    w.lowOrder->setRange(1, 8);
    w.lowOrder->setValue(4);
    w.lowHz = HzBox(w.box, 2000.0);
    Name(w.lowHz, "CrossoverLowHz" + letter, "Low-pass frequency of way " + letter);
    label("Low pass", w.lowFamily, 2, 0);
    label("Order", w.lowOrder, 2, 2);
    label("at", w.lowHz, 2, 4);

    // The all-pass sections take grid rows 3 and 4, below the channel, high-pass and low-pass
    // rows. The object names count from 1, so section 0 of way S is CrossoverAllPassOrderS1.
    for (int a = 0; a < kAllPasses; ++a) {
        const auto i = static_cast<std::size_t>(a);
        const QString n = QString::number(a + 1);
        w.allPassOrder[i] = new QComboBox(w.box);
        Name(w.allPassOrder[i], "CrossoverAllPassOrder" + letter + n,
             "All-pass " + n + " of way " + letter);
        // The item data is the section's order itself, and 0 stands for no section. ShowEnabled
        // and Design both test that number, not the row.
        w.allPassOrder[i]->addItem("none", 0);
        w.allPassOrder[i]->addItem("1st order", 1);
        w.allPassOrder[i]->addItem("2nd order", 2);
        w.allPassHz[i] = HzBox(w.box, 2000.0);
        Name(w.allPassHz[i], "CrossoverAllPassHz" + letter + n,
             "All-pass " + n + " frequency of way " + letter);
        w.allPassQ[i] = new QDoubleSpinBox(w.box);
        Name(w.allPassQ[i], "CrossoverAllPassQ" + letter + n,
             "All-pass " + n + " Q of way " + letter);
        w.allPassQ[i]->setRange(0.1, 20.0);
        // Three decimals must be in force before the value is set, since the default of two would
        // round 0.707 to 0.71.
        w.allPassQ[i]->setDecimals(3);
        w.allPassQ[i]->setValue(0.707);
        label("All-pass " + n, w.allPassOrder[i], 3 + a, 0);
        label("at", w.allPassHz[i], 3 + a, 2);
        label("Q", w.allPassQ[i], 3 + a, 4);
    }
    w.copy = new QPushButton("Copy REW/APO", w.box);
    Name(w.copy, "CrossoverCopyText" + letter,
         "Copy the filters of way " + letter + " as REW/APO text");
    w.copy->setAutoDefault(false);
    w.save = new QPushButton("Save REW/APO...", w.box);
    Name(w.save, "CrossoverSaveText" + letter,
         "Save the filters of way " + letter + " as REW/APO text");
    w.save->setAutoDefault(false);
    grid->addWidget(w.copy, 3, 6);
    grid->addWidget(w.save, 4, 6);
    // Each button is reached after the row it stands on, as it reads.
    QWidget::setTabOrder(w.allPassQ[0], w.copy);
    // Without this chain the keyboard would follow creation order and reach both buttons after the
    // last all-pass field. The chain names sections 0 and 1 outright, as do the signal lists
    // below, so all of them must be extended if kAllPasses grows.
    QWidget::setTabOrder(w.copy, w.allPassOrder[1]);
    QWidget::setTabOrder(w.allPassOrder[1], w.allPassHz[1]);
    QWidget::setTabOrder(w.allPassHz[1], w.allPassQ[1]);
    QWidget::setTabOrder(w.allPassQ[1], w.save);

    // The button handlers keep this index instead of a reference to w, which is a local, or to an
    // element of ways_, which can move when the vector grows. It equals the position w gets from
    // the push_back at the end.
    const std::size_t way = ways_.size();
    // While the constructor is still adding ways this does nothing, because the plan text and the
    // Apply button do not exist yet.
    auto changed = [this] {
        if (building_) return;
        ShowEnabled();
        Replan();
    };
    for (QComboBox* c : {w.pass, w.highFamily, w.lowFamily, w.allPassOrder[0], w.allPassOrder[1]})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    for (QSpinBox* s : {w.channel, w.highOrder, w.lowOrder})
        connect(s, &QSpinBox::valueChanged, this, changed);
    for (QDoubleSpinBox* s :
         {w.highHz, w.lowHz, w.level, w.allPassHz[0], w.allPassHz[1], w.allPassQ[0], w.allPassQ[1]})
        connect(s, &QDoubleSpinBox::valueChanged, this, changed);
    connect(w.invert, &QCheckBox::toggled, this, changed);
    connect(w.copy, &QPushButton::clicked, this, [this, way] {
        const QString text = WayText(way);
        if (text.isEmpty()) return;
        QApplication::clipboard()->setText(text);
        message_->setText("The filters of way " + QString(QChar(OutputLetter(ways_[way].output))) +
                          " are on the clipboard.");
    });
    connect(w.save, &QPushButton::clicked, this, [this, way] { SaveWay(way); });
    ways_.push_back(w);
}

// Greys out what the chosen pass and all-pass orders do not use. A low pass keeps only its
// low-pass row, a high pass only its high-pass row, and a band pass keeps both. A first-order
// all-pass has a frequency but no Q, so Q needs order 2.
void CrossoverDialog::ShowEnabled() {
    for (WayControls& w : ways_) {
        const auto pass = static_cast<vqm::CrossoverPass>(w.pass->currentData().toInt());
        const bool high = pass != vqm::CrossoverPass::LowPass,
                   low = pass != vqm::CrossoverPass::HighPass;
        for (QWidget* c : std::initializer_list<QWidget*>{w.highFamily, w.highOrder, w.highHz})
            c->setEnabled(high);
        for (QWidget* c : std::initializer_list<QWidget*>{w.lowFamily, w.lowOrder, w.lowHz})
            c->setEnabled(low);
        for (std::size_t a = 0; a < kAllPasses; ++a) {
            const int order = w.allPassOrder[a]->currentData().toInt();
            w.allPassHz[a]->setEnabled(order > 0);
            w.allPassQ[a]->setEnabled(order == 2);
        }
    }
}

// Reads everything from the controls and the host on each call and stores nothing. The ways come
// out in the order of ways_, and the rest of the dialog relies on that when it uses one index for
// both the controls and the plan.
vqm::CrossoverDesign CrossoverDialog::Design() const {
    vqm::CrossoverDesign d;
    d.input = input_->currentIndex() + 1;
    d.sampleRateHz = host_.DataClocks().GetSampleRateHz();
    for (const WayControls& w : ways_) {
        vqm::CrossoverWay way;
        way.name =
            form_.Ui().WayNameEdits[static_cast<std::size_t>(w.output)]->text().toStdString();
        // An unnamed way goes by its output letter, so that the notes in the plan text still say
        // which way they belong to.
        if (way.name.empty()) way.name = std::string(1, OutputLetter(w.output));
        way.dapChannel = w.channel->value();
        way.output = OutputLetter(w.output);
        way.pass = static_cast<vqm::CrossoverPass>(w.pass->currentData().toInt());
        // Both filters are filled in whatever the pass is, including the greyed-out one. The pass
        // field tells the planner which of them count.
        way.highPass = {static_cast<vqm::CrossoverFamily>(w.highFamily->currentData().toInt()),
                        w.highOrder->value(), w.highHz->value()};
        way.lowPass = {static_cast<vqm::CrossoverFamily>(w.lowFamily->currentData().toInt()),
                       w.lowOrder->value(), w.lowHz->value()};
        way.levelDb = w.level->value();
        way.invert = w.invert->isChecked();
        for (std::size_t a = 0; a < kAllPasses; ++a) {
            const int order = w.allPassOrder[a]->currentData().toInt();
            // Sections set to none are left out, so positions close up: with the first at none and
            // the second at 2nd order, the design holds a single section.
            if (order > 0)
                way.allPasses.push_back({order, w.allPassHz[a]->value(), w.allPassQ[a]->value()});
        }
        d.ways.push_back(way);
    }
    return d;
}

// Rebuilds plan_ from the present controls and image, then brings the text and buttons into line
// with it. Apply, copy and save all work from plan_, so this must run after anything that could
// make it stale.
void CrossoverDialog::Replan() {
    const vqm::CrossoverDesign design = Design();
    rate_->setText(QStringLiteral("at %1 Hz (the chip's rate)").arg(design.sampleRateHz));
    if (design.ways.empty()) {
        // Clearing the plan keeps WayText and Apply from working with an earlier one.
        plan_ = {};
        planText_->setPlainText("No ways.");
        apply_->setEnabled(false);
        return;
    }
    plan_ = vqm::PlanCrossover(host_.Image(), design);
    QStringList lines;
    // A failed plan shows its reason alone. A good one shows the summary first and then each way's
    // notes, prefixed with the way's name.
    if (!plan_.ok) {
        lines << "Does not fit, nothing will be written: " + Text(plan_.error);
    } else {
        for (const std::string& l : vqm::CrossoverSummary(plan_)) lines << Text(l);
        for (const vqm::CrossoverWayPlan& w : plan_.ways)
            for (const std::string& n : w.notes) lines << Text(w.name) + ": " + Text(n);
    }
    planText_->setPlainText(lines.join('\n'));
    apply_->setEnabled(plan_.ok);
    for (WayControls& w : ways_) {
        w.copy->setEnabled(plan_.ok);
        w.save->setEnabled(plan_.ok);
    }
}

bool CrossoverDialog::Apply() {
    Replan();  // the image may have changed since the plan was shown
    if (!plan_.ok) {
        message_->setText("Nothing written: " + Text(plan_.error));
        return false;
    }
    // The whole plan goes out under one change description, which is what makes it a single undo
    // step.
    const std::size_t n =
        vqm::WriteCrossover(host_.Image(), plan_, {vqm::ChangeKind::SystemWindow, "crossover"});
    host_.RefreshControlsFromImage();
    message_->setText(QStringLiteral("Crossover written (%1 registers, one undo step).").arg(n));
    // The plan on screen was made for the image before the write, so it is made again at once for
    // the image as it now stands.
    Replan();
    // A plan that fits but needs zero registers written also returns false, although the message
    // then still reports the count.
    return n > 0;
}

// Empty when there is no valid plan or the index is past its ways. The copy and save handlers
// treat an empty text as nothing to do.
QString CrossoverDialog::WayText(std::size_t way) const {
    if (!plan_.ok || way >= plan_.ways.size()) return QString();
    return Text(plan_.ways[way].eqText);
}

void CrossoverDialog::SaveWay(std::size_t way) {
    const QString text = WayText(way);
    if (text.isEmpty()) return;
    const QString letter(QChar(OutputLetter(ways_[way].output)));
    FileDialogState state;
    state.fileName = "way-" + letter + ".txt";
    state.defaultExt = "txt";
    state.title = "Save the filters of way " + letter + " as REW/APO text";
    state.nameFilter = "REW / Equalizer APO text (*.txt);;All files (*)";
    // The state goes in with a suggested name such as way-S.txt and comes back with the chosen
    // one, which the write and the messages below use. A dialog that is dismissed ends the save
    // without a message.
    if (!host_.Dialogs().ExecuteSave(this, state)) return;
    if (!vqm::SafeFileWriter::Write(state.fileName.toStdString(), text.toStdString())) {
        message_->setText("Cannot write " + state.fileName + ".");
        return;
    }
    QString message = "Saved to " + state.fileName + ".";
    // These notes go with the exported text and are shown only once the file has been written.
    for (const std::string& note : plan_.ways[way].eqTextNotes) message += " " + Text(note) + ".";
    message_->setText(message);
}

// --- alignment ---------------------------------------------------------------------------

AlignDialog::AlignDialog(IToolHost& host, SystemForm& form)
    : QDialog(&form, Qt::Dialog), host_(host), form_(form), poll_(new QTimer(this)) {
    setObjectName("AlignDialog");
    setWindowTitle("Align two ways");
    setStyleSheet(kDialogStyle);
    resize(820, 560);
    auto* layout = new QVBoxLayout(this);
    waysLabel_ = new QLabel(this);
    waysLabel_->setObjectName("AlignWaysLabel");
    waysLabel_->setWordWrap(true);
    layout->addWidget(waysLabel_);

    auto* row = new QHBoxLayout;
    auto* sectionsLabel = new QLabel("All-pass &sections at most", this);
    sections_ = new QSpinBox(this);
    Name(sections_, "AlignSectionsSpinBox", "All-pass sections at most");
    sections_->setRange(0, vqm::kMaxAlignmentSections);
    sections_->setValue(2);
    sectionsLabel->setBuddy(sections_);
    polarity_ = new QCheckBox("May invert the &polarity", this);
    Name(polarity_, "AlignPolarityCheckBox", "May invert the polarity");
    polarity_->setChecked(true);
    align_ = new QPushButton("Ali&gn", this);
    Name(align_, "AlignStartButton", "Search the alignment");
    align_->setDefault(true);
    progress_ = new QProgressBar(this);
    Name(progress_, "AlignProgressBar", "Alignment progress");
    progress_->setRange(0, 0);  // the search does not say how far it is
    progress_->hide();
    cancel_ = new QPushButton("Cancel", this);
    Name(cancel_, "AlignCancelButton", "Cancel the alignment");
    cancel_->setAutoDefault(false);
    cancel_->hide();
    row->addWidget(sectionsLabel);
    row->addWidget(sections_);
    row->addSpacing(12);
    row->addWidget(polarity_);
    row->addWidget(align_);
    row->addWidget(progress_, 1);
    row->addWidget(cancel_);
    row->addStretch();
    layout->addLayout(row);

    chart_ = new SystemChart(this);
    chart_->setObjectName("AlignChart");
    chart_->setAccessibleName("Sum before and after alignment");
    chart_->setFocusPolicy(Qt::NoFocus);
    chart_->setMinimumHeight(300);
    layout->addWidget(chart_, 1);

    auto* bottom = new QHBoxLayout;
    resultLabel_ = new QLabel(this);
    resultLabel_->setObjectName("AlignResultLabel");
    resultLabel_->setWordWrap(true);
    apply_ = new QPushButton("Apply", this);
    Name(apply_, "AlignApplyButton", "Apply the alignment");
    apply_->setEnabled(false);
    close_ = new QPushButton("Close", this);
    Name(close_, "AlignCloseButton", "Close the alignment");
    close_->setAutoDefault(false);
    bottom->addWidget(resultLabel_, 1);
    bottom->addWidget(apply_, 0, Qt::AlignTop);
    bottom->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(bottom);

    // The timer is only configured here. Start sets it going, and Poll or Cancel stops it.
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
    connect(align_, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    // The slot is virtual, so this button reaches AlignDialog::reject and, like Escape, cancels a
    // running search before it closes anything.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    ShowWays();
}

// Lists the measured ways with their measurement captions. The list is shown only if the window
// has exactly two ways and both are measured; three ways of which two are measured still give the
// request text.
void AlignDialog::ShowWays() {
    QStringList measured;
    for (int output : form_.Ways())
        if (!form_.Measurement(output).Empty())
            measured << QString(QChar(OutputLetter(output))) + " (" +
                            form_.Ui().MeasurementLabels[static_cast<std::size_t>(output)]->text() +
                            ")";
    waysText_ = measured.join(", ");
    waysLabel_->setText(
        form_.Ways().size() == 2 && measured.size() == 2
            ? "Ways " + waysText_ + " from input " +
                  QChar('A' + form_.Ui().InputComboBox->currentIndex())
            : "Take exactly two ways with measured drivers in the System window to align them.");
}

// A std::thread destroyed while joinable ends the program, so the worker is joined first. This
// also covers a cancelled search still running, and means that destroying the dialog can wait for
// the search to end.
AlignDialog::~AlignDialog() {
    if (job_) job_->cancel = true;
    if (worker_ && worker_->joinable()) worker_->join();
}

// Checks the ways, copies all the search needs into a Job, and starts the worker and the poll
// timer. It returns at once; the outcome arrives later through Poll. False means that a search is
// already running or that the window does not have two measured ways.
bool AlignDialog::Start() {
    if (Running()) return false;
    ShowWays();  // the window's ways may have changed since the dialog opened
    const std::vector<int> outputs = form_.Ways();
    if (outputs.size() != 2 || form_.Measurement(outputs[0]).Empty() ||
        form_.Measurement(outputs[1]).Empty()) {
        resultLabel_->setText(
            "Take exactly two ways with measured drivers in the System window to align them.");
        return false;
    }
    // A cancelled search may still be ending on its thread.
    if (worker_ && worker_->joinable()) worker_->join();
    worker_.reset();
    auto job = std::make_shared<Job>();
    // The search reads its own copy: the image may change on this thread meanwhile.
    job->image = std::make_unique<vqm::TConfigDataUnit>();
    // The copy needs the same slot layout before the contents can be restored into it. Slots with
    // a negative subaddress are passed over.
    for (int i = 0; i < vqm::kSlotCount; ++i) {
        const vqm::CElements& slot = host_.Image().Slot(i);
        if (slot.Subaddress >= 0) job->image->SetSlot(i, slot.Subaddress, slot.ByteCount);
    }
    // The same snapshot feeds the search and is kept for Apply, so the later comparison is against
    // exactly the bytes the search saw.
    startedFrom_ = host_.Image().SnapshotContents();
    job->image->RestoreContents(startedFrom_);
    startedFs_ = job->fs = host_.DataClocks().GetSampleRateHz();
    job->input = static_cast<char>('A' + form_.Ui().InputComboBox->currentIndex());
    for (int output : outputs)
        job->ways.push_back({OutputLetter(output), form_.Measurement(output)});
    job->options.maxSections = sections_->value();
    job->options.allowPolarity = polarity_->isChecked();
    // Running() is defined by this pointer, so the dialog counts as busy from this line until Poll
    // or Cancel resets it.
    job_ = job;
    // Drops the previous result, so that Apply cannot write it while the new search runs or after
    // that search is cancelled.
    result_ = {};
    apply_->setEnabled(false);
    resultLabel_->setText("Aligning...");
    SetRunning(true);
    const auto started = std::chrono::steady_clock::now();
    // The thread shares ownership of the Job and does not capture the dialog. Cancel can therefore
    // let go of the Job while the search is still using it.
    worker_ = std::make_unique<std::thread>([job] {
        job->result = vqm::AlignWays(*job->image, job->fs, job->input, job->ways, job->options);
        // Set last on purpose: once Poll sees this atomic flag, the result written on the line
        // before is complete and visible to the GUI thread.
        job->done = true;
    });
    // The start time is kept on the timer as a raw steady_clock tick count. Poll must rebuild it
    // with the same clock's duration type, or the elapsed time would be in the wrong unit.
    poll_->setProperty("started", static_cast<qlonglong>(started.time_since_epoch().count()));
    poll_->start();
    return true;
}

void AlignDialog::Cancel() {
    if (!job_) return;
    // The search cannot be stopped midway; its result is dropped when it ends.
    job_->cancel = true;
    // Only the dialog's share of the Job is released. The worker_ thread stays joinable, and the
    // next Start or the destructor joins it.
    job_.reset();
    poll_->stop();
    SetRunning(false);
    resultLabel_->setText("Alignment cancelled; nothing changed.");
    emit alignCancelled();
}

// Runs on every timer tick. Until the worker is done it only decides whether to show the bar;
// after that it collects the result and ends the run.
void AlignDialog::Poll() {
    if (!job_) return;
    if (!job_->done) {
        const auto started = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(poll_->property("started").toLongLong()));
        if (std::chrono::steady_clock::now() - started >=
            std::chrono::milliseconds(kProgressDelayMs))
            progress_->show();
        return;
    }
    poll_->stop();
    // The search has already finished here, so the join waits only for the thread's last
    // instructions.
    worker_->join();
    worker_.reset();
    result_ = std::move(job_->result);
    // Reset before the controls change and the signal goes out, so that a slot connected to
    // alignFinished sees Running() as false and may call Start again.
    job_.reset();
    SetRunning(false);
    ShowResult();
    emit alignFinished();
}

// Locks the search settings while a search runs and moves the focus to a button that can be used.
// Enabling or showing a button comes before focusing it, as a disabled or hidden widget cannot
// take the focus. The progress bar is hidden here but shown by Poll.
void AlignDialog::SetRunning(bool running) {
    align_->setEnabled(!running);
    sections_->setEnabled(!running);
    polarity_->setEnabled(!running);
    cancel_->setVisible(running);
    if (running) {
        cancel_->setFocus();
    } else {
        progress_->hide();
        align_->setFocus();
    }
}

// Poll calls this after SetRunning(false), so the focus set on Apply below wins over the focus
// that SetRunning gives to the Align button.
void AlignDialog::ShowResult() {
    if (!result_.ok) {
        resultLabel_->setText("Cannot align: " + Text(result_.error));
        // Clears the curves of an earlier search. Apply needs no change here, as Start has already
        // disabled it.
        chart_->SetCurves({}, {});
        return;
    }
    SystemChart::Scale scale;
    // The chart spans the searched frequencies, with 20 Hz to 20 kHz standing in if the result
    // holds none.
    scale.minX = result_.hz.empty() ? 20.0 : result_.hz.front();
    scale.maxX = result_.hz.empty() ? 20000.0 : result_.hz.back();
    scale.unit = "dB";
    scale.span = 40.0;
    scale.caption = QStringLiteral("%1 Hz; region %2 - %3 Hz")
                        .arg(startedFs_)
                        .arg(std::round(result_.loHz))
                        .arg(std::round(result_.hiHz));
    std::vector<SystemChart::Trace> traces;
    traces.push_back({result_.hz, vqm::MagnitudeDb(result_.before), QColor(0xa0, 0xa0, 0xa0),
                      "sum before", true, 1.6, 0.0});
    traces.push_back({result_.hz, vqm::MagnitudeDb(result_.after), QColor(0xff, 0xff, 0xff),
                      "sum after", false, 2.0, 0.0});
    // This curve is passed as it is because it is already in dB, while the two sums above go
    // through MagnitudeDb first.
    traces.push_back(
        {result_.hz, result_.powerSumDb, QColor(0xff, 0x50, 0x50), "power sum", true, 1.2, 0.0});
    chart_->SetCurves(scale, std::move(traces));
    QString text = QStringLiteral("Flatness over %1 - %2 Hz: %3 dB RMS before, %4 dB after.")
                       .arg(std::round(result_.loHz))
                       .arg(std::round(result_.hiHz))
                       .arg(result_.flatnessBeforeDb, 0, 'f', 2)
                       .arg(result_.flatnessAfterDb, 0, 'f', 2);
    if (result_.inverted) text += QStringLiteral(" Invert %1.").arg(QChar(result_.invertedOutput));
    // Adds one sentence per all-pass section, and mentions Q only for second-order ones, in
    // keeping with the controls of the crossover dialog.
    for (const vqm::AllPassSection& s : result_.sections)
        text += QStringLiteral(" %1: DAP Ch%2 biquad %3, all-pass order %4 at %5 Hz%6.")
                    .arg(QChar(s.output))
                    .arg(s.dapChannel)
                    .arg(s.biquad)
                    .arg(s.order)
                    .arg(std::round(s.hz))
                    .arg(s.order == 2 ? QStringLiteral(" Q %1").arg(s.q, 0, 'f', 2) : QString());
    if (result_.writes.empty()) text += " Nothing beats the ways as they are: nothing to apply.";
    for (const std::string& n : result_.notes) text += " " + Text(n) + ".";
    resultLabel_->setText(text);
    // A search can succeed and still find no improvement. The curves are then drawn, but there is
    // nothing to write and Apply stays off.
    apply_->setEnabled(!result_.writes.empty());
    if (apply_->isEnabled()) {
        apply_->setDefault(true);
        apply_->setFocus();
    }
}

bool AlignDialog::Apply() {
    if (!result_.ok || result_.writes.empty()) return false;
    // Sections found for other bytes would land on top of whatever changed meanwhile.
    if (!(host_.Image().SnapshotContents() == startedFrom_) ||
        host_.DataClocks().GetSampleRateHz() != startedFs_) {
        resultLabel_->setText(
            "The chip's registers changed since the search; align again. Nothing written.");
        apply_->setEnabled(false);
        return false;
    }
    const bool ok =
        vqm::WriteAlignment(host_.Image(), result_, {vqm::ChangeKind::SystemWindow, "alignment"});
    host_.RefreshControlsFromImage();
    resultLabel_->setText(ok ? "Alignment written (one undo step)."
                             : "The device refused a register; see the log.");
    apply_->setEnabled(false);
    align_->setDefault(true);
    // Each result can be applied once. With the writes gone, a second call returns false at the
    // top, also after a refused register, and a new search is needed.
    result_.writes.clear();
    return ok;
}

// During a search the first Escape only cancels and leaves the dialog open; the next one closes
// it.
void AlignDialog::reject() {
    if (Running()) {
        Cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace vqm::gui
