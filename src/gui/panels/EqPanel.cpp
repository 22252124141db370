/*
 * Moves biquad coefficients between the register image and the byte boxes. Selections, CANCEL and
 * a refresh that finds changed registers fill the boxes through ShowBiquad; APPLY and the all-pass
 * button send them back through ApplyBiquad; the graph handlers turn the box texts into
 * coefficients and draw the response. ShowBiquad records in shown_ what it displayed, and CaughtUp
 * compares that with the image to decide whether to refill. The controls exist only once Build has
 * run, so handlers call EnsureBuilt before touching them.
 */
#include "panels/EqPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <vector>

#include "app/MainFormUi.h"
#include "app/PanelHost.h"
#include "app/Reporting.h"
#include "app/Texts.h"
#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "charts/EqChart.h"
#include "panels/EqPanelUi.h"
#include "widgets/RadioGroup.h"

namespace vqm::gui {

namespace {

const QString kUnstableText = QStringLiteral("Warning: Unstable BQ Filter");
const QString kStableText = QStringLiteral("Initialized OK");

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The EqPanelUi made here holds only null control pointers; the widgets come with setupUi in
// Build.
EqPanel::EqPanel(IPanelHost& main, QFrame* panel)
    : LazyPanel(main, panel), main_(main), eq_(main.Image()), ui_(std::make_unique<EqPanelUi>()) {
    setObjectName("EqPanel");
    // The channel-mode refresh rebuilds the "DAP" items when the rate mode changes.
    main_.EqChannelList().SetRebuild([this](bool /*eightChannels*/, bool highRate) {
        // highRate is captured by value, so the step keeps the mode of this rebuild whenever it
        // runs.
        ShowStep([this, highRate] { RebuildChannelItems(highRate); });
    });
}

// Defined here because the unique_ptr needs the complete EqPanelUi to delete it, and the header
// only declares that type.
EqPanel::~EqPanel() = default;

void EqPanel::Build() {
    ui_->setupUi(Panel());
    // Must follow setupUi, which creates the controls connected here. The selections setupUi makes
    // therefore reach no handler.
    Connect();
}

// EnsureBuilt is not const, hence the cast: asking for the chart can build the whole panel first.
EqChart& EqPanel::Chart() const {
    const_cast<EqPanel*>(this)->EnsureBuilt();
    return *ui_->Chart;
}

void EqPanel::Connect() {
    // Selections set by the program run the same handling as clicks (RadioGroup emits
    // on every real change); the graphs and the channel-mode refresh rely on that.
    connect(ui_->EQDAPCHRadioGroup, &RadioGroup::itemClicked, this,
            [this] { EQDAPCHRadioGroupClick(); });
    connect(ui_->EQEQRadioGroup, &RadioGroup::itemClicked, this,
            [this] { EQEQRadioGroupClick(); });
    connect(ui_->EQBQApplysuiButton, &QPushButton::clicked, this,
            [this] { EQBQApplysuiButtonClick(); });
    connect(ui_->EQBQCancelsuiButton, &QPushButton::clicked, this,
            [this] { EQBQCancelsuiButtonClick(); });
    connect(ui_->suiButton3, &QPushButton::clicked, this, [this] { suiButton3Click(); });
    connect(ui_->EQFileLoadsuiButton, &QPushButton::clicked, this,
            [this] { EQFileLoadsuiButtonClick(); });
    connect(ui_->EQExamplesuiButton, &QPushButton::clicked, this,
            [this] { EQExamplesuiButtonClick(); });
    connect(ui_->EQBQGraphsuiButton, &QPushButton::clicked, this,
            [this] { EQBQGraphsuiButtonClick(); });
    connect(ui_->EQGraphsuiButton, &QPushButton::clicked, this,
            [this] { EQGraphsuiButtonClick(); });
    // The channel is read at the click, not when the connection is made.
    connect(ui_->ParametricEqButton, &QPushButton::clicked, this,
            [this] { emit parametricEqRequested(ChannelIndex()); });
}

int EqPanel::ChannelIndex() const { return ui_->EQDAPCHRadioGroup->itemIndex(); }

int EqPanel::BiquadIndex() const { return ui_->EQEQRadioGroup->itemIndex(); }

// --- channel list -----------------------------------------------------------------------

void EqPanel::RefreshFromImageStep() {
    // The channel list comes before the boxes, since a rebuild selects channel 0 and so settles
    // which biquad they have to show.
    main_.EqChannelList().Refresh(main_.ConfigControl().IsEightChannel(),
                                  main_.DataClocks().IsHighRate());
    // Unbuilt, the boxes are filled when they are built (CaughtUp).
    if (Built()) CaughtUp();
}

void EqPanel::CaughtUp() {
    // The index tests come first, so without a selection no negative index reaches ShowBiquad.
    if (ChannelIndex() >= 0 && BiquadIndex() >= 0 && shown_.Changed(main_.Image())) ShowBiquad();
}

void EqPanel::ChannelModeStep(const ChannelMode& mode) {
    main_.EqChannelList().Refresh(mode.eightChannels, mode.highRate);
}

void EqPanel::RebuildChannelItems(bool highRate) {
    QStringList items;
    for (int c = 0; c < vqm::kEqChannelCount; ++c) {
        // A channel that gives way to another at the high rate gets an empty caption instead of
        // being dropped. Item index c thus still means channel c, which ChannelIndex relies on.
        const bool missing = highRate && vqm::TEQ::SelectableChannelIndex(c, true) != c;
        items << (missing ? QString() : QStringLiteral("Ch") + QString::number(c + 1));
    }
    ui_->EQDAPCHRadioGroup->setItems(items);
    // Rebuilding cleared the selection, so this always runs the selection handling.
    ui_->EQDAPCHRadioGroup->setItemIndex(0);
}

// --- boxes ------------------------------------------------------------------------------

vqm::BiquadBoxes EqPanel::Boxes() const {
    // The texts are taken as typed, without parsing. Box k is byte k of the register: k = 5 is row
    // 1, column 1, the b1 byte for bits 23:16.
    vqm::BiquadBoxes boxes;
    for (std::size_t k = 0; k < boxes.size(); ++k)
        boxes[k] = ui_->ByteBoxes[k]->text().toStdString();
    return boxes;
}

void EqPanel::SetBoxes(const vqm::BiquadBoxes& boxes) {
    for (std::size_t k = 0; k < boxes.size(); ++k) ui_->ByteBoxes[k]->setText(Text(boxes[k]));
}

void EqPanel::ShowBiquad() {
    EnsureBuilt();
    SetBoxes(eq_.ShowBiquad(ChannelIndex(), BiquadIndex()));
    // shown_ is pointed at this biquad's subaddress before it remembers the image, so the next
    // Changed test concerns the biquad now in the boxes.
    shown_.SetSubaddresses({vqm::TEQ::BiquadSubaddress(ChannelIndex(), BiquadIndex())});
    shown_.Remember(main_.Image());
}

void EqPanel::ApplyBiquad() {
    EnsureBuilt();
    // Neither the boxes nor shown_ are updated here, so a later refresh can find the register
    // changed and refill the boxes from the image.
    eq_.ApplyBiquad(ChannelIndex(), BiquadIndex(), Boxes());
}

// --- handlers ---------------------------------------------------------------------------

void EqPanel::EQDAPCHRadioGroupClick() {
    EnsureBuilt();
    const int chosen = ChannelIndex();
    // At the high rate the chosen channel may map to another one. The reselection below ends only
    // because a usable index is expected to map to itself.
    const int usable =
        vqm::TEQ::SelectableChannelIndex(chosen, main_.DataClocks().IsHighRate());
    if (usable != chosen) {
        // Reselecting runs this handler again for the usable channel, which shows it.
        ui_->EQDAPCHRadioGroup->setItemIndex(usable);
        // The nested run has already filled the boxes; going on would only repeat it.
        return;
    }
    ShowBiquad();
}

void EqPanel::EQEQRadioGroupClick() {
    EnsureBuilt();
    // Text typed for the previous biquad and not applied is overwritten here.
    ShowBiquad();
}

void EqPanel::EQBQApplysuiButtonClick() {
    EnsureBuilt();
    ApplyBiquad();
}

void EqPanel::EQBQCancelsuiButtonClick() {
    EnsureBuilt();
    // Rereads the image, so this drops typing since the last fill but does not undo an APPLY.
    ShowBiquad();
}

void EqPanel::suiButton3Click() {
    EnsureBuilt();
    // The boxes are set first because ApplyBiquad takes its values from them.
    SetBoxes(vqm::TEQ::AllPassBoxes());
    ApplyBiquad();
}

void EqPanel::EQFileLoadsuiButtonClick() {
    EnsureBuilt();
    // The combo is editable, so this can be a typed name that is not in the list.
    const QString listed = ui_->EQFileLoadComboBox->currentText();
    const vqm::Result<std::string> loaded =
        eq_.LoadEqFile(main_.StartDirectory().toStdString(), listed.toStdString(), ChannelIndex());
    // The text is shown before the status is looked at, so LoadEqFile has to supply a value with a
    // failure too.
    main_.Ui().LabelBiquadUnits->setText(Text(loaded.value()));
    // Runs after a failed load as well, so the boxes match whatever the image holds by then.
    ShowBiquad();
    // An empty list has said already that there are no files.
    if (!listed.isEmpty())
        ReportFailure(MessageLineOf(main_),
                      "Loading the EQ file", loaded.status());
}

void EqPanel::EQExamplesuiButtonClick() {
    EnsureBuilt();
    const QString path = main_.StartPath(QString::fromLatin1(vqm::kEqExamplesDocument));
    // Only -1 counts as a failure; other results are ignored.
    if (main_.Launcher().RunAndWait(&main_.HostWindow(), path, main_.StartDirectory()) == -1)
        main_.ShowHelpfulComment(QString::fromLatin1(vqm::kEqExamplesErrorText));
}

void EqPanel::FillFileCombo() {
    // The directory is read and an empty one reported now; the list shows what was read.
    const bool found = eq_.BuildFileList(main_.StartDirectory().toStdString());
    if (!found) {
        QMessageBox box(&main_.HostWindow());
        box.setObjectName("EqNoFilesMessage");
        box.setWindowTitle(kAppTitle);
        box.setText(QString::fromLatin1(vqm::kNoEqFilesMessage));
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        main_.Dialogs().Exec(box);
    }
    // The names are copied into the step, so a later rebuild of the list in eq_ cannot change what
    // it shows.
    ShowStep([this, found, files = eq_.FileList()] {
        QComboBox* combo = ui_->EQFileLoadComboBox;
        if (found) {
            QStringList items;
            for (const std::string& name : files) items << Text(name);
            combo->clear();
            combo->addItems(items);
        }
        combo->setCurrentIndex(0);
    });
}

// --- graphs -----------------------------------------------------------------------------

vqm::BiquadCoefficients EqPanel::ReadBoxes() {
    std::string decimal;
    const vqm::BiquadCoefficients c = vqm::ReadBiquadBoxes(Boxes(), decimal);
    ui_->DummyEdit->setText(Text(decimal));
    return c;
}

double EqPanel::PrepareGraph() {
    // The text read asks the device for its rate when the link is healthy, so the graph
    // is drawn for the rate the chip runs at now.
    main_.Ui().LabelFsUnits->setText(Text(main_.DataClocks().GetSampleRateText()));
    // Read after the text call, which may just have renewed the rate.
    return main_.DataClocks().GetSampleRateHz();
}

void EqPanel::ShowStability(bool unstable) {
    main_.ShowHelpfulComment(unstable ? kUnstableText : kStableText);
}

void EqPanel::EQBQGraphsuiButtonClick() {
    EnsureBuilt();
    const double fs = PrepareGraph();
    // A single biquad is graphed as a cascade of one section, taken from the boxes whether applied
    // or not.
    const std::vector<vqm::BiquadCoefficients> sections{ReadBoxes()};
    EqChart& chart = Chart();
    // Fills the chart's own response in place; the stability flag and the drawing below both
    // depend on this having run.
    vqm::CascadeResponse(sections, fs, chart.Response());
    ShowStability(chart.Response().unstable);
    chart.ShowResponse(fs);
}

void EqPanel::EQGraphsuiButtonClick() {
    EnsureBuilt();
    const double fs = PrepareGraph();
    std::vector<vqm::BiquadCoefficients> sections;
    sections.reserve(vqm::kBiquadsPerChannel);
    for (int q = 0; q < vqm::kBiquadsPerChannel; ++q) {
        // Shows biquad q from the image only when the selection changes: a biquad that is
        // already selected is taken from the boxes as they stand, applied or not.
        ui_->EQEQRadioGroup->setItemIndex(q);
        // Only BQ1 can contribute unapplied text, and only if it was selected at the start.
        // Starting on BQ3, the step to BQ1 leaves it, and returning at q = 2 reloads it from the
        // image.
        sections.push_back(ReadBoxes());
    }
    // Coming back from the last biquad is a real change, so BQ1 is refilled from the image and
    // unapplied text that was just graphed disappears from the boxes.
    ui_->EQEQRadioGroup->setItemIndex(0);
    EqChart& chart = Chart();
    vqm::CascadeResponse(sections, fs, chart.Response());
    ShowStability(chart.Response().unstable);
    chart.ShowResponse(fs);
}

}  // namespace vqm::gui
