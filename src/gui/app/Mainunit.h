#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "app/AppContext.h"
#include "app/Seams.h"

class QFrame;
class QLabel;
class UpDown;
struct MainFormUi;
class TI2CForm;
class TFileExistsForm;
class VolumePanel;

namespace vqm {
class I2cLink;
class TConfigDataUnit;
class TDataLog;
class TVolume;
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
    vqm::I2cLink* Link() const;
    AppContext& Context() { return context_; }
    IDialogs& Dialogs() { return *context_.dialogs; }
    ILauncher& Launcher() { return *context_.launcher; }

    // Wired by the application after the later windows exist.
    void AttachLinkForm(TI2CForm* form);
    void AttachFileExistsForm(TFileExistsForm* form) { fileExistsForm_ = form; }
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

public slots:
    void ConfigFileLClick();
    void ConfigFileSClick();
    void exitClick();
    void SelectDataLoggerClick();
    void SelectDeBugGUIClick();
    void SelectAboutClick();
    void Au();
    void RESETsuiButtonClick();
    void REINITsuiButtonClick();
    void ExitsuiButtonClick();
    void DisplaysuiImageDblClick();
    void GUILogicMemoDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectFrame();
    void CreateBlockObjects();
    void RebuildFileLists();

    AppContext& context_;
    QString startDirectory_;
    std::unique_ptr<vqm::TConfigDataUnit> image_;
    std::unique_ptr<vqm::TVolume> volume_;
    std::unique_ptr<vqm::TDataLog> dataLog_;
    TI2CForm* linkForm_ = nullptr;
    TFileExistsForm* fileExistsForm_ = nullptr;
    bool autoFsDetection_ = false;
    bool firstRefreshDone_ = false;

    FileDialogState openDialog_;
    FileDialogState saveDialog_;

    std::unique_ptr<MainFormUi> ui_;
    VolumePanel* volumePanel_ = nullptr;
};
