// Attaching the tool to a running product: start-up, RESET, the Fs poll and showing a
// panel read the chip and show it, and write nothing, even where the chip holds values no
// control position stands for. Such a control shows the nearest position, marked, with a
// tool tip naming what the chip holds, until the user changes it. Loads keep writing back
// what the controls stand for. And a configuration load keeps the file's channel mutes.

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "panels/ChipMark.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"

using namespace vqm::gui;

namespace {

// A product in the field: registers holding what the panels cannot show, and others the
// panels can show but hold at positions other than their start-up ones.
TestApp::Options ProductInTheField() {
    TestApp::Options o;
    o.resetValues[0x0E] = {0x09};                              // no format of the list
    o.resetValues[0xD9] = {0x00, 0x00, 0x0F, 0xFF};            // master: a step beyond mute
    o.resetValues[0xD3] = {0xFF, 0xFF, 0xF0, 0x48};            // channel 3: bits above the step
    o.resetValues[0xD5] = {0x00, 0x00, 0x00, 0x40};            // channel 5: a plain step
    o.resetValues[0xDB] = {0x00, 0x12, 0x40, 0x12};            // bass group 3 above 36
    o.resetValues[0xDC] = {0x01, 0x00, 0x02, 0x07};            // treble sets 0 and 7
    o.resetValues[0x96] = {0x00, 0x00, 0x15, 0x55};            // pre-volume DRC on both,
    o.resetValues[0x97] = {0x00, 0x00, 0x15, 0x55};            // with the gains of no DRC
    o.resetValues[0xAA] = {0x90, 0x80, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00};  // selector 9
    o.resetValues[0xE0] = {0x00, 0x00, 0x00, 0x02};            // six channels
    o.resetValues[0x0F] = {0x05};                              // channels 1 and 3 muted
    return o;
}

struct MarkedControl {
    const char* name;
    const char* chipText;  // what the tool tip names
};

const MarkedControl kMarked[] = {
    {"SerialFormatRadioGroup", "0x0E = 09"},
    {"MasterVTrackBar", "0xD9 = 00 00 0f ff"},
    {"Ch3VTrackBar", "0xD3 = ff ff f0 48"},
    {"BassToneTrackBar3", "0xDB = 00 12 40 12"},
    {"TrebleFilterSet2suiComboBox", "0xDC = 01 00 02 07"},
    {"TrebleFilterSet4suiComboBox", "0xDC = 01 00 02 07"},
    {"DRCControlRadioGroup", "0xA2 = 00 80 00 00 00 00 00 00"},
    {"PWM1DAPasuiComboBox", "0xAA = 90 80 00 00 10 80 00 00"},
};

// Controls that show the chip exactly: no mark.
const char* const kUnmarked[] = {"Ch5VTrackBar",        "BassToneTrackBar2",
                                 "TrebleFilterSet3suiComboBox", "PWM1DAPbsuiComboBox",
                                 "NumOfChannelsRadioGroup"};

QWidget* Widget(TestApp& app, const char* name) { return app.Find<QWidget>(name); }

// Every control of the field device shows what it can and says what it cannot.
void VerifyFieldDeviceShown(TestApp& app) {
    for (const MarkedControl& m : kMarked) {
        QWidget* w = Widget(app, m.name);
        QVERIFY2(w, m.name);
        QVERIFY2(HasChipMark(w), m.name);
        QVERIFY2(w->toolTip().contains(m.chipText), qPrintable(QString(m.name) + ": " + w->toolTip()));
    }
    for (const char* name : kUnmarked)
        if (QWidget* w = Widget(app, name)) QVERIFY2(!HasChipMark(w), name);
    // The nearest positions.
    QCOMPARE(app.Find<RadioGroup>("SerialFormatRadioGroup")->itemIndex(), 5);
    QCOMPARE(app.Find<QSlider>("MasterVTrackBar")->value(), 581);
    QCOMPARE(app.Find<QSlider>("Ch3VTrackBar")->value(), 72);
    QCOMPARE(app.Find<QSlider>("Ch5VTrackBar")->value(), 64);
    QCOMPARE(app.Find<QSlider>("BassToneTrackBar3")->value(), 36);
    QCOMPARE(app.Find<QComboBox>("TrebleFilterSet4suiComboBox")->currentIndex(), 4);
    QCOMPARE(app.Find<RadioGroup>("DRCControlRadioGroup")->itemIndex(), 1);
    QCOMPARE(app.Find<RadioGroup>("NumOfChannelsRadioGroup")->itemIndex(), 1);
    QCOMPARE(app.Find<QComboBox>("PWM1DAPasuiComboBox")->currentIndex(), 0);
    // And the image still holds what was read: the chip's values, not the controls'.
    QCOMPARE(app.Main().Image().GetRegister(0x0E)[0], uint8_t{0x09});
    QCOMPARE(app.Main().Image().GetRegister(0x0F)[0], uint8_t{0x05});
}

void WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

class ReadOnlyRefreshTest : public QObject {
    Q_OBJECT
  private slots:
    void startUpReadsAndWritesNothing() {
        TestApp app(ProductInTheField());
        QVERIFY(!app.Reads().isEmpty());
        QCOMPARE(app.Writes(), QStringList{});
        VerifyFieldDeviceShown(app);
    }

    void resetReadsAndWritesNothing() {
        TestApp app(ProductInTheField());
        app.ClearTrace();
        app.Find<QPushButton>("RESETsuiButton")->click();
        QVERIFY(app.Reads().size() >= 255);
        QCOMPARE(app.Writes(), QStringList{});
        VerifyFieldDeviceShown(app);
    }

    void fsPollWritesNothingAtAnyRate() {
        TestApp app(ProductInTheField());
        app.Main().AutomaticFsDetectionClick();
        app.ClearTrace();
        app.Main().FsPollTimerTimer();
        // A rate-mode change rebuilds the DRC and EQ lists, whose reselection refreshes
        // the panels once more.
        app.Device().SetClockCodes(7, 3);
        app.Main().FsPollTimerTimer();
        app.Device().SetClockCodes(3, 3);
        app.Main().FsPollTimerTimer();
        QVERIFY(app.Reads().contains("00"));
        QCOMPARE(app.Writes(), QStringList{});
        VerifyFieldDeviceShown(app);
    }

    void showingPanelsWritesNothing() {
        TestApp app(ProductInTheField());
        app.ClearTrace();
        for (const char* button : PanelButtons()) app.Find<QPushButton>(button)->click();
        app.Find<QPushButton>("DRCCancellsuiButton")->click();
        app.Find<RadioGroup>("DRCSelectRadioGroup")->button(1)->click();
        app.Find<QPushButton>("LoudnessCancelsuiButton")->click();
        QCOMPARE(app.Writes(), QStringList{});
        VerifyFieldDeviceShown(app);
    }

    // The image itself holds a refresh that only reads. A handler with no check of its
    // own (here one beside the panel's, storing and sending the bar's step as a careless
    // new control would) writes as usual on the user's own move, and nothing when RESET
    // or the register window's read move its bar to what the chip holds.
    void aHandlerWithoutItsOwnCheckCannotWriteDuringARefresh_data() {
        QTest::addColumn<bool>("registerWindow");
        QTest::addColumn<int>("chip");
        QTest::newRow("RESET") << false << 0x40;  // the chip's reset value
        QTest::newRow("register window's read") << true << 0x50;
    }
    void aHandlerWithoutItsOwnCheckCannotWriteDuringARefresh() {
        QFETCH(bool, registerWindow);
        QFETCH(int, chip);
        TestApp app(ProductInTheField());
        vqm::TConfigDataUnit& image = app.Main().Image();
        auto* bar = app.Find<QSlider>("Ch5VTrackBar");
        int calls = 0;
        connect(bar, &QSlider::valueChanged, this, [&image, &calls](int step) {
            ++calls;
            image.SetRegister(0xD5, {0x00, 0x00, static_cast<uint8_t>(step >> 8),
                                     static_cast<uint8_t>(step + 1)});
            image.SendRegister(0xD5);
        });
        app.ClearTrace();
        bar->setValue(0x60);
        QVERIFY2(app.Writes().contains("d5:00 00 00 61"), qPrintable(app.Writes().join(", ")));
        QCOMPARE(app.Device().Register(0xD5)[3], uint8_t{0x61});

        const uint64_t refused = image.RefusedWrites();
        calls = 0;
        app.ClearTrace();
        if (registerWindow) {
            app.Device().SetRegisterBytes(0xD5, {0x00, 0x00, 0x00, static_cast<uint8_t>(chip)});
            app.Find<QLineEdit>("RegAddrEdit")->setText("D5");
            app.Find<QRadioButton>("ReadRadioButton")->setChecked(true);
            app.Find<QPushButton>("GOBitBtn")->click();
        } else {
            app.Find<QPushButton>("RESETsuiButton")->click();
        }
        QCOMPARE(bar->value(), chip);
        QVERIFY(calls > 0);
        QCOMPARE(app.Writes(), QStringList{});
        QVERIFY(image.RefusedWrites() > refused);
        QCOMPARE(int(image.GetRegister(0xD5)[3]), chip);
        QCOMPARE(int(app.Device().Register(0xD5)[3]), chip);
    }

    // The user's own change writes the control's value and takes the mark away.
    void userChangeWritesAndClearsTheMark_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("write");
        QTest::newRow("format") << "SerialFormatRadioGroup" << "0e:02";
        QTest::newRow("master") << "MasterVTrackBar" << "d9:00 00 01 f4";
        QTest::newRow("channel 3") << "Ch3VTrackBar" << "d3:00 00 01 f4";
        QTest::newRow("bass 3") << "BassToneTrackBar3" << "db:00 12 14 12";
        QTest::newRow("treble set 4") << "TrebleFilterSet4suiComboBox" << "dc:01 01 02 03";
        QTest::newRow("DRC mode") << "DRCControlRadioGroup" << "a9:00 00 00 00 00 80 00 00";
    }
    void userChangeWritesAndClearsTheMark() {
        QFETCH(QString, control);
        QFETCH(QString, write);
        TestApp app(ProductInTheField());
        QWidget* w = app.Find<QWidget>(control);
        QVERIFY(HasChipMark(w));
        app.ClearTrace();
        if (auto* group = qobject_cast<RadioGroup*>(w)) {
            group->button(2)->click();
        } else if (auto* bar = qobject_cast<QSlider*>(w)) {
            bar->setValue(control.startsWith("Bass") ? 20 : 500);
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            list->setCurrentIndex(2);
            emit list->activated(2);
        }
        QVERIFY2(app.Writes().contains(write), qPrintable(app.Writes().join(", ")));
        QVERIFY(!HasChipMark(w));
        QVERIFY(!w->toolTip().contains("The chip holds"));
    }

    void aLoadStillWritesBackWhatTheControlsStandFor() {
        // Loads follow the user's own writes: there the refresh puts the format the panel
        // shows into the chip, as it always did.
        TestApp::Options o;
        o.resetValues[0x0E] = {0x01};
        TestApp app(o);
        WriteFile(app.Path("odd.cfg"), "X0e 09\r\n");
        app.ClearTrace();
        app.dialogs.openAnswers.push_back(app.Path("odd.cfg"));
        app.Main().ConfigFileLClick();
        QCOMPARE(app.Find<RadioGroup>("SerialFormatRadioGroup")->itemIndex(), 5);
        QVERIFY(app.Writes().contains("0e:09"));
        QVERIFY(app.Writes().contains("0e:05"));
        QVERIFY(!HasChipMark(app.Find<QWidget>("SerialFormatRadioGroup")));
    }

    // The file's channel mutes survive the load: every other record goes out while all
    // channels are muted, and the file's own 0x0F value comes last, where the unmute was.
    void configLoadEndsWithTheFilesOwnMutes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("last");
        QTest::newRow("mutes channels 2 and 8")
            << QByteArray("!Channel mutes\r\nX0f 82 \r\n!Master\r\nXd9 00 00 00 48 \r\n")
            << "0f:82";
        QTest::newRow("two mute records: the last wins")
            << QByteArray("X0f 01\r\nXd9 00 00 00 48\r\nX0f 03\r\n") << "0f:03";
        QTest::newRow("no mute record: unmuted") << QByteArray("Xd9 00 00 00 48\r\n") << "0f:00";
    }
    void configLoadEndsWithTheFilesOwnMutes() {
        QFETCH(QByteArray, file);
        QFETCH(QString, last);
        TestApp app;
        WriteFile(app.Path("muted.cfg"), file);
        app.ClearTrace();
        app.dialogs.openAnswers.push_back(app.Path("muted.cfg"));
        app.Main().ConfigFileLClick();
        const QStringList writes = app.Writes();
        QVERIFY(writes.size() >= 3);
        QCOMPARE(writes.first(), QString("0f:ff"));
        QCOMPARE(writes.filter(QRegularExpression("^0f:")).size(), 2);
        const int d9 = writes.indexOf("d9:00 00 00 48");
        QVERIFY(d9 > 0);
        QCOMPARE(writes.indexOf(last), d9 + 1);
        QCOMPARE(app.Device().Register(0x0F)[0], static_cast<uint8_t>(last.right(2).toInt(nullptr, 16)));
        QCOMPARE(app.Main().Image().GetRegister(0x0F)[0], app.Device().Register(0x0F)[0]);
    }
};

QTEST_MAIN(ReadOnlyRefreshTest)
#include "tst_readonlyrefresh.moc"
