// The System window's crossover design and alignment: what the dialogs plan is not written
// until Apply, Apply is one undo step, a design that does not fit is refused with its
// reason, an alignment of two measured ways makes the sum flatter, and a cancelled one
// leaves the chip alone.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cmath>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/EditActions.h"
#include "app/Mainunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "ops/ChangeHistory.h"
#include "regimage/Configdataunit.h"
#include "windows/SystemDesign.h"
#include "windows/SystemForm.h"
#include "windows/SystemFormUi.h"

using namespace vqm::gui;

namespace {

SystemForm* Open(TestApp& app) {
    app.Find<QAction>("SystemMenuItem")->trigger();
    auto* form = app.Main().findChild<SystemForm*>("SystemForm");
    if (form) QApplication::processEvents();
    return form;
}

std::string Fixture(const char* name) {
    QFile file(QStringLiteral(VQM_FIXTURE_DIR "/measurement/") + name);
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return file.readAll().toStdString();
}

std::array<vqm::RegisterBytes, vqm::kSlotCount> Slots(TestApp& app) {
    return app.Main().Image().SnapshotContents().slotBytes;
}

// A two-way from input A (S on DAP Ch1 low pass, T on DAP Ch2 high pass, LR4 at 2 kHz)
// designed in the dialog and applied.
CrossoverDialog* DesignTwoWay(SystemForm* form) {
    form->SetWays({0, 1});
    CrossoverDialog* dialog = form->OpenCrossover();
    if (dialog) dialog->Apply();
    return dialog;
}

}  // namespace

class SystemDesignTest : public QObject {
    Q_OBJECT
  private slots:
    void aCrossoverIsPlannedThenAppliedAsOneUndoStep() {
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        QVERIFY(form);
        form->SetWays({0, 1});
        QTest::mouseClick(form->Ui().CrossoverButton, Qt::LeftButton);
        auto* dialog = form->findChild<CrossoverDialog*>("CrossoverDialog");
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->Ways().size(), std::size_t{2});
        const auto before = Slots(app);
        const std::size_t steps = app.App().Edit().History().UndoSteps().size();
        // The plan is shown, nothing is written.
        QVERIFY(dialog->Plan().ok);
        QVERIFY2(dialog->PlanText()->toPlainText().contains("LR4 low pass 2000 Hz in biquads 6-7"),
                 qPrintable(dialog->PlanText()->toPlainText()));
        QVERIFY(dialog->PlanText()->toPlainText().contains("left for EQ: 1-5"));
        // A low pass has no high pass to set, a high pass no low pass.
        QVERIFY(!dialog->Ways()[0].highHz->isEnabled() && dialog->Ways()[0].lowHz->isEnabled());
        QVERIFY(dialog->Ways()[1].highHz->isEnabled() && !dialog->Ways()[1].lowHz->isEnabled());
        QVERIFY(Slots(app) == before);
        // Enter applies (Apply is the default button).
        dialog->activateWindow();
        dialog->Ways()[1].level->setValue(-3.0);
        dialog->Ways()[1].invert->setChecked(true);
        QTest::keyClick(dialog->Ways()[0].channel, Qt::Key_Return);
        QApplication::processEvents();
        QVERIFY(!(Slots(app) == before));
        vqm::TChangeHistory& history = app.App().Edit().History();
        QCOMPARE(history.UndoSteps().size(), steps + 1);
        // What landed is the plan: the biquads and the tweeter's inverted -3 dB mixer word.
        const vqm::CrossoverPlan& plan = dialog->Plan();
        for (const vqm::RegisterWrite& w : plan.writes) {
            const vqm::RegisterBytes now = app.Main().Image().GetRegister(w.first);
            QVERIFY2(std::equal(w.second.begin(), w.second.end(), now.begin()),
                     qPrintable(QString::number(w.first, 16)));
        }
        QVERIFY(std::abs(plan.ways[1].mixerGain + std::pow(10.0, -3.0 / 20.0)) < 1e-6);
        // The window follows the image: the sum is flat in level at the crossover no more
        // (the inverted way cancels), and one undo restores every register.
        QApplication::processEvents();
        QVERIFY(history.Undo());
        QApplication::processEvents();
        QVERIFY(Slots(app) == before);
        // The way's filters as REW / APO text.
        QTest::mouseClick(dialog->Ways()[0].copy, Qt::LeftButton);
        QVERIFY2(QApplication::clipboard()->text().contains("Filter"),
                 qPrintable(QApplication::clipboard()->text()));
        // Escape closes the dialog.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!form->findChild<CrossoverDialog*>("CrossoverDialog") ||
                    !form->findChild<CrossoverDialog*>("CrossoverDialog")->isVisible());
    }

    // The biquads left for EQ keep what they hold: the plan follows a change made to them
    // elsewhere while the dialog is open.
    void thePlanFollowsTheImage() {
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        form->SetWays({0, 1});
        CrossoverDialog* dialog = form->OpenCrossover();
        vqm::TConfigDataUnit& image = app.Main().Image();
        const int sub = vqm::TEQ::BiquadSubaddress(0, 0);
        const vqm::RegisterBytes held = image.GetRegister(sub);
        std::vector<uint8_t> bytes(held.begin(), held.begin() + 20);
        bytes[3] ^= 1;
        image.SetRegister(sub, bytes);
        image.SendRegister(sub);
        QTRY_VERIFY(std::equal(bytes.begin(), bytes.end(),
                               dialog->Plan().ways[0].result.rows[0].bytes.begin()));
    }

    // Designs that cannot be built on the channel: the reason is shown, Apply is off and
    // writes nothing even when called.
    void aDesignThatDoesNotFitIsRefusedWithoutWriting_data() {
        QTest::addColumn<int>("pass");
        QTest::addColumn<int>("order");
        QTest::addColumn<double>("highHz");
        QTest::addColumn<double>("lowHz");
        QTest::addColumn<QString>("why");
        QTest::addRow("band pass LR8 + LR8: eight sections")
            << 2 << 8 << 300.0 << 3000.0 << "biquad";
        QTest::addRow("band pass crossed") << 2 << 2 << 3000.0 << 300.0 << "below its low pass";
        QTest::addRow("LR3 does not exist") << 0 << 3 << 300.0 << 300.0 << "orders 2, 4 and 8";
    }
    void aDesignThatDoesNotFitIsRefusedWithoutWriting() {
        QFETCH(int, pass);
        QFETCH(int, order);
        QFETCH(double, highHz);
        QFETCH(double, lowHz);
        QFETCH(QString, why);
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        form->SetWays({0, 1});
        CrossoverDialog* dialog = form->OpenCrossover();
        CrossoverDialog::WayControls& w = dialog->Ways()[0];
        w.pass->setCurrentIndex(pass);
        w.lowOrder->setValue(order);
        w.highOrder->setValue(order);
        w.highHz->setValue(highHz);
        w.lowHz->setValue(lowHz);
        const auto before = Slots(app);
        QVERIFY(!dialog->Plan().ok);
        QVERIFY2(dialog->PlanText()->toPlainText().startsWith("Does not fit"),
                 qPrintable(dialog->PlanText()->toPlainText()));
        QVERIFY2(dialog->PlanText()->toPlainText().contains(why, Qt::CaseInsensitive),
                 qPrintable(dialog->PlanText()->toPlainText()));
        QVERIFY(!dialog->ApplyButton()->isEnabled());
        QVERIFY(!dialog->Apply());
        QTest::keyClick(w.channel, Qt::Key_Return);
        QVERIFY(Slots(app) == before);
    }

    void anAlignmentMakesTheSumFlatterAsOneUndoStepAndCancelLeavesTheChip() {
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        DesignTwoWay(form);
        QVERIFY(
            form->LoadMeasurementText(0, Fixture("synthetic-woofer.frd"), "synthetic-woofer.frd"));
        QVERIFY(form->LoadMeasurementText(1, Fixture("synthetic-tweeter.frd"),
                                          "synthetic-tweeter.frd"));
        QApplication::processEvents();
        vqm::TChangeHistory& history = app.App().Edit().History();
        const auto before = Slots(app);
        const std::size_t steps = history.UndoSteps().size();

        // Cancelled: the chip is left alone, however the search ends.
        QTest::mouseClick(form->Ui().AlignButton, Qt::LeftButton);
        auto* dialog = form->findChild<AlignDialog*>("AlignDialog");
        QVERIFY(dialog && dialog->isVisible());
        dialog->SectionsSpinBox()->setValue(3);
        QSignalSpy cancelled(dialog, &AlignDialog::alignCancelled);
        QVERIFY(dialog->Start());
        QVERIFY(dialog->Running());
        QVERIFY(dialog->CancelButton()->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);  // cancels the search, keeps the dialog
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!dialog->Running());
        QVERIFY(dialog->isVisible());
        QTest::qWait(1500);
        QVERIFY(!dialog->ApplyButton()->isEnabled());
        QVERIFY(Slots(app) == before);
        QCOMPARE(history.UndoSteps().size(), steps);

        // Run to the end: flatter after than before, then applied as one step.
        dialog->SectionsSpinBox()->setValue(2);
        QSignalSpy finished(dialog, &AlignDialog::alignFinished);
        QVERIFY(dialog->Start());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
        const vqm::AlignmentResult& r = dialog->Result();
        QVERIFY2(r.ok, r.error.c_str());
        QVERIFY(!r.writes.empty());
        QVERIFY2(r.flatnessAfterDb < r.flatnessBeforeDb - 0.2,
                 qPrintable(QString("%1 -> %2").arg(r.flatnessBeforeDb).arg(r.flatnessAfterDb)));
        QVERIFY(Slots(app) == before);  // nothing written by the search
        QVERIFY(dialog->ApplyButton()->isEnabled());
        QTest::keyClick(dialog->SectionsSpinBox(), Qt::Key_Return);  // Apply is the default now
        QApplication::processEvents();
        QCOMPARE(history.UndoSteps().size(), steps + 1);
        for (const vqm::RegisterWrite& w : r.writes) {
            const vqm::RegisterBytes now = app.Main().Image().GetRegister(w.first);
            QVERIFY(std::equal(w.second.begin(), w.second.end(), now.begin()));
        }
        QVERIFY(history.Undo());
        QVERIFY(Slots(app) == before);
    }

    // Sections found for one set of registers are not written over others.
    void anAlignmentFoundBeforeAChangeIsNotApplied() {
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        DesignTwoWay(form);
        QVERIFY(form->LoadMeasurementText(0, Fixture("synthetic-woofer.frd"), "w.frd"));
        QVERIFY(form->LoadMeasurementText(1, Fixture("synthetic-tweeter.frd"), "t.frd"));
        AlignDialog* dialog = form->OpenAlign();
        QSignalSpy finished(dialog, &AlignDialog::alignFinished);
        dialog->SectionsSpinBox()->setValue(1);
        QVERIFY(dialog->Start());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
        QVERIFY(!dialog->Result().writes.empty());
        vqm::TConfigDataUnit& image = app.Main().Image();
        const int sub = vqm::TEQ::BiquadSubaddress(0, 0);
        const vqm::RegisterBytes held = image.GetRegister(sub);
        std::vector<uint8_t> bytes(held.begin(), held.begin() + 20);
        bytes[3] ^= 1;
        image.SetRegister(sub, bytes);
        image.SendRegister(sub);
        const auto changed = Slots(app);
        QVERIFY(!dialog->Apply());
        QVERIFY(Slots(app) == changed);
    }

    void withoutTwoMeasuredWaysThereIsNothingToAlign() {
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        form->SetWays({0, 1});
        QVERIFY(form->LoadMeasurementText(0, Fixture("synthetic-woofer.frd"), "w.frd"));
        AlignDialog* dialog = form->OpenAlign();
        QVERIFY(!dialog->Start());
        QVERIFY(!dialog->Running());
        QVERIFY(!dialog->ApplyButton()->isEnabled());
    }
};

QTEST_MAIN(SystemDesignTest)
#include "tst_systemdesign.moc"
