// The volume panel and the main window's master display: levels, up-downs, zero and
// level-mute buttons, mute boxes, the refresh from the register image, channel modes.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "panels/VolumePanel.h"
#include "panels/VolumePanelUi.h"
#include "regimage/Configdataunit.h"
#include "widgets/UpDown.h"

using namespace vqm::gui;

// Drives the volume controls through the test harness and checks the widgets, the register image
// and the trace of sent writes against one another. Steps run from 0 to 581, a quarter decibel
// apart: 72 is 0 dB, 580 is -127 dB and 581 reads MUTE. A typical test places a track bar or fills
// an image register, clears the trace, acts, and compares the writes that follow as text. The
// clearing comes after the set-up because moving a track bar sends too. Small helpers turn a strip
// number into widget names, a register number and the expected write strings.
Q_DECLARE_METATYPE(UpDown::Button)

namespace {

// Strip 0 is the master, strip k PWM channel k.
QString Prefix(int strip) { return strip == 0 ? QString("Master") : QString("Ch%1").arg(strip); }
// Channels 1 to 8 give 0xD1 to 0xD8, and the master follows at 0xD9, so strip 0 needs its own
// case: the sum would give 0xD0.
int VolumeSub(int strip) { return strip == 0 ? 0xD9 : 0xD0 + strip; }

QSlider* TrackBar(TestApp& app, int strip) {
    return app.Find<QSlider>(Prefix(strip) + "VTrackBar");
}
UpDown* StripUpDown(TestApp& app, int strip) {
    return app.Find<UpDown>(Prefix(strip) + "UpDownVolume");
}
QString LevelLabel(TestApp& app, int strip) {
    return app.Find<QLabel>(Prefix(strip) + "VdBLabel")->text();
}
QCheckBox* MuteBox(TestApp& app, int strip) {
    return app.Find<QCheckBox>(Prefix(strip) + "VMuteCheckBox");
}
QString MainDisplay(TestApp& app) { return app.Main().LabelVolumeUnits()->text(); }

// Gives the image's bytes in the same spaced, lower-case hex that VolumeWrite uses after its
// colon, so step 581 reads "00 00 02 45". The image can differ from what was last sent, so tests
// check both.
QString RegisterHex(TestApp& app, int sub) {
    auto data = app.Main().Image().GetRegister(sub);
    QStringList parts;
    for (uint32_t i = 0; i < app.Main().Image().GetRegisterSize(sub); ++i)
        parts << QString::asprintf("%02x", data[i]);
    return parts.join(' ');
}

// The step goes out as a big-endian number in the last two of four bytes. Step 582 is 0x246, so
// for the master the text is "d9:00 00 02 46".
QString VolumeWrite(int strip, int step) {
    return QString::asprintf("%02x:00 00 %02x %02x", VolumeSub(strip), step >> 8, step & 0xFF);
}

// Moves a track bar from the program and forgets what that sent.
void Place(TestApp& app, int strip, int step) {
    // QSlider signals a change only when the value differs, so placing a strip on the step it
    // already has sends nothing and stores nothing new.
    TrackBar(app, strip)->setValue(step);
    app.ClearTrace();
}

// Changes the image alone; the mute boxes keep their state until a refresh or a click. Bit k-1
// belongs to channel k.
void SetMuteRegister(TestApp& app, uint8_t mutes) {
    app.Main().Image().SetRegister(0x0F, std::vector<uint8_t>{mutes});
}

// One expected write for each byte, in order: {0x01, 0x03} becomes "0f:01", "0f:03". This spells
// out a mute that is sent channel by channel.
QStringList MuteWrites(std::initializer_list<int> bytes) {
    QStringList out;
    for (int b : bytes) out << QString::asprintf("0f:%02x", b);
    return out;
}

VolumePanel& Panel(TestApp& app) { return *app.Find<VolumePanel>("VolumePanel"); }

}  // namespace

class VolumeTest : public QObject {
    Q_OBJECT
private slots:
    // Walks the nine strips by name, so a renamed widget or a strip pushed out of its frame shows
    // up here. The panel is still hidden at this point, so the geometry checked is the one set at
    // construction.
    void panelHasEveryNamedControlInsideTheStage() {
        TestApp app;
        auto* panel = app.Find<QFrame>("PanelVolume");
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(0, 0, 614, 347));
        QCOMPARE(panel->parentWidget(), app.Main().Stage());
        QVERIFY(panel->isHidden());
        QRect previous;
        for (int strip = 0; strip <= 8; ++strip) {
            const QString p = Prefix(strip);
            QSlider* bar = TrackBar(app, strip);
            QVERIFY2(bar, qPrintable(p));
            QCOMPARE(bar->orientation(), Qt::Vertical);
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 581);
            QCOMPARE(bar->pageStep(), 12);
            QCOMPARE(bar->tickInterval(), 20);
            QVERIFY(bar->invertedAppearance());  // 0 (+18 dB) at the top
            // A smaller step is a louder level, so the increment is negative: Up takes 72 to 71,
            // which is +0.25 dB.
            QCOMPARE(StripUpDown(app, strip)->increment(), -1);
            QCOMPARE(StripUpDown(app, strip)->max(), 581);
            QVERIFY(app.Find<QPushButton>(p + "VZerosuiButton"));
            QCOMPARE(MuteBox(app, strip)->text(), QString("mute"));
            QCOMPARE(app.Find<QPushButton>(p + "VMutesuiButton")->text(), QString("mute"));
            const QString end =
                strip == 0 ? QString("LabelMasterV") : QString("LabelOut%1V").arg(strip);
            QCOMPARE(app.Find<QLabel>(end + "Max")->text(), QString("18"));
            QCOMPARE(app.Find<QLabel>(end + "Min")->text(), QString("-127"));

            const QString container =
                strip == 0 ? QString("VolMasterPanel") : QString("VolCh%1Panel").arg(strip);
            auto* frame = app.Find<QFrame>(container);
            QVERIFY2(frame, qPrintable(container));
            QVERIFY(panel->rect().contains(frame->geometry()));
            // The first strip is compared with a null rectangle, which intersects nothing. Each
            // later strip is compared with the one just before it.
            QVERIFY(!frame->geometry().intersects(previous));
            // Geometry is relative to the immediate parent, so just the direct children can be
            // measured against this frame's own rectangle.
            for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(frame->rect().contains(child->geometry()),
                         qPrintable(child->objectName()));
            previous = frame->geometry();
        }
        QCOMPARE(app.Find<QLabel>("SixChVolumeLabel")->text(),
                 QString("In 6 Ch, 5&6 are Line Outs"));
    }

    // The low twelve bits of the four bytes are the step, cut to 581 at most. 0x246 is 582 and
    // becomes 581; FF FF F0 48 leaves 0x048, which is 72, or 0 dB; 0xFFF is 4095 and becomes 581
    // as well.
    void refreshReadsTwelveBitsAndWritesTheClampedStepBack_data() {
        QTest::addColumn<std::vector<uint8_t>>("image");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("one above the last step")
            << std::vector<uint8_t>{0, 0, 0x02, 0x46} << 581 << "MUTE"
            << "00 00 02 45";
        QTest::newRow("bits above 11 ignored")
            << std::vector<uint8_t>{0xFF, 0xFF, 0xF0, 0x48} << 72 << "0"
            << "00 00 00 48";
        QTest::newRow("largest twelve-bit value")
            << std::vector<uint8_t>{0, 0, 0x0F, 0xFF} << 581 << "MUTE"
            << "00 00 02 45";
        QTest::newRow("loudest") << std::vector<uint8_t>{0, 0, 0, 0} << 0 << "18"
                                 << "00 00 00 00";
    }
    void refreshReadsTwelveBitsAndWritesTheClampedStepBack() {
        QFETCH(std::vector<uint8_t>, image);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        TestApp app;
        // Step 100 differs from the position in each row, so the refresh has to move the track
        // bar. Without this the row that ends at 72 would find the bar there from the start, and
        // no clamped value would be written back.
        Place(app, 0, 100);
        app.Main().Image().SetRegister(0xD9, image);
        app.Main().RefreshControlsFromImage();
        QCOMPARE(TrackBar(app, 0)->value(), position);
        QCOMPARE(StripUpDown(app, 0)->position(), position);
        QCOMPARE(app.Main().MainMasterUpDown()->position(), position);
        QCOMPARE(LevelLabel(app, 0), text);
        QCOMPARE(MainDisplay(app), text);
        QCOMPARE(RegisterHex(app, 0xD9), stored);
        // One write in all: filling the image sends nothing, and bringing both up-downs into line
        // with the track bar does not send the level again.
        QCOMPARE(app.Writes(), QStringList{VolumeWrite(0, position)});
    }

    void firstRefreshLabelsALevelEqualToTheStartingPosition() {
        TestApp app;
        // A fresh panel stands at step 73 showing "0.0 dB"; the image holds 73 for the
        // master and channel 2, so their track bars do not move.
        QWidget stage;
        // The stage is declared before the panel and so outlives it. The panel then leaves its
        // parent when it is destroyed, instead of being deleted by the parent a second time.
        VolumePanel fresh(app.Main(), &stage);
        const VolumePanelUi& ui = fresh.Ui();
        app.Main().Image().SetRegister(0xD9, std::vector<uint8_t>{0, 0, 0, 73});
        app.Main().Image().SetRegister(0xD2, std::vector<uint8_t>{0, 0, 0, 73});
        QCOMPARE(ui.strips[0].levelLabel->text(), QString("0.0 dB"));
        // Drops what building the panel and the application may have sent, so that the count below
        // covers the refresh alone.
        app.ClearTrace();
        fresh.RefreshFromImage();
        QCOMPARE(ui.strips[0].levelLabel->text(), QString("-0.25"));
        QCOMPARE(MainDisplay(app), QString("-0.25"));
        QCOMPARE(ui.strips[2].levelLabel->text(), QString("-0.25"));
        // The image still holds 72 for channel 1, so its track bar moves from 73 and its label
        // changes the ordinary way, through the move.
        QCOMPARE(ui.strips[1].levelLabel->text(), QString("0"));
        // Only the seven track bars that moved wrote their steps.
        QCOMPARE(app.Writes().size(), 7);
        QVERIFY(!app.Writes().contains(VolumeWrite(0, 73)));
        QVERIFY(!app.Writes().contains(VolumeWrite(2, 73)));
        // Later refreshes leave a label alone while its level stands still.
        ui.strips[2].muteBox->click();
        // The click set the label to MUTE but left the level at 73. The refresh finds the track
        // bar in place and must not write "-0.25" over it.
        fresh.RefreshFromImage();
        QCOMPARE(ui.strips[2].levelLabel->text(), QString("MUTE"));
    }

    // The text is 18 minus a quarter of the step: 73 gives 18 - 18.25 = -0.25, and 580 gives 18 -
    // 145 = -127. Step 581 would be -127.25 but reads MUTE.
    void trackBarShowsStoresAndSendsItsLevel_data() {
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("master loudest") << 0 << 0 << "18";
        QTest::newRow("master below 0 dB") << 0 << 73 << "-0.25";
        QTest::newRow("ch1 first step") << 1 << 1 << "17.75";
        QTest::newRow("ch5 quietest") << 5 << 580 << "-127";
        QTest::newRow("ch8 muted") << 8 << 581 << "MUTE";
    }
    void trackBarShowsStoresAndSendsItsLevel() {
        QFETCH(int, strip);
        QFETCH(int, step);
        QFETCH(QString, text);
        TestApp app;
        app.ClearTrace();
        // Kept from before the move, so that a channel's row can show the main display unchanged
        // whatever text it starts with.
        const QString display = MainDisplay(app);
        TrackBar(app, strip)->setValue(step);
        QCOMPARE(LevelLabel(app, strip), text);
        QCOMPARE(StripUpDown(app, strip)->position(), step);
        QCOMPARE(app.Writes(), QStringList{VolumeWrite(strip, step)});
        // Only the master drives the main display.
        QCOMPARE(MainDisplay(app), strip == 0 ? text : display);
        // The main window's up-down starts at 72 and follows strip 0; for a channel's row it has
        // to stay there.
        QCOMPARE(app.Main().MainMasterUpDown()->position(), strip == 0 ? step : 72);
    }

    // Three decibels are twelve steps. From 73, Up gives 61, and 18 - 15.25 = 2.75. From 5 it
    // would give -7 and stops at 0; from 575, Down would give 587 and stops at 581.
    void mainDisplayStepsTheMasterByThreeDecibels_data() {
        QTest::addColumn<int>("start");
        // The up-down's enum can serve as a column type because of the metatype declaration at the
        // top.
        QTest::addColumn<UpDown::Button>("button");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("up from 73") << 73 << UpDown::Button::Up << 61 << "2.75";
        QTest::newRow("up stops at the top") << 5 << UpDown::Button::Up << 0 << "18";
        QTest::newRow("down stops at mute") << 575 << UpDown::Button::Down << 581 << "MUTE";
    }
    void mainDisplayStepsTheMasterByThreeDecibels() {
        QFETCH(int, start);
        QFETCH(UpDown::Button, button);
        QFETCH(int, step);
        QFETCH(QString, text);
        TestApp app;
        Place(app, 0, start);
        // The click goes to the main window's up-down, yet the panel's track bar, up-down and
        // label must all follow, with a single write for the whole round.
        app.Main().MainMasterUpDown()->click(button);
        QCOMPARE(TrackBar(app, 0)->value(), step);
        QCOMPARE(StripUpDown(app, 0)->position(), step);
        QCOMPARE(LevelLabel(app, 0), text);
        QCOMPARE(MainDisplay(app), text);
        // The refresh that follows finds everything in line and sends nothing more.
        QCOMPARE(app.Writes(), QStringList{VolumeWrite(0, step)});
    }

    // Here one click is one step, or a quarter decibel, against twelve steps on the main window.
    // Both strips start at 72, so Down on the master gives 73 and Up on channel 4 gives 71.
    void panelUpDownsMoveTheLevelByOneStep() {
        TestApp app;
        app.ClearTrace();
        StripUpDown(app, 0)->click(UpDown::Button::Down);
        QCOMPARE(TrackBar(app, 0)->value(), 73);
        QCOMPARE(LevelLabel(app, 0), QString("-0.25"));
        QCOMPARE(app.Main().MainMasterUpDown()->position(), 73);
        StripUpDown(app, 4)->click(UpDown::Button::Up);
        QCOMPARE(TrackBar(app, 4)->value(), 71);
        QCOMPARE(LevelLabel(app, 4), QString("0.25"));
        QCOMPARE(app.Writes(), (QStringList{VolumeWrite(0, 73), VolumeWrite(4, 71)}));

        // At the end of the range the position stays and nothing is sent.
        Place(app, 4, 0);
        StripUpDown(app, 4)->click(UpDown::Button::Up);
        QCOMPARE(TrackBar(app, 4)->value(), 0);
        QVERIFY(app.Writes().isEmpty());
    }

    void zeroButtonsReturnToZeroDecibels_data() {
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("writes");
        // The move sends once, the button itself once more.
        QTest::newRow("master moved")
            << 0 << 300 << QStringList{VolumeWrite(0, 72), VolumeWrite(0, 72)};
        QTest::newRow("ch6 moved")
            << 6 << 581 << QStringList{VolumeWrite(6, 72), VolumeWrite(6, 72)};
        QTest::newRow("ch2 already there") << 2 << 72 << QStringList{VolumeWrite(2, 72)};
    }
    // The position alone would not show whether the button sends. The row that starts at 72 does:
    // its track bar cannot move, so the one write expected there comes from the button itself.
    void zeroButtonsReturnToZeroDecibels() {
        QFETCH(int, strip);
        QFETCH(int, start);
        QFETCH(QStringList, writes);
        TestApp app;
        Place(app, strip, start);
        app.Find<QPushButton>(Prefix(strip) + "VZerosuiButton")->click();
        QCOMPARE(TrackBar(app, strip)->value(), 72);
        QCOMPARE(StripUpDown(app, strip)->position(), 72);
        QCOMPARE(LevelLabel(app, strip), QString("0"));
        QCOMPARE(app.Writes(), writes);
        if (strip == 0) QCOMPARE(MainDisplay(app), QString("0"));
    }

    void channelMuteBoxSendsItsBitAndLeavesTheLabel() {
        TestApp app;
        // With all bits clear beforehand, the expected byte is just this channel's own bit:
        // channel 3 is bit 2, which is 0x04.
        SetMuteRegister(app, 0x00);
        app.ClearTrace();
        MuteBox(app, 3)->click();
        QCOMPARE(app.Writes(), MuteWrites({0x04}));
        QCOMPARE(LevelLabel(app, 3), QString("MUTE"));
        app.ClearTrace();
        MuteBox(app, 3)->click();
        QCOMPARE(app.Writes(), MuteWrites({0x00}));
        QCOMPARE(LevelLabel(app, 3), QString("MUTE"));  // until the level next changes
        // Muting leaves the level alone, so the track bar still stands at 72 and the next step up
        // from there is 71.
        QCOMPARE(TrackBar(app, 3)->value(), 72);
        TrackBar(app, 3)->setValue(71);
        QCOMPARE(LevelLabel(app, 3), QString("0.25"));
    }

    void masterMuteBoxMutesChannelByChannel() {
        TestApp app;
        SetMuteRegister(app, 0x00);
        // A level away from the starting 72 shows that unmuting brings back the master's own level
        // and not a default.
        Place(app, 0, 100);

        MuteBox(app, 0)->click();
        // Each channel adds its bit to the byte sent before it, from channel 1 upwards, so after
        // channel k the byte is 2^k - 1: 0x07 after channel 3 and 0xff after channel 8.
        QCOMPARE(app.Writes(), MuteWrites({0x01, 0x03, 0x07, 0x0f, 0x1f, 0x3f, 0x7f, 0xff}));
        QCOMPARE(LevelLabel(app, 0), QString("MUTE"));
        for (int k = 1; k <= 8; ++k) {
            QVERIFY(MuteBox(app, k)->isChecked());
            QCOMPARE(LevelLabel(app, k), QString("MUTE"));
        }
        // 0x64 is 100: the level stays in the image while the label reads MUTE, and unmuting takes
        // it from there.
        QCOMPARE(RegisterHex(app, 0xD9), QString("00 00 00 64"));

        // Unmuting restores the master's level first, then clears the bits one by one.
        app.ClearTrace();
        MuteBox(app, 0)->click();
        // The bits go in the same order, lowest first, so 0xff becomes 0xfe, then 0xfc, and ends
        // at 0x00. Step 100 reads 18 - 25 = -7.
        QCOMPARE(app.Writes(), QStringList{VolumeWrite(0, 100)} +
                                   MuteWrites({0xfe, 0xfc, 0xf8, 0xf0, 0xe0, 0xc0, 0x80, 0x00}));
        QCOMPARE(LevelLabel(app, 0), QString("-7"));
        QCOMPARE(MainDisplay(app), QString("-7"));
        for (int k = 1; k <= 8; ++k) QVERIFY(!MuteBox(app, k)->isChecked());
    }

    // The button stores 582, one more than the track bar can show. Whether that value survives
    // depends on the refresh: if the track bar has to move to 581, the move writes 581 over it; if
    // it already stands there, nothing does.
    void levelMuteStoresOneAboveTheLastStep_data() {
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("stored");
        // The master sends 582, then the refresh moves the track bar and sends 581.
        QTest::newRow("master") << 0 << 72 << QStringList{VolumeWrite(0, 582), VolumeWrite(0, 581)}
                                << "00 00 02 45";
        // A channel refreshes first (sending 581 as its track bar moves), then sends.
        QTest::newRow("ch6") << 6 << 72 << QStringList{VolumeWrite(6, 581), VolumeWrite(6, 581)}
                             << "00 00 02 45";
        // Already at the bottom: nothing moves and 582 stays in the image.
        QTest::newRow("master at bottom")
            << 0 << 581 << QStringList{VolumeWrite(0, 582)} << "00 00 02 46";
        QTest::newRow("ch6 at bottom")
            << 6 << 581 << QStringList{VolumeWrite(6, 582)} << "00 00 02 46";
    }
    void levelMuteStoresOneAboveTheLastStep() {
        QFETCH(int, strip);
        QFETCH(int, start);
        QFETCH(QStringList, writes);
        QFETCH(QString, stored);
        TestApp app;
        Place(app, strip, start);
        app.Find<QPushButton>(Prefix(strip) + "VMutesuiButton")->click();
        QCOMPARE(TrackBar(app, strip)->value(), 581);
        QCOMPARE(StripUpDown(app, strip)->position(), 581);
        QCOMPARE(LevelLabel(app, strip), QString("MUTE"));
        // The order within the list matters. For a channel that moves, the refresh has already
        // replaced 582 by 581 in the image when the button sends, so the same write appears twice.
        QCOMPARE(app.Writes(), writes);
        QCOMPARE(RegisterHex(app, VolumeSub(strip)), stored);
        if (strip == 0) QCOMPARE(MainDisplay(app), QString("MUTE"));
    }

    // A refresh writes through the track bars that move, so with image and widgets in step it must
    // send nothing, even when the volume button is clicked. After that a single changed register,
    // channel 7's, gives a single write.
    void refreshSendsOnlyWhatMoved() {
        TestApp app;
        app.ClearTrace();
        app.Find<QPushButton>("VolumesuiButton")->click();
        QVERIFY(app.Writes().isEmpty());

        app.Main().Image().SetRegister(0xD7, std::vector<uint8_t>{0, 0, 0, 100});
        app.Main().RefreshControlsFromImage();
        QCOMPARE(app.Writes(), QStringList{VolumeWrite(7, 100)});
        QCOMPARE(TrackBar(app, 7)->value(), 100);
        QCOMPARE(LevelLabel(app, 7), QString("-7"));
    }

    // The master's box is checked when all eight bits are set and no sooner: 0x7F lacks bit 7, so
    // channel 8 and the master both stay clear.
    void refreshSetsMuteBoxesWithoutSending_data() {
        QTest::addColumn<int>("mutes");
        QTest::addColumn<bool>("master");
        QTest::addColumn<QList<bool>>("channels");
        QTest::newRow("all") << 0xFF << true
                             << QList<bool>{true, true, true, true, true, true, true, true};
        QTest::newRow("all but ch8")
            << 0x7F << false << QList<bool>{true, true, true, true, true, true, true, false};
        QTest::newRow("ch3") << 0x04 << false
                             << QList<bool>{false, false, true, false, false, false, false, false};
    }
    void refreshSetsMuteBoxesWithoutSending() {
        QFETCH(int, mutes);
        QFETCH(bool, master);
        QFETCH(QList<bool>, channels);
        TestApp app;
        // Boxes left checked from before must follow the image too.
        for (int strip = 0; strip <= 8; ++strip) MuteBox(app, strip)->setChecked(true);
        SetMuteRegister(app, static_cast<uint8_t>(mutes));
        // Must come after the boxes are preset, so that the trace holds nothing but what the
        // refresh itself sends.
        app.ClearTrace();
        app.Main().RefreshControlsFromImage();
        QCOMPARE(MuteBox(app, 0)->isChecked(), master);
        for (int k = 1; k <= 8; ++k) QCOMPARE(MuteBox(app, k)->isChecked(), channels[k - 1]);
        QVERIFY(app.Writes().isEmpty());
    }

    void channelModeShowsNoticesAndHidesChannelsThreeToSeven_data() {
        QTest::addColumn<bool>("eight");
        QTest::addColumn<bool>("high");
        QTest::newRow("8 ch") << true << false;
        QTest::newRow("6 ch") << false << false;
        QTest::newRow("8 ch high rate") << true << true;
        QTest::newRow("6 ch high rate") << false << true;
    }
    // The two flags act apart: six channels bring up the line-out notice, while a high rate brings
    // up the blank panel and hides channels 3 to 7. The four rows cover each combination.
    void channelModeShowsNoticesAndHidesChannelsThreeToSeven() {
        QFETCH(bool, eight);
        QFETCH(bool, high);
        TestApp app;
        QWidget* panel = app.Find<QFrame>("PanelVolume");
        // The window is never shown here, so isVisible() would be false throughout. isVisibleTo()
        // tells whether the widget would appear if the panel did.
        auto shown = [&](const char* name) { return app.Find<QWidget>(name)->isVisibleTo(panel); };
        // The state at start: eight channels at a normal rate.
        QVERIFY(!shown("SixChVolumeLabel"));
        QVERIFY(!shown("BlankVolumePanel"));

        Panel(app).SetChannelMode(eight, high);
        QCOMPARE(shown("SixChVolumeLabel"), !eight);
        QCOMPARE(shown("BlankVolumePanel"), high);
        for (int k = 1; k <= 8; ++k) {
            const bool dropped = high && k >= 3 && k <= 7;
            QCOMPARE(shown(qPrintable(QString("VolCh%1Panel").arg(k))), !dropped);
        }
        QVERIFY(shown("VolMasterPanel"));
    }
};

// Builds the QApplication the widgets need and runs the slots. The .moc include below has to stay,
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(VolumeTest)
#include "tst_volume.moc"
