// The application shell: start-up order and fallback, navigation, the link windows,
// configuration files through the File menu, RESET/REINIT, help and the data log.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QSlider>
#include <chrono>
#include <stdexcept>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QSet>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QPushButton>
#include <QTest>
#include <unistd.h>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/MainFormUi.h"
#include "app/Mainunit.h"
#include "device/I2cunit.h"
#include "dialogs/AckErrorDialog.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "widgets/PictureWidget.h"

using namespace vqm::gui;

namespace {

QString Status(TestApp& app) { return app.Main().LabelStatusUnits()->text(); }
bool StatusIsLime(TestApp& app) {
    return app.Main().LabelStatusUnits()->styleSheet().contains("#00ff00");
}
QString Message(TestApp& app) { return app.Main().HelpfulCommentsLabel()->text(); }

QStringList Range(int first, int last) {
    QStringList out;
    for (int s = first; s <= last; ++s) out << QString::asprintf("%02x", s);
    return out;
}

QString RegisterHex(TestApp& app, int sub) {
    auto data = app.Main().Image().GetRegister(sub);
    QStringList parts;
    for (uint32_t i = 0; i < app.Main().Image().GetRegisterSize(sub); ++i)
        parts << QString::asprintf("%02x", data[i]);
    return parts.join(' ');
}

void Trigger(TestApp& app, const char* action) { app.Find<QAction>(action)->trigger(); }

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void workingDeviceIsReadBackWhole() {
        // The clock codes are what the chip measures; a reset does not change them.
        TestApp app(TestApp::WithDevice([](vqm::SimulatedDevice& d) { d.SetClockCodes(0, 0); }));
        // The whole read-back, then the control refresh's look at the clock register.
        QCOMPARE(app.Reads(), Range(0x00, 0xFE) + QStringList{"00"});
        QCOMPARE(Status(app), QString("OK"));
        QVERIFY(StatusIsLime(app));
        QVERIFY(!app.App().AckErrorDialogForm().isVisible());
        // The image holds what the device had, not the defaults file (which says 6c).
        QCOMPARE(RegisterHex(app, 0x00),
                 QString::asprintf("%02x", app.Device().Register(0x00)[0]));
        QVERIFY(RegisterHex(app, 0x00) != QString("6c"));
        QCOMPARE(Message(app), QString("Initialized OK"));
        QCOMPARE(app.App().I2CForm().windowTitle(), QString("USB Check"));
        QVERIFY(app.Main().windowTitle().contains("Simulated device"));
    }

    void absentAdapterFallsBackToTheDefaultsFile() {
        TestApp app(TestApp::WithDevice([](vqm::SimulatedDevice& d) { d.SetConnectionState(7); }));
        QVERIFY(app.Reads().isEmpty());
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(Status(app), QString("USB Error"));
        QVERIFY(!StatusIsLime(app));
        QVERIFY(app.App().AckErrorDialogForm().isVisible());
        QCOMPARE(app.App().AckErrorDialogForm().Lines().size(), 10);
        QCOMPARE(app.App().I2CForm().UsbStatusText(), QString("Unable to Connect to USB"));
        QCOMPARE(RegisterHex(app, 0xD9), QString("00 00 00 48"));  // from VQM7740Init.cfg
    }

    void missingComponentReportsItAndStartsAnyway() {
        TestApp app(TestApp::WithLink("none"));
        QCOMPARE(app.App().I2CForm().UsbStatusText(),
                 QString("Unable to Connect to QBX COM Component"));
        QCOMPARE(Status(app), QString("USB Error"));
        QCOMPARE(RegisterHex(app, 0x0F), QString("00"));
    }

    void silentDeviceShowsOneErrorWindowUntilReset() {
        TestApp app(TestApp::WithDevice([](vqm::SimulatedDevice& d) { d.FailFromTransfer(1); }));
        QCOMPARE(app.Reads(), QStringList{"00"});  // the first failure ends the read-back
        QCOMPARE(Status(app), QString("I2C Error"));
        auto& errorWindow = app.App().AckErrorDialogForm();
        QVERIFY(errorWindow.isVisible());
        errorWindow.close();
        app.Main().Image().SendRegister(0x0F);
        QVERIFY(!errorWindow.isVisible());  // reported once until the next reset
        app.Find<QPushButton>("RESETsuiButton")->click();
        QVERIFY(errorWindow.isVisible());
    }

    void startUpFilesThatAreFifosDoNotBlockTheWindow() {
        // Nothing writes to these pipes: a reader that waited would never show the window.
        TestApp::Options options;
        options.fifos << "VQM7740.addr" << "VQM7740Init.cfg" << "GreenMultiply.BMP"
                      << "StartPicture.svg" << "VQM7740BassMan8Ch.jpg" << "JAZZ48.EQ774X";
        ::alarm(60);  // a hang fails the test instead of stalling the run
        TestApp app(options);
        app.Main().show();
        ::alarm(0);
        QVERIFY(app.Main().isVisible());
        QCOMPARE(Message(app), QString("ERROR: Reading File 'VQM7740.addr'"));
    }

    void linkWindowShowsTheSystemsReason() {
        TestApp app(TestApp::WithDevice([](vqm::SimulatedDevice& d) { d.FailFromTransfer(2); }));
        QVERIFY(app.App().I2CForm().LinkErrorText().contains(
            "simulated device: transfer 2 fails"));
        QCOMPARE(app.Main().LabelStatusUnits()->toolTip(), app.App().I2CForm().LinkErrorText());
    }

    void missingAddressMapIsReported() {
        TestApp app(TestApp::Without("VQM7740.addr"));
        QCOMPARE(Message(app), QString("ERROR: Reading File 'VQM7740.addr'"));
        QCOMPARE(app.Find<QLabel>("LabelBiquadUnits")->text(), QString("JAZZ"));
        QCOMPARE(app.Main().Image().GetRegisterSize(0x0F), 0u);
    }

    void frameControlsHaveTheirNamesCaptionsAndHints() {
        TestApp app(TestApp::Without("VQM7740.addr"));  // design-time texts stay
        const std::pair<const char*, const char*> buttons[] = {
            {"VolumesuiButton", "Volume"},        {"TonesuiButton", "Tone"},
            {"LoudnesssuiButton", "Loudness"},    {"DRCsuiButton", "Compression"},
            {"EQsuiButton", "EQ"},                {"ConfigControlsuiButton", "Bank Select"},
            {"DataClockControlsuiButton", "Data Format"}, {"MixersuiButton", "Mixers"},
            {"BassMansuiButton", "Bass Manage"},  {"DisplayImagesuiButton", "Block Diagram"},
            {"REINITsuiButton", "REINIT"},        {"RESETsuiButton", "RESET"},
            {"ExitsuiButton", "EXIT"},
        };
        for (auto [name, caption] : buttons) {
            auto* b = app.Find<QPushButton>(name);
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString(caption));
        }
        QCOMPARE(app.Find<QPushButton>("REINITsuiButton")->toolTip(),
                 QString("RESET and RESTORE Current Condition."));
        QCOMPARE(app.Find<QPushButton>("RESETsuiButton")->toolTip(),
                 QString("RESET without loading parameters."));
        QCOMPARE(app.Find<QPushButton>("BassMansuiButton")->toolTip(), QString("BASS MANAGEMENT"));

        // The start-up refresh shows the clocks and the format whatever the address map
        // gave, so the design-time texts are those of a window that was never refreshed.
        QMainWindow unrefreshed;
        MainFormUi ui;
        ui.setupUi(&unrefreshed, app.Dir());
        const std::pair<const char*, const char*> labels[] = {
            {"LabelFormatType", "I2S"}, {"LabelFormatBits", "16"}, {"LabelFsUnits", "48"},
            {"AutoDetectStatusLabel", "OFF"}, {"LabelMclkUnits", "256 * fs"},
            {"LabelBankAutoMan", "AUTO"}, {"LabelBankSelected", "0"}, {"LabelBiquadUnits", "JAZZ"},
        };
        for (auto [name, text] : labels) {
            auto* l = unrefreshed.findChild<QLabel*>(name);
            QVERIFY2(l, name);
            QCOMPARE(l->text(), QString(text));
        }
        for (const char* untouched : {"AutoDetectStatusLabel", "LabelBankAutoMan",
                                      "LabelBankSelected", "LabelBiquadUnits"})
            QCOMPARE(app.Find<QLabel>(untouched)->text(),
                     unrefreshed.findChild<QLabel*>(untouched)->text());
        const std::pair<const char*, const char*> actions[] = {
            {"ConfigFileL", "Ctrl+Alt+L"}, {"ConfigFileS", "Ctrl+Alt+S"}, {"exit", "Ctrl+Alt+X"},
            {"SelectDeBugGUI", "Ctrl+Alt+R"}, {"SelectAbout", "Ctrl+Alt+B"},
            {"UsersGuide", "Ctrl+Alt+U"}, {"SelectDataLogger", ""},
            {"AutomaticFsDetection", ""}, {"ConfigCompare", ""},
        };
        for (auto [name, keys] : actions) {
            auto* a = app.Find<QAction>(name);
            QVERIFY2(a, name);
            QCOMPARE(a->shortcut(), QKeySequence(keys));
        }
        for (const char* name : {"suiMainMenu1", "MainTVPanel", "PanelVolumeDisplay",
                                 "PanelDVDDisplay", "MainMasterUpDown", "HelpfulCommentsLabel",
                                 "LabelStatusUnits"})
            QVERIFY2(app.Find<QWidget>(name), name);
        QVERIFY(app.Main().windowTitle().contains("Corvanta Inc."));
        QVERIFY(app.Main().windowTitle().contains("VQM7740"));
    }

    void navigationShowsOnePanelAndTheStartPictureNeverReturns() {
        TestApp app;
        auto* start = app.Find<PictureWidget>("InitialsuiImagePanel");
        QVERIFY(!start->isHidden());
        app.Find<QPushButton>("DisplayImagesuiButton")->click();
        app.Find<QPushButton>("DisplayImagesuiButton")->click();
        QVERIFY(start->isHidden());
        const char* panels[] = {"PanelTone", "PanelLoudness", "PanelDRC", "PanelBiquad",
                                "PanelConfigControl", "PanelClockControl", "PanelMixer",
                                "PanelBassManagement", "PanelVolume"};
        for (const char* p : panels) QVERIFY2(app.Find<QWidget>(p)->isHidden(), p);

        app.Find<QPushButton>("TonesuiButton")->click();
        QVERIFY(!app.Find<QWidget>("PanelTone")->isHidden());
        app.Find<QPushButton>("VolumesuiButton")->click();
        QVERIFY(app.Find<QWidget>("PanelTone")->isHidden());
        QVERIFY(!app.Find<QWidget>("PanelVolume")->isHidden());
        QVERIFY(start->isHidden());
    }

    void everyBlockFrameIsOneRegistryEntryShownByItsOwnButton() {
        // A frame on the stage left out of the registry would never be hidden, refreshed
        // or reached; one listed twice would take its steps twice.
        TestApp app;
        const std::vector<IPanelView*> panels = app.Main().Panels();
        QSet<QWidget*> registered;
        for (IPanelView* panel : panels) registered << panel->Frame();
        QCOMPARE(registered.size(), static_cast<qsizetype>(panels.size()));
        QSet<QWidget*> onStage;
        for (QFrame* frame : app.Main().Stage()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            onStage << frame;
        QCOMPARE(registered, onStage);

        QSet<QWidget*> reached;
        for (const char* button : PanelButtons()) {
            app.Find<QPushButton>(button)->click();
            QWidget* shown = nullptr;
            for (IPanelView* panel : panels) {
                if (panel->Frame()->isHidden()) continue;
                QVERIFY2(!shown, button);
                shown = panel->Frame();
            }
            QVERIFY2(shown, button);
            reached << shown;
        }
        QCOMPARE(reached, registered);
    }

    void logicRulesMemoOpensAndClosesByDoubleClick() {
        TestApp app;
        auto* frame = app.Find<PictureWidget>("DisplaysuiImage");
        auto* memo = app.Find<QPlainTextEdit>("GUILogicMemo");
        QVERIFY(memo->isHidden());
        QCOMPARE(memo->document()->blockCount(), 26);
        QCOMPARE(memo->document()->findBlockByNumber(25).text(), QString("  }"));
        QTest::mouseDClick(frame, Qt::LeftButton);
        QTest::mouseDClick(frame, Qt::LeftButton);
        QVERIFY(!memo->isHidden());
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
        QVERIFY(memo->isHidden());
    }

    void cancelledLoadStillMutesAndUnmutes() {
        TestApp app;
        app.ClearTrace();
        Trigger(app, "ConfigFileL");
        QCOMPARE(app.Writes(), (QStringList{"0f:ff", "0f:00"}));
        QCOMPARE(app.dialogs.openRequests.back().defaultExt, QString("CFG"));
        QCOMPARE(app.dialogs.openRequests.back().fileName, QString("*.cfg"));
    }

    // Whatever stops a load or a save is said on the message line, and the program goes on.
    void aLoadOrSaveThatStopsSaysWhy() {
        const struct {
            const char* action;
            const char* what;
        } cases[] = {{"ConfigFileL", "Loading the configuration file stopped: adapter gone"},
                     {"ConfigFileS", "Saving the configuration file stopped: adapter gone"}};
        for (const auto& c : cases) {
            TestApp app;
            app.ClearTrace();
            app.dialogs.whileShown = [] { throw std::runtime_error("adapter gone"); };
            Trigger(app, c.action);
            QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(), QString(c.what));
            QVERIFY(app.Writes().isEmpty());
            app.dialogs.whileShown = nullptr;
            Trigger(app, "ConfigFileL");
            QCOMPARE(app.Writes(), (QStringList{"0f:ff", "0f:00"}));
        }
    }

    // A load of a file that cannot be read and a save into a place that cannot be written
    // say so on the message line; neither passes for done.
    void aLoadOrSaveThatFailsSaysWhy() {
        const struct {
            const char* action;
            const char* file;  // inside the start directory
            const char* what;
        } cases[] = {
            {"ConfigFileL", "missing.cfg",
             "Loading the configuration file stopped: cannot read %1: No such file or directory"},
            {"ConfigFileS", "no-such-folder/mine.cfg",
             "Saving the configuration file stopped: %1: No such file or directory"},
        };
        for (const auto& c : cases) {
            TestApp app;
            const QString file = app.Path(c.file);
            if (QString(c.action) == "ConfigFileL")
                app.dialogs.openAnswers.push_back(file);
            else
                app.dialogs.saveAnswers.push_back(file);
            Trigger(app, c.action);
            QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(), QString(c.what).arg(file));
        }
    }

    void loadSendsEachRecordBetweenMuteAndUnmute() {
        TestApp app;
        QFile f(app.Path("mine.cfg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("!Master\r\nXd9 00 00 00 50 \r\n!Serial\r\nX0e 03 \r\n");
        f.close();
        app.ClearTrace();
        app.dialogs.openAnswers.push_back(app.Path("mine.cfg"));
        Trigger(app, "ConfigFileL");
        QStringList w = app.Writes();
        QCOMPARE(w.mid(0, 4), (QStringList{"0f:ff", "d9:00 00 00 50", "0e:03", "0f:00"}));
        QCOMPARE(RegisterHex(app, 0xD9), QString("00 00 00 50"));
    }

    void saveOntoAnExistingFileAsksFirst() {
        TestApp app;
        const QString file = app.Path("keep.cfg");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();

        app.dialogs.saveAnswers.push_back(file);
        app.dialogs.execActions.push_back([](QDialog& d) {
            d.findChild<QPushButton*>("NoButton")->click();
            return d.result();
        });
        Trigger(app, "ConfigFileS");
        QCOMPARE(app.dialogs.beeps, 1);
        QCOMPARE(app.dialogs.shown.back().title, QString("Save As"));
        QVERIFY(app.dialogs.shown.back().text.contains(file + " Already Exists,"));
        QVERIFY(app.dialogs.shown.back().text.contains("Do You Want to Replace It?"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
        f.close();

        // Closing the question without an answer keeps the file too.
        app.dialogs.saveAnswers.push_back(file);
        Trigger(app, "ConfigFileS");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
        f.close();

        app.dialogs.saveAnswers.push_back(file);
        app.dialogs.execActions.push_back([](QDialog& d) {
            d.findChild<QPushButton*>("YesButton")->click();
            return d.result();
        });
        Trigger(app, "ConfigFileS");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("!"));
    }

    void longTransferSequencesShowTheWaitCursor() {
        using namespace std::chrono_literals;
        TestApp app(TestApp::WithDevice([](vqm::SimulatedDevice& d) { d.SetTransferDelay(2ms); }));
        QApplication::processEvents();
        QVERIFY(!QApplication::overrideCursor());
        // RESET reads 255 registers: half a second here, the interface cannot answer.
        app.Find<QPushButton>("RESETsuiButton")->click();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Back in the event loop, the sequence is over.
        QApplication::processEvents();
        QVERIFY(!QApplication::overrideCursor());
        // A single write of a control is short: no cursor flickers.
        QSlider* master = app.Find<QSlider>("MasterVTrackBar");
        master->setValue(master->value() + 1);
        QVERIFY(!QApplication::overrideCursor());
    }

    void resetReadsTheDeviceBack() {
        TestApp app;
        app.Device().SetRegisterBytes(0x0E, {0x02});
        app.ClearTrace();
        app.Find<QPushButton>("RESETsuiButton")->click();
        // The whole read-back, then the control refresh's look at the clock register.
        QCOMPARE(app.Reads(), Range(0x00, 0xFE) + QStringList{"00"});
        QCOMPARE(Status(app), QString("OK"));
        QVERIFY(StatusIsLime(app));
        // The reset pulse restored the device, and the image follows the device.
        QCOMPARE(RegisterHex(app, 0x0E), QString("05"));
    }

    // A state file that cannot be written (here a directory stands in its place): REINIT
    // stops before the reset, so no older state file reaches the chip, and says why.
    void reinitThatCannotSaveTheStateStopsAndSaysWhy() {
        TestApp app;
        QVERIFY(QDir(app.Dir()).mkdir("VQM7740TempFile.cfg"));
        app.ClearTrace();
        app.Find<QPushButton>("REINITsuiButton")->click();
        QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(),
                 QStringLiteral("Saving the state file stopped: %1: a directory")
                     .arg(app.Path("VQM7740TempFile.cfg")));
        for (const vqm::TraceEntry& t : app.Device().Trace())
            QVERIFY(t.op != vqm::TraceEntry::Op::ResetPulse);
        QVERIFY(app.Writes().isEmpty());
    }

    void reinitRestoresTheSavedRegistersInSlotOrder() {
        TestApp app;
        app.Main().Image().SetRegister(0xD9, std::vector<uint8_t>{0, 0, 0, 0x10});
        app.ClearTrace();
        app.Find<QPushButton>("REINITsuiButton")->click();
        QVERIFY(QFile::exists(app.Path("VQM7740TempFile.cfg")));
        const auto& trace = app.Device().Trace();
        size_t pulse = 0;
        while (pulse < trace.size() && trace[pulse].op != vqm::TraceEntry::Op::ResetPulse) ++pulse;
        QVERIFY(pulse < trace.size());
        QStringList subs;
        for (size_t i = pulse; i < trace.size(); ++i)
            if (trace[i].op == vqm::TraceEntry::Op::Write)
                subs << QString::asprintf("%02x", trace[i].subaddress);
        QStringList expected;
        for (int s = 0; s < 256; ++s)
            if (vqm::TConfigDataUnit::IsSavedRegister(s)) expected << QString::asprintf("%02x", s);
        QCOMPARE(subs.mid(0, expected.size()), expected);
        // Nothing read back but the clock register the control refresh looks at.
        QCOMPARE(app.Reads(), QStringList{"00"});
        QCOMPARE(app.Device().Register(0xD9), (std::vector<uint8_t>{0, 0, 0, 0x10}));
    }

    void plugAndUnplugFollowTheAdapter() {
        TestApp app;
        app.Device().SetConnectionState(7);
        app.deviceChanges.Fire();
        QCOMPARE(app.App().I2CForm().UsbStatusText(), QString("Unable to Connect to USB"));
        QCOMPARE(Status(app), QString("OK"));  // unchanged until something is sent
        app.Main().Image().SendRegister(0x0F);
        QCOMPARE(Status(app), QString("USB error"));
        QVERIFY(app.App().AckErrorDialogForm().isVisible());
        app.App().AckErrorDialogForm().close();

        app.Device().SetConnectionState(0);
        app.deviceChanges.Fire();
        QCOMPARE(Status(app), QString("OK"));
        QVERIFY(StatusIsLime(app));
        QCOMPARE(app.App().I2CForm().UsbStatusText(), QString("Connected to USB"));
        // Still reported: the window stays silent until RESET.
        app.Device().FailFromTransfer(app.Device().TransferCount() + 1);
        app.Main().Image().SendRegister(0x0F);
        QCOMPARE(Status(app), QString("I2C Error"));
        QVERIFY(!app.App().AckErrorDialogForm().isVisible());
    }

    void helpOpensTheGuideOrSaysItCannot() {
        TestApp app;
        Trigger(app, "UsersGuide");
        QCOMPARE(app.launcher.paths, QStringList{app.Path("VQM7740GUI_OI.PDF")});
        QCOMPARE(Message(app), QString("Initialized OK"));
        app.launcher.result = -1;
        Trigger(app, "UsersGuide");
        QCOMPARE(Message(app), QString("Error Reading VQM7740GUI_OI.PDF"));

        Trigger(app, "SelectAbout");
        QCOMPARE(app.dialogs.shown.back().title, QString("ABOUT VQM7740 GUI"));
        QCOMPARE(app.dialogs.shown.back().text, QString("Version 4.0 Date:03/22/2006"));
    }

    void dataLogRecordsDroppedWritesAndClosesOnExit() {
        TestApp app;
        Trigger(app, "SelectDataLogger");
        QCOMPARE(Message(app), QString("DataLog ON "));
        app.Device().FailFromTransfer(app.Device().TransferCount() + 1);
        app.Main().Image().SendRegister(0x0E);  // fails: link now in error
        app.Main().Image().SendRegister(0x0E);  // dropped and logged
        app.Find<QPushButton>("ExitsuiButton")->click();
        QFile log(app.Path("DataLog.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("0 I2C Error for SubAddress = 0x0e  \r\n"));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
