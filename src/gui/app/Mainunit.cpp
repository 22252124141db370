#include "app/Mainunit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <utility>

#include "app/MainFormUi.h"
#include "app/Reporting.h"
#include "app/Style.h"
#include "app/Texts.h"
#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Mixersunit.h"
#include "blocks/Toneunit.h"
#include "blocks/Volumeunit.h"
#include "device/I2cunit.h"
#include "dialogs/Fileexistsunit.h"
#include "link/Datalog.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "ops/DeviceOperations.h"
#include "panels/BankSelectPanel.h"
#include "panels/BassManPanel.h"
#include "panels/DataFormatPanel.h"
#include "panels/DrcPanel.h"
#include "panels/EqPanel.h"
#include "panels/EqPanelUi.h"
#include "panels/LazyPanel.h"
#include "panels/LoudnessPanel.h"
#include "panels/MixerPanel.h"
#include "panels/TonePanel.h"
#include "panels/VolumePanel.h"
#include "regimage/Configdataunit.h"
#include "widgets/FocusOrder.h"
#include "widgets/PictureWidget.h"
#include "widgets/RadioGroup.h"
#include "widgets/UpDown.h"
#include "windows/GainForm.h"
#include "windows/ParametricEqForm.h"
#include "windows/SimulatedDeviceForm.h"
#include "windows/SystemForm.h"

namespace vqm::gui {

namespace {

const char* const kLime = "#00ff00";
const char* const kRed = "#ff0000";

// Sample-rate polls after the first one of the run.
constexpr int kFsPollInterval = 5000;
const char* const kDetectionOn = "ON";
const char* const kDetectionOff = "OFF";

}  // namespace

TMainForm::TMainForm(AppContext& context)
    : QMainWindow(nullptr), context_(context), ui_(std::make_unique<MainFormUi>()) {
    setObjectName("MainForm");
    StyleWindow(*this);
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
    CreatePanels();
    connect(bassManPanel_, &BassManPanel::mixerViewRequested, mixerPanel_, [this](bool output) {
        if (output)
            mixerPanel_->MixerOutputsuiButtonClick();
        else
            mixerPanel_->MixerInputsuiButtonClick();
    });
    // The bass-management EQ buttons land on a biquad: its item first, then the channel,
    // each selection showing its biquad, then the graph of what the boxes hold.
    connect(bassManPanel_, &BassManPanel::eqJumpRequested, this, [this](int channel, int biquad) {
        eqPanel_->Ui().EQEQRadioGroup->setItemIndex(biquad);
        eqPanel_->Ui().EQDAPCHRadioGroup->setItemIndex(channel);
        eqPanel_->EQBQGraphsuiButtonClick();
    });
    connect(eqPanel_, &EqPanel::parametricEqRequested, this,
            [this](int channel) { ShowParametricEqForm(*this)->LoadChannel(channel); });
    QAction* parametricEq = ui_->ToolsMenu->addAction("&Parametric EQ...");
    parametricEq->setObjectName("ParametricEqMenuItem");
    connect(parametricEq, &QAction::triggered, this, [this] { ShowParametricEqForm(*this); });
    QAction* system = ui_->ToolsMenu->addAction("&System...");
    system->setObjectName("SystemMenuItem");
    connect(system, &QAction::triggered, this, [this] { ShowSystemForm(*this); });
    ConnectFrame();
    viewObserverId_ =
        image_->AddChangeObserver([this](const vqm::RegisterChange& c) { ImageChanged(c); });

    if (image_->LoadAddressMap(StartPath(kAddressMapFile).toStdString())) {
        ShowInitialDisplay();
    } else {
        ShowHelpfulComment(kTextAddressMapError);
    }
}

TMainForm::~TMainForm() {
    ReleaseDependants();
    // The data log closes its file on destruction; the rest goes in creation order.
    image_.reset();
    volume_.reset();
    configControl_.reset();
    dataClocks_.reset();
    dataLog_.reset();
}

void TMainForm::ReleaseDependants() {
    if (viewObserverId_ != 0) image_->RemoveChangeObserver(viewObserverId_);
    viewObserverId_ = 0;
    // Windows this one owns: Parametric EQ, simulated device, I2C monitor, history.
    QList<QPointer<QWidget>> windows;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->windowType() == Qt::Window || child->windowType() == Qt::Dialog)
            windows << child;
    for (const QPointer<QWidget>& window : windows) delete window.data();
    simulatedDeviceForm_ = nullptr;
    gainForm_.reset();
    // The panels before their controls: a control losing the focus as it goes would
    // otherwise still reach its panel's handlers.
    std::vector<PanelEntry> panels;
    panels.swap(panels_);
    dataFormatPanel_ = nullptr;
    mixerPanel_ = nullptr;
    bassManPanel_ = nullptr;
    eqPanel_ = nullptr;
    for (const PanelEntry& entry : panels) delete entry.view;
}

template <class P>
P* TMainForm::AddPanel(QPushButton* button, P* panel, bool fileListsFirst) {
    panels_.push_back({panel, button, fileListsFirst});
    return panel;
}

void TMainForm::CreatePanels() {
    MainFormUi& ui = *ui_;
    AddPanel(ui.VolumesuiButton, new VolumePanel(*this, ui.Stage));
    AddPanel(ui.TonesuiButton, new TonePanel(*this, ui.PanelTone));
    AddPanel(ui.LoudnesssuiButton, new LoudnessPanel(*this, ui.PanelLoudness));
    AddPanel(ui.DRCsuiButton, new DrcPanel(*this, ui.PanelDRC), true);
    eqPanel_ = AddPanel(ui.EQsuiButton, new EqPanel(*this, ui.PanelBiquad));
    AddPanel(ui.ConfigControlsuiButton, new BankSelectPanel(*this, ui.PanelConfigControl));
    dataFormatPanel_ =
        AddPanel(ui.DataClockControlsuiButton, new DataFormatPanel(*this, ui.PanelClockControl));
    mixerPanel_ = AddPanel(ui.MixersuiButton, new MixerPanel(*this, ui.PanelMixer));
    bassManPanel_ = AddPanel(ui.BassMansuiButton, new BassManPanel(*this, ui.PanelBassManagement));
}

std::vector<IPanelView*> TMainForm::Panels() const {
    std::vector<IPanelView*> views;
    for (const PanelEntry& entry : panels_) views.push_back(entry.view);
    return views;
}

void TMainForm::CreateBlockObjects() {
    image_ = std::make_unique<vqm::TConfigDataUnit>(nullptr);
    volume_ = std::make_unique<vqm::TVolume>(*image_);
    configControl_ = std::make_unique<vqm::TConfigControl>(*image_);
    // The link comes later (AttachLinkForm); until then the clock register is decoded as
    // the image holds it.
    dataClocks_ = std::make_unique<vqm::TDataClocks>(*image_, nullptr);
    dataLog_ = std::make_unique<vqm::TDataLog>(startDirectory_.toStdString());
    tone_ = std::make_unique<vqm::TTone>(*image_);
    // No owner: it is released with the other dependants. Its window still belongs to the
    // main window's (TieToOwnerWindow when it opens), as every dialog does.
    gainForm_ = std::make_unique<TGainForm>(*this);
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
    connect(ui.ConfigCompare, &QAction::triggered, this, &TMainForm::ConfigCompareClick);
    ui.AutomaticFsDetection->setCheckable(true);
    connect(ui.AutomaticFsDetection, &QAction::triggered, this,
            &TMainForm::AutomaticFsDetectionClick);
    connect(ui.FsPollTimer, &QTimer::timeout, this, &TMainForm::FsPollTimerTimer);
    connect(ui.ToggleFsHiddenButton, &QPushButton::clicked, this,
            &TMainForm::ToggleFsHiddenButtonClick);

    connect(ui.RESETsuiButton, &QPushButton::clicked, this, &TMainForm::RESETsuiButtonClick);
    connect(ui.REINITsuiButton, &QPushButton::clicked, this, &TMainForm::REINITsuiButtonClick);
    connect(ui.ExitsuiButton, &QPushButton::clicked, this, &TMainForm::ExitsuiButtonClick);

    for (const PanelEntry& entry : panels_) {
        QWidget* panel = entry.view->Frame();
        const bool mixers = entry.view->ShowsGlyphButtons();
        connect(entry.button, &QPushButton::clicked, this,
                [this, panel, mixers] { ShowPanel(panel, mixers); });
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

void TMainForm::ReplaceInTitle(const QString& before, const QString& after) {
    QString title = windowTitle();
    setWindowTitle(title.replace(before, after));
}
QLabel* TMainForm::HelpfulCommentsLabel() const { return ui_->HelpfulCommentsLabel; }
QLabel* TMainForm::LabelVolumeUnits() const { return ui_->LabelVolumeUnits; }
UpDown* TMainForm::MainMasterUpDown() const { return ui_->MainMasterUpDown; }
QWidget* TMainForm::Stage() const { return ui_->Stage; }

TGainForm* TMainForm::GainForm() const {
    gainForm_->EnsureBuilt();
    return gainForm_.get();
}

vqm::I2cLink* TMainForm::Link() const { return linkForm_ ? &linkForm_->Link() : nullptr; }

void TMainForm::AttachLinkForm(TI2CForm* form) {
    linkForm_ = form;
    image_->SetLink(Link());
    dataClocks_->SetLink(Link());
    // Without hardware the engineer plays the chip's part: its clock, the plug, silence.
    if (Link() && dynamic_cast<vqm::SimulatedDevice*>(vqm::InnermostTransport(Link()->Transport()))) {
        QAction* item = ui_->ToolsMenu->addAction("Simulated Device...");
        item->setObjectName("SimulatedDeviceMenuItem");
        connect(item, &QAction::triggered, this, &TMainForm::SimulatedDeviceClick);
    }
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

void TMainForm::ShowHelpfulComment(const QString& text) {
    ui_->HelpfulCommentsLabel->setText(text);
    // A message naming a long path runs past the line's end; pointing at it shows it all.
    ui_->HelpfulCommentsLabel->setToolTip(text);
}

void TMainForm::ShowInitialDisplay() {
    for (const PanelEntry& entry : panels_) entry.view->InitialDisplayStep();
    ui_->LabelBiquadUnits->setText("NONE");
    SetStatus(kTextStatusOk, true);
    ui_->LabelVolumeUnits->setText("00.0 dB");
}

// --- refreshes ----------------------------------------------------------------------

void TMainForm::RefreshControlsFromImage() {
    controlsShown_ = imageChanges_;
    for (const PanelEntry& entry : panels_) entry.view->RefreshFromImageStep();
    if (!firstRefreshDone_) {
        firstRefreshDone_ = true;
        RebuildFileLists();
    }
    UpdateStatusDisplay();
}

void TMainForm::RefreshChannelMode() {
    channelModeShown_ = imageChanges_;
    // The rate and the channel count are settled first, because every later step lays
    // out for them; the panels then follow in their order.
    ChannelMode mode;
    mode.eightChannels = configControl_->IsEightChannel();
    mode.highRate = dataClocks_->IsHighRate();
    for (const PanelEntry& entry : panels_) entry.view->ChannelModeSourceStep(mode);
    for (const PanelEntry& entry : panels_) entry.view->ChannelModeStep(mode);
    laidOut_ = mode;
}

void TMainForm::RefreshMixerButtons() {
    mixerButtonsShown_ = imageChanges_;
    // The glyphs of every button, in the block's order (the bass-management routing, the
    // input mixer, the output mapping); each panel shows its own buttons by name.
    const std::vector<vqm::GlyphButton> glyphs = vqm::TMixers(*image_).MixerButtonGlyphs();
    for (const PanelEntry& entry : panels_) entry.view->MixerButtonsStep(glyphs);
}

void TMainForm::ImageChanged(const vqm::RegisterChange&) {
    ++imageChanges_;
    if (followScheduled_) return;
    followScheduled_ = true;
    QTimer::singleShot(0, this, [this] { FollowImage(); });
}

void TMainForm::FollowImage() {
    followScheduled_ = false;
    if (panels_.empty()) return;
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(*image_);
    vqm::TDataClocks::ImageOnlyScope noReads(*dataClocks_);
    const bool wasFollowing = std::exchange(following_, true);
    const uint64_t seen = imageChanges_;
    // In the operations' own order: the layout first, then the controls, then the glyphs.
    // The layout is a matter of the rate and the channel count alone: it is done again
    // only when the image gives another mode than the panels were laid out for.
    if (channelModeShown_ < seen) {
        const bool eight = configControl_->GetChannelCountSelection(vqm::kChannelConfigSubaddress) ==
                           vqm::kEightChannelItem;
        if (eight != laidOut_.eightChannels || dataClocks_->ImageIsHighRate() != laidOut_.highRate)
            RefreshChannelMode();
    }
    if (controlsShown_ < seen) RefreshControlsFromImage();
    if (mixerButtonsShown_ < seen) RefreshMixerButtons();
    following_ = wasFollowing;
}

void TMainForm::RebuildFileLists() {
    for (const bool first : {true, false})
        for (const PanelEntry& entry : panels_)
            if (entry.fileListsFirst == first) entry.view->FileListsStep();
}

void TMainForm::MuteAllChannels() { vqm::MuteAllChannels(*image_); }

void TMainForm::UnmuteAllChannels() { vqm::UnmuteAllChannels(*image_); }

// --- device read-back and state files ---------------------------------------------

void TMainForm::RefreshFromDevice() {
    image_->ReadRegisters(0x00, 0xFF);
    SetStatus(kTextStatusOk, true);
    if (!Link() || !Link()->I2cOk()) LoadInitFile();
    UpdateStatusDisplay();
}

void TMainForm::LoadInitFile() {
    Guarded(MessageLineOf(*this), "Loading the defaults file", [this] {
        openDialog_.defaultExt = "CFG";
        openDialog_.fileName = kInitFile;
        {
            // The chip could not be read: the defaults file stands in for it and goes out
            // like any load, even from within a refresh that only reads. The refresh below
            // is read-only again.
            vqm::TConfigDataUnit::ReadOnlyPause load(*image_);
            ReportFailure(MessageLineOf(*this), "Loading the defaults file",
                          image_->LoadConfigFile(openDialog_.fileName.toStdString()));
        }
        RefreshMixerButtons();
        RefreshControlsFromImage();
    });
}

bool TMainForm::SaveTempFile() {
    bool saved = false;
    Guarded(MessageLineOf(*this), "Saving the state file", [this, &saved] {
        saveDialog_.defaultExt = "CFG";
        saveDialog_.fileName = StartPath(kTempFile);
        saved = ReportFailure(MessageLineOf(*this), "Saving the state file",
                              image_->SaveStateFile(saveDialog_.fileName.toStdString()));
    });
    return saved;
}

void TMainForm::LoadTempFile() {
    Guarded(MessageLineOf(*this), "Loading the state file", [this] {
        openDialog_.defaultExt = "CFG";
        openDialog_.fileName = StartPath(kTempFile);
        ReportFailure(MessageLineOf(*this), "Loading the state file",
                      image_->LoadConfigFile(openDialog_.fileName.toStdString()));
        RefreshMixerButtons();
        RefreshControlsFromImage();
    });
}

void TMainForm::RESETsuiButtonClick() {
    MakeStartDirectoryCurrent();
    // RESET reads the chip and shows it; it must not write anything back.
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(*image_);
    if (Link()) Link()->ResetLink();
    RefreshFromDevice();
    RefreshControlsFromImage();
    RebuildFileLists();
    UpdateStatusDisplay();
    emit deviceReread();
}

void TMainForm::REINITsuiButtonClick() {
    MakeStartDirectoryCurrent();
    vqm::TConfigDataUnit::CauseScope scope(*image_, {vqm::ChangeKind::Reinit, "REINIT"});
    // Without this run's state on disk, the load after the reset would put an older one
    // (or none) on the chip: REINIT stops with the chip as it is, and the message line
    // says why.
    if (!SaveTempFile()) {
        UpdateStatusDisplay();
        return;
    }
    if (Link()) Link()->ResetLink();
    LoadTempFile();
    RebuildFileLists();
    UpdateStatusDisplay();
}

// --- navigation ---------------------------------------------------------------------

void TMainForm::HideAllPanels() {
    for (const PanelEntry& entry : panels_) entry.view->Frame()->hide();
    ui_->InitialsuiImagePanel->hide();
}

void TMainForm::ShowPanel(QWidget* panel, bool refreshMixers) {
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(*image_);
    HideAllPanels();
    // A panel's controls come with its first showing, in line with the image before it
    // is shown.
    for (LazyPanel* lazy : panel->findChildren<LazyPanel*>(Qt::FindDirectChildrenOnly))
        lazy->EnsureBuilt();
    panel->show();
    panel->raise();
    RefreshChannelMode();
    RefreshControlsFromImage();
    if (refreshMixers) RefreshMixerButtons();
    // Keyboard users land on the panel's first control and Tab through it as it reads.
    OrderFocusAndEnter(panel);
}

void TMainForm::DisplaysuiImageDblClick() { ui_->GUILogicMemo->show(); }

void TMainForm::GUILogicMemoDblClick() { ui_->GUILogicMemo->hide(); }

// --- files --------------------------------------------------------------------------

void TMainForm::ConfigFileLClick() {
    Guarded(MessageLineOf(*this), "Loading the configuration file", [this] {
        openDialog_.defaultExt = "CFG";
        openDialog_.fileName = "*.cfg";
        openDialog_.title = "Load Configuration File";
        QString name = Dialogs().ExecuteOpen(this, openDialog_) ? openDialog_.fileName : QString();
        vqm::TConfigDataUnit::CauseScope scope(
            *image_, {vqm::ChangeKind::FileLoad, vqm::LoadLabel(name.toStdString())});
        // The file's own channel mutes come last, in the unmute's place; the routing shows
        // before anything plays through it.
        vqm::LoadRules rules;
        rules.beforeUnmute = [this] { RefreshMixerButtons(); };
        const vqm::Result<vqm::LoadOutcome> loaded =
            vqm::LoadConfigurationFile(*image_, name.toStdString(), vqm::LoadPlacement{}, rules);
        // A cancelled dialog names no file: the mute and unmute went out, nothing to say.
        if (!name.isEmpty())
            ReportFailure(MessageLineOf(*this), "Loading the configuration file", loaded.status());
        RefreshControlsFromImage();
    });
}

void TMainForm::ConfigFileSClick() {
    Guarded(MessageLineOf(*this), "Saving the configuration file", [this] {
        saveDialog_.defaultExt = "CFG";
        saveDialog_.fileName = "*.cfg";
        saveDialog_.title = "Save Configuration File";
        if (!Dialogs().ExecuteSave(this, saveDialog_)) return;
        const QString name = saveDialog_.fileName;
        const vqm::Status saved =
            image_->SaveConfigFile(name.toStdString(), [this](const std::string& file) {
                return fileExistsForm_
                           ? fileExistsForm_->ConfirmOverwrite(QString::fromStdString(file))
                           : false;
            });
        // A NO to replacing the file was the user's own answer.
        if (saved.code() != vqm::ErrorCode::Refused)
            ReportFailure(MessageLineOf(*this), "Saving the configuration file", saved);
    });
}

// --- tools and help -----------------------------------------------------------------

void TMainForm::SelectDataLoggerClick() {
    ShowHelpfulComment(QString::fromStdString(dataLog_->ToggleLog()));
}

namespace {

void ShowInFront(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void TMainForm::SelectDeBugGUIClick() { ShowInFront(registerWindow_); }

void TMainForm::ConfigCompareClick() { ShowInFront(compareWindow_); }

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

void TMainForm::SimulatedDeviceClick() {
    auto* device = Link() ? dynamic_cast<vqm::SimulatedDevice*>(vqm::InnermostTransport(Link()->Transport())) : nullptr;
    if (!device) return;
    if (!simulatedDeviceForm_) simulatedDeviceForm_ = new SimulatedDeviceForm(*this, *device);
    simulatedDeviceForm_->show();
    simulatedDeviceForm_->raise();
    simulatedDeviceForm_->activateWindow();
}

// --- sample-rate detection ------------------------------------------------------------

QTimer* TMainForm::FsPollTimer() const { return ui_->FsPollTimer; }

void TMainForm::AutomaticFsDetectionClick() {
    autoFsDetection_ = !autoFsDetection_;
    ui_->AutomaticFsDetection->setChecked(autoFsDetection_);
    ui_->AutoDetectStatusLabel->setText(autoFsDetection_ ? kDetectionOn : kDetectionOff);
    if (autoFsDetection_)
        ui_->FsPollTimer->start();
    else
        ui_->FsPollTimer->stop();
}

void TMainForm::SuspendFsPoll() { ui_->FsPollTimer->stop(); }

void TMainForm::ResumeFsPoll() {
    MakeStartDirectoryCurrent();
    // A timer already running keeps its phase, as enabling an enabled timer changes nothing.
    if (!autoFsDetection_)
        ui_->FsPollTimer->stop();
    else if (!ui_->FsPollTimer->isActive())
        ui_->FsPollTimer->start();
}

void TMainForm::FsPollTimerTimer() {
    // The first poll of the run comes soon after switching on; later ones are spaced out.
    ui_->FsPollTimer->setInterval(kFsPollInterval);
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(*image_);
    dataFormatPanel_->ShowClocks();
    RefreshChannelMode();
    RefreshControlsFromImage();
}

void TMainForm::ToggleFsHiddenButtonClick() {
    if (toggleFsRateCode_ > vqm::kMaxSampleRateCode) toggleFsRateCode_ = 0;
    if (toggleFsRatioCode_ > vqm::kMaxMclkRatioCode) toggleFsRatioCode_ = 0;
    dataClocks_->SetClockCodes(toggleFsRateCode_, toggleFsRatioCode_);
    ++toggleFsRateCode_;
    ++toggleFsRatioCode_;
}

// --- leaving ------------------------------------------------------------------------

void TMainForm::ExitsuiButtonClick() {
    dataLog_->CloseLog();
    close();
}

void TMainForm::exitClick() { close(); }

void TMainForm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    // The program ends with its main window: no poll after it, and every window beside
    // it (the gain window stands on its own) closes too, or the event loop would go on
    // with nothing left to end it.
    ui_->FsPollTimer->stop();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) window->close();
    }
}

}  // namespace vqm::gui
