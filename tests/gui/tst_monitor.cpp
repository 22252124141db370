// The I2C monitor and the export for firmware: the monitor's rows against the simulated
// device's own trace, its filters, pause, clear and exports, the replay of recorded
// writes, and File > Export of the whole configuration.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "link/TransferRing.h"
#include "ops/FirmwareExport.h"
#include "regimage/Configdataunit.h"
#include "widgets/UpDown.h"
#include "windows/I2cMonitorForm.h"
#include "windows/TransferTableModel.h"

using namespace vqm::gui;

namespace {

QString Cell(TransferTableModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

// A row as the trace would give it: "W 0x1b 0x0f ff OK".
QString RowText(TransferTableModel& model, int row) {
    QStringList parts;
    for (int c : {TransferTableModel::Direction, TransferTableModel::Address,
                  TransferTableModel::Subaddress, TransferTableModel::Bytes})
        parts << Cell(model, row, c);
    parts << (model.RecordAt(row)->Succeeded() ? "OK" : "FAIL");
    return parts.join(' ');
}

QStringList TraceText(const vqm::SimulatedDevice& device) {
    QStringList out;
    for (const vqm::TraceEntry& e : device.Trace()) {
        if (e.op == vqm::TraceEntry::Op::ConnectionState) continue;
        if (e.op == vqm::TraceEntry::Op::ResetPulse) {
            out << QStringLiteral("RESET    %1").arg(e.result >= 0 ? "OK" : "FAIL");
            continue;
        }
        QString bytes;
        for (size_t i = 0; i < e.bytes.size(); ++i) {
            if (i && i % 4 == 0) bytes += ' ';
            bytes += QString::asprintf("%02x", e.bytes[i]);
        }
        const bool ok = e.result >= 0 && (e.status == 0 || e.status == 6);
        out << QStringLiteral("%1 0x%2 0x%3 %4 %5")
                   .arg(e.op == vqm::TraceEntry::Op::Write ? "W" : "R")
                   .arg(e.addr7, 2, 16, QChar('0'))
                   .arg(e.subaddress, 2, 16, QChar('0'))
                   .arg(bytes, ok ? "OK" : "FAIL");
    }
    return out;
}

QStringList ModelText(TransferTableModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) out << RowText(model, row);
    return out;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

I2cMonitorForm& OpenMonitor(TestApp& app) {
    app.Find<QAction>("I2cMonitorMenuItem")->trigger();
    return app.App().MonitorForm();
}

// "0f:ff" for every entry of an exported JSON list.
QStringList JsonWrites(const QByteArray& json) {
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        const QJsonObject o = v.toObject();
        out << o["subaddress"].toString().mid(2) + ":" + o["bytes"].toString();
    }
    return out;
}

}  // namespace

class MonitorTest : public QObject {
    Q_OBJECT
  private slots:
    void rowsEqualTheDeviceTraceOverAResetAndALoadWithAFailure() {
        TestApp app;
        I2cMonitorForm& monitor = OpenMonitor(app);
        QVERIFY(monitor.isVisible());
        QCOMPARE(monitor.windowTitle(), QString("I2C Monitor"));
        QVERIFY(monitor.Model().rowCount() > 255);  // the start-up read-back is there
        app.Find<QPushButton>("ClearButton")->click();
        QCOMPARE(monitor.Model().rowCount(), 0);
        app.ClearTrace();

        app.Find<QPushButton>("RESETsuiButton")->click();
        WriteFile(app.Path("part.cfg"), "!Format\r\nX0e 03\r\n!Volume\r\nXd9 00 00 00 40\r\n"
                                        "!Mixer\r\nX41 00 80 00 00\r\n");
        // The second record of the load is refused by the chip.
        app.Device().FailFromTransfer(app.Device().TransferCount() + 3);
        app.dialogs.openAnswers.push_back(app.Path("part.cfg"));
        app.Find<QAction>("ConfigFileL")->trigger();
        monitor.FlushNow();

        TransferTableModel& model = monitor.Model();
        const QStringList trace = TraceText(app.Device());
        QVERIFY(trace.size() > 256);
        QCOMPARE(ModelText(model), trace);
        QCOMPARE(Cell(model, 0, TransferTableModel::Direction), QString("RESET"));

        int failed = -1;
        for (int row = 0; row < model.rowCount(); ++row)
            if (!model.RecordAt(row)->Succeeded()) failed = row;
        QVERIFY(failed > 0);
        QCOMPARE(Cell(model, failed, TransferTableModel::Subaddress), QString("0xd9"));
        QCOMPARE(Cell(model, failed, TransferTableModel::Result), QString("I2C Error (status 1)"));
        // Errors stand out; the rows around them do not.
        QVERIFY(model.data(model.index(failed, 0), Qt::BackgroundRole).isValid());
        QVERIFY(!model.data(model.index(failed - 1, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(Cell(model, failed - 1, TransferTableModel::Name),
                 QString::fromStdString(vqm::DisplayRegisterName(app.Main().Image().GetRegisterName(0x0E))));
        QCOMPARE(Cell(model, failed - 1, TransferTableModel::Bytes), QString("03"));
    }

    void rowsJoinInBatchesWhileTheWindowIsShown() {
        TestApp app;
        I2cMonitorForm& monitor = OpenMonitor(app);
        auto* timer = monitor.findChild<QTimer*>("MonitorFlushTimer");
        QVERIFY(timer->isActive());
        const int before = monitor.Model().rowCount();
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);
        QCOMPARE(monitor.Model().rowCount(), before);  // not one row per transfer
        QTRY_VERIFY_WITH_TIMEOUT(monitor.Model().rowCount() > before, 2000);
        monitor.hide();
        QVERIFY(!timer->isActive());
    }

    void filtersPauseAndClear() {
        TestApp app;
        I2cMonitorForm& monitor = OpenMonitor(app);
        TransferTableModel& model = monitor.Model();
        app.Find<QPushButton>("ClearButton")->click();
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);  // writes 0xd9
        app.Device().FailFromTransfer(app.Device().TransferCount() + 1);
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);  // refused
        monitor.FlushNow();
        const int all = model.rowCount();
        QVERIFY(all >= 2);

        auto* filter = app.Find<QLineEdit>("FilterEdit");
        filter->setText("0xd9");
        QVERIFY(model.rowCount() >= 2);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(Cell(model, row, TransferTableModel::Subaddress), QString("0xd9"));
        filter->setText("master");  // part of the register's name, any case
        QVERIFY(model.rowCount() >= 2);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(Cell(model, row, TransferTableModel::Subaddress), QString("0xd9"));
        filter->setText(QString());
        QCOMPARE(model.rowCount(), all);

        auto* errors = app.Find<QCheckBox>("ErrorsOnlyCheckBox");
        errors->click();
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!model.RecordAt(0)->Succeeded());
        errors->click();
        app.Find<QCheckBox>("WritesOnlyCheckBox")->click();
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(Cell(model, row, TransferTableModel::Direction), QString("W"));
        app.Find<QCheckBox>("WritesOnlyCheckBox")->click();

        // Paused, the table stands still while recording goes on.
        auto* pause = app.Find<QPushButton>("PauseButton");
        pause->click();
        app.Device().FailFromTransfer(0);
        app.Find<QPushButton>("RESETsuiButton")->click();
        monitor.FlushNow();
        QCOMPARE(model.rowCount(), all);
        QVERIFY(app.Find<QLabel>("MonitorStatusLabel")->text().contains("paused"));
        pause->click();
        QVERIFY(model.rowCount() > all + 255);

        app.Find<QPushButton>("ClearButton")->click();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(app.App().Transfers().Size(), size_t(0));
    }

    void exportsTheShownRowsAsCsvAndJsonLines() {
        TestApp app;
        I2cMonitorForm& monitor = OpenMonitor(app);
        app.Find<QPushButton>("ClearButton")->click();
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);
        app.Find<QCheckBox>("WritesOnlyCheckBox")->click();
        monitor.FlushNow();
        const int rows = monitor.Model().rowCount();
        QVERIFY(rows >= 1);

        app.dialogs.saveAnswers.push_back(app.Path("rows.csv"));
        app.Find<QAction>("ExportCsvAction")->trigger();
        QCOMPARE(app.dialogs.saveRequests.back().fileName, QString("*.csv"));
        const QList<QByteArray> csv = ReadFile(app.Path("rows.csv")).split('\n');
        QCOMPARE(csv.size(), rows + 2);  // header, rows, the empty rest after the last CR LF
        QVERIFY(csv[0].startsWith("sequence,time_ms,direction,address,subaddress,name"));
        QVERIFY(csv[1].contains(",W,0x1b,0xd9,"));

        app.dialogs.saveAnswers.push_back(app.Path("rows.jsonl"));
        app.Find<QAction>("ExportJsonLinesAction")->trigger();
        const QList<QByteArray> lines = ReadFile(app.Path("rows.jsonl")).trimmed().split('\n');
        QCOMPARE(lines.size(), rows);
        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(first["subaddress"].toString(), QString("0xd9"));
        QCOMPARE(first["direction"].toString(), QString("W"));
        QVERIFY(app.Find<QLabel>("MonitorStatusLabel")->text().contains("rows.jsonl"));
    }

    void replaysTheRecordedWritesInThreeForms() {
        TestApp app;
        I2cMonitorForm& monitor = OpenMonitor(app);
        app.Find<QPushButton>("ClearButton")->click();
        app.ClearTrace();
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);
        const QStringList written = app.Writes();
        QVERIFY(written.size() >= 2);
        app.Device().FailFromTransfer(app.Device().TransferCount() + 1);
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);
        monitor.FlushNow();

        app.dialogs.saveAnswers.push_back(app.Path("replay.json"));
        app.Find<QAction>("ReplayJsonAction")->trigger();
        QCOMPARE(JsonWrites(ReadFile(app.Path("replay.json"))), written);
        QVERIFY(app.Find<QLabel>("MonitorStatusLabel")->text().contains("1 failed writes left out"));

        app.dialogs.saveAnswers.push_back(app.Path("replay.h"));
        app.Find<QAction>("ReplayCHeaderAction")->trigger();
        QVERIFY(ReadFile(app.Path("replay.h")).contains(
            QString("VQM7740_CONFIG_WRITE_COUNT %1u").arg(written.size()).toLatin1()));

        app.dialogs.saveAnswers.push_back(app.Path("replay.sh"));
        app.Find<QAction>("ReplayScriptAction")->trigger();
        const QByteArray script = ReadFile(app.Path("replay.sh"));
        QCOMPARE(script.count("\ni2ctransfer -y \"$BUS\" w"), written.size());
        QVERIFY(QFileInfo(app.Path("replay.sh")).isExecutable());

        // Nothing to replay among the rows shown: nothing is asked or written.
        app.Find<QCheckBox>("ErrorsOnlyCheckBox")->click();
        const size_t asked = app.dialogs.saveRequests.size();
        app.Find<QAction>("ReplayJsonAction")->trigger();
        QCOMPARE(app.dialogs.saveRequests.size(), asked);
        QVERIFY(app.Find<QLabel>("MonitorStatusLabel")->text().contains("No successful writes"));
    }

    void fileExportWritesTheWholeConfiguration() {
        TestApp app;
        app.dialogs.saveAnswers.push_back(app.Path("whole.json"));
        app.Find<QAction>("ExportJson")->trigger();
        QCOMPARE(app.dialogs.saveRequests.back().fileName, QString("*.json"));
        const QStringList exported = JsonWrites(ReadFile(app.Path("whole.json")));

        // The same as saving the configuration and loading it again.
        app.dialogs.saveAnswers.push_back(app.Path("whole.cfg"));
        app.Find<QAction>("ConfigFileS")->trigger();
        app.ClearTrace();
        app.dialogs.openAnswers.push_back(app.Path("whole.cfg"));
        app.Find<QAction>("ConfigFileL")->trigger();
        const QStringList loaded = app.Writes().mid(0, exported.size());
        QCOMPARE(exported, loaded);
        QVERIFY(app.Main().HelpfulCommentsLabel()->text().contains("whole.json"));

        // An existing file is replaced only after YES.
        const QByteArray before = ReadFile(app.Path("whole.json"));
        app.Main().MainMasterUpDown()->click(UpDown::Button::Down);
        app.dialogs.saveAnswers.push_back(app.Path("whole.json"));
        app.dialogs.execActions.push_back([](QDialog&) { return int(QDialog::Rejected); });
        app.Find<QAction>("ExportJson")->trigger();
        QCOMPARE(app.dialogs.shown.back().title, QString("Save As"));
        QCOMPARE(ReadFile(app.Path("whole.json")), before);

        for (const char* item : {"ExportCHeader", "ExportI2cTransfer"}) {
            const QString file = app.Path(QString("whole.") + (item[6] == 'C' ? "h" : "sh"));
            app.dialogs.saveAnswers.push_back(file);
            app.Find<QAction>(item)->trigger();
            QVERIFY2(QFile::exists(file), item);
        }
    }

    void closesWithTheMainWindow() {
        TestApp app;
        app.Main().show();
        I2cMonitorForm& monitor = OpenMonitor(app);
        QVERIFY(monitor.isVisible());
        QCOMPARE(monitor.parentWidget(), static_cast<QWidget*>(&app.Main()));
        app.Main().close();
        QVERIFY(!monitor.isVisible());
    }

    void rowsTheRingOverwroteLeaveFromTheTop() {
        vqm::TransferRing ring(4);
        std::array<QString, 256> names;
        names[0x0f] = "Mutes";
        TransferTableModel model(ring, names);
        auto add = [&](uint8_t sub) {
            vqm::TransferRecord& r = ring.Append();
            r.kind = vqm::TransferRecord::Kind::Write;
            r.subaddress = sub;
        };
        for (uint8_t sub : {1, 2, 3}) add(sub);
        QCOMPARE(model.Flush(), 3);
        for (uint8_t sub : {4, 5, 6}) add(sub);
        model.Flush();
        // Overwritten rows stay until a chunk of them can leave at once.
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(Cell(model, 0, TransferTableModel::Name), QString("(overwritten)"));
        QCOMPARE(Cell(model, 2, TransferTableModel::Sequence), QString("3"));
        for (int i = 7; i <= 5000; ++i) {
            add(static_cast<uint8_t>(i));
            if (i % 100 == 0) model.Flush();
        }
        QVERIFY(model.rowCount() < TransferTableModel::kDropChunk + 100 + 4);
        QCOMPARE(Cell(model, model.rowCount() - 1, TransferTableModel::Sequence), QString("5000"));
        add(0x0f);
        TransferTableModel::Filter f;
        f.text = "mut";
        model.SetFilter(f);
        model.Flush();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(Cell(model, 0, TransferTableModel::Name), QString("Mutes"));
    }
};

QTEST_MAIN(MonitorTest)
#include "tst_monitor.moc"
