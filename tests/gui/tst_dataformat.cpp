// The serial interface and clock panel: format and channel-count choices, the status
// area's FORMAT, Fs and Mclk fields, and the channel-mode refresh that lays the panels
// out for the sample rate and the channel count.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "link/SimulatedDevice.h"
#include "panels/ChipMark.h"
#include "panels/DataFormatPanel.h"
#include "panels/DataFormatPanelUi.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"

using namespace vqm::gui;

namespace {

QString LabelText(TestApp& app, const char* name) { return app.Find<QLabel>(name)->text(); }

RadioGroup* Formats(TestApp& app) { return app.Find<RadioGroup>("SerialFormatRadioGroup"); }
RadioGroup* Channels(TestApp& app) { return app.Find<RadioGroup>("NumOfChannelsRadioGroup"); }

QString RegisterHex(TestApp& app, int sub) {
    auto data = app.Main().Image().GetRegister(sub);
    QStringList parts;
    for (uint32_t i = 0; i < app.Main().Image().GetRegisterSize(sub); ++i)
        parts << QString::asprintf("%02x", data[i]);
    return parts.join(' ');
}

// A user's click on an item of a radio group.
void ClickItem(RadioGroup* group, int index) { group->button(index)->click(); }

void ShowDataFormatPanel(TestApp& app) {
    app.Find<QPushButton>("DataClockControlsuiButton")->click();
}

bool Shown(TestApp& app, const char* name) { return !app.Find<QWidget>(name)->isHidden(); }

TestApp::Options WithRegister(int sub, std::vector<uint8_t> bytes) {
    TestApp::Options o;
    o.resetValues[sub] = std::move(bytes);
    return o;
}

}  // namespace

class DataFormatTest : public QObject {
    Q_OBJECT
  private slots:
    void panelStartsWithItsDesignTimeChoices() {
        TestApp app;
        QFrame frame;
        DataFormatPanel fresh(app.Main(), &frame);
        const DataFormatPanelUi& ui = fresh.Ui();
        QCOMPARE(ui.SerialFormatRadioGroup->title(), QString("SERIAL FORMAT (Address 0x0E)"));
        QCOMPARE(ui.SerialFormatRadioGroup->items(),
                 (QStringList{
                     "Right Justified 16 bits  (data=0x00)", "Right Justified 20 bits  (data=0x01)",
                     "Right Justified 24 bits  (data=0x02)", "I2S 16 bits  (data=0x03)",
                     "I2S 20 bits  (data=0x04)", "I2S 24 bits  (data=0x05)",
                     "Left Justified 16 bits  (data=0x06)", "Left Justified 20 bits  (data=0x07)",
                     "Left Justified 24 bits  (data=0x08)"}));
        QCOMPARE(ui.SerialFormatRadioGroup->itemIndex(), 1);
        QCOMPARE(ui.NumOfChannelsRadioGroup->title(), QString("NUMBER of ACTIVE CHANNELS"));
        QCOMPARE(ui.NumOfChannelsRadioGroup->items(), (QStringList{"8 Channel", "6 Channel"}));
        QCOMPARE(ui.NumOfChannelsRadioGroup->itemIndex(), 0);
        QCOMPARE(ui.CrystalModeNoteLabel->text(),
                 QString("Note 1: The GUI assumes that the VQM7740 always is in Crystal Mode."));
        QCOMPARE(ui.TitleLabel->text(), QString("SERIAL INTERFACE & CLOCK CONTROL"));

        auto* panel = app.Find<QFrame>("PanelClockControl");
        QVERIFY(panel->isHidden());
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
        QCOMPARE(LabelText(app, "LabelFormat"), QString("FORMAT"));
        QCOMPARE(LabelText(app, "LabelFs"), QString("Fs (KHz)"));
        QCOMPARE(LabelText(app, "LabelMCLK"), QString("Mclk (MHz)"));
    }

    void startUpShowsTheFormatOfTheDesignTimeItem() {
        // The chip holds the design-time format, so the refresh selects nothing new and
        // FORMAT still shows what start-up derived from item 1, not the form's "I2S 16".
        TestApp app(WithRegister(0x0E, {0x01}));
        QCOMPARE(LabelText(app, "LabelFormatType"), QString("RJ"));
        QCOMPARE(LabelText(app, "LabelFormatBits"), QString("20"));
        QVERIFY(!app.Writes().join(',').contains("0e:"));
    }

    void refreshSelectsTheFormatOfTheImage_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("stored");
        QTest::newRow("RJ 16") << 0x00 << 0 << "RJ"
                               << "16"
                               << "00";
        QTest::newRow("LJ 24") << 0x08 << 8 << "LJ"
                               << "24"
                               << "08";
        QTest::newRow("unknown 9 is I2S 24") << 0x09 << 5 << "I2S"
                                             << "24"
                                             << "09";
        QTest::newRow("unknown ff is I2S 24") << 0xFF << 5 << "I2S"
                                              << "24"
                                              << "ff";
    }
    void refreshSelectsTheFormatOfTheImage() {
        QFETCH(int, code);
        QFETCH(int, item);
        QFETCH(QString, type);
        QFETCH(QString, bits);
        QFETCH(QString, stored);
        TestApp app(WithRegister(0x0E, {static_cast<uint8_t>(code)}));
        QCOMPARE(Formats(app)->itemIndex(), item);
        QVERIFY(Formats(app)->button(item)->isChecked());
        QCOMPARE(LabelText(app, "LabelFormatType"), type);
        QCOMPARE(LabelText(app, "LabelFormatBits"), bits);
        // Start-up only shows the chip: nothing is written, the image keeps what was read,
        // and a code no item stands for is marked on the group.
        QCOMPARE(RegisterHex(app, 0x0E), stored);
        QVERIFY(!app.Writes().join(',').contains("0e:"));
        QCOMPARE(HasChipMark(Formats(app)), code > 8);
        // The user's choice writes, and takes the mark away.
        ClickItem(Formats(app), item == 0 ? 1 : 0);
        QVERIFY(app.Writes().contains(item == 0 ? "0e:01" : "0e:00"));
        QVERIFY(!HasChipMark(Formats(app)));
    }

    void formatClickShowsStoresAndSends() {
        TestApp app;
        app.ClearTrace();
        ClickItem(Formats(app), 7);
        QCOMPARE(app.Writes(), QStringList{"0e:07"});
        QCOMPARE(LabelText(app, "LabelFormatType"), QString("LJ"));
        QCOMPARE(LabelText(app, "LabelFormatBits"), QString("20"));
        // The item already selected writes nothing.
        ClickItem(Formats(app), 7);
        QCOMPARE(app.Writes(), QStringList{"0e:07"});
    }

    void channelCountClickFlipsOnlyBitD1AndSends() {
        TestApp app(WithRegister(0xE0, {0x12, 0x34, 0x56, 0x79}));
        app.ClearTrace();
        ClickItem(Channels(app), 1);
        QVERIFY(!app.Main().ConfigControl().IsEightChannel());
        ClickItem(Channels(app), 0);
        QVERIFY(app.Main().ConfigControl().IsEightChannel());
        QCOMPARE(app.Writes(), (QStringList{"e0:12 34 56 7b", "e0:12 34 56 79"}));
    }

    void refreshSelectsTheChannelCountOfTheImage() {
        TestApp app(WithRegister(0xE0, {0xFF, 0xFF, 0xFF, 0xFF}));
        QCOMPARE(Channels(app)->itemIndex(), 1);
        QVERIFY(!app.Main().ConfigControl().IsEightChannel());
        // Shown, not written back: start-up only reads.
        QVERIFY(!app.Writes().join(',').contains("e0:"));
    }

    void panelsFollowTheRateTheChipReports_data() {
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<QString>("fs");
        QTest::addColumn<bool>("high");
        QTest::newRow("192k") << 7 << "192k" << true;
        QTest::newRow("176.4k") << 6 << "176.4k" << true;
        QTest::newRow("96k") << 5 << "96k" << false;
        QTest::newRow("32k") << 0 << "32k" << false;
    }
    void panelsFollowTheRateTheChipReports() {
        QFETCH(int, rateCode);
        QFETCH(QString, fs);
        QFETCH(bool, high);
        TestApp app;
        app.Device().SetClockCodes(static_cast<uint8_t>(rateCode), 3);
        ShowDataFormatPanel(app);
        QCOMPARE(LabelText(app, "LabelFsUnits"), fs);
        QCOMPARE(app.Main().DataClocks().IsHighRate(), high);
        QCOMPARE(Shown(app, "NumOfChannelsRadioGroup"), !high);
        QCOMPARE(Shown(app, "BlankVolumePanel"), high);
        for (const char* strip :
             {"VolCh3Panel", "VolCh4Panel", "VolCh5Panel", "VolCh6Panel", "VolCh7Panel"})
            QCOMPARE(Shown(app, strip), !high);
        for (const char* strip : {"VolCh1Panel", "VolCh2Panel", "VolCh8Panel"})
            QVERIFY(Shown(app, strip));
        QCOMPARE(Shown(app, "PanelGreaterThan96K"), high);
        QCOMPARE(Shown(app, "PanelLessThan96K"), !high);

        // And back when the chip returns to 48 kHz.
        app.Device().SetClockCodes(3, 3);
        ShowDataFormatPanel(app);
        QCOMPARE(LabelText(app, "LabelFsUnits"), QString("48k"));
        QVERIFY(Shown(app, "NumOfChannelsRadioGroup"));
        QVERIFY(!Shown(app, "BlankVolumePanel"));
        QVERIFY(Shown(app, "VolCh5Panel"));
        QVERIFY(Shown(app, "PanelLessThan96K"));
    }

    void sixChannelModeMarksTheLineOuts() {
        TestApp app;
        ShowDataFormatPanel(app);
        QVERIFY(!Shown(app, "SixChVolumeLabel"));
        ClickItem(Channels(app), 1);
        app.Main().RefreshChannelMode();
        QVERIFY(Shown(app, "SixChVolumeLabel"));
        QVERIFY(Shown(app, "SixChToneLabel"));
        // At a high rate the choice is hidden but still holds.
        app.Device().SetClockCodes(7, 3);
        app.Main().RefreshChannelMode();
        QVERIFY(!Shown(app, "NumOfChannelsRadioGroup"));
        QVERIFY(Shown(app, "SixChVolumeLabel"));
        QVERIFY(app.Main().Image().GetRegister(0xE0)[3] & 0x02);
    }

    void channelModeKeepsAChannelCountChangedBehindThePanelsBack() {
        TestApp app;
        QCOMPARE(Channels(app)->itemIndex(), 0);
        // As a file sent from the register window would leave it: image and chip in six
        // channel mode, the panel not refreshed.
        vqm::RegisterBytes e0 = app.Main().Image().GetRegister(0xE0);
        e0[3] |= 0x02;
        app.Main().Image().SetRegister(0xE0, e0.data());
        app.ClearTrace();
        app.Main().RefreshChannelMode();
        QCOMPARE(Channels(app)->itemIndex(), 1);
        QVERIFY(app.Main().Image().GetRegister(0xE0)[3] & 0x02);
        QVERIFY(!app.Main().ConfigControl().IsEightChannel());
        QVERIFY(Shown(app, "SixChVolumeLabel"));
        QCOMPARE(app.Writes().filter("e0:").size(), 1);
    }

    void channelListsAreRebuiltOnlyWhenTheRateModeChanges() {
        TestApp app;
        QStringList drc, eq;
        auto recorder = [](QStringList& log) {
            return [&log](bool eight, bool high) {
                log << QString("%1%2").arg(eight ? "8ch" : "6ch", high ? " high" : " normal");
            };
        };
        app.Main().DrcChannelList().SetRebuild(recorder(drc));
        app.Main().EqChannelList().SetRebuild(recorder(eq));

        app.Main().RefreshChannelMode();  // first call after plugging in: always
        app.Main().RefreshChannelMode();
        ClickItem(Channels(app), 1);  // the channel count alone: never
        app.Main().RefreshChannelMode();
        app.Device().SetClockCodes(7, 3);
        app.Main().RefreshChannelMode();
        app.Main().RefreshChannelMode();
        QCOMPARE(drc, (QStringList{"8ch normal", "6ch high"}));
        QCOMPARE(eq, drc);

        // The control refresh looks at the EQ list before it reads the rate, so a rate
        // change reaches the list one refresh later, and the DRC list not at all.
        app.Device().SetClockCodes(3, 3);
        app.Main().RefreshControlsFromImage();
        QCOMPARE(eq.size(), 2);
        app.Main().RefreshControlsFromImage();
        QCOMPARE(eq.last(), QString("6ch normal"));
        QCOMPARE(drc.size(), 2);
    }
};

QTEST_MAIN(DataFormatTest)
#include "tst_dataformat.moc"
