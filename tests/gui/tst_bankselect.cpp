// The bank selection panel: the bank mode and the rate-to-bank table in register 0x40,
// and the BANK field of the status area.

#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "widgets/RadioGroup.h"

using namespace vqm::gui;

namespace {

const char* const kRateGroups[] = {"Bank32kRadioGroup",  "Bank38kRadioGroup", "Bank44kRadioGroup",
                                   "Bank48kRadioGroup",  "Bank88kRadioGroup", "Bank96kRadioGroup",
                                   "Bank176kRadioGroup", "Bank192kRadioGroup"};

RadioGroup* Modes(TestApp& app) { return app.Find<RadioGroup>("BankSelectRadioGroup"); }
RadioGroup* Rate(TestApp& app, int rate) { return app.Find<RadioGroup>(kRateGroups[rate]); }

// As the user's click: the group hears of it through its button.
void ClickItem(RadioGroup* group, int index) { group->button(index)->click(); }

QLabel* Label(TestApp& app, const char* name) { return app.Find<QLabel>(name); }

QColor TextColour(QLabel* label) {
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

// Byte 0 of the bank register belongs to someone else; the panel must carry it through.
// The rest is what the groups start with: manual bank 1, every rate on bank 1.
TestApp::Options WithBankRegister() {
    TestApp::Options o;
    o.resetValues[0x40] = {0x5A, 0x00, 0xFF, 0x00};
    return o;
}

}  // namespace

class BankSelectTest : public QObject {
    Q_OBJECT
  private slots:
    void panelHasItsGroupsAndNotes() {
        TestApp app;
        QCOMPARE(Modes(app)->title(), QString("BANK SELECTION"));
        QCOMPARE(Modes(app)->items(),
                 (QStringList{"Manual Bank 1", "Manual Bank 2", "Manual Bank 3",
                              "Automatic Bank Selection ON", "Update Bank 1 ON", "Update Bank 2 ON",
                              "Update Bank 3 ON", "Update Map Only"}));
        QCOMPARE(Modes(app)->itemIndex(), 0);
        QCOMPARE(app.Find<QGroupBox>("FsToBankGroupBox")->title(),
                 QString("Data Rate to Bank Assignment for Automatic Mode"));
        const QStringList captions{"32k", "38k", "44.1k", "48k", "88.2k", "96k", "176.4k", "192k"};
        for (int r = 0; r < 8; ++r) {
            QCOMPARE(Rate(app, r)->title(), captions[r]);
            QCOMPARE(Rate(app, r)->items(), (QStringList{"1", "2", "3"}));
            QCOMPARE(Rate(app, r)->itemIndex(), 0);
        }
        const QStringList notes{
            "Note 1: In Manual Bank 1, 2 or 3, each change is sent to that bank. Changes will be "
            "heard immediately.",
            "Note 2: In automatic bank select, the stored bank values are selected automatically "
            "based on the sample rate. Bank values are typically not changed in this mode.",
            "Note 3: When Update Bank is selected every change in the GUI is recorded but is not "
            "heard until Automatic Bank or Manual Bank is selected.",
            "Note 4: Update Map Only only updates bits D0-D15 of register 0x40. Bits D16-D23 are "
            "unchanged."};
        auto* panel = app.Find<QFrame>("PanelConfigControl");
        QStringList shown;
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text().startsWith("Note")) shown << l->text();
        shown.sort();
        QCOMPARE(shown, notes);
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }

    void startUpShowsTheDesignTimeModeInTheStatusArea() {
        TestApp app;
        QCOMPARE(Label(app, "LabelBank")->text(), QString("BANK"));
        QCOMPARE(Label(app, "LabelBankAutoMan")->text(), QString("MAN"));
        QCOMPARE(Label(app, "LabelBankSelected")->text(), QString("1"));
        // Start-up reads the bank register but writes nothing of it.
        QVERIFY(app.Writes().filter("40:").isEmpty());
    }

    void automaticModeWithRatesSpreadOverTheBanks() {
        TestApp app(WithBankRegister());
        app.ClearTrace();
        ClickItem(Rate(app, 0), 1);  // 32k on bank 2
        ClickItem(Rate(app, 2), 1);  // 44.1k on bank 2
        ClickItem(Rate(app, 3), 2);  // 48k on bank 3
        ClickItem(Modes(app), 3);
        QCOMPARE(app.Writes(), (QStringList{"40:5a 00 7f 80", "40:5a 00 5f a0", "40:5a 00 4f a0",
                                            "40:5a 03 4f a0"}));
        QCOMPARE(app.Device().Register(0x40), (std::vector<uint8_t>{0x5A, 0x03, 0x4F, 0xA0}));
    }

    void allRatesOnBankThreeSetNoBits() {
        TestApp app(WithBankRegister());
        for (int r = 0; r < 8; ++r) ClickItem(Rate(app, r), 2);
        QCOMPARE(app.Device().Register(0x40), (std::vector<uint8_t>{0x5A, 0x00, 0x00, 0x00}));
    }

    void rateClickWritesTheSelectedModeToo() {
        TestApp app(WithBankRegister());
        ClickItem(Modes(app), 4);
        app.ClearTrace();
        ClickItem(Rate(app, 7), 2);
        QCOMPARE(app.Writes(), QStringList{"40:5a 04 fe 00"});
    }

    void modeShowsItsStatusTextsAndColour_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("bank");
        const QColor aqua(0x00, 0xFF, 0xFF);
        const QColor red(0xFF, 0x00, 0x00);
        QTest::newRow("manual 1") << 0 << "MAN" << aqua << "1";
        QTest::newRow("manual 3") << 2 << "MAN" << aqua << "3";
        QTest::newRow("automatic") << 3 << "AUTO" << aqua << "0";
        QTest::newRow("update 1") << 4 << "UPDATE" << red << "1";
        QTest::newRow("update 2") << 5 << "UPDATE" << red << "2";
        QTest::newRow("map only") << 7 << "SET" << red << " ";
    }
    void modeShowsItsStatusTextsAndColour() {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QString, bank);
        TestApp app(WithBankRegister());
        // Come from a mode of the other colour, so the colour has to change.
        ClickItem(Modes(app), colour == QColor(0xFF, 0x00, 0x00) ? 0 : 6);
        app.ClearTrace();
        ClickItem(Modes(app), mode);
        QCOMPARE(Label(app, "LabelBankAutoMan")->text(), text);
        QCOMPARE(TextColour(Label(app, "LabelBankAutoMan")), colour);
        QCOMPARE(Label(app, "LabelBankSelected")->text(), bank);
        QCOMPARE(app.Writes(), QStringList{QString::asprintf("40:5a %02x ff 00", mode)});
    }
};

QTEST_MAIN(BankSelectTest)
#include "tst_bankselect.moc"
