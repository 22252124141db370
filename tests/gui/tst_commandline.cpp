// The register read/write window: the device address every transfer uses, one register
// read or written by hand, the byte count of a range, block reads with their dump file,
// block writes, and the sample-rate poll kept away from the chip meanwhile.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "windows/Commandline.h"

using namespace vqm::gui;

namespace {

constexpr int kFields = 40;

QLineEdit* Edit(TestApp& app, const QString& name) { return app.Find<QLineEdit>(name); }
// Register byte k of the write ("Write") or read ("Read") column.
QLineEdit* Field(TestApp& app, const char* column, int k) {
    return Edit(app, QString("%1DataWord%2Byte%3").arg(column).arg(k / 4).arg(k % 4 + 1));
}
QStringList Texts(TestApp& app, const char* column) {
    QStringList out;
    for (int k = 0; k < kFields; ++k) out << Field(app, column, k)->text();
    return out;
}
// How many fields from the start keep the background (the rest must all be grey).
int UnshadedPrefix(TestApp& app, const char* column) {
    int n = 0;
    while (n < kFields && !Field(app, column, n)->property("shaded").toBool()) ++n;
    for (int k = n; k < kFields; ++k)
        if (!Field(app, column, k)->property("shaded").toBool()) return -1;
    return n;
}
void Click(TestApp& app, const char* button) { app.Find<QPushButton>(button)->click(); }

void Go(TestApp& app, const QString& regAddr, bool write) {
    Edit(app, "RegAddrEdit")->setText(regAddr);
    app.Find<QRadioButton>(write ? "WriteRadioButton" : "ReadRadioButton")->setChecked(true);
    Click(app, "GOBitBtn");
}

QString ImageHex(TestApp& app, int sub) {
    auto& image = app.Main().Image();
    const auto data = image.GetRegister(sub);
    QStringList parts;
    for (uint32_t i = 0; i < image.GetRegisterSize(sub); ++i)
        parts << QString::asprintf("%02x", data[i]);
    return parts.join(' ');
}

QStringList Repeat(const QString& text, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << text;
    return out;
}

// The register reads of a block, without the clock reads of the panel refresh after it.
QStringList RegisterReads(TestApp& app) {
    QStringList reads = app.Reads();
    reads.removeAll("00");
    return reads;
}

QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}
void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QString Canonical(const QString& dir) { return QDir(dir).canonicalPath(); }

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    void opensFromTheToolsMenuAndCloseOnlyHides() {
        TestApp app;
        auto& window = app.App().CommandLineForm();
        auto* item = app.Find<QAction>("SelectDeBugGUI");
        QVERIFY(item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence("Ctrl+Alt+R"));
        QVERIFY(!window.isVisible());
        QCOMPARE(Edit(app, "IICAddrEdit")->text(), QString("0x36"));
        QVERIFY(!Edit(app, "IICAddrEdit")->isEnabled());
        QVERIFY(app.Find<QRadioButton>("ReadRadioButton")->isChecked());
        QVERIFY(app.Find<QPushButton>("GOBitBtn")->isDefault());
        QVERIFY(app.Find<QRadioButton>("RandomRadioButton")->isChecked());
        QVERIFY(!Edit(app, "BlockBytesEdit")->isEnabled());
        // Created with register 0x00 (one byte) shaded.
        QCOMPARE(UnshadedPrefix(app, "Write"), 1);
        QCOMPARE(UnshadedPrefix(app, "Read"), 1);

        item->trigger();
        QVERIFY(window.isVisible());
        Field(app, "Write", 5)->setText("ab");
        window.findChild<QPushButton*>("CloseButton")->click();
        QVERIFY(!window.isVisible());
        item->trigger();
        QVERIFY(window.isVisible());
        QCOMPARE(Field(app, "Write", 5)->text(), QString("ab"));
    }

    void theAddressFieldIsWhereEveryTransferGoes() {
        TestApp app;
        auto& window = app.App().CommandLineForm();
        const struct {
            const char* text;
            int address;
        } cases[] = {{"0x36", 0x36}, {"0x4", 0x40}, {"0x", 0x00}, {"0X1g", 0x10}, {"0xAB", 0xab}};
        for (const auto& c : cases) {
            Edit(app, "IICAddrEdit")->setText(c.text);
            QCOMPARE(int(window.GetDeviceAddress()), c.address);
        }

        // Start-up, a hand read and write, a block read: all to 0x36, 0x1B on the bus.
        Edit(app, "IICAddrEdit")->setText("0x36");
        Go(app, "20", false);
        Go(app, "20", true);
        Edit(app, "BlockStartAddrEdit")->setText("20");
        Edit(app, "BlockStopAddrEdit")->setText("21");
        Click(app, "BlockReadBitBtn");
        int transfers = 0;
        for (const auto& e : app.Device().Trace()) {
            if (e.op != vqm::TraceEntry::Op::Read && e.op != vqm::TraceEntry::Op::Write) continue;
            ++transfers;
            QCOMPARE(int(e.addr7), 0x1B);
        }
        QVERIFY(transfers > 256);

        // The image asks the field at each transfer, not once.
        Edit(app, "IICAddrEdit")->setText("0x40");
        app.ClearTrace();
        app.Find<QPushButton>("RESETsuiButton")->click();
        QVERIFY(!app.Reads().isEmpty());
        for (const auto& e : app.Device().Trace())
            if (e.op == vqm::TraceEntry::Op::Read) QCOMPARE(int(e.addr7), 0x20);
    }

    void aChipStrappedElsewhereIsReachedFromStartUpOn() {
        // --address 0x1c: the field starts with its 8-bit form and start-up already reads
        // the chip there.
        TestApp::Options o;
        o.address7 = 0x1C;
        TestApp app(o);
        QCOMPARE(Edit(app, "IICAddrEdit")->text(), QString("0x38"));
        QCOMPARE(int(app.App().CommandLineForm().GetDeviceAddress()), 0x38);
        QVERIFY(app.Reads().size() >= 255);
        for (const auto& e : app.Device().Trace())
            if (e.op == vqm::TraceEntry::Op::Read || e.op == vqm::TraceEntry::Op::Write)
                QCOMPARE(int(e.addr7), 0x1C);
    }

    void regAddrTextNamesTheRegister() {
        const struct {
            const char* text;
            const char* read;
            int size;
        } cases[] = {{"4", "40", 4}, {"", "00", 1}, {"1g", "10", 4}, {"B0", "b0", 12}};
        TestApp app;
        for (const auto& c : cases) {
            app.ClearTrace();
            Go(app, c.text, false);
            QCOMPARE(app.Reads().value(0), QString(c.read));
            QCOMPARE(UnshadedPrefix(app, "Read"), c.size);
            QCOMPARE(UnshadedPrefix(app, "Write"), c.size);
        }
    }

    void readingATwelveByteRegisterShowsThreeWordsInLowerCase() {
        const std::vector<uint8_t> bytes{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f,
                                         0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xff};
        TestApp app;
        app.Device().SetRegisterBytes(0xB0, bytes);
        Field(app, "Read", 20)->setText("77");
        Go(app, "B0", false);
        QStringList expected{"0a", "1b", "2c", "3d", "4e", "5f",
                             "a0", "b1", "c2", "d3", "e4", "ff"};
        expected << Repeat("00", kFields - 12);
        QCOMPARE(Texts(app, "Read"), expected);
        QCOMPARE(UnshadedPrefix(app, "Read"), 12);
        QCOMPARE(ImageHex(app, 0xB0), QString("0a 1b 2c 3d 4e 5f a0 b1 c2 d3 e4 ff"));
        QVERIFY(app.Find<QLabel>("RegInfoLabel")->text().contains("12 bytes"));

        // Grey is what the engineer sees, not only a flag.
        auto colourOf = [](QLineEdit* field) {
            const QImage image = field->grab().toImage();
            return image.pixelColor(4, image.height() / 2);
        };
        QCOMPARE(colourOf(Field(app, "Read", 12)), QColor(0x80, 0x80, 0x80));
        QVERIFY(colourOf(Field(app, "Read", 11)) != QColor(0x80, 0x80, 0x80));
    }

    void aFailedReadShowsDashesAndKeepsTheImage() {
        TestApp app;
        app.Main().Image().SetRegister(0x20, std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44});
        const QString before = ImageHex(app, 0x20);
        app.Device().FailFromTransfer(app.Device().TransferCount() + 1);
        Go(app, "20", false);
        QCOMPARE(Texts(app, "Read"),
                 (QStringList{"--", "--", "--", "--"} + Repeat("00", kFields - 4)));
        QCOMPARE(ImageHex(app, 0x20), before);
        QCOMPARE(app.Main().LabelStatusUnits()->text(), QString("I2C Error"));
    }

    void writingSendsOnlyTheRegistersBytes() {
        TestApp app;
        for (int k = 0; k < kFields; ++k) Field(app, "Write", k)->setText("ff");
        const char* word0[] = {"12", "3", "", "Ab"};
        for (int k = 0; k < 4; ++k) Field(app, "Write", k)->setText(word0[k]);
        app.ClearTrace();
        Go(app, "20", true);
        QCOMPARE(app.Writes(), QStringList{"20:12 30 00 ab"});
        QCOMPARE(ImageHex(app, 0x20), QString("12 30 00 ab"));
        QCOMPARE(app.Device().Register(0x20), (std::vector<uint8_t>{0x12, 0x30, 0x00, 0xab}));
    }

    void aRegisterLongerThanTheFieldsKeepsItsFurtherBytes() {
        TestApp app;
        auto& image = app.Main().Image();
        image.SetSlot(image.FindSlot(0xF0), 0xF0, 48);
        std::vector<uint8_t> held(48);
        for (size_t i = 0; i < held.size(); ++i) held[i] = static_cast<uint8_t>(i);
        image.SetRegister(0xF0, held);
        for (int k = 0; k < kFields; ++k) Field(app, "Write", k)->setText("ee");
        app.ClearTrace();
        Go(app, "f0", true);
        const QStringList sent =
            Repeat("ee", kFields) + QStringList{"28", "29", "2a", "2b", "2c", "2d", "2e", "2f"};
        QCOMPARE(app.Writes(), QStringList{"f0:" + sent.join(' ')});
        QCOMPARE(UnshadedPrefix(app, "Write"), kFields);
        QVERIFY(app.Find<QLabel>("RegInfoLabel")->text().contains("40-47"));
    }

    void zeroButtonsClearTheirColumnOnly() {
        TestApp app;
        Field(app, "Write", 0)->setText("12");
        Field(app, "Read", 39)->setText("34");
        Click(app, "ZeroWriteDataBitBtn");
        QCOMPARE(Texts(app, "Write"), Repeat("00", kFields));
        QCOMPARE(Field(app, "Read", 39)->text(), QString("34"));
        Click(app, "ZeroReadDataBitBtn");
        QCOMPARE(Texts(app, "Read"), Repeat("00", kFields));
    }

    void bytesSumsTheRangeTheBlockReadWalks() {
        // The shipped map: 0x10 has 4 bytes, 0xFF 4, all 256 registers 2272.
        const struct {
            const char* start;
            const char* stop;
            const char* bytes;
        } cases[] = {
            {"10", "08", "4"}, {"00", "FF", "2268"}, {"FF", "FF", "2272"}, {"20", "22", "12"}};
        TestApp app;
        QCOMPARE(Edit(app, "BlockBytesEdit")->text(), QString("00"));
        for (const auto& c : cases) {
            Edit(app, "BlockStartAddrEdit")->setText(c.start);
            Edit(app, "BlockStopAddrEdit")->setText(c.stop);
            QCOMPARE(Edit(app, "BlockBytesEdit")->text(), QString(c.bytes));
        }
    }

    void blockReadReadsTheRangeAndDumpsIt() {
        TestApp app;
        app.Device().SetRegisterBytes(0x20, {0x01, 0x02, 0x03, 0x04});
        app.Device().SetRegisterBytes(0x21, {0xa1, 0xa2, 0xa3, 0xa4});
        app.Device().SetRegisterBytes(0x22, {0xff, 0x00, 0xff, 0x00});
        Edit(app, "BlockStartAddrEdit")->setText("20");
        Edit(app, "BlockStopAddrEdit")->setText("22");
        const QString dump = app.Path("dump.cfg");
        app.dialogs.saveAnswers.push_back(dump);
        app.ClearTrace();
        Click(app, "BlockReadBitBtn");
        QCOMPARE(RegisterReads(app), (QStringList{"20", "21", "22"}));
        QVERIFY(app.Writes().isEmpty());
        const QString expected =
            "!Device control 0x20\r\nX20 01 02 03 04 \r\n"
            "!Device control 0x21\r\nX21 a1 a2 a3 a4 \r\n"
            "!Device control 0x22\r\nX22 ff 00 ff 00 \r\n";
        QCOMPARE(ReadFile(dump), expected);
        const FileDialogState& asked = app.dialogs.saveRequests.back();
        QCOMPARE(asked.title, QString("Pick A File Name to Save Read Data"));
        QCOMPARE(asked.fileName, QString("*.cfg"));
        QCOMPARE(asked.defaultExt, QString("CFG"));

        // The dump file exists now: NO keeps it, and the registers are read all the same.
        app.Device().SetRegisterBytes(0x21, {0xb1, 0xb2, 0xb3, 0xb4});
        app.dialogs.saveAnswers.push_back(dump);
        app.dialogs.execActions.push_back([](QDialog&) { return int(QDialog::Rejected); });
        Click(app, "BlockReadBitBtn");
        QCOMPARE(app.dialogs.shown.back().title, QString("Save As"));
        QCOMPARE(ReadFile(dump), expected);
        QCOMPARE(ImageHex(app, 0x21), QString("b1 b2 b3 b4"));

        // Cancelling the save dialog still leaves the registers read.
        app.Device().SetRegisterBytes(0x22, {0x12, 0x34, 0x56, 0x78});
        app.dialogs.saveAnswers.push_back("");
        app.ClearTrace();
        Click(app, "BlockReadBitBtn");
        QCOMPARE(RegisterReads(app), (QStringList{"20", "21", "22"}));
        QCOMPARE(ImageHex(app, 0x22), QString("12 34 56 78"));
        QCOMPARE(ReadFile(dump), expected);
    }

    void aStopBelowTheStartDumpsTheRegisterThatWasRead() {
        TestApp app;
        Edit(app, "BlockStartAddrEdit")->setText("21");
        Edit(app, "BlockStopAddrEdit")->setText("08");
        app.dialogs.saveAnswers.push_back(app.Path("one.cfg"));
        app.ClearTrace();
        Click(app, "BlockReadBitBtn");
        QCOMPARE(RegisterReads(app), QStringList{"21"});
        QVERIFY(ReadFile(app.Path("one.cfg")).startsWith("!Device control 0x21\r\nX21 "));
        QCOMPARE(ReadFile(app.Path("one.cfg")).count("\r\nX"), 1);
    }

    void aDumpHoldsOnlyTheRegistersThisReadFetched() {
        // 00..ff: the walk stops below 0xFF, so 0xFF is not in the dump either.
        TestApp app;
        Edit(app, "BlockStartAddrEdit")->setText("00");
        Edit(app, "BlockStopAddrEdit")->setText("ff");
        app.dialogs.saveAnswers.push_back(app.Path("all.cfg"));
        Click(app, "BlockReadBitBtn");
        const QString all = ReadFile(app.Path("all.cfg"));
        QVERIFY(all.contains("\r\nXfe "));
        QVERIFY(!all.contains("\r\nXff "));

        // A read failing at 0x22 ends the walk: 0x20 and 0x21 only.
        TestApp failing;
        Edit(failing, "BlockStartAddrEdit")->setText("20");
        Edit(failing, "BlockStopAddrEdit")->setText("24");
        failing.Device().FailFromTransfer(failing.Device().TransferCount() + 3);
        failing.dialogs.saveAnswers.push_back(failing.Path("part.cfg"));
        Click(failing, "BlockReadBitBtn");
        const QString part = ReadFile(failing.Path("part.cfg"));
        QCOMPARE(part.count("\r\nX"), 2);
        QVERIFY(part.contains("X20 ") && part.contains("X21 ") && !part.contains("X22 "));
    }

    void blockWriteSendsTheChosenFileAndEachButtonKeepsItsFolder() {
        TestApp app;
        QVERIFY(QDir(app.Dir()).mkdir("sets"));
        const QString file = app.Path("sets/two.cfg");
        WriteFile(file,
                  "!Device control 0x20\r\nX20 01 02 03 04 \r\n!Device control 0x21\r\nX21 05 06 "
                  "07 08 \r\n");
        app.dialogs.openAnswers.push_back(file);
        app.ClearTrace();
        Click(app, "BlockWriteBitBtn");
        QCOMPARE(app.Writes(), (QStringList{"20:01 02 03 04", "21:05 06 07 08"}));
        const FileDialogState first = app.dialogs.openRequests.back();
        QCOMPARE(first.title, QString("Choose Configuration Data to Send"));
        QCOMPARE(first.fileName, QString("*.cfg"));
        QCOMPARE(Canonical(first.initialDir), Canonical(app.Dir()));
        QCOMPARE(Canonical(QDir::currentPath()), Canonical(app.Dir()));

        // Cancelled: nothing sent; the write button reopens where the file was.
        app.dialogs.openAnswers.push_back("");
        app.ClearTrace();
        Click(app, "BlockWriteBitBtn");
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(Canonical(app.dialogs.openRequests.back().initialDir),
                 Canonical(app.Path("sets")));

        // The read button has a folder of its own.
        app.dialogs.saveAnswers.push_back("");
        Click(app, "BlockReadBitBtn");
        QCOMPARE(Canonical(app.dialogs.saveRequests.back().initialDir), Canonical(app.Dir()));
    }

    // A dump that cannot be written and a block file that cannot be read are said on the
    // message line; the registers are read (or nothing is sent) as before.
    void aDumpOrBlockFileThatFailsSaysWhy() {
        TestApp app;
        Edit(app, "BlockStartAddrEdit")->setText("20");
        Edit(app, "BlockStopAddrEdit")->setText("21");
        const QString dump = app.Path("no-such-folder/dump.cfg");
        app.dialogs.saveAnswers.push_back(dump);
        app.ClearTrace();
        Click(app, "BlockReadBitBtn");
        QCOMPARE(RegisterReads(app), (QStringList{"20", "21"}));
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(),
                 QStringLiteral("Saving the block dump stopped: %1: No such file or directory")
                     .arg(dump));

        const QString missing = app.Path("missing.cfg");
        app.dialogs.openAnswers.push_back(missing);
        app.ClearTrace();
        Click(app, "BlockWriteBitBtn");
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(),
                 QStringLiteral("Sending the block file stopped: cannot read %1: No such file or "
                                "directory")
                     .arg(missing));
    }

    void noPollTickReadsTheChipDuringATransfer() {
        TestApp app;
        app.Find<QAction>("AutomaticFsDetection")->trigger();
        QTimer* timer = app.Find<QTimer>("FsPollTimer");
        QVERIFY(timer->isActive());
        // Whatever time the user spends in a dialog, a running poll would tick in it.
        int ticks = 0;
        app.dialogs.whileShown = [&] {
            if (!timer->isActive()) return;
            ++ticks;
            app.Main().FsPollTimerTimer();
        };
        WriteFile(app.Path("send.cfg"), "X20 01 02 03 04\r\n");
        WriteFile(app.Path("dump.cfg"), "old\r\n");
        app.dialogs.openAnswers.push_back(app.Path("send.cfg"));
        Click(app, "BlockWriteBitBtn");
        QVERIFY(timer->isActive());
        app.dialogs.saveAnswers.push_back(app.Path("dump.cfg"));
        app.dialogs.execActions.push_back([](QDialog&) { return int(QDialog::Accepted); });
        Click(app, "BlockReadBitBtn");
        QVERIFY(timer->isActive());
        QCOMPARE(ticks, 0);
        QVERIFY(ReadFile(app.Path("dump.cfg")).startsWith("!Clock"));

        // After a transfer the poll runs again only if detection is on.
        Go(app, "20", false);
        QVERIFY(timer->isActive());
        app.Find<QAction>("AutomaticFsDetection")->trigger();
        Go(app, "20", true);
        QVERIFY(!timer->isActive());
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
