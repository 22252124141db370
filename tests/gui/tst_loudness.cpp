// The loudness panel: decimal texts and byte boxes kept in step, the send of all four
// parameters, the refresh (and when it stands aside), filter files and examples.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "regimage/Configdataunit.h"

using namespace vqm::gui;

namespace {

// Byte box rows by parameter, as the boxes are named (Byte1EditN .. Byte4EditN).
QList<int> Rows(const QString& parameter) {
    if (parameter == "LG") return {1};
    if (parameter == "G") return {2};
    if (parameter == "LO") return {3, 4};
    return {5, 6};
}

QString Boxes(TestApp& app, const QString& parameter) {
    QStringList texts;
    for (int row : Rows(parameter))
        for (int b = 1; b <= 4; ++b)
            texts << app.Find<QLineEdit>(QString("Byte%1Edit%2").arg(b).arg(row))->text();
    return texts.join(' ');
}

QLineEdit* Decimal(TestApp& app, const QString& parameter) {
    return app.Find<QLineEdit>(parameter + "Edit");
}

void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void Click(TestApp& app, const QString& name) { app.Find<QPushButton>(name)->click(); }

// The start directory without any of the shipped loudness filter files.
TestApp::Options WithoutLoudnessFiles() {
    TestApp::Options o;
    o.leaveOut = QDir(VQM_DATA_DIR).entryList({"*.LD774x"}, QDir::Files);
    return o;
}

QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

void Touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

}  // namespace

class TstLoudness : public QObject {
    Q_OBJECT
private slots:
    void typingADecimalShowsItsBytes_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("LG 1") << "LG" << "1" << "00 80 00 00";
        QTest::newRow("O -1") << "O" << "-1" << "ff ff ff ff ff 80 00 00";
        QTest::newRow("G 20 saturates") << "G" << "20" << "07 ff ff ff";
        QTest::newRow("LO -3") << "LO" << "-3" << "ff ff ff ff fe 80 00 00";
    }
    void typingADecimalShowsItsBytes() {
        QFETCH(QString, parameter);
        QFETCH(QString, typed);
        QFETCH(QString, bytes);
        TestApp app;
        app.ClearTrace();
        Type(Decimal(app, parameter), typed);
        QCOMPARE(Boxes(app, parameter), bytes);
        QVERIFY(app.Writes().isEmpty());  // nothing sent before SEND
    }

    void sendWritesTheFourRegistersFromTheBoxesInOrder() {
        TestApp app;
        Type(Decimal(app, "LG"), "1");
        // A byte typed by hand goes as it reads; the decimal texts are not consulted.
        app.Find<QLineEdit>("Byte4Edit2")->setText("5a");
        app.ClearTrace();
        Click(app, "LoudnessApplysuiButton");
        QCOMPARE(app.Writes(), (QStringList{"91:00 80 00 00", "92:00 00 00 00 00 00 00 00",
                                            "93:00 00 00 5a", "94:00 00 00 00 00 00 00 00"}));
    }

    void refreshShowsTheImageThroughTheDecimalText_data() {
        QTest::addColumn<int>("sub");
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("LG -1") << 0x91 << QByteArray("\x0F\x80\x00\x00", 4) << "LG"
                               << "-1.00000000" << "ff 80 00 00";
        QTest::newRow("O 1.6") << 0x94 << QByteArray("\x00\x00\x00\x00\x00\xCC\xCC\xCD", 8)
                               << "O" << "1.60000002" << "00 00 00 00 00 cc cc cc";
    }
    void refreshShowsTheImageThroughTheDecimalText() {
        QFETCH(int, sub);
        QFETCH(QByteArray, held);
        QFETCH(QString, parameter);
        QFETCH(QString, decimal);
        QFETCH(QString, bytes);
        TestApp::Options o;
        o.resetValues[sub] = std::vector<uint8_t>(held.begin(), held.end());
        TestApp app(o);
        QCOMPARE(Decimal(app, parameter)->text(), decimal);
        QCOMPARE(Boxes(app, parameter), bytes);
    }

    // While the rate is followed and the panel is shown, the refresh (here by CANCEL)
    // leaves what the user typed; otherwise it puts back the image's bytes.
    void cancelRefreshesUnlessShownWithDetectionOn_data() {
        QTest::addColumn<bool>("detection");
        QTest::addColumn<QString>("after");
        QTest::newRow("detection on") << true << "12";
        QTest::newRow("detection off") << false << "00";
    }
    void cancelRefreshesUnlessShownWithDetectionOn() {
        QFETCH(bool, detection);
        QFETCH(QString, after);
        TestApp app;
        Click(app, "LoudnesssuiButton");
        if (detection) app.Find<QAction>("AutomaticFsDetection")->trigger();
        QCOMPARE(app.Find<QLabel>("AutoDetectStatusLabel")->text(),
                 QString(detection ? "ON" : "OFF"));
        app.Find<QLineEdit>("Byte1Edit1")->setText("12");
        Click(app, "LoudnessCancelsuiButton");
        QCOMPARE(app.Find<QLineEdit>("Byte1Edit1")->text(), after);
    }

    void fileListIgnoresCaseSortsAndUpperCases() {
        TestApp app(WithoutLoudnessFiles());
        for (const char* name : {"a.ld774x", "C.LD774X", "b.Ld774X", "d.LD774"})
            Touch(app.Path(name));
        Click(app, "RESETsuiButton");
        QCOMPARE(Items(app.Find<QComboBox>("LoudnessFileLoadComboBox")),
                 (QStringList{"A.LD774X", "B.LD774X", "C.LD774X"}));
    }

    void noFileTellsTheUser() {
        TestApp app(WithoutLoudnessFiles());
        bool told = false;
        for (const ScriptedDialogs::Shown& s : app.dialogs.shown)
            told = told || s.text == "No Loudness (*.LD774x) Files Exist";
        QVERIFY(told);
        QCOMPARE(app.Find<QComboBox>("LoudnessFileLoadComboBox")->count(), 0);
    }

    void loadSendsTheFileAndShowsIt() {
        TestApp app;
        auto* combo = app.Find<QComboBox>("LoudnessFileLoadComboBox");
        QCOMPARE(combo->currentText(), QString("LOUDNESS192.LD774X"));  // one file per rate
        combo->setCurrentText("LOUDNESS48.LD774X");
        QCOMPARE(combo->currentText(), QString("LOUDNESS48.LD774X"));
        app.ClearTrace();
        Click(app, "LoudnessFileLoadsuiButton");
        QVERIFY(app.Writes().contains("95:00 00 02 00 00 00 03 ff 00 00 02 00 00 fd 28 1c ff 82 "
                                      "cf e5"));
        QCOMPARE(Decimal(app, "LG")->text(), QString("-0.50000000"));
        QCOMPARE(Boxes(app, "LG"), QString("ff c0 00 00"));
    }

    // A listed file that is gone by the time LOAD is pressed loads nothing, and the
    // message line says so (the panel's updates after LOAD run as ever).
    void aVanishedFileSaysSoOnTheMessageLine() {
        TestApp app;
        const QString listed = app.Find<QComboBox>("LoudnessFileLoadComboBox")->currentText();
        QVERIFY(!listed.isEmpty());
        // The list shows names upper-cased; the file on disk keeps its own spelling.
        for (const QString& name : QDir(app.Dir()).entryList(QDir::Files))
            if (name.compare(listed, Qt::CaseInsensitive) == 0)
                QVERIFY(QFile::remove(app.Path(name)));
        Click(app, "LoudnessFileLoadsuiButton");
        QVERIFY2(app.Find<QLabel>("HelpfulCommentsLabel")
                     ->text()
                     .startsWith("Loading the loudness file stopped: cannot read "),
                 qPrintable(app.Find<QLabel>("HelpfulCommentsLabel")->text()));
    }

    void examplesOpenTheDocumentOrSayItCannot() {
        TestApp app;
        app.launcher.result = -1;
        Click(app, "LoudnessExamplesuiButton");
        QVERIFY(app.launcher.paths.value(0).endsWith("/VQM7740Loudness.PDF"));
        QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(),
                 QString("Error Reading VQM7740Loudness.PDF"));
    }

    void textsAreTheToolsOwn() {
        TestApp app;
        QCOMPARE(app.Find<QPushButton>("LoudnessApplysuiButton")->text(),
                 QString("SEND LG,  G,  LO && O to Device"));
        QCOMPARE(app.Find<QLabel>("LoudnessWarningLabel")->text(),
                 QString("Loudness Data applies to all DAP Channels."));
        QCOMPARE(app.Find<QPushButton>("LGHEXsuiButton")->text(), QString("Convert Hex To Float"));
        QCOMPARE(app.Find<QComboBox>("LoudnessFileLoadComboBox")->maxVisibleItems(), 16);
    }
};

QTEST_MAIN(TstLoudness)
#include "tst_loudness.moc"
