// The desktop program on an emulated i2c-dev node (tests/emu, loaded with LD_PRELOAD by
// CTest): its own open/ioctl/close reach the adapter model with the chip behind it.
// Start-up, RESET, a panel change, a file load, the adapter pulled out and plugged back.

#include <dlfcn.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "device/I2cunit.h"
#include "regimage/Configdataunit.h"

using namespace vqm::gui;

namespace {

QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QString Log() {
    QFile f(Env("I2CEMU_LOG"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

void ClearLog() {
    QFile f(Env("I2CEMU_LOG"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
}

QString Status(TestApp& app) { return app.Main().LabelStatusUnits()->text(); }

TestApp::Options OnTheEmulatedNode() {
    TestApp::Options o;
    o.link = "i2c:" + Env("I2CEMU_NODE").toStdString();
    o.sysfsRoot = Env("I2CEMU_SYSFS").toStdString();
    return o;
}

// The emulator's own controls, found in the process as a test of the same process would.
void Unplug() {
    auto unplug = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "vqm_i2cemu_unplug"));
    QVERIFY2(unplug, "run with the emulator in LD_PRELOAD");
    unplug();
}

void Plug(int bus) {
    auto plug = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "vqm_i2cemu_plug"));
    QVERIFY2(plug, "run with the emulator in LD_PRELOAD");
    plug(bus);
}

}  // namespace

class EmulatedBusTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!Env("I2CEMU_NODE").isEmpty(), "run through CTest"); }

    void startResetPanelLoadUnplugAndPlugBack() {
        ClearLog();
        TestApp app(OnTheEmulatedNode());
        const QString node = Env("I2CEMU_NODE");
        QCOMPARE(Status(app), QString("OK"));
        QVERIFY(app.Main().windowTitle().contains("[" + node));
        // Start-up read every register through the kernel interface.
        QVERIFY(Log().contains("W 1b [fe]"));
        // Only a bridge without repeated start refuses the combined transfer (once).
        QCOMPARE(Log().count("EOPNOTSUPP"), Env("I2CEMU_PROFILE") == "cp2112-rev1" ? 1 : 0);

        ClearLog();
        app.Find<QPushButton>("RESETsuiButton")->click();
        QCOMPARE(Status(app), QString("OK"));
        QVERIFY(Log().contains("W 1b [40]"));

        ClearLog();
        QSlider* master = app.Find<QSlider>("MasterVTrackBar");
        master->setValue(master->value() + 3);
        QVERIFY2(Log().contains("W 1b [d9 "), qPrintable(Log()));

        QFile f(app.Path("mine.cfg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("!Master\r\nXd9 00 00 00 50 \r\n!Serial\r\nX0e 03 \r\n");
        f.close();
        ClearLog();
        app.dialogs.openAnswers.push_back(app.Path("mine.cfg"));
        app.Find<QAction>("ConfigFileL")->trigger();
        QVERIFY2(Log().contains("W 1b [d9 00 00 00 50] -> 1\n"), qPrintable(Log()));
        QVERIFY2(Log().contains("W 1b [0e 03] -> 1\n"), qPrintable(Log()));
        QCOMPARE(Status(app), QString("OK"));

        // Pulled out: the node goes; the program lets go of it and says why.
        Unplug();
        app.deviceChanges.Fire();
        QCOMPARE(app.App().I2CForm().UsbStatusText(), QString("Unable to Connect to USB"));
        QCOMPARE(app.App().I2CForm().LinkErrorText(),
                 "no adapter at " + node + " (No such file or directory)");
        QVERIFY2(Log().contains("unplug " + node + "\nclose fd="), qPrintable(Log()));
        ClearLog();

        // Back, as another bus number: found by its USB identity, and the user is told.
        Plug(78);
        app.deviceChanges.Fire();
        QCOMPARE(app.App().I2CForm().UsbStatusText(), QString("Connected to USB"));
        const QString notice = app.App().I2CForm().LinkNoticeText();
        QVERIFY2(notice.contains("is back as /dev/i2c-78 (it was " + node + ")"), qPrintable(notice));
        QVERIFY2(notice.contains("USB 1-3, serial EMU0001"), qPrintable(notice));
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(), notice);
        QVERIFY(app.Main().windowTitle().contains("[/dev/i2c-78"));
        QVERIFY2(Log().contains("plug /dev/i2c-78\nopen /dev/i2c-78"), qPrintable(Log()));
        ClearLog();
        master->setValue(master->value() + 1);
        QVERIFY2(Log().contains("W 1b [d9 "), qPrintable(Log()));
        QCOMPARE(Status(app), QString("OK"));
    }

    // A first-revision CP2112 has no repeated start: the program reads in two transfers
    // and says so in the link's description.
    void withoutRepeatedStartReadsAreSplitAndTheTitleSaysSo() {
        if (Env("I2CEMU_PROFILE") != "cp2112-rev1") QSKIP("runs on the cp2112-rev1 profile");
        Plug(Env("I2CEMU_NODE").mid(QString("/dev/i2c-").size()).toInt());  // where it started
        ClearLog();
        TestApp app(OnTheEmulatedNode());
        QCOMPARE(Status(app), QString("OK"));
        QVERIFY(Log().contains("EOPNOTSUPP"));
        QCOMPARE(Log().count("EOPNOTSUPP"), 1);
        QVERIFY2(app.Main().windowTitle().contains(
                     "(no repeated start: registers are read with a write, then a separate read)"),
                 qPrintable(app.Main().windowTitle()));
        // What a split read returns is what the chip holds.
        vqm::TConfigDataUnit& image = app.Main().Image();
        image.SetRegister(0x0E, std::vector<uint8_t>{0x06});
        image.SendRegister(0x0E);
        image.SetRegister(0x0E, std::vector<uint8_t>{0x00});
        ClearLog();
        image.ReadRegisters(0x0E, 0x0E);
        QCOMPARE(static_cast<int>(image.GetRegister(0x0E)[0]), 0x06);
        QVERIFY2(Log().contains("W 1b [0e] -> 1\n") && Log().contains("R 1b 1 -> 1\n"),
                 qPrintable(Log()));
    }
};

QTEST_MAIN(EmulatedBusTest)
#include "tst_emulatedbus.moc"
