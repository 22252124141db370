// The configuration compare window: the three file lists and their browse, send and
// clear buttons, the external comparison program, and the register differences of two
// slots' files.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "windows/Configcompare.h"

using namespace vqm::gui;

namespace {

QComboBox* List(TestApp& app, const char* slot) {
    return app.Find<QComboBox>(QString("%1suiComboBox").arg(slot));
}
void Press(TestApp& app, const char* slot, const char* action) {
    app.Find<QPushButton>(QString("%1%2suiButton").arg(slot, action))->click();
}
// Browses with the dialog answering `answer` ("" cancels).
void Browse(TestApp& app, const char* slot, const QString& answer) {
    app.dialogs.openAnswers.push_back(answer);
    Press(app, slot, "Browse");
}
QStringList Items(QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QStringList TableRows(TestApp& app) {
    auto* table = app.Find<QTableWidget>("DifferencesTable");
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
        rows << cells.join(" | ");
    }
    return rows;
}

}  // namespace

class ConfigCompareTest : public QObject {
    Q_OBJECT
  private slots:
    void opensFromTheToolsMenuWithItsThreeSlots() {
        TestApp app;
        auto& window = app.App().ConfigCompareForm();
        QCOMPARE(window.windowTitle(), QString("Compare Audio Configurations"));
        auto* item = app.Find<QAction>("ConfigCompare");
        QVERIFY(item->isEnabled());
        QVERIFY(!window.isVisible());
        item->trigger();
        QVERIFY(window.isVisible());
        for (const char* slot : {"A", "B", "C"}) {
            QCOMPARE(app.Find<QGroupBox>(QString("%1FileGroupBox").arg(slot))->title(),
                     QString("%1 configuration").arg(slot));
            QVERIFY(List(app, slot)->isEditable());
            QCOMPARE(List(app, slot)->count(), 0);
            for (const QString action : {"browse", "send", "clear"}) {
                const QString name = slot + action.left(1).toUpper() + action.mid(1) + "suiButton";
                auto* button = window.findChild<QPushButton*>(name);
                QVERIFY2(button, qPrintable(name));
                QCOMPARE(button->text(), slot + (" " + action));
            }
        }
        QVERIFY(app.Find<QLabel>("NoteLabel")->text().contains("ExamDiff.exe"));
        QCOMPARE(app.Find<QPushButton>("EditsuiButton")->text(), QString("File Diff"));

        Browse(app, "A", app.Path("VQM7740Init.cfg"));
        window.findChild<QPushButton*>("CloseButton")->click();
        QVERIFY(!window.isVisible());
        item->trigger();
        QCOMPARE(List(app, "A")->count(), 1);
    }

    void browsingSelectsTheItemAfterTheCurrentOne() {
        TestApp app;
        QComboBox* a = List(app, "A");
        Browse(app, "A", "/x/one.cfg");
        Browse(app, "A", "/x/two.cfg");
        Browse(app, "A", "/x/three.cfg");
        QCOMPARE(Items(a), (QStringList{"/x/one.cfg", "/x/two.cfg", "/x/three.cfg"}));
        QCOMPARE(a->currentText(), QString("/x/three.cfg"));

        a->setCurrentIndex(0);
        Browse(app, "A", "/x/four.cfg");
        QCOMPARE(a->count(), 4);
        QCOMPARE(a->currentIndex(), 1);
        QCOMPARE(a->currentText(), QString("/x/two.cfg"));

        // Typing a name of one's own counts as no selection: the next browse picks item 0.
        a->setEditText("typed.cfg");
        Browse(app, "A", "/x/five.cfg");
        QCOMPARE(a->currentText(), QString("/x/one.cfg"));

        // Cancelled browses add empty entries, and the selection still walks on through
        // equal entries.
        QComboBox* b = List(app, "B");
        for (int i = 0; i < 3; ++i) Browse(app, "B", "");
        QCOMPARE(Items(b), (QStringList{"", "", ""}));
        QCOMPARE(b->currentIndex(), 2);
        QCOMPARE(app.dialogs.openRequests.back().fileName, QString("*.cfg"));
        QCOMPARE(app.dialogs.openRequests.back().defaultExt, QString("CFG"));
    }

    void clearThenSendSendsNothing() {
        TestApp app;
        Browse(app, "A", app.Path("VQM7740Init.cfg"));
        Press(app, "A", "Clear");
        QCOMPARE(List(app, "A")->count(), 0);
        QCOMPARE(List(app, "A")->currentText(), QString());
        app.ClearTrace();
        Press(app, "A", "Send");
        QVERIFY(app.Writes().isEmpty());
    }

    void sendLoadsTheFileAndRefreshesThePanels() {
        TestApp app;
        WriteFile(app.Path("quiet.cfg"),
                  "!Master volume\r\nXd9 00 00 00 30 \r\n!Mutes\r\nX0f 05 \r\n");
        Browse(app, "B", "");
        Browse(app, "B", app.Path("quiet.cfg"));
        app.ClearTrace();
        Press(app, "B", "Send");
        QCOMPARE(app.Writes().mid(0, 2), (QStringList{"d9:00 00 00 30", "0f:05"}));
        QCOMPARE(app.Find<QSlider>("MasterVTrackBar")->value(), 0x30);
        QVERIFY(app.Main().LabelVolumeUnits()->text() != QString("00.0 dB"));

        // A typed name that cannot be opened sends nothing, and the message line says why
        // instead of the send passing unseen.
        List(app, "B")->setEditText(app.Path("missing.cfg"));
        app.ClearTrace();
        Press(app, "B", "Send");
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(),
                 QStringLiteral("Sending the configuration stopped: cannot read %1: No such file "
                                "or directory")
                     .arg(app.Path("missing.cfg")));
    }

    void fileDiffStartsTheProgramFromTheStartDirectory() {
        TestApp app;
        // No Fs poll reads the chip while the program waits for the comparison program.
        app.Find<QAction>("AutomaticFsDetection")->trigger();
        bool pollRanMeanwhile = true;
        app.launcher.whileRunning = [&] { pollRanMeanwhile = app.Main().FsPollTimer()->isActive(); };
        const QString message = app.Main().HelpfulCommentsLabel()->text();
        app.Find<QPushButton>("EditsuiButton")->click();
        QCOMPARE(app.launcher.paths, QStringList{app.Path("ExamDiff.exe")});
        QCOMPARE(app.launcher.directories, QStringList{app.Main().StartDirectory()});
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(), message);
        QVERIFY(!pollRanMeanwhile);
        QVERIFY(app.Main().FsPollTimer()->isActive());

        app.launcher.result = -1;
        app.Find<QPushButton>("EditsuiButton")->click();
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(), QString("Error Reading ExamDiff.exe"));
    }

    void differencesViewListsWhatTwoFilesSetDifferently() {
        TestApp app;
        WriteFile(
            app.Path("a.cfg"),
            "!Device control 0x20\r\nX20 01 02 03 04 \r\n"
            "!Device control 0x21\r\nX21 00 00 00 01 \r\n"
            "!Mutes\r\nX0f 00 \r\n"
            "!Ch1 BQ1\r\nX51 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \r\n");
        WriteFile(app.Path("b.cfg"),
                  "X20 01 02 03 05\r\nX21 00 00 00 01\r\nX0f ff\r\n"
                  "X51 00 80 00 00 00 00 00 00 00 00 00 00 00 40 00 00 00 00 00 00\r\n"
                  "X41 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                  "00 00 00 00 00 00 00\r\n");
        Browse(app, "A", app.Path("a.cfg"));
        Browse(app, "B", app.Path("b.cfg"));
        app.ClearTrace();
        app.Find<QPushButton>("CompareABsuiButton")->click();
        QVERIFY(app.Device().Trace().empty());
        QCOMPARE(
            TableRows(app),
            (QStringList{
                "0f | Channel mutes (bit k-1 mutes channel k) | 00 | ff | differs",
                "20 | Device control 0x20 | 01020304 | 01020305 | differs",
                "41 | Input mixer DAP1 (inputs A-H) | \u2014 | 00800000 00000000 00000000 00000000 "
                "00000000 00000000 00000000 00000000 | only in B",
                "51 | Ch1 BQ1 (b0 b1 b2 a1 a2) | 00800000 00000000 00000000 00000000 00000000 | "
                "00800000 00000000 00000000 00400000 00000000 | word 3",
            }));
        QCOMPARE(app.Find<QLabel>("CompareSummaryLabel")->text(),
                 QString("A: a.cfg   B: b.cfg   4 registers differ"));

        // B against C: C names nothing yet, then a file that is not there.
        app.Find<QPushButton>("CompareBCsuiButton")->click();
        QCOMPARE(app.Find<QLabel>("CompareSummaryLabel")->text(), QString("C names no file."));
        QVERIFY(TableRows(app).isEmpty());
        List(app, "C")->setEditText(app.Path("gone.cfg"));
        app.Find<QPushButton>("CompareBCsuiButton")->click();
        QCOMPARE(app.Find<QLabel>("CompareSummaryLabel")->text(),
                 "Cannot read C: " + app.Path("gone.cfg"));
        QCOMPARE(app.Find<QTableWidget>("DifferencesTable")->horizontalHeaderItem(2)->text(),
                 QString("B"));

        // A file against itself.
        List(app, "C")->setEditText(app.Path("a.cfg"));
        app.Find<QPushButton>("CompareACsuiButton")->click();
        QVERIFY(TableRows(app).isEmpty());
        QVERIFY(app.Find<QLabel>("CompareSummaryLabel")->text().endsWith("no register differs"));
    }
};

QTEST_MAIN(ConfigCompareTest)
#include "tst_configcompare.moc"
