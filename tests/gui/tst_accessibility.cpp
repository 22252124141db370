// The program as a screen reader meets it: every control a user can operate, in every panel
// and window and in both rate modes, has a name, and the ones with a position report it;
// an up-down is operated through the reader as through its arrows.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "AccessibilityCheck.h"
#include "TestHarness.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "app/Style.h"
#include "device/I2cunit.h"
#include "dialogs/AckErrorDialog.h"
#include "dialogs/Workingunit.h"
#include "link/SimulatedDevice.h"
#include "widgets/UpDown.h"
#include "windows/Commandline.h"
#include "windows/Configcompare.h"
#include "windows/GainForm.h"
#include "windows/I2cMonitorForm.h"
#include "windows/SystemDesign.h"
#include "windows/SystemForm.h"

using namespace vqm::gui;

namespace {

void Trigger(TestApp& app, const char* action) { app.Find<QAction>(action)->trigger(); }

QWidget* TopLevel(TestApp& app, const char* action, const char* name) {
    Trigger(app, action);
    for (QWidget* w : app.Main().findChildren<QWidget*>(name))
        if (w->isWindow()) return w;
    return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        ConfigureApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void everyControlIsNamedInBothRateModes_data() { AddRateRows(); }
    void everyControlIsNamedInBothRateModes() {
        QFETCH(int, rate);
        TestApp app(TestApp::WithDevice(
            [rate](vqm::SimulatedDevice& d) { d.SetClockCodes(rate, kRatio256); }));
        app.Main().show();
        // Each control counted once, named by where it was first met.
        QSet<QAccessibleInterface*> controls;
        QStringList unnamed, withoutValue;
        auto check = [&](QWidget* window, const QString& where) {
            QVERIFY2(window && window->isVisible(), qPrintable(where));
            QApplication::processEvents();
            const AccessibilityReport r = CheckAccessibility(window);
            for (QAccessibleInterface* c : r.controls) {
                if (controls.contains(c)) continue;
                controls.insert(c);
                if (r.unnamed.contains(c)) unnamed << where + ": " + DescribeAccessible(c);
                if (r.withoutValue.contains(c))
                    withoutValue << where + ": " + DescribeAccessible(c);
            }
        };
        check(&app.Main(), "start");
        // The channel rules, shown over the block diagram by a double-click on it.
        QTest::mouseDClick(app.Find<QWidget>("DisplaysuiImage"), Qt::LeftButton);
        QVERIFY(app.Find<QWidget>("GUILogicMemo")->isVisible());
        check(&app.Main(), "channel rules");
        QTest::mouseDClick(app.Find<QAbstractScrollArea>("GUILogicMemo")->viewport(),
                           Qt::LeftButton);
        for (const char* button : PanelButtons(true)) {
            app.Find<QPushButton>(button)->click();
            check(&app.Main(), button);
        }
        app.Find<QPushButton>("MixersuiButton")->click();
        app.Find<QPushButton>("MixerOutputsuiButton")->click();
        check(&app.Main(), "output mapping");
        app.Find<QPushButton>("MixersuiButton")->click();
        app.Find<QToolButton>("DAP1Ch1SpeedButton")->click();
        check(app.Main().GainForm(), "gain, mixer");
        app.Find<QPushButton>("BassMansuiButton")->click();
        app.Find<QToolButton>("BassManCh1toCh8MixButton")->click();
        check(app.Main().GainForm(), "gain, bass management");
        Trigger(app, "SelectDeBugGUI");
        check(&app.App().CommandLineForm(), "register");
        Trigger(app, "ConfigCompare");
        check(&app.App().ConfigCompareForm(), "compare");
        check(TopLevel(app, "SimulatedDeviceMenuItem", "SimulatedDeviceForm"), "simulated");
        app.App().AckErrorDialogForm().ShowOnTop();
        check(&app.App().AckErrorDialogForm(), "error");
        app.App().WorkingForm().ShowNow();
        check(&app.App().WorkingForm(), "working");
        Trigger(app, "I2cMonitorMenuItem");
        check(&app.App().MonitorForm(), "monitor");
        check(TopLevel(app, "ParametricEqMenuItem", "ParametricEqForm"), "parametric");
        check(TopLevel(app, "SystemMenuItem", "SystemForm"), "system");
        {
            auto* form = app.Find<SystemForm>("SystemForm");
            form->SetWays({0, 1});
            check(form->OpenCrossover(), "crossover");
            check(form->OpenAlign(), "align");
        }
        check(TopLevel(app, "HistoryAction", "HistoryWindow"), "history");
        app.App().I2CForm().show();
        check(&app.App().I2CForm(), "USB Check");
        app.dialogs.execActions.push_back([&check](QDialog& d) {
            d.show();
            check(&d, "About");
            return 0;
        });
        Trigger(app, "SelectAbout");

        qInfo("%lld interactive controls, %lld without a name",
              static_cast<long long>(controls.size()), static_cast<long long>(unnamed.size()));
        for (const QString& u : unnamed) qInfo("unnamed: %s", qPrintable(u));
        for (const QString& v : withoutValue) qInfo("no value: %s", qPrintable(v));
        QVERIFY(controls.size() > 300);
        QVERIFY2(unnamed.isEmpty(), qPrintable(QString::number(unnamed.size()) +
                                               " controls without a name (listed above)"));
        QVERIFY2(withoutValue.isEmpty(), qPrintable(QString::number(withoutValue.size()) +
                                                    " controls without a value (listed above)"));
    }

    void anUpDownIsASpinBoxThatStepsAsItsArrowsDo() {
        // The channel's up-down: up is louder, a smaller step. A reader's "increase" raises
        // the value it reads, so it is a click on the down arrow, and the panel acts on it
        // as on the user's click (the track bar follows, the level is sent).
        TestApp app;
        app.Main().show();
        app.Find<QPushButton>("VolumesuiButton")->click();
        auto* upDown = app.Find<UpDown>("Ch1UpDownVolume");
        auto* trackBar = app.Find<QSlider>("Ch1VTrackBar");
        QVERIFY(upDown && trackBar);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(upDown);
        QCOMPARE(iface->role(), QAccessible::SpinBox);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("PWM 1, 0.25 dB steps"));
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value);
        const int start = upDown->position();
        QCOMPARE(value->currentValue().toInt(), start);
        app.ClearTrace();
        iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(upDown->position(), start + 1);
        QCOMPARE(trackBar->value(), start + 1);
        QVERIFY(!app.Writes().isEmpty());
        value->setCurrentValue(start + 4);  // three more clicks
        QCOMPARE(trackBar->value(), start + 4);
        // With the focus, the arrow keys click the arrows that point their way.
        QTest::keyClick(upDown, Qt::Key_Up);
        QCOMPARE(trackBar->value(), start + 3);
        QTest::keyClick(upDown, Qt::Key_Down);
        QCOMPARE(trackBar->value(), start + 4);
        // The arrows themselves are named too.
        QCOMPARE(QAccessible::queryAccessibleInterface(upDown->upButton())->text(QAccessible::Name),
                 QStringLiteral("Up"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
