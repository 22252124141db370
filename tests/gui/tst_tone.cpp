// The tone panel: levels, fine steps and zero buttons, filter-set lists, the in-line
// switches, the refresh from the register image and the sample-rate layout.

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "panels/ChipMark.h"
#include "panels/TonePanel.h"
#include "regimage/Configdataunit.h"
#include "widgets/TrackBarBand.h"

using namespace vqm::gui;

namespace {

// Sides by name prefix; groups 1..4.
const QStringList kSides{"Bass", "Treble"};
int ValueSub(const QString& side) { return side == "Bass" ? 0xDB : 0xDD; }
int FilterSetSub(const QString& side) { return side == "Bass" ? 0xDA : 0xDC; }

QSlider* TrackBar(TestApp& app, const QString& side, int group) {
    return app.Find<QSlider>(side + "ToneTrackBar" + QString::number(group));
}
QScrollBar* ScrollBar(TestApp& app, const QString& side, int group) {
    return app.Find<QScrollBar>(side + "TonesuiScrollBar" + QString::number(group));
}
QString ValueLabel(TestApp& app, const QString& side, int group) {
    const int n = side == "Bass" ? group : group + 4;
    return app.Find<QLabel>("ToneValueLabel" + QString::number(n))->text();
}
QComboBox* List(TestApp& app, const QString& side, int group) {
    return app.Find<QComboBox>(side + "FilterSet" + QString::number(group) + "suiComboBox");
}
QPushButton* InlineButton(TestApp& app, int group) {
    return app.Find<QPushButton>("BassTonesuiButton" + QString::number(group));
}
TonePanel& Panel(TestApp& app) { return *app.Find<TonePanel>("TonePanel"); }

QString Hex(const std::vector<uint8_t>& bytes) {
    QStringList parts;
    for (uint8_t b : bytes) parts << QString::asprintf("%02x", b);
    return parts.join(' ');
}
QString RegisterHex(TestApp& app, int sub) {
    const auto data = app.Main().Image().GetRegister(sub);
    return Hex(
        std::vector<uint8_t>(data.begin(), data.begin() + app.Main().Image().GetRegisterSize(sub)));
}
QString Write(int sub, const QString& bytes) { return QString::asprintf("%02x:", sub) + bytes; }

// The user replaces a list's text by typing.
void Type(QComboBox* list, const QString& text) {
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), text);
}

// Every write since the last ClearTrace is this one (some moves send a register twice).
void VerifyOnlyWrites(TestApp& app, const QString& write) {
    const QStringList writes = app.Writes();
    QVERIFY(!writes.isEmpty());
    for (const QString& w : writes) QCOMPARE(w, write);
}

const QString kOn = "00 00 00 00 00 80 00 00";
const QString kOff = "00 80 00 00 00 00 00 00";

}  // namespace

class ToneTest : public QObject {
    Q_OBJECT
  private slots:
    void panelHasEveryNamedControlInsideTheToneFrame() {
        TestApp app;
        auto* panel = app.Find<QFrame>("PanelTone");
        QVERIFY(panel);
        QCOMPARE(Panel(app).Panel(), panel);
        QCOMPARE(panel->geometry(), QRect(0, 0, 614, 347));
        QCOMPARE(app.Find<QLabel>("ToneTitleLabel")->text(), QString("TONE CONTROL"));
        const QStringList channels{"8", "5,6", "3,4", "1,2,7"};
        for (const QString& side : kSides) {
            QRect previous;
            for (int g = 1; g <= 4; ++g) {
                const QString n = QString::number(g);
                QSlider* bar = TrackBar(app, side, g);
                QVERIFY2(bar, qPrintable(side + n));
                QCOMPARE(bar->orientation(), Qt::Vertical);
                QCOMPARE(bar->minimum(), 0);
                QCOMPARE(bar->maximum(), 36);
                QCOMPARE(bar->value(), 18);
                QCOMPARE(bar->pageStep(), 10);
                QCOMPARE(bar->tickInterval(), 1);
                QVERIFY(bar->invertedAppearance());  // 0 (+18 dB) at the top
                auto* band = bar->findChild<TrackBarBand*>();
                QVERIFY(band);
                QCOMPARE(band->first(), 17);
                QCOMPARE(band->last(), 19);
                QScrollBar* fine = ScrollBar(app, side, g);
                QCOMPARE(fine->minimum(), 0);
                QCOMPARE(fine->maximum(), 36);
                QCOMPARE(fine->value(), 18);
                QCOMPARE(fine->singleStep(), 1);
                QCOMPARE(fine->pageStep(), 10);
                QVERIFY(app.Find<QPushButton>(side + "ToneZerosuiButton" + n));
                // The form's "0.00" is replaced by the start-up refresh's form of the level.
                QCOMPARE(ValueLabel(app, side, g), QString("0"));
                QCOMPARE(app.Find<QLabel>(side + "NumLabel" + n)->text(), channels[g - 1]);
                QCOMPARE(app.Find<QLabel>(side + "FilterSet" + n + "Label")->text(),
                         "DAP Ch " + channels[g - 1]);
                QComboBox* list = List(app, side, g);
                QCOMPARE(list->count(), 5);
                for (int i = 0; i < 5; ++i) QCOMPARE(list->itemText(i), QString::number(i + 1));
                QCOMPARE(list->currentText(), QString("2"));

                auto* column = app.Find<QFrame>(side + "TonePanel" + n);
                QVERIFY2(column, qPrintable(side + "TonePanel" + n));
                QVERIFY(column->parentWidget()->rect().contains(column->geometry()));
                QVERIFY(!column->geometry().intersects(previous));
                for (QWidget* child : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    QVERIFY2(column->rect().contains(child->geometry()),
                             qPrintable(child->objectName()));
                previous = column->geometry();
            }
        }
        for (const char* name : {"ToneGroupBox", "FilterSetGroupBox"}) {
            QCOMPARE(app.Find<QGroupBox>("Bass" + QString(name))->title(), QString("BASS"));
            QCOMPARE(app.Find<QGroupBox>("Treble" + QString(name))->title(), QString("TREBLE"));
        }
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
        QCOMPARE(app.Find<QLabel>("ToneInlineLabel")->text(),
                 QString("Bass & Treble Inline/Bypass Toggle >>"));
        QCOMPARE(app.Find<QLabel>("SixChToneLabel")->text(), QString("In 6 Ch, 5&6 are Line Outs"));
        for (int g = 1; g <= 4; ++g) {
            QCOMPARE(InlineButton(app, g)->text(), QString("OFF"));
            QCOMPARE(InlineButton(app, g)->toolTip(),
                     "Ch " + channels[g - 1] + ": OFF= Tone Bypassed, ON=Tone Active");
        }
    }

    void startUpShowsTheDeviceTones() {
        TestApp::Options options;
        options.resetValues = {{0xDA, {0x03, 0x01, 0x05, 0x02}},
                               {0xDB, {0x00, 0x12, 0x24, 0x30}},
                               {0xDC, {0x00, 0x01, 0x06, 0xFF}},
                               {0xDD, {0x24, 0x11, 0x13, 0x12}}};
        TestApp app(options);
        const QList<int> bass{0, 18, 36, 36};
        const QStringList bassText{"18", "0", "-18", "-18"};
        const QList<int> treble{36, 17, 19, 18};
        for (int g = 1; g <= 4; ++g) {
            QCOMPARE(TrackBar(app, "Bass", g)->value(), bass[g - 1]);
            QCOMPARE(ScrollBar(app, "Bass", g)->value(), bass[g - 1]);
            QCOMPARE(ValueLabel(app, "Bass", g), bassText[g - 1]);
            QCOMPARE(TrackBar(app, "Treble", g)->value(), treble[g - 1]);
        }
        QCOMPARE(ValueLabel(app, "Treble", 2), QString("1"));
        QCOMPARE(ValueLabel(app, "Treble", 3), QString("-1"));
        // Levels the track bar did not have to move for show the refreshed form too, as the
        // volume labels do.
        QCOMPARE(ValueLabel(app, "Treble", 4), QString("0"));
        const QStringList bassSets{"3", "1", "5", "2"};
        const QStringList trebleSets{"1", "1", "5", "5"};
        for (int g = 1; g <= 4; ++g) {
            QCOMPARE(List(app, "Bass", g)->currentText(), bassSets[g - 1]);
            QCOMPARE(List(app, "Treble", g)->currentText(), trebleSets[g - 1]);
        }
        // Start-up only shows the device: group 4's level over the top stands at the track
        // bar's bottom, marked, and nothing goes back to the device.
        QCOMPARE(RegisterHex(app, 0xDB), QString("00 12 24 30"));
        QCOMPARE(RegisterHex(app, 0xDC), QString("00 01 06 ff"));
        QVERIFY(app.Writes().isEmpty());
        QVERIFY(HasChipMark(TrackBar(app, "Bass", 4)));
        QVERIFY(!HasChipMark(TrackBar(app, "Bass", 3)));
        QVERIFY(HasChipMark(List(app, "Treble", 1)));  // filter-set byte 0
        QVERIFY(!HasChipMark(List(app, "Treble", 2)));
        QVERIFY(HasChipMark(List(app, "Treble", 4)));  // 0xFF
    }

    void levelMoveStoresItsGroupByteOnly_data() {
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("fine");  // moved with the scroll bar
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("bass 1 to the top") << "Bass" << 1 << false << 0 << "18"
                                           << "00 20 21 22";
        QTest::newRow("bass 4 fine step") << "Bass" << 4 << true << 19 << "-1"
                                          << "1f 20 21 13";
        QTest::newRow("treble 3 to the bottom") << "Treble" << 3 << false << 36 << "-18"
                                                << "1f 20 24 22";
        QTest::newRow("treble 2 fine page") << "Treble" << 2 << true << 8 << "10"
                                            << "1f 08 21 22";
    }
    void levelMoveStoresItsGroupByteOnly() {
        QFETCH(QString, side);
        QFETCH(int, group);
        QFETCH(bool, fine);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        TestApp app;
        // Bytes the other groups must keep; 0x22 is beyond what a track bar shows.
        app.Main().Image().SetRegister(ValueSub(side),
                                       std::vector<uint8_t>{0x1f, 0x20, 0x21, 0x22});
        app.ClearTrace();
        if (fine)
            ScrollBar(app, side, group)->setValue(position);
        else
            TrackBar(app, side, group)->setValue(position);
        QCOMPARE(TrackBar(app, side, group)->value(), position);
        QCOMPARE(ScrollBar(app, side, group)->value(), position);
        QCOMPARE(ValueLabel(app, side, group), text);
        QCOMPARE(RegisterHex(app, ValueSub(side)), stored);
        VerifyOnlyWrites(app, Write(ValueSub(side), stored));
    }

    void scrollBarArrowIsOneDecibelStep() {
        TestApp app;
        app.ClearTrace();
        // The up arrow raises the level: one step towards the top.
        ScrollBar(app, "Treble", 1)->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(TrackBar(app, "Treble", 1)->value(), 17);
        QCOMPARE(ValueLabel(app, "Treble", 1), QString("1"));
        VerifyOnlyWrites(app, Write(0xDD, "11 12 12 12"));
    }

    void zeroButtonReturnsToZeroDecibels_data() {
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("stored");
        QTest::newRow("treble 4 moved") << "Treble" << 4 << 3 << "12 12 12 12";
        QTest::newRow("bass 2 moved") << "Bass" << 2 << 30 << "12 12 12 12";
        QTest::newRow("bass 3 already there") << "Bass" << 3 << 18 << "12 12 12 12";
    }
    void zeroButtonReturnsToZeroDecibels() {
        QFETCH(QString, side);
        QFETCH(int, group);
        QFETCH(int, start);
        QFETCH(QString, stored);
        TestApp app;
        TrackBar(app, side, group)->setValue(start);
        app.ClearTrace();
        app.Find<QPushButton>(side + "ToneZerosuiButton" + QString::number(group))->click();
        QCOMPARE(TrackBar(app, side, group)->value(), 18);
        QCOMPARE(ScrollBar(app, side, group)->value(), 18);
        QCOMPARE(ValueLabel(app, side, group), QString("0"));
        QCOMPARE(RegisterHex(app, ValueSub(side)), stored);
        // Sent even when the level stood at 0 dB already.
        VerifyOnlyWrites(app, Write(ValueSub(side), stored));
    }

    void filterSetListsWriteTheirSideInGroupOrder_data() {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("readBack");
        QTest::newRow("bass items") << "Bass" << QStringList{"3", "1", "5", "2"} << "03 01 05 02"
                                    << QStringList{"3", "1", "5", "2"};
        QTest::newRow("treble typed text") << "Treble" << QStringList{"2", "x", "4", "2"}
                                           << "02 00 04 02" << QStringList{"2", "1", "4", "2"};
        QTest::newRow("bass set 6 is no item") << "Bass" << QStringList{"2", "2", "2", "6"}
                                               << "02 02 02 00" << QStringList{"2", "2", "2", "1"};
    }
    void filterSetListsWriteTheirSideInGroupOrder() {
        QFETCH(QString, side);
        QFETCH(QStringList, texts);
        QFETCH(QString, stored);
        QFETCH(QStringList, readBack);
        TestApp app;
        const QString other = side == "Bass" ? "Treble" : "Bass";
        const QString otherBefore = RegisterHex(app, FilterSetSub(other));
        for (int g = 1; g <= 4; ++g) {
            app.ClearTrace();
            Type(List(app, side, g), texts[g - 1]);
        }
        QCOMPARE(app.Writes(), QStringList{Write(FilterSetSub(side), stored)});
        QCOMPARE(RegisterHex(app, FilterSetSub(other)), otherBefore);

        app.ClearTrace();
        app.Main().RefreshControlsFromImage();
        for (int g = 1; g <= 4; ++g) QCOMPARE(List(app, side, g)->currentText(), readBack[g - 1]);
        QVERIFY(app.Writes().isEmpty());
    }

    void choosingAnItemFromTheListSends() {
        TestApp app;
        app.ClearTrace();
        QComboBox* list = List(app, "Treble", 3);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QString("3"));
        QCOMPARE(app.Writes(), QStringList{Write(0xDC, "02 02 03 02")});
    }

    void inlineButtonSwitchesItsGroupsChannels_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<QList<int>>("registers");
        QTest::newRow("group 1") << 1 << QList<int>{0x90};
        QTest::newRow("group 2") << 2 << QList<int>{0x8D, 0x8E};
        QTest::newRow("group 3") << 3 << QList<int>{0x8B, 0x8C};
        QTest::newRow("group 4") << 4 << QList<int>{0x89, 0x8A, 0x8F};
    }
    void inlineButtonSwitchesItsGroupsChannels() {
        QFETCH(int, group);
        QFETCH(QList<int>, registers);
        TestApp app;
        for (const QString& pattern : {kOn, kOff}) {
            app.ClearTrace();
            InlineButton(app, group)->click();
            QCOMPARE(InlineButton(app, group)->text(),
                     pattern == kOn ? QString("ON") : QString("OFF"));
            QStringList expected;
            for (int sub : registers) expected << Write(sub, pattern);
            QCOMPARE(app.Writes(), expected);
            for (int sub : registers) QCOMPARE(RegisterHex(app, sub), pattern);
        }
        // Each button keeps its own state.
        InlineButton(app, group)->click();
        for (int g = 1; g <= 4; ++g) {
            QCOMPARE(Panel(app).InlineOn(g), g == group);
            QCOMPARE(InlineButton(app, g)->text(), g == group ? QString("ON") : QString("OFF"));
        }
        // The state is the chip's: a refresh over bypassed registers shows OFF, and the next
        // click switches the group on again.
        for (int sub : registers)
            app.Main().Image().SetRegister(sub, std::vector<uint8_t>{0, 0x80, 0, 0, 0, 0, 0, 0});
        app.Main().RefreshControlsFromImage();
        QCOMPARE(InlineButton(app, group)->text(), QString("OFF"));
        QVERIFY(!Panel(app).InlineOn(group));
        app.ClearTrace();
        InlineButton(app, group)->click();
        QCOMPARE(InlineButton(app, group)->text(), QString("ON"));
        QCOMPARE(app.Writes().size(), registers.size());
    }

    void refreshWithTheImageInLineSendsNothing() {
        TestApp app;
        TrackBar(app, "Bass", 2)->setValue(5);
        Type(List(app, "Treble", 1), "4");
        app.ClearTrace();
        app.Find<QPushButton>("TonesuiButton")->click();
        QVERIFY(!Panel(app).Panel()->isHidden());
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(TrackBar(app, "Bass", 2)->value(), 5);
        QCOMPARE(List(app, "Treble", 1)->currentText(), QString("4"));

        // Only the level that differs moves, and only its register is written.
        app.Main().Image().SetRegister(0xDD, std::vector<uint8_t>{0x12, 0x12, 0x00, 0x12});
        app.Main().Image().SetRegister(0xDA, std::vector<uint8_t>{0x05, 0x02, 0x02, 0x02});
        app.Main().RefreshControlsFromImage();
        QCOMPARE(TrackBar(app, "Treble", 3)->value(), 0);
        QCOMPARE(ValueLabel(app, "Treble", 3), QString("18"));
        QCOMPARE(List(app, "Bass", 1)->currentText(), QString("5"));
        VerifyOnlyWrites(app, Write(0xDD, "12 12 00 12"));
    }

    void channelModeLaysOutGroupsForTheRate_data() {
        QTest::addColumn<bool>("eight");
        QTest::addColumn<bool>("high");
        QTest::newRow("8 ch") << true << false;
        QTest::newRow("6 ch") << false << false;
        QTest::newRow("8 ch high rate") << true << true;
        QTest::newRow("6 ch high rate") << false << true;
    }
    void channelModeLaysOutGroupsForTheRate() {
        QFETCH(bool, eight);
        QFETCH(bool, high);
        TestApp app;
        QWidget* panel = app.Find<QFrame>("PanelTone");
        auto shown = [&](const QString& name) {
            QWidget* w = app.Find<QWidget>(name);
            if (!w) qFatal("no %s", qPrintable(name));
            return w->isVisibleTo(panel);
        };
        auto text = [&](const QString& name) { return app.Find<QLabel>(name)->text(); };
        app.ClearTrace();
        Panel(app).SetChannelMode(eight, high);
        QCOMPARE(shown("SixChToneLabel"), !eight);
        QCOMPARE(shown("PanelGreaterThan96K"), high);
        QCOMPARE(shown("PanelLessThan96K"), !high);
        for (const QString& side : kSides) {
            QCOMPARE(shown(side + "BlankPanel"), high);
            QCOMPARE(text(side + "BlankLabel"),
                     QString("Not Available\n3,4,5,6,7\nDAP Channels\nfor Fs > 96K"));
            for (int g = 1; g <= 4; ++g) {
                const QString n = QString::number(g);
                const bool available = !high || g == 1 || g == 4;
                QCOMPARE(shown(side + "TonePanel" + n), available);
                QCOMPARE(shown(side + "FilterSet" + n + "Label"), available);
                QCOMPARE(shown(side + "FilterSet" + n + "suiComboBox"), available);
            }
            QCOMPARE(text(side + "NumLabel4"), high ? QString("1,2") : QString("1,2,7"));
            QCOMPARE(text(side + "FilterSet4Label"),
                     high ? QString("DAP Ch 1,2") : QString("DAP Ch 1,2,7"));
            QCOMPARE(text(side + "NumLabel1"), QString("8"));
        }
        QVERIFY(text("PanelGreaterThan96KLabel").contains("DAP Ch 1,2 = L,R"));
        QVERIFY(text("PanelLessThan96KLabel").contains("DAP Ch 1,2,7 = L,R,C"));

        // And back to eight channels at a normal rate.
        Panel(app).SetChannelMode(true, false);
        QVERIFY(!shown("BassBlankPanel"));
        QVERIFY(shown("TrebleTonePanel3"));
        QVERIFY(shown("PanelLessThan96K"));
        QCOMPARE(text("TrebleNumLabel4"), QString("1,2,7"));
        QCOMPARE(text("BassFilterSet4Label"), QString("DAP Ch 1,2,7"));
        QVERIFY(app.Writes().isEmpty());
    }
};

QTEST_MAIN(ToneTest)
#include "tst_tone.moc"
