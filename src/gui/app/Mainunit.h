#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "app/AppContext.h"
#include "app/RateDependentList.h"
#include "app/Seams.h"

class QFrame;
class QLabel;
class QTimer;
class UpDown;
struct MainFormUi;
class TI2CForm;
class TFileExistsForm;
class VolumePanel;
class DataFormatPanel;
class BankSelectPanel;
class SimulatedDeviceForm;
class TonePanel;
class TGainForm;
class MixerPanel;
class BassManPanel;
class LoudnessPanel;
class DrcPanel;
class EqPanel;

namespace vqm {
class I2cLink;
class TConfigDataUnit;
class TDataLog;
class TVolume;
class TConfigControl;
class TDataClocks;
class TTone;
}  // namespace vqm

// The main window: frame, menu, panel navigation, status display, RESET/REINIT, help,
// and the three refresh operations that bring every control in line with the register
// image. It owns the register image, the block objects and the data log.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(AppContext& context);
    ~TMainForm() override;

    // --- long-lived objects
    vqm::TConfigDataUnit& Image() { return *image_; }
    vqm::TDataLog& DataLog() { return *dataLog_; }
    vqm::TVolume& Volume() { return *volume_; }
    vqm::TConfigControl& ConfigControl() { return *configControl_; }
    vqm::TDataClocks& DataClocks() { return *dataClocks_; }
    vqm::TTone& Tone() { return *tone_; }
    TGainForm* GainForm() const { return gainForm_.get(); }
    vqm::I2cLink* Link() const;
    AppContext& Context() { return context_; }
    IDialogs& Dialogs() { return *context_.dialogs; }
    ILauncher& Launcher() { return *context_.launcher; }

    // Wired by the application after the later windows exist.
    void AttachLinkForm(TI2CForm* form);
    void AttachFileExistsForm(TFileExistsForm* form) { fileExistsForm_ = form; }
    // The Tools menu's register read/write and configuration compare windows.
    void AttachToolWindows(QWidget* registerWindow, QWidget* compareWindow) {
        registerWindow_ = registerWindow;
        compareWindow_ = compareWindow;
    }
    TFileExistsForm* FileExistsForm() const { return fileExistsForm_; }

    // --- start directory
    const QString& StartDirectory() const { return startDirectory_; }
    QString StartPath(const QString& fileName) const;
    void MakeStartDirectoryCurrent() const;

    // --- status panel and message line
    void SetStatus(const QString& text, bool ok);
    void UpdateStatusDisplay();
    void ShowHelpfulComment(const QString& text);
    QLabel* LabelStatusUnits() const;
    QLabel* HelpfulCommentsLabel() const;
    QLabel* LabelVolumeUnits() const;
    UpDown* MainMasterUpDown() const;
    QWidget* Stage() const;
    const MainFormUi& Ui() const { return *ui_; }

    // --- refresh operations (ordered steps, one or more per block)
    void RefreshControlsFromImage();
    void RefreshChannelMode();
    void RefreshMixerButtons();
    // The channel lists the channel-mode refresh rebuilds when the rate mode changes;
    // their panels plug their rebuilds in.
    RateDependentList& DrcChannelList() { return drcChannelList_; }
    RateDependentList& EqChannelList() { return eqChannelList_; }
    void MuteAllChannels();
    void UnmuteAllChannels();

    // --- device read-back and state files
    void RefreshFromDevice();
    void LoadInitFile();
    void SaveTempFile();
    void LoadTempFile();

    // --- navigation
    void HideAllPanels();
    void ShowInitialDisplay();
    void ShowPanel(QWidget* panel, bool refreshMixers);

    // --- shared dialogs
    FileDialogState& OpenDialog1() { return openDialog_; }
    FileDialogState& SaveDialog1() { return saveDialog_; }

    // Devices were added or removed.
    void DeviceChangeHook();

    // --- sample-rate detection
    bool AutoFsDetection() const { return autoFsDetection_; }
    QTimer* FsPollTimer() const;
    // Around the register window's transfers, so no poll reads the chip in between.
    // Resuming also makes the start directory current again.
    void SuspendFsPoll();
    void ResumeFsPoll();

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
    void ConnectFrame();
    void CreateBlockObjects();
    void RebuildFileLists();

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

    FileDialogState openDialog_;
    FileDialogState saveDialog_;

    std::unique_ptr<MainFormUi> ui_;
    VolumePanel* volumePanel_ = nullptr;
    DataFormatPanel* dataFormatPanel_ = nullptr;
    BankSelectPanel* bankSelectPanel_ = nullptr;
    SimulatedDeviceForm* simulatedDeviceForm_ = nullptr;
    TonePanel* tonePanel_ = nullptr;
    MixerPanel* mixerPanel_ = nullptr;
    BassManPanel* bassManPanel_ = nullptr;
    LoudnessPanel* loudnessPanel_ = nullptr;
    DrcPanel* drcPanel_ = nullptr;
    EqPanel* eqPanel_ = nullptr;
};
