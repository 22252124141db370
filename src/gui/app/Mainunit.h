#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <vector>

#include "app/AppContext.h"
#include "app/LinkHost.h"
#include "app/PanelHost.h"
#include "app/PanelView.h"
#include "app/RateDependentList.h"
#include "app/Seams.h"
#include "app/ToolHost.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace vqm {
struct RegisterChange;
class I2cLink;
class TConfigDataUnit;
class TDataLog;
class TVolume;
class TConfigControl;
class TDataClocks;
class TTone;
}  // namespace vqm

namespace vqm::gui {

class UpDown;
struct MainFormUi;
class TI2CForm;
class TFileExistsForm;
class DataFormatPanel;
class SimulatedDeviceForm;
class TGainForm;
class MixerPanel;
class BassManPanel;
class EqPanel;

// The main window: frame, menu, panel navigation, status display, RESET/REINIT, help,
// and the three refresh operations that bring every control in line with the register
// image. It owns the register image, the block objects and the data log. Panels, tool
// windows and the link window know it only through their host interfaces.
class TMainForm : public QMainWindow, public IPanelHost, public IToolHost, public ILinkHost {
    Q_OBJECT
public:
    explicit TMainForm(AppContext& context);
    ~TMainForm() override;

    // --- long-lived objects
    vqm::TConfigDataUnit& Image() override { return *image_; }
    vqm::TDataLog& DataLog() override { return *dataLog_; }
    vqm::TVolume& Volume() override { return *volume_; }
    vqm::TConfigControl& ConfigControl() override { return *configControl_; }
    vqm::TDataClocks& DataClocks() override { return *dataClocks_; }
    vqm::TTone& Tone() override { return *tone_; }
    // Whoever asks for the gain window gets it with its widgets.
    TGainForm* GainForm() const override;
    vqm::I2cLink* Link() const override;
    AppContext& Context() { return context_; }
    uint8_t DeviceAddress7() const override { return context_.deviceAddress7; }
    IDialogs& Dialogs() override { return *context_.dialogs; }
    ILauncher& Launcher() override { return *context_.launcher; }
    QWidget& HostWindow() override { return *this; }

    // Wired by the application after the later windows exist.
    void AttachLinkForm(TI2CForm* form);
    void AttachFileExistsForm(TFileExistsForm* form) { fileExistsForm_ = form; }
    // The Tools menu's register read/write and configuration compare windows.
    void AttachToolWindows(QWidget* registerWindow, QWidget* compareWindow) {
        registerWindow_ = registerWindow;
        compareWindow_ = compareWindow;
    }
    TFileExistsForm* FileExistsForm() const override { return fileExistsForm_; }

    // --- start directory
    const QString& StartDirectory() const override { return startDirectory_; }
    QString StartPath(const QString& fileName) const override;
    void MakeStartDirectoryCurrent() const;

    // --- status panel and message line
    void SetStatus(const QString& text, bool ok) override;
    void UpdateStatusDisplay();
    void ShowHelpfulComment(const QString& text) override;
    QLabel* LabelStatusUnits() const override;
    void ReplaceInTitle(const QString& before, const QString& after) override;
    QLabel* HelpfulCommentsLabel() const;
    QLabel* LabelVolumeUnits() const override;
    UpDown* MainMasterUpDown() const override;
    QWidget* Stage() const;
    const MainFormUi& Ui() const override { return *ui_; }

    // --- refresh operations (ordered steps, one or more per block)
    void RefreshControlsFromImage() override;
    bool FollowingImage() const override { return following_; }
    void RefreshChannelMode() override;
    void RefreshMixerButtons() override;
    // The channel lists the channel-mode refresh rebuilds when the rate mode changes;
    // their panels plug their rebuilds in.
    RateDependentList& DrcChannelList() override { return drcChannelList_; }
    RateDependentList& EqChannelList() override { return eqChannelList_; }
    void MuteAllChannels() override;
    void UnmuteAllChannels() override;

    // --- device read-back and state files
    void RefreshFromDevice();
    void LoadInitFile();
    // False when the state file could not be written (the message line says why).
    bool SaveTempFile();
    void LoadTempFile();

    // --- navigation
    void HideAllPanels();
    void ShowInitialDisplay();
    void ShowPanel(QWidget* panel, bool refreshMixers) override;
    // The block panels in their order: the navigation's, and that of each operation's
    // steps.
    std::vector<IPanelView*> Panels() const;

    // --- shared dialogs
    FileDialogState& OpenDialog1() { return openDialog_; }
    FileDialogState& SaveDialog1() { return saveDialog_; }

    // Devices were added or removed.
    void DeviceChangeHook() override;

    // --- sample-rate detection
    bool AutoFsDetection() const override { return autoFsDetection_; }
    QTimer* FsPollTimer() const;
    // Around the register window's transfers, so no poll reads the chip in between.
    // Resuming also makes the start directory current again.
    void SuspendFsPoll() override;
    void ResumeFsPoll() override;

signals:
    // RESET read every register from the device again.
    void deviceReread();

public slots:
    void ConfigFileLClick();
    void ConfigFileSClick();
    void exitClick();
    void SelectDataLoggerClick();
    void SelectDeBugGUIClick();
    void ConfigCompareClick();
    void SelectAboutClick();
    void Au();
    void RESETsuiButtonClick();
    void REINITsuiButtonClick();
    void ExitsuiButtonClick();
    void DisplaysuiImageDblClick();
    void GUILogicMemoDblClick();
    void AutomaticFsDetectionClick();
    void FsPollTimerTimer();
    void ToggleFsHiddenButtonClick();
    void SimulatedDeviceClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Everything that knows this window as its host (owned windows, the gain window, the
    // panels) goes first, while the window is still whole: what runs on
    // their way out (focus leaving a control, event filters on this window, slots) may call
    // the host, and past the destructor's body its overrides and members are gone.
    void ReleaseDependants();
    void ConnectFrame();
    void CreateBlockObjects();
    // Creates the block panels and puts them in the registry, each with its navigation
    // button; the one place that names them.
    void CreatePanels();
    template <class P>
    P* AddPanel(QPushButton* button, P* panel, bool fileListsFirst = false);
    void RebuildFileLists();
    // The panels are views of the register image: every change reported on its change
    // path, whoever made it, brings them in line once the event that made it is handled
    // (a load or a replay of two hundred registers is one follow). A refresh that ran
    // after the last change already did the work; the follow only shows, so it writes
    // nothing and reads nothing from the chip.
    void ImageChanged(const vqm::RegisterChange& change);
    void FollowImage();

    AppContext& context_;
    QString startDirectory_;
    std::unique_ptr<vqm::TConfigDataUnit> image_;
    std::unique_ptr<vqm::TVolume> volume_;
    std::unique_ptr<vqm::TConfigControl> configControl_;
    std::unique_ptr<vqm::TDataClocks> dataClocks_;
    std::unique_ptr<vqm::TTone> tone_;
    std::unique_ptr<TGainForm> gainForm_;
    std::unique_ptr<vqm::TDataLog> dataLog_;
    TI2CForm* linkForm_ = nullptr;
    TFileExistsForm* fileExistsForm_ = nullptr;
    QWidget* registerWindow_ = nullptr;
    QWidget* compareWindow_ = nullptr;
    bool autoFsDetection_ = false;
    // The hidden Toggle Fs button's codes for its next click.
    int toggleFsRateCode_ = 0;
    int toggleFsRatioCode_ = 0;
    RateDependentList drcChannelList_;
    RateDependentList eqChannelList_;
    bool firstRefreshDone_ = false;
    int viewObserverId_ = 0;
    bool followScheduled_ = false;
    bool following_ = false;
    // Changes seen on the image's change path, and how many of them each refresh
    // operation had seen when it last ran.
    uint64_t imageChanges_ = 0;
    uint64_t channelModeShown_ = 0;
    uint64_t controlsShown_ = 0;
    uint64_t mixerButtonsShown_ = 0;
    // The mode the panels were last laid out for; the design-time layout is eight channels
    // at an ordinary rate.
    ChannelMode laidOut_;

    FileDialogState openDialog_;
    FileDialogState saveDialog_;

    std::unique_ptr<MainFormUi> ui_;
    SimulatedDeviceForm* simulatedDeviceForm_ = nullptr;
    // The registry of block panels (children of the stage's objects, deleted first in
    // ReleaseDependants).
    struct PanelEntry {
        IPanelView* view;
        QPushButton* button;  // the frame's navigation button for it
        // Its file lists are scanned before the others'. The compression panel's always
        // came before the loudness panel's, though its control step comes after: the
        // message boxes of a directory without either keep their order.
        bool fileListsFirst;
    };
    std::vector<PanelEntry> panels_;
    // The panels other panels' signals or the window's own tools reach by name.
    DataFormatPanel* dataFormatPanel_ = nullptr;
    MixerPanel* mixerPanel_ = nullptr;
    BassManPanel* bassManPanel_ = nullptr;
    EqPanel* eqPanel_ = nullptr;
};

}  // namespace vqm::gui
