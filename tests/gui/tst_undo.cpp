// Undo, redo, the history list and the A/B snapshots of the Edit menu, over the panels and
// the simulated device.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/EditActions.h"
#include "app/MainFormUi.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "link/TransferRing.h"
#include "ops/ChangeHistory.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"
#include "windows/GainForm.h"
#include "windows/I2cMonitorForm.h"
#include "windows/TransferTableModel.h"

using namespace vqm::gui;

namespace {

using Action = std::function<void(TestApp&)>;

// Every saved register as the device holds it, as far as the map's size reaches.
QStringList DeviceState(TestApp& app) {
    // A line reads like "0f: 04". The bytes are cut or zero-padded to the size the image's map
    // gives, so two calls return lists of equal length and order, and index i means the same
    // register in both.
    QStringList out;
    vqm::TConfigDataUnit& image = app.Main().Image();
    for (int sub : image.SavedRegisterList()) {
        std::vector<uint8_t> bytes = app.Device().Register(static_cast<uint8_t>(sub));
        bytes.resize(image.GetRegisterSize(sub));
        QString line = QString::asprintf("%02x:", sub);
        for (uint8_t b : bytes) line += QString::asprintf(" %02x", b);
        out << line;
    }
    return out;
}

// What the controls show: slider positions, checked buttons and the boxes' texts of the
// whole main window (lists of files are no register state and stay out).
QStringList Controls(TestApp& app) {
    // Two of these lists match position by position because findChildren walks an unchanged widget
    // tree in the same order. Adding or removing a widget between two calls would shift the
    // entries and fail the comparison.
    QStringList out;
    for (auto* s : app.Main().findChildren<QAbstractSlider*>())
        out << s->objectName() + "=" + QString::number(s->value());
    for (auto* b : app.Main().findChildren<QAbstractButton*>())
        if (b->isCheckable()) out << b->objectName() + (b->isChecked() ? "=on" : "=off");
    // An editable combo box owns an inner line edit; the parent check skips it, which keeps the
    // file lists' texts out.
    for (auto* e : app.Main().findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(e->parentWidget())) out << e->objectName() + "=" + e->text();
    return out;
}

// The menu's items as the user meets them: enabled and named after the event loop ran.
// The I2C monitor's tooltip on its newest write.
QString NewestCause(TestApp& app) {
    // The model is flushed before counting rows so that transfers still waiting in it are
    // included. The search then walks up from the last row past reads and other records, and stops
    // at row 0 even when that is not a write.
    TransferTableModel& model = app.App().MonitorForm().Model();
    model.Flush();
    int row = model.rowCount() - 1;
    while (row > 0 && model.RecordAt(row)->kind != vqm::TransferRecord::Kind::Write) --row;
    return model.data(model.index(row, TransferTableModel::Name), Qt::ToolTipRole).toString();
}

// Events are processed before the lookup, so an enabled state or text read from the returned
// action already reflects the change just made. A caller that keeps the pointer across further
// changes has to let the events run again.
QAction* Act(TestApp& app, const char* name) {
    QApplication::processEvents();
    return app.Find<QAction>(name);
}

// The writes, each register once: the refresh after a replay sends a control again when
// its position moved (as any refresh does), with the same bytes.
QStringList Registers(TestApp& app) {
    // Duplicates are judged on the whole text, and the first occurrence stays in place. The order
    // of the first writes is therefore kept, and one register sent with two different values, such
    // as 0f:ff and 0f:00, still gives two entries.
    QStringList out = app.Writes();
    out.removeDuplicates();
    return out;
}

// click() takes the user's path through the button's signals and does nothing on a disabled
// button. The lookup result is not checked, so the name must exist.
void Click(TestApp& app, const QString& name) { app.Find<QAbstractButton>(name)->click(); }

// Both arguments are captured by value because the returned action outlives the data function that
// builds it. The panel is opened when the row runs, on that row's own TestApp, before the change
// itself.
Action Show(const QString& panelButton, Action then) {
    return [panelButton, then](TestApp& app) {
        Click(app, panelButton);
        then(app);
    };
}

// The entry has to be selected before the button is pressed, since the button loads what the box
// shows. The text must match the entry's letter case: the list says LOUDNESS48.LD774X while the
// step is named after Loudness48.LD774x.
void LoadListed(TestApp& app, const QString& combo, const QString& file, const QString& button) {
    app.Find<QComboBox>(combo)->setCurrentText(file);
    Click(app, button);
}

}  // namespace

// Needed for std::function to serve as a test column and to be fetched by QFETCH. The macro
// specialises a Qt template, so it stands outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Action)

class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void editMenuSitsBetweenFileAndTools() {
        TestApp app;
        const QList<QAction*> menus = app.Main().Ui().suiMainMenu1->actions();
        QStringList titles;
        // Each top-level entry must own a menu, as its menu() is used without a check.
        for (QAction* a : menus) titles << a->menu()->objectName();
        const int edit = titles.indexOf("EditMenu");
        QCOMPARE(titles.at(edit - 1), QString("FileMenu"));
        QCOMPARE(titles.at(edit + 1), QString("ToolsMenu"));
        QCOMPARE(Act(app, "UndoAction")->shortcut(), QKeySequence("Ctrl+Z"));
        // The order matters in this comparison: the first shortcut is the one a menu displays, the
        // second is an alternative.
        QCOMPARE(Act(app, "RedoAction")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
        for (const char* name : {"HistoryAction", "StoreAAction", "StoreBAction", "ToggleABAction"})
            QVERIFY(Act(app, name));
        // Nothing to undo after start-up: the history begins with the device as found.
        QVERIFY(!Act(app, "UndoAction")->isEnabled());
        QVERIFY(!Act(app, "ToggleABAction")->isEnabled());
    }

    // An empty step text means that the row checks the undo itself but not the wording of the menu
    // item.
    void userChangeUndoneAndRedone_data() {
        QTest::addColumn<Action>("change");
        QTest::addColumn<QString>("step");
        QTest::newRow("volume") << Show("VolumesuiButton", [](TestApp& app) {
            app.Find<QSlider>("Ch3VTrackBar")->setValue(200);
        }) << "Ch3 volume";
        // Five moves, 100, 120, 140, 160 and 180, stand for one drag. They must merge into one
        // step, because the test expects exactly one for the whole change.
        QTest::newRow("volume drag") << Show("VolumesuiButton", [](TestApp& app) {
            for (int v = 100; v <= 180; v += 20) app.Find<QSlider>("Ch3VTrackBar")->setValue(v);
        }) << "Ch3 volume";
        // The bar jumps to whichever end it is not at, so the value changes wherever the tone
        // starts. Setting the current value again would emit no signal and record nothing.
        QTest::newRow("tone") << Show("TonesuiButton", [](TestApp& app) {
            QSlider* bar = app.Find<QSlider>("BassToneTrackBar1");
            bar->setValue(bar->value() == bar->minimum() ? bar->maximum() : bar->minimum());
        }) << "";
        // The button clicked is one that is not yet chosen: index 0 leads to button 1, any other
        // index to button 0.
        QTest::newRow("data format") << Show("DataClockControlsuiButton", [](TestApp& app) {
            RadioGroup* g = app.Find<RadioGroup>("SerialFormatRadioGroup");
            g->button(g->itemIndex() == 0 ? 1 : 0)->click();
        }) << "";
        QTest::newRow("bank select") << Show("ConfigControlsuiButton", [](TestApp& app) {
            RadioGroup* g = app.Find<RadioGroup>("BankSelectRadioGroup");
            g->button(g->itemIndex() == 0 ? 1 : 0)->click();
        }) << "";
        // The field's old text is selected first so that the typed 0.25 replaces it instead of
        // being added to it. Nothing counts as the change until the Apply button is clicked.
        QTest::newRow("mixer through the gain window") << Show("MixersuiButton", [](TestApp& app) {
            app.Find<QToolButton>("DAP1Ch1SpeedButton")->click();
            QLineEdit* edit = app.Main().GainForm()->findChild<QLineEdit*>("FloatEdit1");
            edit->selectAll();
            QTest::keyClicks(edit, "0.25");
            app.Main().GainForm()->findChild<QPushButton*>("ApplyBitBtn")->click();
        }) << "gain of Input mixer DAP1";
        QTest::newRow("loudness file") << Show("LoudnesssuiButton", [](TestApp& app) {
            LoadListed(app, "LoudnessFileLoadComboBox", "LOUDNESS48.LD774X", "LoudnessFileLoadsuiButton");
        }) << "load Loudness48.LD774x";
        QTest::newRow("eq file") << Show("EQsuiButton", [](TestApp& app) {
            LoadListed(app, "EQFileLoadComboBox", "JAZZ48.EQ774X", "EQFileLoadsuiButton");
        }) << "load JAZZ48.EQ774X";
        QTest::newRow("drc mode") << Show("DRCsuiButton", [](TestApp& app) {
            RadioGroup* g = app.Find<RadioGroup>("DRCControlRadioGroup");
            g->button(g->itemIndex() == 1 ? 0 : 1)->click();
        }) << "DRC mode";
        // setCurrentIndex only places the box; it does not emit activated, which Qt reserves for
        // the user. The Down key then moves from index 1 to 2 and does emit it.
        QTest::newRow("bass management preset") << Show("BassMansuiButton", [](TestApp& app) {
            QComboBox* presets = app.Find<QComboBox>("BassMansuiComboBox");
            presets->setCurrentIndex(1);
            QTest::keyClick(presets, Qt::Key_Down);  // the user picks the next preset
        }) << "";
    }
    void userChangeUndoneAndRedone() {
        QFETCH(Action, change);
        QFETCH(QString, step);
        TestApp app;
        const QStringList device = DeviceState(app);
        change(app);
        const QStringList changedDevice = DeviceState(app);
        const QStringList changedControls = Controls(app);
        // Without a real change on the device, the comparison after the undo would pass while
        // proving nothing.
        QVERIFY(changedDevice != device);
        vqm::TChangeHistory& history = app.App().Edit().History();
        QCOMPARE(history.UndoSteps().size(), size_t{1});  // one user action, one step
        QApplication::processEvents();
        if (!step.isEmpty()) QCOMPARE(Act(app, "UndoAction")->text(), "&Undo " + step);

        Act(app, "UndoAction")->trigger();
        // All saved registers are compared, so a change that touches several of them, such as a
        // file load, must come back completely and not just where the open panel shows it.
        QCOMPARE(DeviceState(app), device);
        // The controls show the restored state: as a refresh from the device would.
        const QStringList undoneControls = Controls(app);
        // The control state was taken before this click. Had the undo left a control stale, the
        // refresh made by RESET would move it and the two lists would differ.
        Click(app, "RESETsuiButton");
        QCOMPARE(Controls(app), undoneControls);
        QCOMPARE(DeviceState(app), device);
        QVERIFY(!Act(app, "UndoAction")->isEnabled());  // RESET starts a new history
    }

    void redoReappliesAndANewChangeDropsIt() {
        TestApp app;
        Click(app, "VolumesuiButton");
        QSlider* bar = app.Find<QSlider>("Ch3VTrackBar");
        const int start = bar->value();
        bar->setValue(300);
        const QStringList changed = DeviceState(app);
        Act(app, "UndoAction")->trigger();
        QCOMPARE(bar->value(), start);
        // The slider moved back during the undo. That move must not be recorded as a user change,
        // since a new change would drop the redo step.
        QVERIFY(Act(app, "RedoAction")->isEnabled());
        QCOMPARE(Act(app, "RedoAction")->text(), QString("&Redo Ch3 volume"));
        app.ClearTrace();
        Act(app, "RedoAction")->trigger();
        QCOMPARE(DeviceState(app), changed);
        QCOMPARE(bar->value(), 300);
        // 300 is 0x012c, so the last two bytes are 01 2c, in channel 3's volume register d3.
        // Repeated sends with the same bytes are folded by Registers.
        QCOMPARE(Registers(app), QStringList{"d3:00 00 01 2c"});
        QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(), QString("Redone: Ch3 volume"));
        Act(app, "UndoAction")->trigger();
        // The undo just before has made the step redoable again; changing another channel must
        // still discard it.
        app.Find<QSlider>("Ch4VTrackBar")->setValue(10);
        QVERIFY(!Act(app, "RedoAction")->isEnabled());
    }

    void fileLoadUndoneRestoresEveryRegisterMutedAround() {
        TestApp app;
        app.Main().Image().SetRegister(0x0F, std::vector<uint8_t>{0x04});
        app.Main().Image().SendRegister(0x0F);  // the user's mute of channel 3
        app.App().Edit().History().Clear();
        const QStringList device = DeviceState(app);
        app.dialogs.openAnswers.push_back(app.Path("VQM7740BassManTwo.cfg"));
        Act(app, "ConfigFileL")->trigger();
        QVERIFY(DeviceState(app) != device);
        QApplication::processEvents();
        QCOMPARE(Act(app, "UndoAction")->text(), QString("&Undo load VQM7740BassManTwo.cfg"));
        QCOMPARE(NewestCause(app), QString("Sent for: load VQM7740BassManTwo.cfg"));
        app.ClearTrace();
        Act(app, "UndoAction")->trigger();
        QCOMPARE(NewestCause(app), QString("Sent for: undo of load VQM7740BassManTwo.cfg"));
        QCOMPARE(DeviceState(app), device);
        const QStringList writes = app.Writes();
        QCOMPARE(writes.first(), QString("0f:ff"));
        QCOMPARE(writes.last(), QString("0f:04"));  // back as the user had it, not unmuted
    }

    void linkFailureHalfwayThroughAnUndo() {
        TestApp app;
        const QStringList device = DeviceState(app);
        app.dialogs.openAnswers.push_back(app.Path("VQM7740BassManTwo.cfg"));
        Act(app, "ConfigFileL")->trigger();
        const QStringList loaded = DeviceState(app);
        vqm::TChangeHistory& history = app.App().Edit().History();
        const size_t registers = history.UndoSteps().back().registers.size();
        // With more than four registers in the step, a failure after two of them surely leaves
        // some still to be undone.
        QVERIFY(registers > 4);
        // The mute, then two registers go back; the fourth transfer fails.
        app.Device().FailFromTransfer(app.Device().TransferCount() + 4);
        Act(app, "UndoAction")->trigger();
        QCOMPARE(app.Main().LabelStatusUnits()->text(), QString("I2C Error"));
        QVERIFY(app.Find<QLabel>("HelpfulCommentsLabel")->text().startsWith("Undo stopped"));
        // The history holds what the device received: two registers undone, the rest not.
        QCOMPARE(history.RedoSteps().size(), size_t{1});
        // The step is split: two registers move to the redo side, while the remaining ones stay
        // together as a step that can still be undone.
        QCOMPARE(history.RedoSteps().back().registers.size(), size_t{2});
        QCOMPARE(history.UndoSteps().size(), size_t{1});
        int differing = 0;
        const QStringList now = DeviceState(app);
        // Counts registers that match neither the loaded nor the original state. Those already
        // undone equal the original, those not reached equal the loaded file, and 0f stands at ff
        // between them.
        for (int i = 0; i < now.size(); ++i) differing += now[i] != loaded[i] && now[i] != device[i];
        QCOMPARE(differing, 1);  // only the mute register, left on by the failure
        // With the link back, the rest goes too.
        app.Device().FailFromTransfer(0);
        // The device change is announced after the failure is lifted and before the undo is tried
        // again.
        app.deviceChanges.Fire();
        Act(app, "UndoAction")->trigger();
        QCOMPARE(DeviceState(app), device);
    }

    void historyListGoesBackAndForth() {
        TestApp app;
        const QStringList device = DeviceState(app);
        Click(app, "VolumesuiButton");
        app.Find<QSlider>("Ch3VTrackBar")->setValue(200);
        // Closes the Ch3 step, so the next move starts an entry of its own.
        app.App().Edit().History().BreakCoalescing();
        app.Find<QSlider>("Ch5VTrackBar")->setValue(210);
        const QStringList both = DeviceState(app);
        Act(app, "HistoryAction")->trigger();
        auto* list = app.Find<QListWidget>("HistoryList");
        // Two steps give three rows, because row 0 stands for the state before the first of them.
        // The current row marks the state in force.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(1)->text(), QString("Ch3 volume"));
        QCOMPARE(list->currentRow(), 2);
        emit list->itemActivated(list->item(0));
        QCOMPARE(DeviceState(app), device);
        QCOMPARE(list->currentRow(), 0);
        // An undone step stays in the list with a suffix, which is what lets a later activation of
        // row 2 redo both steps at once.
        QCOMPARE(list->item(2)->text(), QString("Ch5 volume  (undone)"));
        emit list->itemActivated(list->item(2));
        QCOMPARE(DeviceState(app), both);
    }

    void abSwitchWritesOnlyTheDifferingRegisters() {
        TestApp app;
        Click(app, "VolumesuiButton");
        QSlider* bar = app.Find<QSlider>("Ch3VTrackBar");
        const int a = bar->value();
        Act(app, "StoreAAction")->trigger();
        bar->setValue(250);
        // Storing B leaves B as the live side, so the first switch goes to A.
        Act(app, "StoreBAction")->trigger();
        QVERIFY(Act(app, "ToggleABAction")->isEnabled());
        app.ClearTrace();
        Act(app, "ToggleABAction")->trigger();
        // The start level is split into its high and low byte; a level of 72 would give d3:00 00
        // 00 48.
        QCOMPARE(Registers(app), QStringList{QString::asprintf("d3:00 00 %02x %02x", a >> 8, a & 0xFF)});
        QCOMPARE(bar->value(), a);
        QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(),
                 QString("Snapshot A is live (1 register written)."));
        // Muted around the writes when chosen, the mutes coming back as they were.
        Act(app, "MuteABAction")->trigger();
        app.ClearTrace();
        Act(app, "ToggleABAction")->trigger();
        // ff and 00 are different texts, so both mute writes survive the folding and the order
        // mute, level, unmute is checked. 250 is 0xfa.
        QCOMPARE(Registers(app), (QStringList{"0f:ff", "d3:00 00 00 fa", "0f:00"}));
        QCOMPARE(bar->value(), 250);
        // Switching is a step of its own.
        QApplication::processEvents();
        QCOMPARE(Act(app, "UndoAction")->text(), QString("&Undo switch to B"));
        // Each snapshot saves as a whole-configuration file.
        app.dialogs.saveAnswers.push_back(app.Path("a.cfg"));
        Act(app, "SaveAAction")->trigger();
        QFile file(app.Path("a.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        // B is live at this point with level 250, so finding A's level shows that the file comes
        // from the stored snapshot and not from the current image.
        QVERIFY(text.contains(QString::asprintf("Xd3 00 00 %02x %02x", a >> 8, a & 0xFF), Qt::CaseInsensitive));
    }

    // Once the chip no longer holds the live snapshot, the message line names what changed
    // it: going back in the history as an undo, going forward as a redo (not the refresh
    // that shows it, which writes nothing).
    void theSnapshotMessageSaysUndoOrRedoAsItWas() {
        TestApp app;
        Click(app, "VolumesuiButton");
        app.Find<QSlider>("Ch3VTrackBar")->setValue(250);
        QApplication::processEvents();
        const struct {
            int undoCount;
            const char* said;
        } steps[] = {{0, "undo of Ch3 volume"}, {1, "redo of Ch3 volume"}};
        for (const auto& step : steps) {
            Act(app, "StoreAAction")->trigger();
            app.ClearTrace();
            app.App().Edit().GoTo(step.undoCount);
            // The replay's one write; the controls that follow it only show it.
            QCOMPARE(app.Writes(), QStringList{step.undoCount == 0 ? "d3:00 00 00 48"
                                                                   : "d3:00 00 00 fa"});
            QApplication::processEvents();
            QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(),
                     QStringLiteral("The chip no longer holds snapshot A: %1 changed it since.")
                         .arg(step.said));
        }
    }
};

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
