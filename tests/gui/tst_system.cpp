// The System window: a two-way loudspeaker seen from one input, as a view of the register
// image (it follows changes made anywhere, once per event), its sum beside the power sum,
// driver measurements attached to the ways, and its controls named.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <complex>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "blocks/Toneunit.h"
#include "charts/SystemChart.h"
#include "coeff/FilterDesign.h"
#include "regimage/Configdataunit.h"
#include "windows/SystemForm.h"
#include "windows/SystemFormUi.h"

using namespace vqm::gui;

namespace {

constexpr double kCrossoverHz = 2000.0;

void Trigger(TestApp& app, const char* action) { app.Find<QAction>(action)->trigger(); }

SystemForm* Open(TestApp& app) {
    Trigger(app, "SystemMenuItem");
    auto* form = app.Main().findChild<SystemForm*>("SystemForm");
    if (form) QApplication::processEvents();
    return form;
}

// A 5.23 word, most significant byte first.
void PutWord(std::vector<uint8_t>& bytes, std::size_t word, double value) {
    const auto v = static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 8388608.0)));
    for (int b = 0; b < 4; ++b)
        bytes[4 * word + static_cast<std::size_t>(b)] = static_cast<uint8_t>(v >> (24 - 8 * b));
}

// Writes the input mixer word of input `input` (1 = A) into DAP channel n as a panel
// would: stored and sent, so every observer of the image hears of it.
void SetInputMixerWord(TestApp& app, int n, int input, double gain) {
    vqm::TConfigDataUnit& image = app.Main().Image();
    const int sub = vqm::TMixers::InputMixerSubaddress(n);
    vqm::RegisterBytes reg = image.GetRegister(sub);
    std::vector<uint8_t> bytes(reg.begin(), reg.begin() + 4 * vqm::kInputMixerWordCount);
    PutWord(bytes, static_cast<std::size_t>(input - 1), gain);
    image.SetRegister(sub, bytes);
    image.SendRegister(sub);
}

// One filter in row 0 of DAP channel `channel` (0-based) at the chip's rate, the other rows
// passing.
void WriteChannel(TestApp& app, int channel, vqm::FilterType type, double hz) {
    vqm::ChannelDesign d;
    d.rows[0].type = type;
    d.rows[0].frequencyHz = hz;
    vqm::NormaliseRows(d);
    const vqm::ChannelResult r = vqm::DesignChannel(d, app.Main().DataClocks().GetSampleRateHz());
    QVERIFY(r.ok);
    vqm::TConfigDataUnit& image = app.Main().Image();
    for (int q = 0; q < vqm::kDesignBiquads; ++q) {
        const int sub = vqm::TEQ::BiquadSubaddress(channel, q);
        const auto& bytes = r.rows[static_cast<std::size_t>(q)].bytes;
        image.SetRegister(sub, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        image.SendRegister(sub);
    }
}

// A two-way on input A: S the woofer through DAP Ch1 (LR4 low pass), T the tweeter through
// DAP Ch2 (LR4 high pass), Ch2 fed from A instead of B.
void MakeTwoWay(TestApp& app) {
    SetInputMixerWord(app, 2, 1, 1.0);
    SetInputMixerWord(app, 2, 2, 0.0);
    WriteChannel(app, 0, vqm::FilterType::LinkwitzRileyLowPass, kCrossoverHz);
    WriteChannel(app, 1, vqm::FilterType::LinkwitzRileyHighPass, kCrossoverHz);
}

std::size_t IndexNear(const std::vector<double>& hz, double f) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < hz.size(); ++i)
        if (std::abs(std::log(hz[i] / f)) < std::abs(std::log(hz[best] / f))) best = i;
    return best;
}

double SumDbAt(const SystemForm* form, double f) {
    return 20.0 * std::log10(std::abs(form->Sum().response[IndexNear(form->Frequencies(), f)]));
}

double PowerSumDbAt(const SystemForm* form, double f) {
    return form->PowerSumDb()[IndexNear(form->Frequencies(), f)];
}

}  // namespace

class SystemTest : public QObject {
    Q_OBJECT
  private slots:
    void controlsAreNamedAndReachedFromTheToolsMenu() {
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        QVERIFY(form && form->isVisible() && form->isWindow());
        QCOMPARE(form->windowTitle(), QStringLiteral("System"));
        const char* names[] = {"SystemInputComboBox", "SystemViewComboBox", "SumCheckBox",
                               "PowerSumCheckBox",    "AcousticCheckBox",   "DelaySpinBox",
                               "DelayFitButton",      "SystemChart",        "NotModelledLabel",
                               "SystemMessageLabel",  "SystemCloseButton"};
        for (const char* name : names) QVERIFY2(form->findChild<QWidget*>(name), name);
        for (char letter : {'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'}) {
            for (const char* kind : {"WayCheckBox", "WayNameEdit", "WayMeasurementButton",
                                     "WayClearButton", "WayMeasurementLabel"}) {
                const QString name = QString::fromLatin1(kind) + QChar(letter);
                QVERIFY2(form->findChild<QWidget*>(name), qPrintable(name));
            }
        }
        // Nothing a user reaches goes without a name of its own.
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) &&
                !qobject_cast<QLineEdit*>(w))
                continue;
            if (qobject_cast<QComboBox*>(w->parentWidget())) continue;  // a list's own edit
            QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
        }
        // Each Alt+letter reaches one control.
        QStringList keys;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) text = l->text();
            const int at = text.indexOf('&');
            if (at >= 0 && at + 1 < text.size()) keys << text.mid(at + 1, 1).toUpper();
        }
        QStringList unique = keys;
        unique.removeDuplicates();
        QCOMPARE(keys.size(), unique.size());
        // One window, raised again by the menu.
        QCOMPARE(Open(app), form);
        QCOMPARE(app.Main().findChildren<SystemForm*>().size(), 1);
    }

    void theSumOfALinkwitzRileyPairIsFlatAndThePowerSumShowsTheCrossover() {
        TestApp app;
        app.Main().show();
        MakeTwoWay(app);
        SystemForm* form = Open(app);
        QCOMPARE(form->Ways(), (std::vector<int>{0, 1}));
        QCOMPARE(form->WayPaths().size(), std::size_t{2});
        for (double f : {100.0, 1000.0, kCrossoverHz, 5000.0, 15000.0})
            QVERIFY2(std::abs(SumDbAt(form, f)) < 0.05, qPrintable(QString::number(f)));
        // Each way is -6 dB at the crossover; without interference they would give -3 dB.
        QVERIFY(std::abs(PowerSumDbAt(form, kCrossoverHz) + 3.0) < 0.1);
        const SystemChart* chart = form->findChild<SystemChart*>("SystemChart");
        QStringList labels;
        for (const SystemChart::Trace& t : chart->Traces()) labels << t.label;
        QCOMPARE(labels, (QStringList{"Sum", "Power sum", "S", "T"}));
        form->SetWayName(0, "woofer");
        form->SetWayName(1, "tweeter");
        labels.clear();
        for (const SystemChart::Trace& t : chart->Traces()) labels << t.label;
        QCOMPARE(labels, (QStringList{"Sum", "Power sum", "S woofer", "T tweeter"}));
        // Power sum off: the sum alone over the ways.
        form->Ui().PowerSumCheckBox->click();
        QCOMPARE(chart->Traces().size(), std::size_t{3});
        // The phase view draws wrapped phase and no power sum (it has none).
        form->SetView(SystemForm::View::Phase);
        QCOMPARE(chart->CurrentScale().unit, QStringLiteral("degrees"));
        for (const SystemChart::Trace& t : chart->Traces()) {
            QVERIFY(t.label != "Power sum");
            for (double v : t.y) QVERIFY(!std::isfinite(v) || std::abs(v) <= 180.0 + 1e-9);
        }
    }

    void phaseGroupDelayAndTimeResponsesOfTheTwoWay() {
        TestApp app;
        app.Main().show();
        MakeTwoWay(app);
        SystemForm* form = Open(app);
        const SystemChart* chart = form->findChild<SystemChart*>("SystemChart");
        auto traceOf = [chart](const QString& label) -> const SystemChart::Trace* {
            for (const SystemChart::Trace& t : chart->Traces())
                if (t.label == label) return &t;
            return nullptr;
        };
        // The Linkwitz-Riley pair sums to a second-order all-pass: its phase turns by a
        // whole -360 degrees, without a jump once unwrapped.
        form->SetView(SystemForm::View::UnwrappedPhase);
        const SystemChart::Trace* sum = traceOf("Sum");
        QVERIFY(sum);
        for (std::size_t i = 1; i < sum->y.size(); ++i)
            QVERIFY(std::abs(sum->y[i] - sum->y[i - 1]) < 30.0);
        QVERIFY(std::abs(sum->y.front()) < 2.0);
        QVERIFY(std::abs(sum->y.back() + 360.0) < 10.0);
        QVERIFY(std::abs(sum->y[IndexNear(sum->x, kCrossoverHz)] + 180.0) < 1.0);
        // Its group delay at low frequencies: 2 sqrt(2) / (2 pi fc), 0.225 ms at 2 kHz.
        form->SetView(SystemForm::View::GroupDelay);
        sum = traceOf("Sum");
        QCOMPARE(chart->CurrentScale().unit, QStringLiteral("ms"));
        const double expected = 2.0 * std::sqrt(2.0) / (2.0 * M_PI * kCrossoverHz) * 1000.0;
        QVERIFY2(std::abs(sum->y[IndexNear(sum->x, 20.0)] - expected) < 0.01 * expected,
                 qPrintable(QString::number(sum->y[IndexNear(sum->x, 20.0)])));
        // The delay box belongs to the phase without delay; the first look fits it.
        QVERIFY(!form->Ui().DelaySpinBox->isVisible());
        form->SetView(SystemForm::View::PhaseWithoutDelay);
        QVERIFY(form->Ui().DelaySpinBox->isVisible() && form->Ui().DelayFitButton->isVisible());
        QVERIFY(form->DelaySeconds() > 0.0 && form->DelaySeconds() < 0.001);
        QVERIFY(std::abs(form->Ui().DelaySpinBox->value() - form->DelaySeconds() * 1000.0) <=
                0.00005);
        QVERIFY(chart->CurrentScale().caption.contains("ms removed"));
        form->Ui().DelaySpinBox->setValue(0.0);
        const SystemChart::Trace* raw = traceOf("Sum");
        QVERIFY(std::abs(raw->y.back() + 360.0) < 10.0);  // no delay out: the unwrapped phase
        form->Ui().DelayFitButton->click();
        QVERIFY(form->DelaySeconds() > 0.0);
        // Step responses: the woofer's and the sum's settle at the level at DC, the
        // tweeter's at nothing.
        form->SetView(SystemForm::View::Step);
        QCOMPARE(chart->CurrentScale().axis, SystemChart::Axis::Time);
        QCOMPARE(form->TimeResponses().size(), std::size_t{3});
        QCOMPARE(form->TimeResponses()[0].firstSample, -48);  // 1 ms at 48 kHz
        const double settled[] = {1.0, 0.0, 1.0};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::vector<double>& step = form->TimeResponses()[i].step;
            QVERIFY2(std::abs(step[step.size() / 2] - settled[i]) < 1e-3,
                     qPrintable(QString::number(step[step.size() / 2])));
        }
        QVERIFY(traceOf("Sum") && traceOf("S") && traceOf("T"));
        // The impulse of the sum starts at time 0: nothing before it.
        form->SetView(SystemForm::View::Impulse);
        const vqm::TimeResponse& t = form->TimeResponses().back();
        for (int i = 0; i < 48; ++i)
            QVERIFY(std::abs(t.impulse[static_cast<std::size_t>(i)]) < 1e-6);
        QVERIFY(std::abs(t.impulse[48]) > 0.01);
        // Leaving the time views drops the time responses.
        form->SetView(SystemForm::View::Magnitude);
        QVERIFY(form->TimeResponses().empty());
    }

    void followsAChangeMadeElsewhereOncePerEventAndUndoBringsItBack() {
        TestApp app;
        app.Main().show();
        MakeTwoWay(app);
        SystemForm* form = Open(app);
        QVERIFY(std::abs(SumDbAt(form, kCrossoverHz)) < 0.05);
        const int before = form->RecomputeCount();

        // The tweeter's mixer word inverted in the image, as the gain window would write it:
        // the ways now cancel at the crossover, the power sum does not change.
        SetInputMixerWord(app, 2, 1, -1.0);
        QCOMPARE(form->RecomputeCount(), before);  // not while the event is being handled
        QApplication::processEvents();
        QCOMPARE(form->RecomputeCount(), before + 1);
        QVERIFY2(SumDbAt(form, kCrossoverHz) < -40.0,
                 qPrintable(QString::number(SumDbAt(form, kCrossoverHz))));
        QVERIFY(std::abs(PowerSumDbAt(form, kCrossoverHz) + 3.0) < 0.1);

        Trigger(app, "UndoAction");
        QApplication::processEvents();
        QVERIFY2(std::abs(SumDbAt(form, kCrossoverHz)) < 0.05,
                 qPrintable(QString::number(SumDbAt(form, kCrossoverHz))));
        Trigger(app, "RedoAction");
        QApplication::processEvents();
        QVERIFY(SumDbAt(form, kCrossoverHz) < -40.0);

        // A/B snapshots: in phase as A, inverted as B; each switch is followed.
        Trigger(app, "UndoAction");
        QApplication::processEvents();
        Trigger(app, "StoreAAction");
        SetInputMixerWord(app, 2, 1, -1.0);
        Trigger(app, "StoreBAction");
        Trigger(app, "ToggleABAction");
        QApplication::processEvents();
        QVERIFY(std::abs(SumDbAt(form, kCrossoverHz)) < 0.05);
        Trigger(app, "ToggleABAction");
        QApplication::processEvents();
        QVERIFY(SumDbAt(form, kCrossoverHz) < -40.0);

        // Many registers in one event (a load, a snapshot) are followed once.
        const int now = form->RecomputeCount();
        WriteChannel(app, 0, vqm::FilterType::LinkwitzRileyLowPass, 1000.0);
        WriteChannel(app, 1, vqm::FilterType::LinkwitzRileyHighPass, 1000.0);
        SetInputMixerWord(app, 2, 1, 1.0);
        QApplication::processEvents();
        QCOMPARE(form->RecomputeCount(), now + 1);
        QVERIFY(std::abs(SumDbAt(form, 1000.0)) < 0.05);
        QVERIFY(std::abs(PowerSumDbAt(form, 1000.0) + 3.0) < 0.1);

        // Hidden, it computes nothing; shown again, it shows what the chip holds then.
        form->hide();
        const int hidden = form->RecomputeCount();
        SetInputMixerWord(app, 2, 1, -1.0);
        QApplication::processEvents();
        QCOMPARE(form->RecomputeCount(), hidden);
        Trigger(app, "SystemMenuItem");
        QVERIFY(SumDbAt(form, 1000.0) < -40.0);

        // RESET: the chip's defaults, where Ch2 takes input B and T carries nothing from A.
        const int beforeReset = form->RecomputeCount();
        app.Find<QPushButton>("RESETsuiButton")->click();
        QApplication::processEvents();
        QCOMPARE(form->RecomputeCount(), beforeReset + 1);
        QVERIFY(form->Ui().MessageLabel->text().contains("does not reach T"));
    }

    void anInputThatDoesNotReachAWayAndTheBlocksNotModelledAreSaid() {
        TestApp app;
        app.Main().show();
        SystemForm* form = Open(app);
        // At reset Ch2 takes input B: T carries nothing from A.
        QVERIFY2(form->Ui().MessageLabel->text().contains("does not reach T"),
                 qPrintable(form->Ui().MessageLabel->text()));
        // The tone stage in Ch1's path: listed, plainly.
        vqm::TConfigDataUnit& image = app.Main().Image();
        const int sub = vqm::TTone::BypassSubaddress(1);
        std::vector<uint8_t> tone(8, 0);
        PutWord(tone, 1, 1.0);
        image.SetRegister(sub, tone);
        image.SendRegister(sub);
        QApplication::processEvents();
        QVERIFY2(form->Ui().NotModelledLabel->text().contains("DAP Ch1 tone (0x89)"),
                 qPrintable(form->Ui().NotModelledLabel->text()));
        form->SetWays({1});
        QCOMPARE(form->Ui().NotModelledLabel->text(),
                 QStringLiteral("Every block on these paths is in the model."));
        form->SetInput(2);
        QVERIFY(form->Ui().MessageLabel->text().isEmpty());
    }

    void aDriverMeasurementIsAttachedToAWay() {
        TestApp app;
        app.Main().show();
        MakeTwoWay(app);
        SystemForm* form = Open(app);
        const std::string withPhase =
            "* made for the test\r\n20 80 -10\r\n1000 90 -45\r\n20000 85 -170\r\n";
        QVERIFY(form->LoadMeasurementText(0, withPhase, "woofer.frd"));
        QCOMPARE(form->Measurement(0).Size(), std::size_t{3});
        QCOMPARE(form->Measurement(0).phase.size(), std::size_t{3});
        QVERIFY2(
            form->Ui().MeasurementLabels[0]->text().contains("woofer.frd: magnitude and phase"),
            qPrintable(form->Ui().MeasurementLabels[0]->text()));
        QVERIFY(form->Ui().ClearButtons[0]->isEnabled());
        QVERIFY(!form->Ui().ClearButtons[1]->isEnabled());

        QVERIFY(form->LoadMeasurementText(1, "100 80\n1000 82\n20000 84\n", "tweeter.txt"));
        QVERIFY(form->Measurement(1).phase.empty());
        QVERIFY2(form->Ui().MeasurementLabels[1]->text().contains("magnitude only"),
                 qPrintable(form->Ui().MeasurementLabels[1]->text()));

        // A file that is not a measurement changes nothing and says so.
        QVERIFY(!form->LoadMeasurementText(1, "frequency,level\nabc,def\n", "broken.csv"));
        QCOMPARE(form->Measurement(1).Size(), std::size_t{3});
        QVERIFY2(form->Ui().MessageLabel->text().contains("broken.csv"),
                 qPrintable(form->Ui().MessageLabel->text()));

        form->Ui().ClearButtons[0]->click();
        QVERIFY(form->Measurement(0).Empty());
        QVERIFY(form->Ui().MeasurementLabels[0]->text().isEmpty());
    }

    // With a driver on every way the curves are what the air would carry: each driver's
    // response through its path, and their sum.
    void measuredDriversGiveThePredictedAcousticResponse() {
        TestApp app;
        app.Main().show();
        MakeTwoWay(app);
        SystemForm* form = Open(app);
        // Flat drivers at 80 dB; the tweeter's with the phase of 0.25 ms of delay, half a
        // period at the crossover, the woofer's without.
        std::string woofer, tweeter;
        for (double f = 10.0; f < 30000.0; f *= std::pow(2.0, 1.0 / 24.0)) {
            woofer += QString::asprintf("%.4f 80 0\n", f).toStdString();
            const double degrees = std::remainder(-360.0 * f * 0.00025, 360.0);
            tweeter += QString::asprintf("%.4f 80 %.6f\n", f, degrees).toStdString();
        }
        QVERIFY(form->LoadMeasurementText(0, woofer, "woofer.frd"));
        QVERIFY(!form->Acoustic());  // T has no driver yet: the chip's paths, said so
        QVERIFY2(form->Ui().MessageLabel->text().contains("No driver for T"),
                 qPrintable(form->Ui().MessageLabel->text()));
        QVERIFY(form->LoadMeasurementText(1, tweeter, "tweeter.frd"));
        QVERIFY(form->Acoustic());
        QVERIFY(!form->Driver(1).minimumPhase);
        const SystemChart* chart = form->findChild<SystemChart*>("SystemChart");
        QVERIFY(chart->Traces().back().label.endsWith("(driver)"));
        QVERIFY(chart->CurrentScale().caption.contains("predicted acoustic"));
        // Each way at 80 - 6 dB at the crossover and half a period apart: they cancel there,
        // while their powers still add to 77 dB.
        QVERIFY2(SumDbAt(form, kCrossoverHz) < 60.0,
                 qPrintable(QString::number(SumDbAt(form, kCrossoverHz))));
        QVERIFY(std::abs(PowerSumDbAt(form, kCrossoverHz) - 77.0) < 0.2);
        // Well below the crossover the woofer alone plays: 80 dB.
        QVERIFY(std::abs(SumDbAt(form, 100.0) - 80.0) < 0.1);

        // The tweeter measured with its delay taken out: the ways add again.
        std::string aligned;
        for (double f = 10.0; f < 30000.0; f *= std::pow(2.0, 1.0 / 24.0))
            aligned += QString::asprintf("%.4f 80 0\n", f).toStdString();
        QVERIFY(form->LoadMeasurementText(1, aligned, "tweeter-aligned.frd"));
        QVERIFY(std::abs(SumDbAt(form, kCrossoverHz) - 80.0) < 0.1);

        // A file without phase: the minimum phase of its magnitude, and the row says so.
        QVERIFY(form->LoadMeasurementText(1, "100 80\n1000 82\n20000 84\n", "tweeter.txt"));
        QVERIFY(form->Driver(1).minimumPhase);
        QCOMPARE(form->Driver(1).response.phase.size(), std::size_t{3});
        QVERIFY2(form->Ui().MeasurementLabels[1]->text().contains("minimum phase"),
                 qPrintable(form->Ui().MeasurementLabels[1]->text()));

        // Drivers off: the chip's paths again.
        form->Ui().AcousticCheckBox->click();
        QVERIFY(!form->Acoustic());
        QVERIFY(std::abs(SumDbAt(form, kCrossoverHz)) < 0.05);
    }
};

QTEST_MAIN(SystemTest)
#include "tst_system.moc"
