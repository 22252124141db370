// The yardstick for the tool's start-up: a plain Qt main window with a menu bar and 300
// ordinary controls (labels, buttons, sliders, line edits, drop-down lists, check boxes,
// radio buttons) in Qt's default style, no style sheet, no pictures.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>

namespace {

constexpr int kControls = 300;
constexpr int kColumns = 12;

QWidget* MakeControl(int i, QWidget* parent) {
    const QString n = QString::number(i);
    switch (i % 7) {
        case 0: return new QLabel(QStringLiteral("Label ") + n, parent);
        case 1: return new QPushButton(QStringLiteral("Button ") + n, parent);
        case 2: {
            auto* s = new QSlider(Qt::Horizontal, parent);
            s->setRange(0, 100);
            s->setValue(i % 100);
            return s;
        }
        case 3: return new QLineEdit(QStringLiteral("Text ") + n, parent);
        case 4: {
            auto* c = new QComboBox(parent);
            c->addItems({"32 kHz", "44.1 kHz", "48 kHz", "96 kHz", "192 kHz"});
            return c;
        }
        case 5: return new QCheckBox(QStringLiteral("Check ") + n, parent);
        default: return new QRadioButton(QStringLiteral("Radio ") + n, parent);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName("ReferenceWindow");
    window.setWindowTitle("Start-up reference: 300 controls");
    for (const char* title : {"&File", "&Edit", "&Tools", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(title);
        for (int i = 0; i < 5; ++i) menu->addAction(QStringLiteral("Item %1").arg(i));
    }
    auto* central = new QWidget(&window);
    auto* grid = new QGridLayout(central);
    for (int i = 0; i < kControls; ++i) {
        QWidget* control = MakeControl(i, central);
        control->setObjectName(QStringLiteral("Control%1").arg(i));
        grid->addWidget(control, i / kColumns, i % kColumns);
    }
    window.setCentralWidget(central);
    window.statusBar()->showMessage("Ready");
    window.show();
    return app.exec();
}
