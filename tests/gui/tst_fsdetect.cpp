// Sample-rate detection: the Tools menu switch, the poll timer and its tick, the
// register window's suspend and resume, the hidden Toggle Fs button, and the simulated
// device window that lets a rate change happen without hardware.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "device/I2cunit.h"
#include "dialogs/AckErrorDialog.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"

using namespace vqm::gui;

namespace {

QTimer* Timer(TestApp& app) { return app.Find<QTimer>("FsPollTimer"); }
void SwitchDetection(TestApp& app) { app.Find<QAction>("AutomaticFsDetection")->trigger(); }
void Tick(TestApp& app) { app.Main().FsPollTimerTimer(); }
QString Text(TestApp& app, const char* label) { return app.Find<QLabel>(label)->text(); }
QString Status(TestApp& app) { return app.Main().LabelStatusUnits()->text(); }
int ClockReads(TestApp& app) { return app.Reads().count("00"); }

// Rate code, ratio code and the other two bits of the image's clock register.
struct ClockByte {
    int rate, ratio, rest;
    bool operator==(const ClockByte& o) const {
        return rate == o.rate && ratio == o.ratio && rest == o.rest;
    }
};
ClockByte ImageClock(TestApp& app) {
    const uint8_t b = app.Main().Image().GetRegister(0x00)[0];
    return {b >> 5, (b >> 2) & 7, b & 3};
}

QWidget* SimulatedDeviceWindow(TestApp& app) {
    app.Find<QAction>("SimulatedDeviceMenuItem")->trigger();
    return app.Find<QWidget>("SimulatedDeviceForm");
}

}  // namespace

class FsDetectTest : public QObject {
    Q_OBJECT
  private slots:
    void menuSwitchRunsTheTimerFirstSoonThenSpacedOut() {
        TestApp app;
        QTimer* timer = Timer(app);
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QCOMPARE(Text(app, "AutoDetectLabel"), QString("Fs DETECT"));
        QCOMPARE(Text(app, "AutoDetectStatusLabel"), QString("OFF"));
        QVERIFY(app.Find<QAction>("AutomaticFsDetection")->isEnabled());

        SwitchDetection(app);
        QCOMPARE(Text(app, "AutoDetectStatusLabel"), QString("ON"));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        Tick(app);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 5000);

        SwitchDetection(app);
        QCOMPARE(Text(app, "AutoDetectStatusLabel"), QString("OFF"));
        QVERIFY(!timer->isActive());
        // Once a poll has happened, the first one after switching on again waits the full
        // period too.
        SwitchDetection(app);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 5000);
    }

    void tickShowsTheChipsClockAndLaysThePanelsOut() {
        TestApp app;
        app.Device().SetClockCodes(6, 4);
        app.ClearTrace();
        Tick(app);
        QCOMPARE(Text(app, "LabelFsUnits"), QString("176.4k"));
        QCOMPARE(Text(app, "LabelMclkUnits"), QString("384 * fs"));
        QVERIFY(!app.Find<QWidget>("BlankVolumePanel")->isHidden());
        // The clock display, the channel-mode refresh and the control refresh each read it;
        // so does the control refresh that the rebuilt DRC channel list runs as the rate
        // mode changes.
        QCOMPARE(ClockReads(app), 4);
    }

    void withTheLinkInErrorTheTickShowsTheImage() {
        TestApp app;
        app.Device().FailFromTransfer(app.Device().TransferCount() + 1);
        Tick(app);
        QCOMPARE(Status(app), QString("I2C Error"));
        app.ClearTrace();
        app.Find<QPushButton>("ToggleFsHiddenButton")->click();  // image: 32k, 64 * fs
        Tick(app);
        QVERIFY(app.Reads().isEmpty());
        QCOMPARE(Text(app, "LabelFsUnits"), QString("32k"));
        QCOMPARE(Text(app, "LabelMclkUnits"), QString("64 * fs"));
    }

    // The adapter pulled before the unplug is noticed: the poll's read fails. The image
    // and every panel keep what the chip last said, not the failed read's zeros.
    void aFailedPollLeavesTheImageAndThePanelsAsTheyWere() {
        TestApp app;
        app.Device().SetClockCodes(6, 4);
        Tick(app);
        const ClockByte before = ImageClock(app);
        QCOMPARE(before.rate, 6);
        app.ClearTrace();
        app.Device().FailFromTransfer(app.Device().TransferCount() + 1);
        Tick(app);
        QCOMPARE(Status(app), QString("I2C Error"));
        QVERIFY(ImageClock(app) == before);
        QCOMPARE(Text(app, "LabelFsUnits"), QString("176.4k"));
        QCOMPARE(Text(app, "LabelMclkUnits"), QString("384 * fs"));
        QVERIFY(!app.Find<QWidget>("BlankVolumePanel")->isHidden());
        QVERIFY(app.Find<QWidget>("NumOfChannelsRadioGroup")->isHidden());
        QVERIFY(app.Writes().isEmpty());
    }

    void suspendAndResumeFollowTheSwitch() {
        TestApp app;
        app.Main().ResumeFsPoll();
        QVERIFY(!Timer(app)->isActive());
        SwitchDetection(app);
        app.Main().SuspendFsPoll();
        QVERIFY(!Timer(app)->isActive());
        QDir::setCurrent(QDir::tempPath());
        app.Main().ResumeFsPoll();
        QVERIFY(Timer(app)->isActive());
        QCOMPARE(QDir::current().canonicalPath(), QDir(app.Dir()).canonicalPath());
    }

    void toggleFsButtonStepsTheImagesClockCodes() {
        TestApp app;
        auto* button = app.Find<QPushButton>("ToggleFsHiddenButton");
        QVERIFY(button->isHidden());
        QCOMPARE(button->text(), QString("&Toggle Fs"));
        app.Main().Image().SetRegister(0x00, std::vector<uint8_t>{0x03});
        app.ClearTrace();
        // Rates 0-7 and ratios 0-6 step together, so the pair repeats after 56 clicks.
        for (int click = 0; click <= 56; ++click) {
            button->click();
            QCOMPARE(ImageClock(app), (ClockByte{click % 8, click % 7, 3}));
        }
        QVERIFY(app.Writes().isEmpty());
        QVERIFY(app.Reads().isEmpty());
    }

    void simulatedDeviceWindowChangesTheRateThePollSees() {
        TestApp app;
        app.Device().SetClockCodes(3, 3);
        QWidget* window = SimulatedDeviceWindow(app);
        QVERIFY(window && window->isVisible());
        auto* rate = window->findChild<QComboBox*>("SampleRateComboBox");
        auto* ratio = window->findChild<QComboBox*>("ClockRatioComboBox");
        QCOMPARE(rate->count(), 8);
        QCOMPARE(rate->currentText(), QString("48k"));
        QCOMPARE(ratio->currentText(), QString("256 * fs"));

        SwitchDetection(app);
        Tick(app);
        rate->setCurrentIndex(7);
        ratio->setCurrentIndex(5);
        window->findChild<QPushButton*>("ApplyClockButton")->click();
        QCOMPARE(app.Device().Register(0x00)[0] & 0xFC, 0xE0 | 0x14);
        QCOMPARE(Text(app, "LabelFsUnits"), QString("48k"));  // until the next poll
        Tick(app);
        QCOMPARE(Text(app, "LabelFsUnits"), QString("192k"));
        QCOMPARE(Text(app, "LabelMclkUnits"), QString("512 * fs"));
        QVERIFY(app.Find<QWidget>("NumOfChannelsRadioGroup")->isHidden());
    }

    void simulatedDeviceWindowUnplugsAndSilencesTheDevice() {
        TestApp app;
        QWidget* window = SimulatedDeviceWindow(app);
        auto* plug = window->findChild<QPushButton*>("PlugButton");
        auto* answer = window->findChild<QPushButton*>("AnswerButton");
        auto* state = window->findChild<QLabel*>("DeviceStateLabel");
        QCOMPARE(state->text(), QString("Adapter plugged in; device answers."));

        plug->click();
        QCOMPARE(state->text(), QString("Adapter unplugged; device answers."));
        QCOMPARE(plug->text(), QString("Plug in"));
        QVERIFY(!app.Main().Link()->UsbConnected());
        QCOMPARE(app.App().I2CForm().UsbStatusText(), QString("Unable to Connect to USB"));
        app.ClearTrace();
        Tick(app);
        QVERIFY(app.Reads().isEmpty());
        QCOMPARE(Status(app), QString("USB Error"));
        plug->click();
        QVERIFY(app.Main().Link()->UsbConnected());
        QCOMPARE(Status(app), QString("OK"));

        answer->click();
        QCOMPARE(state->text(), QString("Adapter plugged in; device silent."));
        Tick(app);
        QCOMPARE(Status(app), QString("I2C Error"));
        QVERIFY(app.App().AckErrorDialogForm().isVisible());
        answer->click();
        app.ClearTrace();
        app.Find<QPushButton>("RESETsuiButton")->click();
        QCOMPARE(Status(app), QString("OK"));
        QVERIFY(ClockReads(app) > 0);
    }

    void noSimulatedDeviceItemWithoutTheSimulator() {
        TestApp app(TestApp::WithLink("none"));
        QVERIFY(!app.Find<QAction>("SimulatedDeviceMenuItem"));
        QVERIFY(app.Find<QAction>("AutomaticFsDetection")->isEnabled());
    }
};

QTEST_MAIN(FsDetectTest)
#include "tst_fsdetect.moc"
