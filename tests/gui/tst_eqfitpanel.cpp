// The Parametric EQ window's fit panel on its own: a quick fit hands its result over
// without showing progress; a slow one shows progress after 300 ms while the event loop
// keeps running, and Cancel stops it with nothing handed over.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <thread>

#include "windows/EqFitPanel.h"

using namespace vqm::gui;

namespace {

vqm::FitRequest Problem() {
    vqm::FitRequest r;
    for (double f = 20.0; f <= 20000.0; f *= std::pow(2.0, 1.0 / 24.0)) {
        r.frequencies.push_back(f);
        r.measuredDb.push_back(80.0 + 6.0 / (1.0 + std::pow(std::log2(f / 200.0) / 0.3, 2.0)));
        r.targetDb.push_back(0.0);
    }
    return r;
}

}  // namespace

class TestEqFitPanel : public QObject {
    Q_OBJECT
private slots:
    void quickFitHandsOverItsResult() {
        EqFitPanel panel;
        panel.show();
        QSignalSpy finished(&panel, &EqFitPanel::fitFinished);
        vqm::FitRequest r = Problem();
        r.limits = panel.Limits();
        QVERIFY(panel.Start(r));
        QVERIFY(!panel.Start(r));  // one at a time
        QVERIFY(!panel.FitButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        const auto result = finished.at(0).at(0).value<vqm::FitResult>();
        QVERIFY(result.ok);
        QVERIFY(result.after.rmsDb < result.before.rmsDb);
        QVERIFY(panel.ResultLabel->text().contains("before"));
        QVERIFY(panel.FitButton->isEnabled());
        QVERIFY(panel.ProgressBar->isHidden());
    }

    void slowFitShowsProgressStaysResponsiveAndCancels() {
        EqFitPanel panel;
        panel.show();
        std::atomic<bool> sawCancel{false};
        panel.SetFitFunction([&sawCancel](const vqm::FitRequest&, const vqm::FitProgress& progress) {
            vqm::FitResult r;
            for (int i = 0; i < 2000; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (!progress(i / 2000.0)) {
                    sawCancel = true;
                    r.cancelled = true;
                    return r;
                }
            }
            r.ok = true;
            return r;
        });
        QSignalSpy finished(&panel, &EqFitPanel::fitFinished);
        QSignalSpy cancelled(&panel, &EqFitPanel::fitCancelled);
        QVERIFY(panel.Start(Problem()));
        QTest::qWait(100);
        QVERIFY(panel.ProgressBar->isHidden());
        // The GUI thread is free: a 20 ms timer fires on time while the fit runs.
        QElapsedTimer clock;
        clock.start();
        bool fired = false;
        QTimer::singleShot(20, [&fired] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(panel.ProgressBar->isVisible(), 2000);
        QVERIFY(panel.CancelButton->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(panel.ProgressBar->value() > 0, 2000);
        QTest::mouseClick(panel.CancelButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(cancelled.count(), 1, 2000);
        QVERIFY(sawCancel);
        QCOMPARE(finished.count(), 0);
        QVERIFY(panel.ProgressBar->isHidden());
        QVERIFY(panel.FitButton->isEnabled());
        QVERIFY(panel.ResultLabel->text().contains("cancelled"));
    }

    void closingDuringAFitWaitsForTheWorker() {
        std::atomic<bool> stopped{false};
        {
            EqFitPanel panel;
            panel.SetFitFunction([&stopped](const vqm::FitRequest&, const vqm::FitProgress& progress) {
                while (progress(0.5)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                stopped = true;
                vqm::FitResult r;
                r.cancelled = true;
                return r;
            });
            QVERIFY(panel.Start(Problem()));
            QTest::qWait(50);
        }
        QVERIFY(stopped);
    }

    void limitsAndLocksComeFromTheControls() {
        EqFitPanel panel;
        panel.RangeLowSpinBox->setValue(40);
        panel.RangeHighSpinBox->setValue(12000);
        panel.MaxBoostSpinBox->setValue(3);
        panel.LockCheckBoxes[2]->setChecked(true);
        // The upper limit for filters and the level loss are the core's defaults until set.
        QCOMPARE(panel.Limits().maxFrequencyHz, vqm::FitLimits{}.maxFrequencyHz);
        QCOMPARE(panel.Limits().maxLossDb, vqm::FitLimits{}.maxLossDb);
        QVERIFY(!panel.Limits().boostBelowRollOff);
        panel.MaxFrequencySpinBox->setValue(8000);
        panel.MaxLossSpinBox->setValue(2.5);
        panel.BoostBelowRollOffCheckBox->setChecked(true);
        const vqm::FitLimits l = panel.Limits();
        QCOMPARE(l.rangeLowHz, 40.0);
        QCOMPARE(l.rangeHighHz, 12000.0);
        QCOMPARE(l.maxFrequencyHz, 8000.0);
        QCOMPARE(l.maxLossDb, 2.5);
        QVERIFY(l.boostBelowRollOff);
        QCOMPARE(l.maxBoostDb, 3.0);
        QVERIFY(panel.Locked()[2]);
        QVERIFY(!panel.Locked()[0]);
        panel.SetAvailable(false, "Open a measurement first");
        QVERIFY(!panel.FitButton->isEnabled());
        QCOMPARE(panel.FitButton->toolTip(), QString("Open a measurement first"));
    }
};

QTEST_MAIN(TestEqFitPanel)
#include "tst_eqfitpanel.moc"
