/*
 * Holds the pointers through which the main form reaches its menus, buttons, labels and panel
 * frames. They are null until setupUi runs, so the form calls it before it creates the panels,
 * which take Stage or one of the Panel frames as parent, and before it connects signals. The
 * form's handlers then read and update the controls directly through these fields.
 */
#pragma once

#include <QList>

class QAction;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace vqm::gui {

class PictureWidget;
class UpDown;

// The main window's controls, built in code: names, captions, hints and geometry.
struct MainFormUi {
    void setupUi(QMainWindow* window, const QString& startDirectory);

    // menu
    QMenuBar* suiMainMenu1 = nullptr;
    QMenu* FileMenu = nullptr;
    QMenu* LoadMenu = nullptr;
    QMenu* SaveAsMenu = nullptr;
    // Grows at run time: the form adds Parametric EQ and System, then Simulated Device if the
    // attached link ends in a simulated transport.
    QMenu* ToolsMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* ConfigFileL = nullptr;
    QAction* ConfigFileS = nullptr;
    QAction* exit = nullptr;
    QAction* SelectDataLogger = nullptr;
    QAction* SelectDeBugGUI = nullptr;
    // The form's own flag is the real state; each click flips it and sets the check mark to match.
    QAction* AutomaticFsDetection = nullptr;
    QAction* ConfigCompare = nullptr;
    QAction* SelectAbout = nullptr;
    QAction* UsersGuide = nullptr;

    // work area
    QFrame* MainTVPanel = nullptr;
    QWidget* Stage = nullptr;
    QPushButton* VolumesuiButton = nullptr;
    QPushButton* TonesuiButton = nullptr;
    QPushButton* LoudnesssuiButton = nullptr;
    QPushButton* DRCsuiButton = nullptr;
    QPushButton* EQsuiButton = nullptr;
    QPushButton* ConfigControlsuiButton = nullptr;
    QPushButton* DataClockControlsuiButton = nullptr;
    QPushButton* MixersuiButton = nullptr;
    QPushButton* BassMansuiButton = nullptr;
    // Shows no panel of its own; it hides every block panel and InitialsuiImagePanel.
    QPushButton* DisplayImagesuiButton = nullptr;

    // the block panels still to be filled by their own classes
    QFrame* PanelTone = nullptr;
    QFrame* PanelLoudness = nullptr;
    QFrame* PanelDRC = nullptr;
    QFrame* PanelBiquad = nullptr;
    QFrame* PanelConfigControl = nullptr;
    QFrame* PanelClockControl = nullptr;
    QFrame* PanelMixer = nullptr;
    QFrame* PanelBassManagement = nullptr;

    PictureWidget* InitialsuiImagePanel = nullptr;
    PictureWidget* DisplaysuiImage = nullptr;
    // Double-clicking DisplaysuiImage shows it. The double-click that hides it is caught by an
    // event filter on its viewport, which receives the mouse events.
    QPlainTextEdit* GUILogicMemo = nullptr;
    QLabel* MakerLinkLabel = nullptr;

    QPushButton* REINITsuiButton = nullptr;
    QPushButton* RESETsuiButton = nullptr;
    // Closes the data log before the window, whereas the exit menu action only closes the window.
    QPushButton* ExitsuiButton = nullptr;

    // volume display
    QFrame* PanelVolumeDisplay = nullptr;
    QLabel* LabelVolumeUnits = nullptr;
    UpDown* MainMasterUpDown = nullptr;

    // status panel
    QFrame* PanelDVDDisplay = nullptr;
    QLabel* LabelFormatType = nullptr;
    QLabel* LabelFormatBits = nullptr;
    QLabel* LabelFsUnits = nullptr;
    QLabel* AutoDetectStatusLabel = nullptr;
    QLabel* LabelMclkUnits = nullptr;
    QLabel* LabelBankAutoMan = nullptr;
    QLabel* LabelBankSelected = nullptr;
    QLabel* LabelBiquadUnits = nullptr;
    // A missing USB connection is reported ahead of an I2C error.
    QLabel* LabelStatusUnits = nullptr;
    QLabel* HelpfulCommentsLabel = nullptr;

    // Sample-rate detection: the poll timer (stopped at start) and the developer's hidden
    // button that steps the image's clock codes.
    QTimer* FsPollTimer = nullptr;
    // Rate and ratio codes advance together on each click, but each wraps to 0 past its own
    // maximum.
    QPushButton* ToggleFsHiddenButton = nullptr;

    PictureWidget* FrontPanelImage = nullptr;
};

}  // namespace vqm::gui
