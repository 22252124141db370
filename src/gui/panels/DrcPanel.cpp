#include "panels/DrcPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/PanelHost.h"
#include "app/Reporting.h"
#include "ops/DeviceOperations.h"
#include "panels/ChipMark.h"
#include "panels/DrcPanelUi.h"
#include "panels/FileCombo.h"
#include "regimage/Configdataunit.h"
#include "regimage/FileList.h"
#include "widgets/RadioGroup.h"

namespace vqm::gui {

namespace {

constexpr vqm::DrcFilter kFilters[] = {vqm::DrcFilter::Energy, vqm::DrcFilter::Attack,
                                       vqm::DrcFilter::Decay};

const char* const kErrorBoxStyle = "background-color: #ffd0d0; color: #c00000;";

void SetText(QLineEdit* edit, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (edit->text() != t) edit->setText(t);
}

}  // namespace

DrcPanel::DrcPanel(IPanelHost& main, QFrame* panel)
    : LazyPanel(main, panel),
      main_(main),
      compression_(std::make_unique<vqm::TCompression>(main.Image())),
      ui_(std::make_unique<DrcPanelUi>()) {
    setObjectName("DrcPanel");
    DrcPanelUi::setupFrame(panel);
    // Both compressors' registers and the path gains their mode writes: the boxes and the
    // mode group show them.
    std::vector<int> shown;
    for (int sub = vqm::kCompressors[0].control; sub <= vqm::kLastDrcPathGainSubaddress; ++sub)
        shown.push_back(sub);
    shown_.SetSubaddresses(std::move(shown));
    // Not kept for later: rebuilding selects the first compressor, whose handling
    // refreshes the whole window and reads the clock, so it runs now, on built controls.
    main_.DrcChannelList().SetRebuild(
        [this](bool eight, bool high) { RebuildChannelList(eight, high); });
    // The Enter key sends the alphas while this panel is shown, wherever it was pressed
    // in the window and nothing took it on the way up.
    main_.HostWindow().installEventFilter(this);
}

void DrcPanel::Build() {
    ui_->setupUi(Panel());
    Connect();
}

// The main window's channel list goes before the panel does, with the rebuild in it.
DrcPanel::~DrcPanel() = default;


void DrcPanel::Connect() {
    for (vqm::DrcFilter f : kFilters) {
        DrcPanelUi::Alpha& a = ui_->Of(f);
        connect(a.alpha, &QLineEdit::textChanged, this, [this, f] { EnterClick(f); });
        connect(a.enter, &QPushButton::clicked, this, [this, f] { EnterClick(f); });
        connect(a.hexToFloat, &QPushButton::clicked, this, [this, f] { HexToFloatClick(f); });
        connect(a.calculatorUpdate, &QPushButton::clicked, this,
                [this, f] { CalculatedAlphaClick(f); });
    }
    connect(ui_->DRCApplysuiButton, &QPushButton::clicked, this,
            &DrcPanel::DRCApplysuiButtonClick);
    connect(ui_->DRCCancellsuiButton, &QPushButton::clicked, this,
            &DrcPanel::DRCCancellsuiButtonClick);
    connect(ui_->DRCSelectRadioGroup, &RadioGroup::itemClicked, this,
            &DrcPanel::DRCSelectRadioGroupClick);
    connect(ui_->DRCControlRadioGroup, &RadioGroup::itemClicked, this,
            &DrcPanel::DRCControlRadioGroupClick);
    connect(ui_->DRCParameterssuiButton, &QPushButton::clicked, this,
            &DrcPanel::DRCParameterssuiButtonClick);
    connect(ui_->DRCAlphaCalcsuiButton, &QPushButton::clicked, this,
            &DrcPanel::DRCAlphaCalcsuiButtonClick);
    connect(ui_->DRCExamplesuiButton, &QPushButton::clicked, this,
            &DrcPanel::DRCExamplesuiButtonClick);
    // Calculate also runs as the focus passes through its button.
    ui_->DRCAlphaCalcsuiButton->installEventFilter(this);
}

bool DrcPanel::eventFilter(QObject* watched, QEvent* event) {
    if (Built() && watched == ui_->DRCAlphaCalcsuiButton &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        DRCAlphaCalcsuiButtonClick();
    } else if (event->type() == QEvent::KeyPress && watched == &main_.HostWindow() && !Panel()->isHidden()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui_->DRCApplysuiButton->click();
            return true;
        }
    }
    return LazyPanel::eventFilter(watched, event);
}

int DrcPanel::ChannelItem() const { return ui_->DRCSelectRadioGroup->itemIndex(); }

vqm::MuteActions DrcPanel::Muting() {
    return {[this] { main_.MuteAllChannels(); }, [this] { main_.UnmuteAllChannels(); }};
}

vqm::DrcTexts DrcPanel::Texts() const {
    vqm::DrcTexts t;
    for (vqm::DrcFilter f : kFilters) {
        const DrcPanelUi::Alpha& a = ui_->alphas[static_cast<std::size_t>(f)];
        vqm::AlphaTexts& out = t.Of(f);
        out.alpha = a.alpha->text().toStdString();
        out.complement = a.complement->text().toStdString();
        for (std::size_t i = 0; i < out.bytes.size(); ++i)
            out.bytes[i] = a.bytes[i]->text().toStdString();
    }
    return t;
}

void DrcPanel::Show(const vqm::DrcTexts& texts) {
    vqm::DrcTexts t = texts;
    // Bytes first, so the change handling of a rewritten alpha text finds them in step.
    for (vqm::DrcFilter f : kFilters) {
        const DrcPanelUi::Alpha& a = ui_->Of(f);
        for (std::size_t i = 0; i < a.bytes.size(); ++i) SetText(a.bytes[i], t.Of(f).bytes[i]);
        SetText(a.complement, t.Of(f).complement);
    }
    for (vqm::DrcFilter f : kFilters) SetText(ui_->Of(f).alpha, t.Of(f).alpha);
}

void DrcPanel::ReportConversion(const std::string& error, QLineEdit* box) {
    if (error.empty()) {
        if (!conversionError_.isEmpty()) {
            conversionError_.clear();
            main_.ShowHelpfulComment(QString());
        }
        if (box) box->setStyleSheet(QString());
        return;
    }
    // A modal box here would come up on every keystroke of "-0.5" and take the typing
    // away; the message line and a red box tell the same without interrupting.
    conversionError_ = QString::fromStdString(error);
    main_.ShowHelpfulComment(conversionError_);
    if (box) box->setStyleSheet(kErrorBoxStyle);
}

// --- conversions and send --------------------------------------------------------------

void DrcPanel::EnterClick(vqm::DrcFilter filter) {
    EnsureBuilt();
    vqm::DrcTexts t = Texts();
    const std::string error = vqm::TCompression::Enter(t.Of(filter));
    Show(t);
    ReportConversion(error, ui_->Of(filter).alpha);
}

void DrcPanel::HexToFloatClick(vqm::DrcFilter filter) {
    EnsureBuilt();
    vqm::DrcTexts t = Texts();
    const std::string error = vqm::TCompression::ConvertHexToFloat(t.Of(filter));
    Show(t);
    ReportConversion(error, ui_->Of(filter).alpha);
}

void DrcPanel::DRCApplysuiButtonClick() {
    EnsureBuilt();
    compression_->Send(ChannelItem(), Texts());
}

void DrcPanel::DRCCancellsuiButtonClick() {
    EnsureBuilt();
    // Puts the image back on show; nothing of it is written.
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(main_.Image());
    main_.RefreshControlsFromImage();
}

void DrcPanel::DRCSelectRadioGroupClick() {
    EnsureBuilt();
    // Shows the other compressor; choosing which one to look at writes nothing.
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(main_.Image());
    main_.RefreshControlsFromImage();
    // The refresh leaves the boxes alone while detection is on and the panel is shown (it
    // protects typing from the poll); a new compressor choice must always show its own
    // values, or SEND would write one compressor's settings into the other.
    if (RefreshKeepsBoxes()) LoadFromImage();
}

bool DrcPanel::RefreshKeepsBoxes() const { return !Panel()->isHidden() && main_.AutoFsDetection(); }

void DrcPanel::DRCControlRadioGroupClick() {
    EnsureBuilt();
    if (selectingMode_) return;
    compression_->ChangeControlMode(ui_->DRCControlRadioGroup->itemIndex(), Muting());
    ShowModeMark();
}

void DrcPanel::ShowModeMark() {
    ShowChipMark(ui_->DRCControlRadioGroup, main_.Image(),
                 compression_->ControlModeDifferences(ui_->DRCControlRadioGroup->itemIndex()));
}

void DrcPanel::RefreshFromImage() {
    if ((RefreshKeepsBoxes() || main_.FollowingImage()) && !shown_.Changed(main_.Image())) return;
    ShowStep([this] { LoadFromImage(); });
}

void DrcPanel::LoadFromImage() {
    EnsureBuilt();
    vqm::DrcTexts t = Texts();
    // A refresh that only shows the chip selects the mode it reads; the image, read-only
    // then, refuses that mode's writes, which would unmute every channel on the way.
    const int mode =
        compression_->Refresh(ChannelItem(), ui_->DRCControlRadioGroup->itemIndex(), t, Muting());
    selectingMode_ = true;
    ui_->DRCControlRadioGroup->setItemIndex(mode);
    selectingMode_ = false;
    ShowModeMark();
    Show(t);
    shown_.Remember(main_.Image());
}

void DrcPanel::RebuildChannelList(bool eightChannels, bool highRate) {
    EnsureBuilt();
    const std::array<std::string, 2> items =
        vqm::TCompression::ChannelItems(highRate, eightChannels);
    ui_->DRCSelectRadioGroup->setItems(
        {QString::fromStdString(items[0]), QString::fromStdString(items[1])});
    ui_->DRCSelectRadioGroup->setItemIndex(0);
}

void DrcPanel::ChannelModeStep(const ChannelMode& mode) {
    main_.DrcChannelList().Refresh(mode.eightChannels, mode.highRate);
}

// --- files, calculator, examples -------------------------------------------------------

void DrcPanel::FillFileList() {
    const bool found = ScanParameterFiles(main_.Dialogs(), &main_.HostWindow(), compression_->FileList(),
                                          vqm::kDrcFilePattern, vqm::kNoDrcFilesMessage);
    ShowStep([this, found, list = compression_->FileList()] {
        ShowParameterFiles(list, found, ui_->DRCParametersComboBox);
    });
}

void DrcPanel::DRCParameterssuiButtonClick() {
    EnsureBuilt();
    const QString path = main_.StartPath(ui_->DRCParametersComboBox->currentText());
    const vqm::Result<vqm::LoadOutcome> loaded = vqm::LoadCompressorFile(
        main_.Image(), vqm::ResolveListedFile(path.toStdString()), ChannelItem());
    // An empty list names the directory itself: the control word and the mutes went out,
    // and the list has said already that there are no files.
    if (!ui_->DRCParametersComboBox->currentText().isEmpty())
        ReportFailure(MessageLineOf(main_),
                      "Loading the DRC parameter file", loaded.status());
}

void DrcPanel::DRCAlphaCalcsuiButtonClick() {
    EnsureBuilt();
    std::string t = ui_->TimeConstantEdit->text().toStdString();
    std::string r = ui_->SampleRateEdit->text().toStdString();
    std::string alpha = ui_->AlphaEdit->text().toStdString();
    const std::string error = vqm::TCompression::AlphaFromTimeConstant(t, r, alpha);
    SetText(ui_->TimeConstantEdit, t);
    SetText(ui_->SampleRateEdit, r);
    SetText(ui_->AlphaEdit, alpha);
    ReportConversion(error, nullptr);
}

void DrcPanel::CalculatedAlphaClick(vqm::DrcFilter filter) {
    EnsureBuilt();
    // Putting the text into the alpha box runs its ENTER; the send follows only when the
    // text was a number.
    SetText(ui_->Of(filter).alpha, ui_->AlphaEdit->text().toStdString());
    vqm::DrcTexts t = Texts();
    const std::string error =
        compression_->ApplyCalculatedAlpha(ChannelItem(), filter, t.Of(filter).alpha, t);
    Show(t);
    ReportConversion(error, ui_->Of(filter).alpha);
}

void DrcPanel::DRCExamplesuiButtonClick() {
    EnsureBuilt();
    if (main_.Launcher().RunAndWait(&main_.HostWindow(), main_.StartPath(vqm::kDrcDocument),
                                    main_.StartDirectory()) == -1)
        main_.ShowHelpfulComment(vqm::kDrcDocumentError);
}

}  // namespace vqm::gui
