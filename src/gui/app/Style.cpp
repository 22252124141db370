#include "app/Style.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QWidget>

#include "app/Texts.h"

namespace vqm::gui {

namespace {

// Navy work areas, black instrument displays with silver titles and aqua values,
// blue gradient buttons.
const char* const kStyleSheet = R"(
QMainWindow, QDialog, QWidget#I2CForm, QWidget#WorkingForm, QWidget#SimulatedDeviceForm { background-color: #0a1633; }
QWidget { color: #e8eefc; }
QMenuBar { background-color: #122454; color: #e8eefc; border-bottom: 1px solid #2c4a96; }
QMenuBar::item { padding: 4px 10px; background: transparent; }
QMenuBar::item:selected { background-color: #2c4a96; }
QMenu { background-color: #122454; color: #e8eefc; border: 1px solid #2c4a96; }
QMenu::item { padding: 4px 24px 4px 20px; }
QMenu::item:selected { background-color: #3a5fc0; }
QMenu::item:disabled { color: #6a7aa8; }
QFrame#MainTVPanel { background-color: #0d1f4f; border: 2px solid #2c4a96; border-radius: 6px; }
QLabel#WorkAreaTitle { color: #9fc8ff; font-size: 11pt; font-weight: bold; }
QWidget#Stage { background-color: #000080; }
QFrame[blockPanel="true"], QFrame#PanelVolume { background-color: #000080; }
QPushButton {
  color: #ffffff; font-weight: bold;
  background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f78d8, stop:0.5 #2c4fb0, stop:1 #1a3580);
  border: 1px solid #0b1a44; border-radius: 4px; padding: 2px 2px;
}
QPushButton[panelButton="true"] { font-size: 8pt; padding: 0px; }
QComboBox#BassMansuiComboBox { font-size: 8pt; }
QPushButton:hover { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6a90ec, stop:1 #2446a0); }
QPushButton:pressed { background-color: #183070; }
QPushButton:focus { border: 1px solid #9fc8ff; }
QPushButton:disabled { color: #8090b8; background-color: #1c2c5c; }
QFrame#PanelVolumeDisplay, QFrame#PanelDVDDisplay { background-color: #000000; border: 2px solid #2c4a96; border-radius: 4px; }
QLabel[displayTitle="true"] { color: #c0c0c0; font-weight: bold; }
QLabel[displayValue="true"] { color: #00ffff; font-size: 11pt; font-weight: bold; }
QLabel#LabelVolumeUnits { color: #00ffff; font-size: 18pt; font-weight: bold; font-family: "DejaVu Sans Mono"; }
QLabel#HelpfulCommentsLabel { color: #00ff00; background-color: #505050; padding-left: 6px; font-weight: bold; }
QLabel#LabelStatusUnits { font-size: 11pt; font-weight: bold; }
QPlainTextEdit#GUILogicMemo { color: #ffff00; background-color: #000080; font-weight: bold; font-family: "DejaVu Sans Mono"; border: 1px solid #ffff00; }
QLabel#MakerLinkLabel { color: #9fc8ff; }
QToolButton { background-color: #1a3580; border: 1px solid #0b1a44; color: #ffffff; }
QToolButton:pressed { background-color: #3a5fc0; }
QLineEdit, QComboBox, QListWidget, QPlainTextEdit, QSpinBox {
  background-color: #ffffff; color: #000000; selection-background-color: #3a5fc0; selection-color: #ffffff;
}
QComboBox QAbstractItemView { background-color: #ffffff; color: #000000; }
QGroupBox { color: #ffffff; border: 1px solid #4f78d8; border-radius: 4px; margin-top: 10px; padding-top: 4px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QCheckBox, QRadioButton { color: #ffffff; }
QRadioButton::indicator { width: 11px; height: 11px; border: 1px solid #4f78d8; border-radius: 6px; background-color: #ffffff; }
QRadioButton::indicator:checked {
  border: 1px solid #00ffff;
  background-color: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #000080, stop:0.5 #000080, stop:0.62 #ffffff, stop:1 #ffffff);
}
QRadioButton::indicator:disabled { background-color: #8090b8; }
QToolTip { color: #000000; background-color: #ffffe1; border: 1px solid #000000; }
*[chipDiffers="true"], QGroupBox[chipDiffers="true"], QComboBox[chipDiffers="true"] { border: 2px dashed #ffb000; }
QStatusBar QLabel { color: #e8eefc; border: 1px solid #2c4a96; padding: 1px 4px; }
QListWidget#ErrorListBox { font-family: "DejaVu Sans Mono"; }
QLabel#ErrorHeadingLabel { color: #ff4040; font-size: 12pt; font-weight: bold; }
QLabel#WorkingLabel { color: #00ffff; }
)";

}  // namespace

namespace {

// The program's icon, drawn from the SVG built into the program (so every window has it
// whatever the start directory holds, and without an icon-engine plugin) at the size
// asked for, when it is asked for: the window system takes a few small sizes for each
// window it maps, and nothing else needs the larger ones at start.
class ProgramIconEngine : public QIconEngine {
public:
    explicit ProgramIconEngine(const QString& file) : file_(file), valid_(QSvgRenderer(file).isValid()) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer renderer(file_);
        renderer.render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QString key = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        auto found = drawn_.constFind(key);
        if (found != drawn_.constEnd()) return *found;
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        drawn_.insert(key, pixmap);
        return pixmap;
    }

    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    bool isNull() override { return !valid_; }

private:
    QString file_;
    bool valid_;
    // Each size drawn once; every window shares the icon, and with it this engine.
    QHash<QString, QPixmap> drawn_;
};

QIcon ProgramIcon() { return QIcon(new ProgramIconEngine(QStringLiteral(":/vqm7740/AppIcon.svg"))); }

}  // namespace

void ConfigureApplication(QApplication& app) {
    // The title of the application object only; no display name, which Qt would append
    // to every window title.
    QApplication::setApplicationName(kAppTitle);
    // Ties the windows to the desktop entry (VQM_APP_ID.desktop) for taskbars and docks;
    // on Wayland it is the windows' app id.
    QGuiApplication::setDesktopFileName(QStringLiteral(VQM_APP_ID));
    QApplication::setWindowIcon(ProgramIcon());
    if (QStyle* fusion = QStyleFactory::create("Fusion")) app.setStyle(fusion);
}

void StyleWindow(QWidget& window) {
    // The program's font is the application's, not a rule of the style sheet: a font rule
    // that matches every widget makes Qt set a font on each widget as it is polished, with
    // a font-change event each (and the popup of every drop-down list built on the way).
    // Set here, before the first styled window has children, so that every way of
    // building the windows (the program, the screenshot walk, the tests) gets it.
    DesktopFont();
    const QFont program(QStringLiteral("DejaVu Sans"), 9);
    if (QApplication::font() != program) QApplication::setFont(program);
    window.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

QFont DesktopFont() {
    // Kept for the life of the program (never destroyed after the application object).
    static const QFont* const desktop = new QFont(QApplication::font());
    return *desktop;
}

const char* ProgramStyleSheet() { return kStyleSheet; }

}  // namespace vqm::gui
