// The fit in the Parametric EQ window: locked rows stay, the fitted rows wait for Apply
// (or, with Live on, reach the chip as one undo step), and a result that arrives after
// the rows were edited is dropped; the fit's figures leave the screen once the
// measurement, the channel or the rate they describe is no longer shown.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include <fstream>
#include <sstream>

#include "Ctl.h"
#include "TestHarness.h"
#include "app/Application.h"
#include "app/EditActions.h"
#include "app/Mainunit.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "coeff/NumberText.h"
#include "ops/ChangeHistory.h"
#include "regimage/Configdataunit.h"
#include "windows/EqFitPanel.h"
#include "windows/MeasurementPanel.h"
#include "windows/ParametricEqForm.h"
#include "windows/ParametricEqFormUi.h"

using namespace vqm::gui;

namespace {

ParametricEqForm* Open(TestApp& app) {
    app.Find<QAction>("ParametricEqMenuItem")->trigger();
    QApplication::processEvents();
    return app.Main().findChild<ParametricEqForm*>("ParametricEqForm");
}

// A loudspeaker measurement as REW exports it: a 9 dB room mode at 70 Hz and a 5 dB dip
// at 2.5 kHz.
std::string Measurement() {
    std::string text = "* Measurement data measured by REW V5.20\n* Freq(Hz) SPL(dB) Phase(degrees)\n";
    for (double f = 10.0; f < 24000.0; f *= std::pow(2.0, 1.0 / 48.0)) {
        const double db = 85.0 + 9.0 / (1.0 + std::pow(std::log2(f / 70.0) / 0.2, 2.0)) -
                          5.0 / (1.0 + std::pow(std::log2(f / 2500.0) / 0.5, 2.0));
        text += QString::asprintf("%.3f %.3f 0.0\n", f, db).toStdString();
    }
    return text;
}

std::vector<std::vector<uint8_t>> ChannelBytes(TestApp& app, int channel) {
    std::vector<std::vector<uint8_t>> out;
    for (int q = 0; q < vqm::kDesignBiquads; ++q) {
        const vqm::RegisterBytes b = app.Main().Image().GetRegister(vqm::TEQ::BiquadSubaddress(channel, q));
        out.emplace_back(b.begin(), b.begin() + vqm::kBiquadByteCount);
    }
    return out;
}

vqm::ChannelDesign LockedShelfInQ1() {
    vqm::ChannelDesign d;
    d.rows[0].type = vqm::FilterType::HighShelf;
    d.rows[0].frequencyHz = 8000;
    d.rows[0].gainDb = -1.5;
    return d;
}

// A fit that finishes at once: the rows as given, with figures to show.
vqm::FitResult QuickFit(const vqm::FitRequest& r, const vqm::FitProgress&) {
    vqm::FitResult result;
    result.ok = true;
    result.design = r.design;
    result.before.rmsDb = 3.0;
    result.after.rmsDb = 1.0;
    result.rangeLowHz = 20.0;
    result.rangeHighHz = 20000.0;
    return result;
}

}  // namespace

class EqFitWindowTest : public QObject {
    Q_OBJECT
private slots:
    void fitKeepsLockedRowsAndWaitsForApply() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        QVERIFY(form);
        EqFitPanel* panel = form->FitPanel();
        QVERIFY(panel);
        QVERIFY(!panel->FitButton->isEnabled());  // no measurement yet
        form->SetDesign(LockedShelfInQ1());
        QVERIFY(form->Measurement()->LoadMeasurementText(Measurement(), "speaker.txt"));
        QVERIFY(panel->FitButton->isEnabled());
        panel->LockCheckBoxes[0]->setChecked(true);
        const auto before = ChannelBytes(app, 0);
        QSignalSpy finished(panel, &EqFitPanel::fitFinished);
        QTest::mouseClick(panel->FitButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        const vqm::ChannelDesign& d = form->Design();
        QCOMPARE(d.rows[0].type, vqm::FilterType::HighShelf);
        QCOMPARE(d.rows[0].gainDb, -1.5);
        // Up to the six free rows; a row whose filter would only cancel a neighbour stays off.
        int peaks = 0;
        for (const vqm::FilterParams& p : d.rows) peaks += p.type == vqm::FilterType::Peak;
        QVERIFY(peaks >= 2 && peaks <= 6);
        const auto result = finished.at(0).at(0).value<vqm::FitResult>();
        QVERIFY(result.after.rmsDb < 0.5 * result.before.rmsDb);
        QVERIFY(form->Ui().MessageLabel->text().contains("Apply writes it"));
        QCOMPARE(ChannelBytes(app, 0), before);  // nothing written yet
    }

    void liveFitIsOneUndoStep() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->Ui().LiveCheckBox->setChecked(true);
        QVERIFY(form->Measurement()->LoadMeasurementText(Measurement(), "speaker.txt"));
        vqm::TChangeHistory& history = app.App().Edit().History();
        history.Clear();
        const auto before = ChannelBytes(app, 0);
        QSignalSpy finished(form->FitPanel(), &EqFitPanel::fitFinished);
        QTest::mouseClick(form->FitPanel()->FitButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        const auto after = ChannelBytes(app, 0);
        QVERIFY(after != before);
        for (int q = 0; q < vqm::kDesignBiquads; ++q) {
            const vqm::SectionBytes& want = form->Result().rows[static_cast<std::size_t>(q)].bytes;
            QCOMPARE(after[static_cast<std::size_t>(q)], std::vector<uint8_t>(want.begin(), want.end()));
        }
        QCOMPARE(history.UndoSteps().size(), size_t{1});
        QVERIFY(history.Undo());
        QCOMPARE(ChannelBytes(app, 0), before);
    }

    // The window and vqm7740ctl eq-fit answer the same question alike: one measurement
    // file, the same target, range, limits and smoothing (1/6 octave here, the window's
    // choice), give the same filters and the same RMS figure.
    void windowAndCliGiveTheSameFilters() {
        // Left alone, both smooth alike.
        QCOMPARE(MeasurementPanel::ChannelTuning{}.smoothing, vqm::kDefaultFitSmoothing);
        QTemporaryDir dir;
        const QString file = dir.filePath("speaker.txt");
        {
            std::ofstream out(file.toStdString());
            out << Measurement();
        }
        TestApp app;
        ParametricEqForm* form = Open(app);
        EqFitPanel* panel = form->FitPanel();
        QVERIFY(form->Measurement()->LoadMeasurementText(Measurement(), "speaker.txt"));
        auto* smoothing = form->Measurement()->findChild<QComboBox*>("SmoothingComboBox");
        QVERIFY(smoothing);
        smoothing->setCurrentIndex(smoothing->findData(6));
        panel->RangeLowSpinBox->setValue(30);
        panel->RangeHighSpinBox->setValue(16000);
        panel->MaxBoostSpinBox->setValue(4);
        QSignalSpy finished(panel, &EqFitPanel::fitFinished);
        QTest::mouseClick(panel->FitButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        const auto window = finished.at(0).at(0).value<vqm::FitResult>();
        QVERIFY(window.ok);

        std::ostringstream out, err;
        const std::string channelFile = dir.filePath("FIT.EQ774X").toStdString();
        QVERIFY(QFile::copy(QStringLiteral(VQM_DATA_DIR "/VQM7740.addr"), dir.filePath("VQM7740.addr")));
        const vqmctl::Environment env;
        const int code = vqmctl::Run({"--dir", dir.path().toStdString(), "eq-fit", file.toStdString(), "--fs", "48000", "--out", channelFile,
                                      "--smoothing", "1/6", "--range", "30:16000", "--max-boost", "4"},
                                     out, err, env);
        QVERIFY2(code == 0, err.str().c_str());
        std::ostringstream expected;
        for (std::size_t i = 0; i < window.design.rows.size(); ++i) {
            const vqm::FilterParams& p = window.design.rows[i];
            if (p.type != vqm::FilterType::Peak) continue;
            expected << "Q" << i + 1 << " Peak " << vqm::FixedText(p.frequencyHz, 1) << " Hz "
                     << vqm::FixedText(p.gainDb, 2) << " dB Q " << vqm::FixedText(p.q, 3) << "\n";
        }
        const std::string cli = out.str();
        QCOMPARE(QString::fromStdString(cli.substr(0, expected.str().size())), QString::fromStdString(expected.str()));
        QVERIFY2(cli.find("RMS " + vqm::FixedText(window.before.rmsDb, 2) + " dB before, " +
                          vqm::FixedText(window.after.rmsDb, 2) + " dB after") != std::string::npos,
                 cli.c_str());
    }

    // Alt+letter must reach one control: every access key of the window (table, measurement
    // area, fit panel, buttons) is its own.
    void accessKeysAreUniqueInTheWindow() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        auto mnemonic = [](const QString& text) -> QChar {
            const int at = text.indexOf('&');
            return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
        };
        QMap<QChar, QString> seen;
        bool fitPanelHasKeys = false;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            const QChar key = mnemonic(text);
            if (key.isNull()) continue;
            fitPanelHasKeys |= form->FitPanel()->isAncestorOf(w);
            QVERIFY2(!seen.contains(key), qPrintable(text + " vs " + seen.value(key)));
            seen.insert(key, text);
        }
        QVERIFY(fitPanelHasKeys);
    }

    void resultAfterAnEditIsDropped() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        QVERIFY(form->Measurement()->LoadMeasurementText(Measurement(), "speaker.txt"));
        std::atomic<bool> release{false};
        form->FitPanel()->SetFitFunction([&release](const vqm::FitRequest& r, const vqm::FitProgress& p) {
            while (!release) {
                if (!p(0.1)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return vqm::FitChannel(r);
        });
        QSignalSpy finished(form->FitPanel(), &EqFitPanel::fitFinished);
        QTest::mouseClick(form->FitPanel()->FitButton, Qt::LeftButton);
        form->SetDesign(LockedShelfInQ1());  // an edit while the fit runs
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QCOMPARE(form->Design().rows[0].type, vqm::FilterType::HighShelf);
        QCOMPARE(form->Design().rows[1].type, vqm::FilterType::Off);
        QVERIFY(form->Ui().MessageLabel->text().contains("changed while the fit ran"));
    }

    // The deviation line describes one measurement at one rate.
    void fitSummaryGoesWithWhatItDescribes() {
        using Change = std::function<void(TestApp&, ParametricEqForm*)>;
        const std::vector<std::pair<const char*, Change>> cases{
            {"another measurement",
             [](TestApp&, ParametricEqForm* f) {
                 QVERIFY(f->Measurement()->LoadMeasurementText(Measurement(), "again.txt"));
             }},
            {"measurement cleared",
             [](TestApp&, ParametricEqForm* f) { f->Measurement()->ClearMeasurementButton->click(); }},
            {"another channel",
             [](TestApp&, ParametricEqForm* f) {
                 f->Ui().ChannelComboBox->setCurrentIndex(1);
                 emit f->Ui().ChannelComboBox->activated(1);
             }},
            {"another rate",
             [](TestApp& a, ParametricEqForm*) { a.Main().DataClocks().SetClockCodes(5, 0); }},
        };
        for (const auto& [name, change] : cases) {
            TestApp app;
            ParametricEqForm* form = Open(app);
            QVERIFY(form->Measurement()->LoadMeasurementText(Measurement(), "speaker.txt"));
            form->FitPanel()->SetFitFunction(QuickFit);
            QSignalSpy finished(form->FitPanel(), &EqFitPanel::fitFinished);
            QTest::mouseClick(form->FitPanel()->FitButton, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
            QLabel* summary = form->FitPanel()->ResultLabel;
            QVERIFY2(summary->text().contains("RMS deviation"), name);
            change(app, form);
            QTRY_VERIFY2(summary->text().isEmpty(), qPrintable(QString(name) + ": " + summary->text()));
        }
    }

    // A measurement read while the fit runs: the result belongs to the one before, so it
    // changes nothing and shows no figures.
    void resultForAReplacedMeasurementIsDropped() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        QVERIFY(form->Measurement()->LoadMeasurementText(Measurement(), "speaker.txt"));
        std::atomic<bool> release{false};
        form->FitPanel()->SetFitFunction([&release](const vqm::FitRequest& r, const vqm::FitProgress& p) {
            while (!release && p(0.1)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            vqm::FitResult result = QuickFit(r, p);
            result.design.rows[0].type = vqm::FilterType::Peak;
            result.design.rows[0].frequencyHz = 70.0;
            result.design.rows[0].gainDb = -9.0;
            return result;
        });
        QSignalSpy finished(form->FitPanel(), &EqFitPanel::fitFinished);
        QTest::mouseClick(form->FitPanel()->FitButton, Qt::LeftButton);
        QVERIFY(form->Measurement()->LoadMeasurementText(Measurement(), "other.txt"));
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QCOMPARE(form->Design().rows[0].type, vqm::FilterType::Off);
        QVERIFY(form->Ui().MessageLabel->text().contains("changed while the fit ran"));
        QCOMPARE(form->FitPanel()->ResultLabel->text(), QString());
    }
};

QTEST_MAIN(EqFitWindowTest)
#include "tst_eqfitwindow.moc"
