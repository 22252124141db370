#include "app/Mainunit.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "app/Texts.h"
#include "blocks/Volumeunit.h"
#include "blocks/VolumePanel.h"
#include "forms/MainFormUi.h"
#include "link/Datalog.h"
#include "link/I2cLink.h"
#include "link/I2cunit.h"
#include "regimage/Configdataunit.h"
#include "regimage/Fileexistsunit.h"
#include "widgets/PictureWidget.h"
#include "widgets/UpDown.h"

namespace {

const char* const kLime = "#00ff00";
const char* const kRed = "#ff0000";

// Loads and saves must never take the program down; whatever goes wrong inside them is
// dropped and the refreshes that follow still run.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

TMainForm::TMainForm(AppContext& context)
    : QMainWindow(nullptr), context_(context), ui_(std::make_unique<MainFormUi>()) {
    setObjectName("MainForm");
    setWindowTitle(kFrameLeft + QStringLiteral("  \u2014  ") + kAppTitle + QStringLiteral("  \u2014  ") +
                   kFrameRight);

    // The start directory is where every fixed-name file lives for the whole run.
    startDirectory_ = QString::fromStdString(context_.startDirectory);
    if (startDirectory_.isEmpty()) startDirectory_ = QDir::currentPath();
    startDirectory_ = QDir(startDirectory_).absolutePath();
    MakeStartDirectoryCurrent();

    autoFsDetection_ = false;
    ui_->setupUi(this, startDirectory_);
    CreateBlockObjects();
    volumePanel_ = new VolumePanel(*this, ui_->Stage);
    ConnectFrame();

    if (image_->LoadAddressMap(StartPath(kAddressMapFile).toStdString())) {
        ShowInitialDisplay();
    } else {
        ShowHelpfulComment(kTextAddressMapError);
    }
}

TMainForm::~TMainForm() {
    // The data log closes its file on destruction; the rest goes in creation order.
    image_.reset();
    volume_.reset();
    dataLog_.reset();
}

void TMainForm::CreateBlockObjects() {
    image_ = std::make_unique<vqm::TConfigDataUnit>(nullptr);
    volume_ = std::make_unique<vqm::TVolume>(*image_);
    dataLog_ = std::make_unique<vqm::TDataLog>(startDirectory_.toStdString());
}

void TMainForm::ConnectFrame() {
    MainFormUi& ui = *ui_;
    connect(ui.ConfigFileL, &QAction::triggered, this, &TMainForm::ConfigFileLClick);
    connect(ui.ConfigFileS, &QAction::triggered, this, &TMainForm::ConfigFileSClick);
    connect(ui.exit, &QAction::triggered, this, &TMainForm::exitClick);
    connect(ui.SelectDataLogger, &QAction::triggered, this, &TMainForm::SelectDataLoggerClick);
    connect(ui.SelectDeBugGUI, &QAction::triggered, this, &TMainForm::SelectDeBugGUIClick);
    connect(ui.SelectAbout, &QAction::triggered, this, &TMainForm::SelectAboutClick);
    connect(ui.UsersGuide, &QAction::triggered, this, &TMainForm::Au);
    // Their windows arrive with later work.
    ui.SelectDeBugGUI->setEnabled(false);
    ui.AutomaticFsDetection->setEnabled(false);
    ui.ConfigCompare->setEnabled(false);

    connect(ui.RESETsuiButton, &QPushButton::clicked, this, &TMainForm::RESETsuiButtonClick);
    connect(ui.REINITsuiButton, &QPushButton::clicked, this, &TMainForm::REINITsuiButtonClick);
    connect(ui.ExitsuiButton, &QPushButton::clicked, this, &TMainForm::ExitsuiButtonClick);

    struct Nav {
        QPushButton* button;
        QWidget* panel;
        bool mixers;
    };
    const Nav nav[] = {
        {ui.VolumesuiButton, volumePanel_->Panel(), false},
        {ui.TonesuiButton, ui.PanelTone, false},
        {ui.LoudnesssuiButton, ui.PanelLoudness, false},
        {ui.DRCsuiButton, ui.PanelDRC, false},
        {ui.EQsuiButton, ui.PanelBiquad, false},
        {ui.ConfigControlsuiButton, ui.PanelConfigControl, false},
        {ui.DataClockControlsuiButton, ui.PanelClockControl, false},
        {ui.MixersuiButton, ui.PanelMixer, true},
        {ui.BassMansuiButton, ui.PanelBassManagement, true},
    };
    for (const Nav& n : nav) {
        QWidget* panel = n.panel;
        bool mixers = n.mixers;
        connect(n.button, &QPushButton::clicked, this, [this, panel, mixers] { ShowPanel(panel, mixers); });
    }
    connect(ui.DisplayImagesuiButton, &QPushButton::clicked, this, &TMainForm::HideAllPanels);

    connect(ui.DisplaysuiImage, &PictureWidget::doubleClicked, this,
            &TMainForm::DisplaysuiImageDblClick);
    ui.GUILogicMemo->viewport()->installEventFilter(this);
    connect(ui.MakerLinkLabel, &QLabel::linkActivated, this,
            [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->GUILogicMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        GUILogicMemoDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QLabel* TMainForm::LabelStatusUnits() const { return ui_->LabelStatusUnits; }
QLabel* TMainForm::HelpfulCommentsLabel() const { return ui_->HelpfulCommentsLabel; }
QLabel* TMainForm::LabelVolumeUnits() const { return ui_->LabelVolumeUnits; }
UpDown* TMainForm::MainMasterUpDown() const { return ui_->MainMasterUpDown; }
QWidget* TMainForm::Stage() const { return ui_->Stage; }

vqm::I2cLink* TMainForm::Link() const { return linkForm_ ? &linkForm_->Link() : nullptr; }

void TMainForm::AttachLinkForm(TI2CForm* form) {
    linkForm_ = form;
    image_->SetLink(Link());
    if (Link()) {
        setWindowTitle(windowTitle() + QStringLiteral("   [%1]").arg(
                                           QString::fromStdString(Link()->Description())));
    }
}

QString TMainForm::StartPath(const QString& fileName) const {
    return QDir(startDirectory_).filePath(fileName);
}

void TMainForm::MakeStartDirectoryCurrent() const { QDir::setCurrent(startDirectory_); }

// --- status -----------------------------------------------------------------------

void TMainForm::SetStatus(const QString& text, bool ok) {
    ui_->LabelStatusUnits->setText(text);
    ui_->LabelStatusUnits->setStyleSheet(QStringLiteral("color: %1;").arg(ok ? kLime : kRed));
}

void TMainForm::UpdateStatusDisplay() {
    vqm::I2cLink* link = Link();
    bool usb = link && link->UsbConnected();
    bool i2c = link && link->I2cOk();
    if (!usb) {
        SetStatus(kTextStatusUsbError, false);
    } else if (!i2c) {
        SetStatus(kTextStatusI2cError, false);
    } else {
        SetStatus(kTextStatusOk, true);
    }
}

void TMainForm::ShowHelpfulComment(const QString& text) { ui_->HelpfulCommentsLabel->setText(text); }

void TMainForm::ShowInitialDisplay() {
    ui_->LabelBiquadUnits->setText("NONE");
    SetStatus(kTextStatusOk, true);
    ui_->LabelVolumeUnits->setText("00.0 dB");
}

// --- refreshes ----------------------------------------------------------------------

void TMainForm::RefreshControlsFromImage() {
    volumePanel_->RefreshFromImage();
    if (!firstRefreshDone_) {
        firstRefreshDone_ = true;
        RebuildFileLists();
    }
    UpdateStatusDisplay();
}

void TMainForm::RefreshChannelMode() {
    // Each block adds its relabelling here as its panel is built.
}

void TMainForm::RefreshMixerButtons() {
    // Each block adds its glyph refresh here as its panel is built.
}

void TMainForm::RebuildFileLists() {
    // The parameter-file lists of the compression, loudness and equaliser panels.
}

void TMainForm::MuteAllChannels() {
    const std::vector<uint8_t> all(5, 0xFF);
    image_->SetRegister(vqm::kChannelMuteSubaddress, all);
    image_->SendRegister(vqm::kChannelMuteSubaddress);
}

void TMainForm::UnmuteAllChannels() {
    const std::vector<uint8_t> none(5, 0x00);
    image_->SetRegister(vqm::kChannelMuteSubaddress, none);
    image_->SendRegister(vqm::kChannelMuteSubaddress);
}

// --- device read-back and state files ---------------------------------------------

void TMainForm::RefreshFromDevice() {
    image_->ReadRegisters(0x00, 0xFF);
    SetStatus(kTextStatusOk, true);
    if (!Link() || !Link()->I2cOk()) LoadInitFile();
    UpdateStatusDisplay();
}

void TMainForm::LoadInitFile() {
    Guarded([this] {
        openDialog_.defaultExt = "CFG";
        openDialog_.fileName = kInitFile;
        image_->LoadConfigFile(openDialog_.fileName.toStdString());
        RefreshMixerButtons();
        RefreshControlsFromImage();
    });
}

void TMainForm::SaveTempFile() {
    Guarded([this] {
        saveDialog_.defaultExt = "CFG";
        saveDialog_.fileName = StartPath(kTempFile);
        image_->SaveStateFile(saveDialog_.fileName.toStdString());
    });
}

void TMainForm::LoadTempFile() {
    Guarded([this] {
        openDialog_.defaultExt = "CFG";
        openDialog_.fileName = StartPath(kTempFile);
        image_->LoadConfigFile(openDialog_.fileName.toStdString());
        RefreshMixerButtons();
        RefreshControlsFromImage();
    });
}

void TMainForm::RESETsuiButtonClick() {
    MakeStartDirectoryCurrent();
    if (Link()) Link()->ResetLink();
    RefreshFromDevice();
    RefreshControlsFromImage();
    RebuildFileLists();
    UpdateStatusDisplay();
}

void TMainForm::REINITsuiButtonClick() {
    MakeStartDirectoryCurrent();
    SaveTempFile();
    if (Link()) Link()->ResetLink();
    LoadTempFile();
    RebuildFileLists();
    UpdateStatusDisplay();
}

// --- navigation ---------------------------------------------------------------------

void TMainForm::HideAllPanels() {
    volumePanel_->Panel()->hide();
    for (QFrame* p : {ui_->PanelTone, ui_->PanelLoudness, ui_->PanelDRC, ui_->PanelBiquad,
                      ui_->PanelConfigControl, ui_->PanelClockControl, ui_->PanelMixer,
                      ui_->PanelBassManagement})
        p->hide();
    ui_->InitialsuiImagePanel->hide();
}

void TMainForm::ShowPanel(QWidget* panel, bool refreshMixers) {
    HideAllPanels();
    panel->show();
    panel->raise();
    RefreshChannelMode();
    RefreshControlsFromImage();
    if (refreshMixers) RefreshMixerButtons();
}

void TMainForm::DisplaysuiImageDblClick() { ui_->GUILogicMemo->show(); }

void TMainForm::GUILogicMemoDblClick() { ui_->GUILogicMemo->hide(); }

// --- files --------------------------------------------------------------------------

void TMainForm::ConfigFileLClick() {
    Guarded([this] {
        openDialog_.defaultExt = "CFG";
        openDialog_.fileName = "*.cfg";
        openDialog_.title = "Load Configuration File";
        QString name = Dialogs().ExecuteOpen(this, openDialog_) ? openDialog_.fileName : QString();
        MuteAllChannels();
        image_->LoadConfigFile(name.toStdString());
        RefreshMixerButtons();
        UnmuteAllChannels();
        RefreshControlsFromImage();
    });
}

void TMainForm::ConfigFileSClick() {
    Guarded([this] {
        saveDialog_.defaultExt = "CFG";
        saveDialog_.fileName = "*.cfg";
        saveDialog_.title = "Save Configuration File";
        if (!Dialogs().ExecuteSave(this, saveDialog_)) return;
        const QString name = saveDialog_.fileName;
        image_->SaveConfigFile(name.toStdString(), [this](const std::string& file) {
            return fileExistsForm_ ? fileExistsForm_->ConfirmOverwrite(QString::fromStdString(file))
                                   : false;
        });
    });
}

// --- tools and help -----------------------------------------------------------------

void TMainForm::SelectDataLoggerClick() {
    ShowHelpfulComment(QString::fromStdString(dataLog_->ToggleLog()));
}

void TMainForm::SelectDeBugGUIClick() {}

void TMainForm::SelectAboutClick() {
    QMessageBox box(this);
    box.setObjectName("suiMessageDialogAbout");
    box.setWindowTitle(kAboutCaption);
    box.setText(kAboutText);
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText("OK");
    Dialogs().Exec(box);
}

void TMainForm::Au() {
    if (Launcher().RunAndWait(this, StartPath(kGuideFile), startDirectory_) == -1)
        ShowHelpfulComment(kTextGuideError);
}

void TMainForm::DeviceChangeHook() {
    if (Link()) Link()->DeviceChanged();
}

// --- leaving ------------------------------------------------------------------------

void TMainForm::ExitsuiButtonClick() {
    dataLog_->CloseLog();
    close();
}

void TMainForm::exitClick() { close(); }
