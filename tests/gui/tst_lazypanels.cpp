// The block panels build their controls the first time they are needed. A panel opened
// long after start-up must show exactly what a panel built at start shows, after the same
// history (start-up, the chip changing under a RESET, a file load), and the device must
// see the same transfers either way: the refresh after a load writes back what the
// controls stood for before it, which depends on what they showed until then.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "TestHarness.h"
#include "app/MainFormUi.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "panels/LazyPanel.h"
#include "panels/TonePanel.h"
#include "panels/TonePanelUi.h"

using namespace vqm::gui;

namespace {

// A chip holding values no control position stands for, at the given rate.
TestApp::Options FieldDevice(int rateCode) {
    TestApp::Options o;
    o.resetValues[0xDB] = {0x00, 0x12, 0x40, 0x12};  // bass group 3 above 36
    o.resetValues[0xDC] = {0x01, 0x00, 0x02, 0x07};  // treble sets 0 and 7
    o.resetValues[0x96] = {0x00, 0x00, 0x15, 0x55};  // pre-volume DRC on both,
    o.resetValues[0x97] = {0x00, 0x00, 0x15, 0x55};  // with the gains of no DRC
    o.resetValues[0xAA] = {0x90, 0x80, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00};  // selector 9
    o.resetValues[0xE0] = {0x00, 0x00, 0x00, 0x02};  // six channels
    o.prepareDevice = [rateCode](vqm::SimulatedDevice& d) { d.SetClockCodes(rateCode, kRatio256); };
    return o;
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QString ImageHash(const QImage& image) {
    if (image.isNull()) return QStringLiteral("none");
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                           static_cast<int>(image.sizeInBytes()));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Everything a control of the main window shows, one line each, in a fixed order.
QStringList Shown(TestApp& app) {
    QStringList out;
    for (QWidget* w : app.Main().findChildren<QWidget*>()) {
        // Drop-down lists' popups are Qt's own, made whenever Qt needs them.
        if (w->window() != &app.Main()) continue;
        QString path;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            path = p->objectName() + QLatin1Char('/') + path;
        // So are the hidden scroll bars of the chart view.
        if (path.contains(QLatin1String("qt_scrollarea_"))) continue;
        QString line = path + QStringLiteral("%1 %2 hidden=%3 enabled=%4 geometry=%5,%6,%7,%8 tip=%9 name=%10 style=%11")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                           .arg(w->isHidden())
                           .arg(w->isEnabled())
                           .arg(w->x())
                           .arg(w->y())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(w->toolTip(), w->accessibleName(), w->styleSheet());
        if (auto* s = qobject_cast<QAbstractSlider*>(w))
            line += QStringLiteral(" value=%1 range=%2..%3").arg(s->value()).arg(s->minimum()).arg(s->maximum());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            line += QStringLiteral(" text=%1 checked=%2 icon=%3")
                        .arg(b->text())
                        .arg(b->isChecked())
                        .arg(ImageHash(b->icon().pixmap(b->iconSize()).toImage()));
        if (auto* e = qobject_cast<QLineEdit*>(w)) line += QStringLiteral(" text=%1").arg(e->text());
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
            line += QStringLiteral(" current=%1 text=%2 items=%3")
                        .arg(c->currentIndex())
                        .arg(c->currentText(), items.join('|'));
        }
        if (auto* l = qobject_cast<QLabel*>(w))
            line += QStringLiteral(" text=%1 picture=%2").arg(l->text(), ImageHash(l->pixmap().toImage()));
        out << line;
    }
    out.sort();
    return out;
}

void BuildEveryPanel(TestApp& app) {
    for (LazyPanel* panel : app.Main().findChildren<LazyPanel*>()) panel->EnsureBuilt();
}

// What happens to the chip while the tool runs: the user opens the volume panel (the
// channel-mode refresh runs for the first time), the chip changes under the tool, RESET
// and the Fs poll read it, then a configuration file is loaded (a refresh whose controls
// write back).
void LiveThrough(TestApp& app) {
    app.Find<QPushButton>("VolumesuiButton")->click();
    app.Device().SetRegisterBytes(0xD7, {0x00, 0x00, 0x00, 0x60});
    app.Device().SetRegisterBytes(0xDB, {0x00, 0x10, 0x08, 0x20});
    app.Device().SetRegisterBytes(0xDC, {0x03, 0x02, 0x01, 0x00});
    app.Device().SetRegisterBytes(0xAA, {0x20, 0x80, 0x00, 0x00, 0x30, 0x80, 0x00, 0x00});
    app.Find<QPushButton>("RESETsuiButton")->click();
    app.Main().FsPollTimerTimer();
    WriteFile(app.Path("late.cfg"), "!Ch7\r\nXd7 00 00 00 70\r\n!Bass\r\nXdb 00 14 13 40\r\n"
                                    "!Treble sets\r\nXdc 02 07 01 03\r\n");
    app.dialogs.openAnswers.push_back(app.Path("late.cfg"));
    app.Main().ConfigFileLClick();
}

}  // namespace

class LazyPanelsTest : public QObject {
    Q_OBJECT
private slots:
    void startUpLeavesTheHiddenPanelsUnbuilt() {
        TestApp app(FieldDevice(kRate48k));
        const QList<LazyPanel*> panels = app.Main().findChildren<LazyPanel*>();
        QCOMPARE(panels.size(), 6);
        for (LazyPanel* panel : panels) {
            QVERIFY2(!panel->Built(), qPrintable(panel->objectName()));
            // The frame is there by its name, hidden.
            QVERIFY(panel->Panel()->isHidden());
            QCOMPARE(app.Main().findChild<QFrame*>(panel->Panel()->objectName()), panel->Panel());
        }
        // Showing a panel builds it; the first channel-mode refresh also builds the
        // compression panel, whose channel list it rebuilds.
        app.Find<QPushButton>("TonesuiButton")->click();
        for (LazyPanel* panel : panels)
            QCOMPARE(panel->Built(), panel->objectName() == QLatin1String("TonePanel") ||
                                         panel->objectName() == QLatin1String("DrcPanel"));
    }

    void aPanelOpenedLateShowsWhatOneBuiltAtStartShows_data() { AddRateRows(); }
    void aPanelOpenedLateShowsWhatOneBuiltAtStartShows() {
        QFETCH(int, rate);
        TestApp early(FieldDevice(rate));
        BuildEveryPanel(early);
        TestApp late(FieldDevice(rate));
        for (TestApp* app : {&early, &late}) {
            app->Main().show();
            QVERIFY(QTest::qWaitForWindowExposed(&app->Main()));
        }

        LiveThrough(early);
        LiveThrough(late);
        // The same transfers, the load's write-backs included.
        QCOMPARE(late.Writes(), early.Writes());
        QVERIFY(early.Writes().contains("db:00 14 13 40"));
        QCOMPARE(late.Find<QSlider>("Ch7VTrackBar")->value(), 0x70);

        for (const char* button : PanelButtons()) {
            early.Find<QPushButton>(button)->click();
            late.Find<QPushButton>(button)->click();
            QCOMPARE(late.Writes(), early.Writes());
        }
        const QStringList shownEarly = Shown(early);
        const QStringList shownLate = Shown(late);
        QCOMPARE(shownLate.size(), shownEarly.size());
        for (int i = 0; i < shownEarly.size(); ++i) QCOMPARE(shownLate[i], shownEarly[i]);
    }

    void startUpAndResetWriteNothingWithUnbuiltPanels() {
        TestApp app(FieldDevice(kRate48k));
        QCOMPARE(app.Writes(), QStringList{});
        app.Device().SetRegisterBytes(0xDB, {0x00, 0x10, 0x08, 0x20});
        app.Find<QPushButton>("RESETsuiButton")->click();
        for (LazyPanel* panel : app.Main().findChildren<LazyPanel*>()) QVERIFY(!panel->Built());
        app.Main().FsPollTimerTimer();
        QCOMPARE(app.Writes(), QStringList{});
    }

    void aFrameShownDirectlyComesWithItsControls() {
        TestApp app(FieldDevice(kRate48k));
        app.Main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.Main()));
        app.Main().HideAllPanels();
        app.Main().Ui().PanelTone->show();
        auto* panel = app.Main().findChild<TonePanel*>();
        QVERIFY(panel->Built());
        QVERIFY(app.Find<QWidget>("BassToneTrackBar1")->isVisible());
        QVERIFY(panel->Ui().TitleLabel->isVisible());
    }
};

QTEST_MAIN(LazyPanelsTest)
#include "tst_lazypanels.moc"
