// The compression panel: alphas and their complements, the send for the selected
// compressor, the modes with their mute-write-unmute, the refresh, parameter files, the
// alpha calculator, and conversion errors that do not interrupt typing.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "panels/ChipMark.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"

using namespace vqm::gui;

namespace {

QString Boxes(TestApp& app, const QString& letter, int first) {
    QStringList texts;
    for (int b = first; b < first + 4; ++b)
        texts << app.Find<QLineEdit>(QString("Alpha%1HexEdit%2").arg(letter).arg(b))->text();
    return texts.join(' ');
}

void Click(TestApp& app, const QString& name) { app.Find<QPushButton>(name)->click(); }

RadioGroup* Group(TestApp& app, const QString& name) { return app.Find<RadioGroup>(name); }

// The subaddresses written since the last ClearTrace.
QStringList WrittenSubaddresses(TestApp& app) {
    QStringList subs;
    for (const QString& w : app.Writes()) subs << w.section(':', 0, 0);
    return subs;
}

QString Repeat(const QString& byte, int count) {
    QStringList bytes;
    for (int i = 0; i < count; ++i) bytes << byte;
    return bytes.join(' ');
}

}  // namespace

class TstDrc : public QObject {
    Q_OBJECT
private slots:
    void enterShowsAlphaAndComplement_data() {
        QTest::addColumn<QString>("alpha");
        QTest::addColumn<QString>("alphaBytes");
        QTest::addColumn<QString>("complement");
        QTest::addColumn<QString>("complementBytes");
        QTest::newRow("0.5") << "0.5" << "00 40 00 00" << "0.5" << "00 40 00 00";
        QTest::newRow("1") << "1" << "00 80 00 00" << "0" << "00 00 00 00";
    }
    void enterShowsAlphaAndComplement() {
        QFETCH(QString, alpha);
        QFETCH(QString, alphaBytes);
        QFETCH(QString, complement);
        QFETCH(QString, complementBytes);
        TestApp app;
        app.ClearTrace();
        app.Find<QLineEdit>("EnergyAlpha")->setText(alpha);
        Click(app, "DRCAlphaEgosuiButton");
        QCOMPARE(Boxes(app, "E", 1), alphaBytes);
        QCOMPARE(app.Find<QLineEdit>("MinusEnergyAlpha")->text(), complement);
        QCOMPARE(Boxes(app, "E", 5), complementBytes);
        QVERIFY(app.Writes().isEmpty());
    }

    void calculateGivesAlphaOfTheTimeConstant_data() {
        QTest::addColumn<QString>("timeConstant");
        QTest::addColumn<QString>("shownTimeConstant");
        QTest::newRow("1 ms") << "1" << "1";
        QTest::newRow("0 ms counts as 1") << "0" << "1";
    }
    void calculateGivesAlphaOfTheTimeConstant() {
        QFETCH(QString, timeConstant);
        QFETCH(QString, shownTimeConstant);
        TestApp app;
        app.Find<QLineEdit>("TimeConstantEdit")->setText(timeConstant);
        QCOMPARE(app.Find<QLineEdit>("SampleRateEdit")->text(), QString("48000"));
        Click(app, "DRCAlphaCalcsuiButton");
        QCOMPARE(app.Find<QLineEdit>("TimeConstantEdit")->text(), shownTimeConstant);
        const QString alpha = app.Find<QLineEdit>("AlphaEdit")->text();
        QCOMPARE(alpha.section('.', 1).size(), 18);
        QVERIFY(std::fabs(alpha.toDouble() - (1.0 - std::exp(-1.0 / 48.0))) < 1e-15);
    }

    void calculatorAlphaGoesToItsFilterAndIsSent() {
        TestApp app;
        app.Find<QLineEdit>("AlphaEdit")->setText("0.5");
        app.ClearTrace();
        Click(app, "DRCAlphaUpdateAsuiButton");
        QCOMPARE(app.Find<QLineEdit>("AttackAlpha")->text(), QString("0.5"));
        QCOMPARE(Boxes(app, "A", 1), QString("00 40 00 00"));
        QCOMPARE(WrittenSubaddresses(app), (QStringList{"98", "99", "9a", "9b", "9c"}));
    }

    void preVolumeModeIsWrittenBetweenMuteAndUnmute() {
        TestApp app;
        const int muteBytes = static_cast<int>(app.Main().Image().GetRegisterSize(0x0F));
        app.ClearTrace();
        Group(app, "DRCControlRadioGroup")->button(1)->click();
        QStringList expected{"0f:" + Repeat("ff", muteBytes), "96:00 00 15 55", "97:00 00 15 55"};
        for (int sub = 0xA2; sub <= 0xA9; ++sub)
            expected << QString::asprintf("%02x:", sub) + "00 00 00 00 00 80 00 00";
        expected << "0f:" + Repeat("00", muteBytes);
        QCOMPARE(app.Writes(), expected);
    }

    // The refresh selects the mode the control words hold. At start-up that only shows the
    // chip; after a load, a change of selection writes that mode like the user's choice,
    // and only once.
    void refreshSelectsTheModeTheImageHolds_data() {
        QTest::addColumn<QByteArray>("drc1");
        QTest::addColumn<QByteArray>("drc2");
        QTest::addColumn<int>("mode");
        QTest::newRow("post-volume") << QByteArray("\x00\x00\x2A\xAA", 4)
                                     << QByteArray("\x00\x00\x2A\xAA", 4) << 2;
        QTest::newRow("mixed words") << QByteArray("\x00\x00\x15\x55", 4)
                                     << QByteArray("\x00\x00\x00\x00", 4) << 0;
    }
    void refreshSelectsTheModeTheImageHolds() {
        QFETCH(QByteArray, drc1);
        QFETCH(QByteArray, drc2);
        QFETCH(int, mode);
        TestApp::Options o;
        o.resetValues[0x96] = std::vector<uint8_t>(drc1.begin(), drc1.end());
        o.resetValues[0x97] = std::vector<uint8_t>(drc2.begin(), drc2.end());
        TestApp app(o);
        QCOMPARE(Group(app, "DRCControlRadioGroup")->itemIndex(), mode);
        const QString a2 = "a2:" + QString(mode == 0 ? "00 80 00 00 00 00 00 00"
                                                     : "00 00 00 00 00 80 00 00");
        // Start-up writes nothing; the chip's words or its path gains are not exactly the
        // mode shown, and the group says so.
        QVERIFY(app.Writes().isEmpty());
        QVERIFY(HasChipMark(Group(app, "DRCControlRadioGroup")));

        TestApp loaded;
        QFile file(loaded.Path("drc.cfg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("X96 " + drc1.toHex(' ') + "\r\nX97 " + drc2.toHex(' ') + "\r\n");
        file.close();
        loaded.dialogs.openAnswers.push_back(loaded.Path("drc.cfg"));
        loaded.ClearTrace();
        loaded.Main().ConfigFileLClick();
        QCOMPARE(Group(loaded, "DRCControlRadioGroup")->itemIndex(), mode);
        QCOMPARE(loaded.Writes().count(a2), mode == 0 ? 0 : 1);
    }

    void sendWritesTheSelectedCompressor_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("subs");
        QTest::newRow("DRC1") << 0 << QStringList{"98", "99", "9a", "9b", "9c"};
        QTest::newRow("DRC2") << 1 << QStringList{"9d", "9e", "9f", "a0", "a1"};
    }
    void sendWritesTheSelectedCompressor() {
        QFETCH(int, item);
        QFETCH(QStringList, subs);
        TestApp app;
        Group(app, "DRCSelectRadioGroup")->setItemIndex(item);
        app.Find<QLineEdit>("AlphaEHexEdit2")->setText("40");
        app.ClearTrace();
        Click(app, "DRCApplysuiButton");
        QCOMPARE(WrittenSubaddresses(app), subs);
        // The complement boxes go as the start-up refresh left them (1 - 0).
        QVERIFY(app.Writes().first().endsWith(":00 40 00 00 00 80 00 00"));
    }

    void otherCompressorShowsItsOwnValuesWhileDetectionIsOn() {
        // The poll's refreshes leave the shown boxes alone; a new compressor choice does
        // not, or SEND would write one compressor's values into the other.
        TestApp app;
        vqm::TConfigDataUnit& image = app.Main().Image();
        image.SetRegister(0x98, std::vector<uint8_t>{0x00, 0x10, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00});
        image.SetRegister(0x9D, std::vector<uint8_t>{0x00, 0x20, 0x00, 0x00, 0x00, 0x60, 0x00, 0x00});
        app.Find<QAction>("AutomaticFsDetection")->trigger();
        Click(app, "DRCsuiButton");
        QCOMPARE(Boxes(app, "E", 1), QString("00 10 00 00"));
        Group(app, "DRCSelectRadioGroup")->setItemIndex(1);
        QCOMPARE(Boxes(app, "E", 1), QString("00 20 00 00"));
        app.ClearTrace();
        Click(app, "DRCApplysuiButton");
        QCOMPARE(app.Writes().first(), QString("9d:00 20 00 00 00 60 00 00"));
        Group(app, "DRCSelectRadioGroup")->setItemIndex(0);
        QCOMPARE(Boxes(app, "E", 1), QString("00 10 00 00"));
        // Typing is still protected from the poll.
        app.Find<QLineEdit>("AlphaEHexEdit2")->setText("30");
        app.Main().FsPollTimerTimer();
        QCOMPARE(Boxes(app, "E", 1), QString("00 30 00 00"));
    }

    void enterKeySendsWhileThePanelIsShown() {
        TestApp app;
        Click(app, "DRCsuiButton");
        app.ClearTrace();
        QTest::keyClick(app.Find<QLineEdit>("SampleRateEdit"), Qt::Key_Return);
        QCOMPARE(WrittenSubaddresses(app), (QStringList{"98", "99", "9a", "9b", "9c"}));
        Click(app, "TonesuiButton");
        app.ClearTrace();
        QTest::keyClick(app.Find<QLineEdit>("SampleRateEdit"), Qt::Key_Return);
        QVERIFY(app.Writes().isEmpty());
    }

    void parameterFileLandsInTheSelectedCompressor() {
        TestApp app;
        Group(app, "DRCSelectRadioGroup")->setItemIndex(1);
        auto* combo = app.Find<QComboBox>("DRCParametersComboBox");
        QCOMPARE(combo->currentText(), QString("DRCGENTLE192.DRC774X"));
        app.ClearTrace();
        Click(app, "DRCParameterssuiButton");
        const QStringList subs = WrittenSubaddresses(app);
        QCOMPARE(subs.first(), QString("0f"));
        QVERIFY(subs.contains("9e"));
        QVERIFY(!subs.contains("99"));
        QCOMPARE(subs.mid(subs.size() - 2), (QStringList{"97", "0f"}));
    }

    // A listed file that is gone by the time LOAD is pressed: the mute bracket and the
    // control word go out as before, and the message line says the file could not be read.
    void vanishedParameterFileSaysSoOnTheMessageLine() {
        TestApp app;
        auto* combo = app.Find<QComboBox>("DRCParametersComboBox");
        const QString listed = combo->currentText();
        QVERIFY(!listed.isEmpty());
        // The list shows names upper-cased; the file on disk keeps its own spelling.
        for (const QString& name : QDir(app.Dir()).entryList(QDir::Files))
            if (name.compare(listed, Qt::CaseInsensitive) == 0)
                QVERIFY(QFile::remove(app.Path(name)));
        app.ClearTrace();
        Click(app, "DRCParameterssuiButton");
        QCOMPARE(WrittenSubaddresses(app), (QStringList{"0f", "96", "0f"}));
        QVERIFY2(app.Main().HelpfulCommentsLabel()->text().startsWith(
                     "Loading the DRC parameter file stopped: cannot read "),
                 qPrintable(app.Main().HelpfulCommentsLabel()->text()));
    }

    // Typing "-0.5" passes through "-", which is no number: the user is told in the message
    // line, no window comes up, the complement keeps its contents, and typing goes on.
    void conversionErrorDoesNotInterruptTyping() {
        TestApp app;
        Click(app, "DRCsuiButton");
        auto* alpha = app.Find<QLineEdit>("EnergyAlpha");
        alpha->setText("0.25");
        const QString before = app.Find<QLineEdit>("MinusEnergyAlpha")->text();
        alpha->selectAll();
        QTest::keyClicks(alpha, "-");
        QVERIFY(app.dialogs.shown.empty());
        QVERIFY(!app.Find<QLabel>("HelpfulCommentsLabel")->text().isEmpty());
        QCOMPARE(app.Find<QLineEdit>("MinusEnergyAlpha")->text(), before);
        QTest::keyClicks(alpha, "0.5");
        QVERIFY(app.dialogs.shown.empty());
        QCOMPARE(alpha->text(), QString("-0.5"));
        QCOMPARE(app.Find<QLineEdit>("MinusEnergyAlpha")->text(), QString("1.5"));
        QVERIFY(app.Find<QLabel>("HelpfulCommentsLabel")->text().isEmpty());
    }

    void channelListFollowsTheRateMode() {
        TestApp app;
        RadioGroup* list = Group(app, "DRCSelectRadioGroup");
        QCOMPARE(list->items(), (QStringList{"DRC1 (1,2,3,4,5,6,7)", "DRC2 (8)"}));
        list->setItemIndex(1);
        app.Main().RefreshChannelMode();
        QCOMPARE(list->items().value(1), QString("DRC2(8)"));
        QVERIFY(list->items().value(0).startsWith("DRC1(1,2"));
        QCOMPARE(list->itemIndex(), 0);
    }

    void examplesOpenTheDocumentOrSayItCannot() {
        TestApp app;
        app.launcher.result = -1;
        Click(app, "DRCExamplesuiButton");
        QVERIFY(app.launcher.paths.value(0).endsWith("/VQM7740DRC.PDF"));
        QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(),
                 QString("Error Reading VQM7740DRC.PDF"));
    }
};

QTEST_MAIN(TstDrc)
#include "tst_drc.moc"
