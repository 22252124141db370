// The program's windows as a user meets them: they end with the main window, read their
// titles as given, stay legible (also Qt's own dialogs) and show every caption whole.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <memory>

#include "LayoutCheck.h"
#include "TestHarness.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "app/QtSeams.h"
#include "app/Style.h"
#include "app/Texts.h"
#include "device/I2cunit.h"
#include "dialogs/AckErrorDialog.h"
#include "dialogs/Fileexistsunit.h"
#include "dialogs/Workingunit.h"
#include "link/SimulatedDevice.h"
#include "windows/Commandline.h"
#include "windows/Configcompare.h"
#include "windows/GainForm.h"
#include "windows/I2cMonitorForm.h"
#include "windows/SystemDesign.h"
#include "windows/SystemForm.h"

using namespace vqm::gui;

namespace {

void Trigger(TestApp& app, const char* action) { app.Find<QAction>(action)->trigger(); }

QWidget* SimulatedDeviceWindow(TestApp& app) {
    Trigger(app, "SimulatedDeviceMenuItem");
    for (QWidget* w : app.Main().findChildren<QWidget*>("SimulatedDeviceForm"))
        if (w->isWindow()) return w;
    return nullptr;
}

// Opens one of the windows beside the main window the way the user does.
QWidget* OpenWindow(TestApp& app, const QString& which) {
    if (which == "gain") {
        app.Find<QPushButton>("MixersuiButton")->click();
        app.Find<QToolButton>("DAP1Ch1SpeedButton")->click();
        return app.Main().GainForm();
    }
    if (which == "register") {
        Trigger(app, "SelectDeBugGUI");
        return &app.App().CommandLineForm();
    }
    if (which == "compare") {
        Trigger(app, "ConfigCompare");
        return &app.App().ConfigCompareForm();
    }
    if (which == "simulated") return SimulatedDeviceWindow(app);
    if (which == "error") {
        app.App().AckErrorDialogForm().ShowOnTop();
        return &app.App().AckErrorDialogForm();
    }
    if (which == "monitor") {
        Trigger(app, "I2cMonitorMenuItem");
        return &app.App().MonitorForm();
    }
    if (which == "parametric") {
        Trigger(app, "ParametricEqMenuItem");
        for (QWidget* w : app.Main().findChildren<QWidget*>("ParametricEqForm"))
            if (w->isWindow()) return w;
        return nullptr;
    }
    if (which == "system") {
        Trigger(app, "SystemMenuItem");
        for (QWidget* w : app.Main().findChildren<QWidget*>("SystemForm"))
            if (w->isWindow()) return w;
        return nullptr;
    }
    if (which == "crossover" || which == "align") {
        Trigger(app, "SystemMenuItem");
        auto* form = app.Main().findChild<SystemForm*>("SystemForm");
        if (!form) return nullptr;
        form->SetWays({0, 1});
        return which == "crossover" ? static_cast<QWidget*>(form->OpenCrossover())
                                    : form->OpenAlign();
    }
    if (which == "history") {
        Trigger(app, "HistoryAction");
        for (QWidget* w : app.Main().findChildren<QWidget*>("HistoryWindow"))
            if (w->isWindow()) return w;
        return nullptr;
    }
    if (which == "working") {
        app.App().WorkingForm().ShowNow();
        return &app.App().WorkingForm();
    }
    return nullptr;
}

QStringList VisibleTopLevels() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out << w->objectName() + " \"" + w->windowTitle() + "\"";
    return out;
}

// Runs the modal window the next action shows through check, then closes it.
void OnNextModal(TestApp& app, std::function<void(QDialog&)> check) {
    app.dialogs.execActions.push_back([check](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        check(dialog);
        dialog.hide();
        return 0;
    });
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        ConfigureApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void closingTheMainWindowEndsTheProgram_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        for (const char* window :
             {"gain", "register", "compare", "simulated", "error", "working", "monitor",
              "parametric", "system", "crossover", "align", "history"})
            for (const char* how : {"EXIT", "e&Xit", "close"})
                QTest::addRow("%s, %s", window, how) << QString(window) << QString(how);
    }
    void closingTheMainWindowEndsTheProgram() {
        QFETCH(QString, window);
        QFETCH(QString, how);
        TestApp app;
        app.Main().show();
        // A dialog that deletes itself on close is gone once the program has ended.
        QPointer<QWidget> open = OpenWindow(app, window);
        QVERIFY(open && open->isVisible());

        QTimer::singleShot(0, &app.Main(), [&app, how] {
            if (how == "EXIT")
                app.Find<QPushButton>("ExitsuiButton")->click();
            else if (how == "e&Xit")
                Trigger(app, "exit");
            else
                app.Main().close();
        });
        // The event loop must end by itself once the main window is closed.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        const int result = QCoreApplication::exec();
        QVERIFY2(result == 0, qPrintable("still open: " + VisibleTopLevels().join(", ")));
        QVERIFY(!open || !open->isVisible());
        QVERIFY2(VisibleTopLevels().isEmpty(), qPrintable(VisibleTopLevels().join(", ")));
    }

    void whatKnowsTheMainWindowGoesBeforeIt() {
        // Panels and tool windows call their host from event filters and slots; they must all
        // be gone while the main window is still whole, or their way out (here the focus
        // leaving the alpha calculator, which runs Calculate) calls into a half-destroyed
        // host.
        const QStringList hostUsers = {
            "VolumePanel",     "DataFormatPanel", "BankSelectPanel",     "TonePanel",
            "MixerPanel",      "BassManPanel",    "LoudnessPanel",       "DrcPanel",
            "EqPanel",         "TGainForm",       "ParametricEqForm",    "SystemForm",
            "CrossoverDialog", "AlignDialog",     "SimulatedDeviceForm", "I2cMonitorForm"};
        auto app = std::make_unique<TestApp>();
        QWidget* main = &app->Main();
        main->show();
        for (const char* which : {"gain", "simulated", "monitor", "parametric", "system",
                                  "crossover", "align", "history"})
            QVERIFY(OpenWindow(*app, which));
        app->Find<QPushButton>("DRCsuiButton")->click();
        // The focus needs an active window, which a compositor without a seat (the headless
        // Wayland run) never gives.
        if (QGuiApplication::platformName() != "wayland") {
            main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(main));
            auto* calc = app->Find<QPushButton>("DRCAlphaCalcsuiButton");
            calc->setFocus();
            QTRY_VERIFY(calc->hasFocus());
        }

        QList<QObject*> objects = main->findChildren<QObject*>();
        objects << app->Main().GainForm();
        QStringList found;
        QStringList lateGoers;
        for (QObject* o : objects) {
            const QString name = QString::fromLatin1(o->metaObject()->className()).remove("vqm::gui::");
            if (!hostUsers.contains(name)) continue;
            found << name;
            connect(o, &QObject::destroyed, [main, name, &lateGoers] {
                if (!qobject_cast<TMainForm*>(main)) lateGoers << name;
            });
        }
        found.removeDuplicates();
        QCOMPARE(found.size(), hostUsers.size());
        app.reset();
        QVERIFY2(lateGoers.isEmpty(),
                 qPrintable("went after the main window: " + lateGoers.join(", ")));
    }

    void everyWindowBelongsToTheMainWindow() {
        // Each window the program opens is mapped and belongs to the main window through its
        // transient parents: compositors keep it with the main window, and tiling ones float
        // it rather than tile it. The file dialogs too, which have no parent widget (their
        // light look); asked for from a tool window, a dialog belongs to that window.
        TestApp app;
        app.Main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.Main()));
        QWindow* main = app.Main().windowHandle();
        QStringList problems;
        auto check = [&problems, main](QWidget* w, const QString& which) {
            if (!w || !QTest::qWaitForWindowExposed(w))
                problems << which + ": not shown";
            else if (!main->isAncestorOf(w->windowHandle(), QWindow::IncludeTransients))
                problems << which + ": does not belong to the main window";
        };
        for (const char* which :
             {"gain", "register", "compare", "simulated", "error", "working", "monitor",
              "parametric", "system", "crossover", "align", "history"})
            check(OpenWindow(app, which), which);
        OnNextModal(app, [&check](QDialog& d) { check(&d, "About"); });
        Trigger(app, "SelectAbout");
        app.dialogs.saveAnswers.push_back(app.Path("VQM7740Init.cfg"));
        OnNextModal(app, [&check](QDialog& d) { check(&d, "overwrite question"); });
        Trigger(app, "ConfigFileS");
        for (bool save : {false, true}) {
            FileDialogState state;
            state.fileName = "*.cfg";
            state.initialDir = app.Dir();
            std::unique_ptr<QFileDialog> dialog =
                MakeFileDialog(&app.App().MonitorForm(), state, save);
            dialog->show();
            check(dialog.get(), save ? "save dialog" : "open dialog");
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void titlesReadAsGivenWithTheProgramsIcon() {
        // Qt appends an application display name to every title once one is set.
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("probe");
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString("probe"));
        QCoreApplication::setApplicationName(name);
        QCOMPARE(name, kAppTitle);
        QCOMPARE(QGuiApplication::desktopFileName(), QString("io.github.vqm7740_tool.vqm7740"));
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());

        TestApp app;
        app.Main().show();
        QCOMPARE(app.Main().windowTitle(),
                 QStringLiteral("Corvanta Inc.  \u2014  DAP and PWM Configuration Tool  "
                                "\u2014  VQM7740   [Simulated device]"));
        const QList<QPair<QString, QString>> titles = {
            {"gain", "Mixer Settings"},
            {"register", "Register Read/Write"},
            {"compare", "Compare Audio Configurations"},
            {"simulated", "Simulated Device"},
            {"error", "COMMUNICATION ERROR"},
            {"working", "WORKING"},
            {"system", "System"},
            {"crossover", "Crossover design"},
            {"align", "Align two ways"},
        };
        for (const auto& [which, title] : titles) {
            QWidget* w = OpenWindow(app, which);
            QCOMPARE(w->windowTitle(), title);
            QVERIFY(!w->windowIcon().isNull());
        }
        QCOMPARE(app.App().I2CForm().windowTitle(), QString("USB Check"));

        QString about;
        OnNextModal(app, [&about](QDialog& d) { about = d.windowTitle(); });
        Trigger(app, "SelectAbout");
        QCOMPARE(about, QString("ABOUT VQM7740 GUI"));
    }

    void standardDialogsAndMessageBoxesAreLegible() {
        TestApp app;
        app.Main().show();
        for (bool save : {false, true}) {
            FileDialogState state;
            state.fileName = "*.cfg";
            state.title = save ? "Save Configuration File" : "Load Configuration File";
            state.initialDir = app.Dir();
            std::unique_ptr<QFileDialog> dialog = MakeFileDialog(&app.Main(), state, save);
            QCOMPARE(dialog->nameFilters().first(),
                     QString("CFG files (*.cfg *.CFG);;All files (*)").section(";;", 0, 0));
            // A dialog that offers several types lists them all, then all files.
            FileDialogState several = state;
            several.nameFilter = "Measurements (*.txt *.csv);;All files (*)";
            QCOMPARE(MakeFileDialog(&app.Main(), several, save)->nameFilters(),
                     (QStringList{"Measurements (*.txt *.csv)", "All files (*)"}));
            // Qt's dialog keeps its own look: none of the program's style reaches it.
            QVERIFY(dialog->styleSheet().isEmpty());
            dialog->show();
            auto* list = dialog->findChild<QAbstractItemView*>("listView");
            QVERIFY(list);
            QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) >= 4);
            QApplication::processEvents();
            const QStringList problems = ContrastProblems(dialog.get(), 4.5);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        }

        QStringList problems;
        int measured = 0;
        auto measure = [&problems, &measured](QDialog& d) {
            ++measured;
            problems << ContrastProblems(&d, 4.5);
        };
        OnNextModal(app, measure);
        Trigger(app, "SelectAbout");
        // The overwrite question on saving onto an existing file.
        app.dialogs.saveAnswers.push_back(app.Path("VQM7740Init.cfg"));
        OnNextModal(app, measure);
        Trigger(app, "ConfigFileS");
        QCOMPARE(measured, 2);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void everyWindowInBothRateModes_data() { AddRateRows(); }
    void everyWindowInBothRateModes() {
        // Captions fit and are not covered; the program's own texts stand out at 3:1.
        QFETCH(int, rate);
        TestApp app(TestApp::WithDevice(
            [rate](vqm::SimulatedDevice& d) { d.SetClockCodes(rate, kRatio256); }));
        app.Main().show();
        QStringList problems;
        auto check = [&problems](QWidget* window, const QString& where) {
            for (const QString& p : LayoutProblems(window)) problems << where + ": " + p;
            for (const QString& p : ContrastProblems(window, 3.0)) problems << where + ": " + p;
        };
        check(&app.Main(), "start");
        for (const char* button : PanelButtons(true)) {
            app.Find<QPushButton>(button)->click();
            QApplication::processEvents();
            check(&app.Main(), button);
        }
        app.Find<QPushButton>("MixersuiButton")->click();
        app.Find<QPushButton>("MixerOutputsuiButton")->click();
        check(&app.Main(), "output mapping");
        // The gain window in its layouts: eight words (input mixer), one (bass management).
        check(OpenWindow(app, "gain"), "gain, mixer");
        app.Find<QPushButton>("BassMansuiButton")->click();
        app.Find<QToolButton>("BassManCh1toCh8MixButton")->click();
        check(app.Main().GainForm(), "gain, bass management");
        for (const char* which : {"register", "compare", "simulated", "error", "working", "monitor",
                                  "parametric", "system", "history"})
            check(OpenWindow(app, which), which);
        app.App().I2CForm().show();
        check(&app.App().I2CForm(), "USB Check");
        OnNextModal(app, [&check](QDialog& d) { check(&d, "About"); });
        Trigger(app, "SelectAbout");
        app.dialogs.saveAnswers.push_back(app.Path("VQM7740Init.cfg"));
        OnNextModal(app, [&check](QDialog& d) { check(&d, "Save As"); });
        Trigger(app, "ConfigFileS");
        for (const QString& p : problems) qInfo("%s", qPrintable(p));
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QString::number(problems.size()) + " problems (listed above)"));
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
