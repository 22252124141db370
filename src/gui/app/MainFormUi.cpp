/*
 * Builds the widgets of the main window in one pass: menus, the work area with its stage, the
 * volume and status displays, and the pictures. Positions are fixed pixels inside a client area of
 * fixed size, so moving one item means checking its neighbours by hand. On the stage, creation
 * order is stacking order: the block diagram lies lowest, the hidden block panels above it, and
 * the start picture on top. The pointers are left in members for other code, such as the Edit
 * menu, which is inserted before ToolsMenu. No signals are connected here and the device is not
 * contacted.
 */
#include "app/MainFormUi.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/Texts.h"
#include "widgets/PictureWidget.h"
#include "widgets/UiBuilders.h"
#include "widgets/UpDown.h"

namespace vqm::gui {

namespace {

// The numbers depend on each other: the stage spans x 108 to 722 and y 34 to 381, inside a work
// area 400 high, and the button columns have to fit on either side of it.
constexpr int kClientWidth = 856;
constexpr int kClientHeight = 684;
constexpr int kStageX = 108;
constexpr int kStageY = 34;
constexpr int kStageWidth = 614;
constexpr int kStageHeight = 347;
// The sample-rate poll's first tick comes this soon after detection is switched on.
constexpr int kFirstFsPollInterval = 1000;

// The parent must have its object name before this is called, because the name decides the
// panelButton mark. An empty hint leaves the button without a tool tip.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x,
                        int y, int w, int h, const QString& hint = QString()) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    // True for the ten buttons beside the stage and false for those placed on the central widget.
    button->setProperty("panelButton", parent->objectName() == QLatin1String("MainTVPanel"));
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}

// Makes an empty panel that covers the whole stage, so panels shown together would hide one
// another.
QFrame* MakeBlockPanel(QWidget* stage, const QString& name) {
    auto* panel = new QFrame(stage);
    panel->setObjectName(name);
    panel->setProperty("blockPanel", true);
    panel->setGeometry(0, 0, kStageWidth, kStageHeight);
    // Without its own background the block diagram beneath would show through.
    panel->setAutoFillBackground(true);
    // Hidden explicitly, so that showing the main window does not bring the panel up with it.
    panel->hide();
    return panel;
}

QAction* MakeAction(QMenu* menu, const QString& name, const QString& caption,
                    const QKeySequence& shortcut = QKeySequence()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // Skipped when no shortcut is given, as with "Data Log".
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

}  // namespace

void MainFormUi::setupUi(QMainWindow* window, const QString& startDirectory) {
    // Pictures are looked up in the start directory, not in the process's current directory.
    auto path = [&](const char* file) { return startDirectory + "/" + file; };

    // --- menu
    suiMainMenu1 = window->menuBar();
    suiMainMenu1->setObjectName("suiMainMenu1");
    FileMenu = suiMainMenu1->addMenu("&File");
    FileMenu->setObjectName("FileMenu");
    LoadMenu = FileMenu->addMenu("&Load");
    // The object name differs from the member's name here and at "SaveAs", so a lookup by name has
    // to use "Load", not "LoadMenu".
    LoadMenu->setObjectName("Load");
    // The shortcut belongs to "Load", whose one entry is the configuration file.
    ConfigFileL = MakeAction(LoadMenu, "ConfigFileL", "&Config File", QKeySequence("Ctrl+Alt+L"));
    SaveAsMenu = FileMenu->addMenu("&Save As");
    SaveAsMenu->setObjectName("SaveAs");
    ConfigFileS = MakeAction(SaveAsMenu, "ConfigFileS", "Config File", QKeySequence("Ctrl+Alt+S"));
    exit = MakeAction(FileMenu, "exit", "e&Xit", QKeySequence("Ctrl+Alt+X"));
    ToolsMenu = suiMainMenu1->addMenu("&Tools");
    ToolsMenu->setObjectName("ToolsMenu");
    SelectDataLogger = MakeAction(ToolsMenu, "SelectDataLogger", "Data Log");
    SelectDeBugGUI = MakeAction(ToolsMenu, "SelectDeBugGUI", "&Register Read/Write",
                                QKeySequence("Ctrl+Alt+R"));
    AutomaticFsDetection =
        MakeAction(ToolsMenu, "AutomaticFsDetection", "Automatic Fs Detection (On/Off)");
    ConfigCompare = MakeAction(ToolsMenu, "ConfigCompare", "Configuration Compare");
    HelpMenu = suiMainMenu1->addMenu("&Help");
    HelpMenu->setObjectName("HelpMenu");
    SelectAbout = MakeAction(HelpMenu, "SelectAbout", "A&bout", QKeySequence("Ctrl+Alt+B"));
    UsersGuide = MakeAction(HelpMenu, "UsersGuide", "&Users Guide", QKeySequence("Ctrl+Alt+U"));

    auto* central = new QWidget(window);
    central->setObjectName("MainClient");
    // The fixed size keeps the pixel positions below valid however the window is laid out; the
    // window takes ownership of this widget.
    central->setFixedSize(kClientWidth, kClientHeight);
    window->setCentralWidget(central);

    // --- work area: five panel buttons down each side of the stage
    MainTVPanel = new QFrame(central);
    // Named before any button is made on it, because MakeButton compares this name.
    MainTVPanel->setObjectName("MainTVPanel");
    MainTVPanel->setGeometry(0, 0, kClientWidth, 400);
    MakeLabel(MainTVPanel, "WorkAreaTitle", kAppTitle, kStageX, 6, kStageWidth, 22, Qt::AlignCenter);

    const int bw = 96, bh = 32;
    // The left column spans x 8 to 104, just clear of the stage at 108; the right one starts at
    // 856 - 96 - 8 = 752 and ends at 848.
    const int leftX = 8, rightX = kClientWidth - bw - 8;
    // Rows are 68 apart: i = 0 gives 42 and i = 4 gives 314, so the last button ends at 346, above
    // the stage's lower edge at 381.
    auto y = [](int i) { return kStageY + 8 + i * 68; };
    VolumesuiButton = MakeButton(MainTVPanel, "VolumesuiButton", "Volume", leftX, y(0), bw, bh);
    TonesuiButton = MakeButton(MainTVPanel, "TonesuiButton", "Tone", leftX, y(1), bw, bh);
    LoudnesssuiButton = MakeButton(MainTVPanel, "LoudnesssuiButton", "Loudness", leftX, y(2), bw, bh);
    DRCsuiButton = MakeButton(MainTVPanel, "DRCsuiButton", "Compression", leftX, y(3), bw, bh);
    EQsuiButton = MakeButton(MainTVPanel, "EQsuiButton", "EQ", leftX, y(4), bw, bh);
    ConfigControlsuiButton =
        MakeButton(MainTVPanel, "ConfigControlsuiButton", "Bank Select", rightX, y(0), bw, bh);
    DataClockControlsuiButton =
        MakeButton(MainTVPanel, "DataClockControlsuiButton", "Data Format", rightX, y(1), bw, bh);
    MixersuiButton = MakeButton(MainTVPanel, "MixersuiButton", "Mixers", rightX, y(2), bw, bh);
    BassMansuiButton = MakeButton(MainTVPanel, "BassMansuiButton", "Bass Manage", rightX, y(3), bw,
                                  bh, "BASS MANAGEMENT");
    DisplayImagesuiButton =
        MakeButton(MainTVPanel, "DisplayImagesuiButton", "Block Diagram", rightX, y(4), bw, bh);

    // The stage's children use coordinates relative to it, which is why they start at 0, 0.
    Stage = new QWidget(MainTVPanel);
    Stage->setObjectName("Stage");
    Stage->setGeometry(kStageX, kStageY, kStageWidth, kStageHeight);

    // Beneath everything: the block diagram with its rules memo and the maker's link.
    DisplaysuiImage = new PictureWidget(Stage);
    DisplaysuiImage->setObjectName("DisplaysuiImage");
    DisplaysuiImage->setGeometry(0, 0, kStageWidth, kStageHeight);
    DisplaysuiImage->setToolTip("Double Click this Frame for the Logic Rules");
    // Set before load, so the text is already in place if the picture cannot be loaded.
    DisplaysuiImage->setFallbackText("VQM7740 block diagram");
    DisplaysuiImage->load(path("BlockDiagram.svg"));

    // A child of the diagram, like the link label below, so both disappear whenever the diagram is
    // hidden or covered.
    GUILogicMemo = new QPlainTextEdit(DisplaysuiImage);
    GUILogicMemo->setObjectName("GUILogicMemo");
    GUILogicMemo->setAccessibleName("Channel assignment rules");
    GUILogicMemo->setAccessibleDescription(
        "The rules the tool follows in assigning DAP channels to each control; double-click "
        "them to hide them");
    GUILogicMemo->setReadOnly(true);
    GUILogicMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keeps each rule on one line; a long one is reached by scrolling sideways.
    GUILogicMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    GUILogicMemo->setPlainText(kLogicRules.join('\n'));
    // Starting at y 26 leaves the strip above free for the link label, which ends at 4 + 18 = 22.
    GUILogicMemo->setGeometry(8, 26, kStageWidth - 16, kStageHeight - 34);
    GUILogicMemo->hide();

    MakerLinkLabel = new QLabel(DisplaysuiImage);
    MakerLinkLabel->setObjectName("MakerLinkLabel");
    // The link's colour goes in the text: a style sheet on the window replaces the
    // palette's link colour with the default blue, unreadable on navy.
    MakerLinkLabel->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:#00ffff;\">%2</a>").arg(kMakerUrl, kMakerName));
    MakerLinkLabel->setTextFormat(Qt::RichText);
    // Right-hand strip of the diagram: x 484 to 610 on a stage 614 wide.
    MakerLinkLabel->setGeometry(kStageWidth - 130, 4, 126, 18);
    MakerLinkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Eight panels for ten buttons: Volume and Block Diagram have no panel of their own here. They
    // are created after the diagram and therefore lie above it.
    PanelTone = MakeBlockPanel(Stage, "PanelTone");
    PanelLoudness = MakeBlockPanel(Stage, "PanelLoudness");
    PanelDRC = MakeBlockPanel(Stage, "PanelDRC");
    PanelBiquad = MakeBlockPanel(Stage, "PanelBiquad");
    PanelConfigControl = MakeBlockPanel(Stage, "PanelConfigControl");
    PanelClockControl = MakeBlockPanel(Stage, "PanelClockControl");
    PanelMixer = MakeBlockPanel(Stage, "PanelMixer");
    PanelBassManagement = MakeBlockPanel(Stage, "PanelBassManagement");

    InitialsuiImagePanel = new PictureWidget(Stage);
    InitialsuiImagePanel->setObjectName("InitialsuiImagePanel");
    InitialsuiImagePanel->setGeometry(0, 0, kStageWidth, kStageHeight);
    InitialsuiImagePanel->setFallbackText("VQM7740  DAP and PWM Configuration Tool");
    InitialsuiImagePanel->load(path("StartPicture.svg"));
    // Keeps the start picture above the panels and the diagram, so it is what the stage shows
    // first.
    InitialsuiImagePanel->raise();

    // --- below the work area
    REINITsuiButton = MakeButton(central, "REINITsuiButton", "REINIT", 20, 412, 96, 30,
                                 "RESET and RESTORE Current Condition.");
    RESETsuiButton = MakeButton(central, "RESETsuiButton", "RESET", 124, 412, 96, 30,
                                "RESET without loading parameters.");
    ExitsuiButton = MakeButton(central, "ExitsuiButton", "EXIT", 20, 530, 200, 30);

    PanelVolumeDisplay = new QFrame(central);
    PanelVolumeDisplay->setObjectName("PanelVolumeDisplay");
    PanelVolumeDisplay->setGeometry(20, 450, 200, 72);
    MakeLabel(PanelVolumeDisplay, "LabelMasterTitle", "MASTER", 6, 4, 70, 16, Qt::AlignLeft)
        ->setProperty("displayTitle", true);
    MakeLabel(PanelVolumeDisplay, "LabelVolumeTitle", "VOLUME", 6, 20, 70, 16, Qt::AlignLeft)
        ->setProperty("displayTitle", true);
    // The text is a starting value, not a reading; the same holds for the texts in the column
    // table below.
    LabelVolumeUnits = MakeLabel(PanelVolumeDisplay, "LabelVolumeUnits", "00.0 dB", 6, 36, 160, 32,
                                 Qt::AlignRight | Qt::AlignVCenter);
    MainMasterUpDown = new UpDown(PanelVolumeDisplay);
    MainMasterUpDown->setObjectName("MainMasterUpDown");
    MainMasterUpDown->setGeometry(172, 8, 22, 56);
    MainMasterUpDown->setRange(0, 581);
    // One click moves 12 positions, which the hint gives as 3 dB, so a position is worth 0.25 dB.
    // Change the step and the hint together.
    MainMasterUpDown->setIncrement(-12);
    // The ends of the range are off the 12-step grid counted from here: six steps down from 73
    // reach 1, and 42 steps up reach 577, short of 581.
    MainMasterUpDown->setPosition(73);
    MainMasterUpDown->setToolTip("Master volume in 3 dB steps");
    MainMasterUpDown->setAccessibleName("Master volume");

    PanelDVDDisplay = new QFrame(central);
    PanelDVDDisplay->setObjectName("PanelDVDDisplay");
    PanelDVDDisplay->setGeometry(236, 412, 600, 148);
    // One column of the status display: a title over one or two values. first and second point at
    // the members that receive the new labels, so the table both describes and fills them; a null
    // second means a single value.
    struct Column {
        const char* titleName;
        const char* title;
        QLabel** first;
        const char* firstName;
        const char* firstText;
        QLabel** second;
        const char* secondName;
        const char* secondText;
    };
    // Left to right on the display; the order of the rows sets the position of each column.
    const Column columns[] = {
        {"LabelFormat", "FORMAT", &LabelFormatType, "LabelFormatType", "I2S", &LabelFormatBits,
         "LabelFormatBits", "16"},
        {"LabelFs", "Fs (KHz)", &LabelFsUnits, "LabelFsUnits", "48", nullptr, nullptr, nullptr},
        {"AutoDetectLabel", "Fs DETECT", &AutoDetectStatusLabel, "AutoDetectStatusLabel", "OFF",
         nullptr, nullptr, nullptr},
        {"LabelMCLK", "Mclk (MHz)", &LabelMclkUnits, "LabelMclkUnits", "256 * fs", nullptr, nullptr,
         nullptr},
        {"LabelBank", "BANK", &LabelBankAutoMan, "LabelBankAutoMan", "AUTO", &LabelBankSelected,
         "LabelBankSelected", "0"},
        {"DisplayTitle5", "EQ", &LabelBiquadUnits, "LabelBiquadUnits", "JAZZ", nullptr, nullptr,
         nullptr},
        {"DisplayTitle6", "STATUS", &LabelStatusUnits, "LabelStatusUnits", "OK", nullptr, nullptr,
         nullptr},
    };
    const int colW = 84;
    // The bound is written out and has to match the number of rows in the table: too small leaves
    // label members unset, too large reads past the end.
    for (int i = 0; i < 7; ++i) {
        const Column& c = columns[i];
        // Columns are 84 apart and 80 wide: the last starts at 6 + 6 * 84 = 510 and ends at 590,
        // inside the panel's 600.
        int x = 6 + i * colW;
        MakeLabel(PanelDVDDisplay, c.titleName, c.title, x, 8, colW - 4, 18, Qt::AlignCenter)
            ->setProperty("displayTitle", true);
        *c.first = MakeLabel(PanelDVDDisplay, c.firstName, c.firstText, x, 30, colW - 4, 24, Qt::AlignCenter);
        (*c.first)->setProperty("displayValue", true);
        // FORMAT and BANK have a second value; for the other columns there is no member to fill.
        if (c.second) {
            *c.second = MakeLabel(PanelDVDDisplay, c.secondName, c.secondText, x, 56, colW - 4, 24, Qt::AlignCenter);
            (*c.second)->setProperty("displayValue", true);
        }
    }
    // Placed at y 112, below the second values, which end at 80, and as wide as the seven columns
    // together (7 * 84 = 588).
    HelpfulCommentsLabel = MakeLabel(PanelDVDDisplay, "HelpfulCommentsLabel", "Initialized OK", 6,
                                     112, 588, 28, Qt::AlignLeft | Qt::AlignVCenter);

    FsPollTimer = new QTimer(window);
    FsPollTimer->setObjectName("FsPollTimer");
    // The interval is set without starting the timer; switching detection on is what sets the poll
    // going.
    FsPollTimer->setInterval(kFirstFsPollInterval);

    // Hidden: a developer's aid that steps the image's clock codes without a chip.
    ToggleFsHiddenButton =
        MakeButton(central, "ToggleFsHiddenButton", "&Toggle Fs", 236, 566, 72, 20);
    // It lies partly where the front panel picture goes, which is created later and would cover it
    // if it were shown.
    ToggleFsHiddenButton->hide();

    FrontPanelImage = new PictureWidget(central);
    FrontPanelImage->setObjectName("FrontPanelImage");
    // Takes the rest of the client area, 684 - 570 = 114 high, below the EXIT button and the
    // status display, which both end at 560.
    FrontPanelImage->setGeometry(0, 570, kClientWidth, kClientHeight - 570);
    FrontPanelImage->load(path("FrontPanel.svg"));
}

}  // namespace vqm::gui
