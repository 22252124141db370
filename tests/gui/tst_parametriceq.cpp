// The Parametric EQ window: dragging a handle and the bytes that reach the chip, live
// writing at most every 50 ms per biquad, refused imports, another rate, copy to a channel.

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "charts/PeqChart.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"
#include "windows/MeasurementPanel.h"
#include "windows/ParametricEqForm.h"
#include "windows/ParametricEqFormUi.h"

using namespace vqm::gui;

namespace {

QString Canonical(const QString& dir) { return QDir(dir).canonicalPath(); }

QString Hex(const vqm::SectionBytes& bytes) {
    QStringList parts;
    for (uint8_t b : bytes) parts << QString::asprintf("%02x", b);
    return parts.join(' ');
}

void Mouse(QWidget* w, QEvent::Type type, QPointF pos) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

ParametricEqForm* Open(TestApp& app) {
    app.Find<QAction>("ParametricEqMenuItem")->trigger();
    auto* form = app.Main().findChild<ParametricEqForm*>("ParametricEqForm");
    if (form) form->resize(900, 700);
    QApplication::processEvents();
    return form;
}

vqm::ChannelDesign OnePeak(double f, double gain, double q) {
    vqm::ChannelDesign d;
    d.rows[0].type = vqm::FilterType::Peak;
    d.rows[0].frequencyHz = f;
    d.rows[0].gainDb = gain;
    d.rows[0].q = q;
    return d;
}

int WritesTo(const QStringList& writes, const QString& sub) {
    int n = 0;
    for (const QString& w : writes) n += w.startsWith(sub + ":");
    return n;
}

// The chip's bytes of a channel's seven biquads, as write records ("51:00 80 ...").
QStringList ChipBiquads(TestApp& app, int channel) {
    QStringList out;
    for (int q = 0; q < vqm::kDesignBiquads; ++q) {
        const int sub = vqm::TEQ::BiquadSubaddress(channel, q);
        std::vector<uint8_t> bytes = app.Device().Register(static_cast<uint8_t>(sub));
        bytes.resize(vqm::kBiquadByteCount);
        QStringList parts;
        for (uint8_t b : bytes) parts << QString::asprintf("%02x", b);
        out << QString::asprintf("%02x:", sub) + parts.join(' ');
    }
    return out;
}

// Apply right after the window followed the chip sends nothing the chip does not hold.
void ApplyWritesNothingNew(TestApp& app, ParametricEqForm* form, const char* when) {
    const QStringList held = ChipBiquads(app, form->ChannelIndex());
    app.ClearTrace();
    form->Ui().ApplyButton->click();
    for (const QString& w : app.Writes())
        QVERIFY2(held.contains(w), qPrintable(QStringLiteral("%1: %2 is new").arg(when, w)));
    QCOMPARE(ChipBiquads(app, form->ChannelIndex()), held);
}

QStringList RowTypes(ParametricEqForm* form) {
    QStringList out;
    for (const vqm::FilterParams& p : form->Design().rows)
        out << QString::fromUtf8(vqm::DescribeFilterType(p.type).name);
    return out;
}

vqm::ChannelDesign TwoPeaks() {
    vqm::ChannelDesign d = OnePeak(120, 5, 1.2);
    d.rows[2].type = vqm::FilterType::Peak;
    d.rows[2].frequencyHz = 3000;
    d.rows[2].gainDb = -4;
    d.rows[2].q = 2.0;
    return d;
}

void Trigger(TestApp& app, const char* action) {
    app.Find<QAction>(action)->trigger();
    QApplication::processEvents();  // the window follows once the event is handled
}

}  // namespace

class TstParametricEq : public QObject {
    Q_OBJECT
private slots:
    void dragAHandleThenApplyWritesTheDesignedBytes() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        form->SetDesign(OnePeak(1000, 0, 1.0));
        PeqChart* chart = form->Ui().Chart;
        app.ClearTrace();

        Mouse(chart, QEvent::MouseButtonPress, chart->ToPixel(1000, 0));
        for (int i = 1; i <= 10; ++i)
            Mouse(chart, QEvent::MouseMove, chart->ToPixel(1000 * std::pow(2.0, i / 10.0), 0.6 * i));
        Mouse(chart, QEvent::MouseButtonRelease, chart->ToPixel(2000, 6));
        QVERIFY(app.Writes().isEmpty());  // not live: nothing written while dragging

        const vqm::FilterParams& p = form->Design().rows[0];
        QVERIFY2(std::fabs(p.frequencyHz / 2000.0 - 1.0) < 0.02, qPrintable(QString::number(p.frequencyHz)));
        QVERIFY2(std::fabs(p.gainDb - 6.0) < 0.3, qPrintable(QString::number(p.gainDb)));

        form->Ui().ApplyButton->click();
        const vqm::ChannelResult expected = vqm::DesignChannel(form->Design(), 48000);
        QVERIFY(expected.ok);
        const QStringList writes = app.Writes();
        QCOMPARE(writes.size(), 7);  // Q1..Q7 of channel 1, through the panel's APPLY path
        QCOMPARE(writes[0], "51:" + Hex(expected.rows[0].bytes));
        QCOMPARE(writes[1], QStringLiteral("52:00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
        // What the EQ graph reads back from those bytes peaks where the handle was put.
        const vqm::BiquadCoefficients c = vqm::ReadBackSection(expected.rows[0].bytes);
        const std::complex<double> z = std::polar(1.0, -2.0 * 3.14159265358979 * p.frequencyHz / 48000.0);
        const double level = 20 * std::log10(std::abs((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 - c.a1 * z - c.a2 * z * z)));
        QVERIFY2(std::fabs(level - p.gainDb) < 0.01, qPrintable(QString::number(level)));
    }

    void wheelChangesQAndTypingChangesTheRow() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(1000, 6, 2.0));
        PeqChart* chart = form->Ui().Chart;
        const QPointF at = chart->ToPixel(1000, 6);
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        QCOMPARE(form->Design().rows[0].q, 2.2);
        QTableWidget* table = form->Ui().FilterTable;
        table->item(0, ParametricEqFormUi::kFrequency)->setText("250");
        table->item(0, ParametricEqFormUi::kGain)->setText("-3.5");
        QCOMPARE(form->Design().rows[0].frequencyHz, 250.0);
        QCOMPARE(form->Design().rows[0].gainDb, -3.5);
        table->item(0, ParametricEqFormUi::kGain)->setText("loud");  // refused, row unchanged
        QCOMPARE(form->Design().rows[0].gainDb, -3.5);
        QCOMPARE(table->item(0, ParametricEqFormUi::kGain)->text(), QStringLiteral("-3.50"));
        table->item(0, ParametricEqFormUi::kOn)->setCheckState(Qt::Unchecked);
        QVERIFY(!form->Design().rows[0].on);
        QCOMPARE(form->Result().rows[0].bytes, vqm::PassThroughBytes());  // off: pass-through
    }

    void liveDraggingWritesEachBiquadAtMostEvery50ms() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(500, 0, 2.0));
        form->Ui().LiveCheckBox->setChecked(true);
        PeqChart* chart = form->Ui().Chart;
        app.ClearTrace();
        QElapsedTimer clock;
        clock.start();
        Mouse(chart, QEvent::MouseButtonPress, chart->ToPixel(500, 0));
        for (int i = 1; i <= 40; ++i) {
            Mouse(chart, QEvent::MouseMove, chart->ToPixel(500 + 10 * i, -0.2 * i));
            QTest::qWait(3);
        }
        const qint64 elapsed = clock.elapsed();
        const int duringDrag = WritesTo(app.Writes(), "51");
        QVERIFY(duringDrag >= 1);
        QVERIFY2(duringDrag <= 1 + elapsed / ParametricEqForm::kLiveIntervalMs + 1,
                 qPrintable(QStringLiteral("%1 writes in %2 ms").arg(duringDrag).arg(elapsed)));
        QCOMPARE(WritesTo(app.Writes(), "52"), 0);  // untouched biquads are not written
        Mouse(chart, QEvent::MouseButtonRelease, chart->ToPixel(900, -8));
        QTest::qWait(2 * ParametricEqForm::kLiveIntervalMs);
        // The last edit reached the chip.
        const vqm::ChannelResult expected = vqm::DesignChannel(form->Design(), 48000);
        const vqm::RegisterBytes image = app.Main().Image().GetRegister(0x51);
        QVERIFY(std::equal(expected.rows[0].bytes.begin(), expected.rows[0].bytes.end(), image.begin()));
        QCOMPARE(app.Writes().last(), "51:" + Hex(expected.rows[0].bytes));
    }

    void aHandleMovedByKeysWritesWhatTheSameDragWrites() {
        // Right then Up on the focused handle, live: one step up in frequency, then in level,
        // each written as a drag's move is. A drag through the same two points is the oracle.
        const double f1 = 1000.0 * std::pow(2.0, 1.0 / 12.0);
        QStringList byKeys, byDrag;
        vqm::FilterParams keyed;
        {
            TestApp app;
            ParametricEqForm* form = Open(app);
            form->SetDesign(OnePeak(1000, 0, 2.0));
            form->Ui().LiveCheckBox->setChecked(true);
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form));
            PeqChart* chart = form->Ui().Chart;
            chart->setFocus(Qt::TabFocusReason);
            QVERIFY(chart->hasFocus());
            QCOMPARE(chart->SelectedRow(), 0);  // entering the chart takes its first handle
            app.ClearTrace();
            QTest::keyClick(chart, Qt::Key_Right);
            QTest::keyClick(chart, Qt::Key_Up);
            QTest::qWait(2 * ParametricEqForm::kLiveIntervalMs);
            byKeys = app.Writes();
            keyed = form->Design().rows[0];

            // What a screen reader finds: the handle, its name and its frequency.
            QAccessibleInterface* handle = QAccessible::queryAccessibleInterface(chart)->child(0);
            QVERIFY(handle);
            QCOMPARE(handle->role(), QAccessible::Slider);
            QCOMPARE(handle->text(QAccessible::Name), QStringLiteral("Filter 1 handle"));
            QCOMPARE(handle->valueInterface()->currentValue().toDouble(), keyed.frequencyHz);
            QVERIFY(handle->state().focused);
            // Its increase action is the Right key.
            handle->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
            QCOMPARE(form->Design().rows[0].frequencyHz, std::round(f1 * std::pow(2.0, 1.0 / 12.0) * 100.0) / 100.0);
        }
        QCOMPARE(keyed.frequencyHz, std::round(f1 * 100.0) / 100.0);
        QCOMPARE(keyed.gainDb, 0.5);
        {
            TestApp app;
            ParametricEqForm* form = Open(app);
            form->SetDesign(OnePeak(1000, 0, 2.0));
            form->Ui().LiveCheckBox->setChecked(true);
            PeqChart* chart = form->Ui().Chart;
            app.ClearTrace();
            Mouse(chart, QEvent::MouseButtonPress, chart->ToPixel(1000, 0));
            Mouse(chart, QEvent::MouseMove, chart->ToPixel(f1, 0));
            Mouse(chart, QEvent::MouseMove, chart->ToPixel(f1, 0.5));
            Mouse(chart, QEvent::MouseButtonRelease, chart->ToPixel(f1, 0.5));
            QTest::qWait(2 * ParametricEqForm::kLiveIntervalMs);
            byDrag = app.Writes();
            QCOMPARE(form->Design().rows[0].frequencyHz, keyed.frequencyHz);
        }
        QCOMPARE(byKeys.size(), 2);
        QCOMPARE(byKeys, byDrag);
    }

    void tabWalksTheHandlesThenLeavesTheChart() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        vqm::ChannelDesign d = OnePeak(100, 3, 1.0);
        d.rows[1] = d.rows[0];
        d.rows[1].frequencyHz = 3000;
        form->SetDesign(d);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        PeqChart* chart = form->Ui().Chart;
        chart->setFocus(Qt::TabFocusReason);
        QCOMPARE(chart->SelectedRow(), 0);
        QTest::keyClick(chart, Qt::Key_Tab);
        QCOMPARE(chart->SelectedRow(), 1);
        QCOMPARE(form->Ui().FilterTable->currentRow(), 1);  // the table follows, as on a click
        QTest::keyClick(chart, Qt::Key_Tab);
        QVERIFY(!chart->hasFocus());
        // A low-pass has no gain to move: Up leaves it where it is.
        d.rows[0].type = vqm::FilterType::LowPass;
        d.rows[0].q = 0.707;
        form->SetDesign(d);
        chart->setFocus(Qt::BacktabFocusReason);
        chart->SetSelectedRow(0);
        const vqm::FilterParams before = form->Design().rows[0];
        QTest::keyClick(chart, Qt::Key_Up);
        QCOMPARE(form->Design().rows[0].q, before.q);
        QCOMPARE(form->Design().rows[0].frequencyHz, before.frequencyHz);
        QTest::keyClick(chart, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(form->Design().rows[0].frequencyHz, std::round(100.0 * std::pow(2.0, -1.0 / 96.0) * 100.0) / 100.0);
    }

    void aRefusedImportChangesNothing() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(100, 3, 1.0));
        QFile f(app.Path("bad.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Filter 1: ON PK Fc 200 Hz Gain 1 dB Q 1\nFilter 2: ON PK Fc 3e Hz Gain 1 dB Q 1\n");
        f.close();
        app.ClearTrace();
        app.dialogs.openAnswers = {app.Path("bad.txt")};
        form->Ui().ImportButton->click();
        QVERIFY(form->Ui().MessageLabel->text().startsWith("bad.txt, line 2: Fc without a number"));
        QCOMPARE(form->Design().rows[0].frequencyHz, 100.0);
        QVERIFY(app.Writes().isEmpty());
    }

    // AutoEq's ten filters: the window asks how many of the first to take, names the
    // filters left out, and a cancel changes nothing.
    void moreFiltersThanBiquadsOffersTheFirstOnes() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(100, 3, 1.0));
        QFile f(app.Path("autoeq.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Preamp: -6.1 dB\nFilter 1: ON LSC Fc 105 Hz Gain 6.4 dB Q 0.70\n");
        for (int k = 2; k <= 10; ++k)
            f.write(QStringLiteral("Filter %1: ON PK Fc %2 Hz Gain 1 dB Q 1\n")
                        .arg(k)
                        .arg(200 * k)
                        .toLatin1());
        f.close();
        QString asked;
        for (int answer : {0, 5}) {
            app.dialogs.openAnswers = {app.Path("autoeq.txt")};
            app.dialogs.execActions.push_back([&asked, answer](QDialog& dialog) {
                auto* count = dialog.findChild<QSpinBox*>("FirstFiltersSpinBox");
                if (!count) return int(QDialog::Rejected);
                asked = dialog.findChild<QLabel*>()->text() + QString::number(count->value());
                if (!answer) return int(QDialog::Rejected);
                count->setValue(answer);
                return int(QDialog::Accepted);
            });
            form->Ui().ImportButton->click();
            QVERIFY2(asked.contains("The file has 10 active filters and a channel has 7 biquads."),
                     qPrintable(asked));
            QVERIFY2(asked.contains("Filter 8 .. Filter 10 (lines 9-11)"), qPrintable(asked));
            QVERIFY(asked.endsWith("7"));  // the most that fit is offered
            if (!answer) {
                QVERIFY(form->Ui().MessageLabel->text().contains("nothing imported"));
                QCOMPARE(form->Design().rows[0].frequencyHz, 100.0);
            }
        }
        QCOMPARE(form->Design().rows[0].type, vqm::FilterType::LowShelf);
        QCOMPARE(form->Design().rows[0].frequencyHz, 105.0);  // the centre, as AutoEq means it
        QCOMPARE(form->Design().rows[4].frequencyHz, 1000.0);
        QCOMPARE(form->Design().rows[5].type, vqm::FilterType::Off);
        const QString message = form->Ui().MessageLabel->text();
        QVERIFY2(message.startsWith("5 filter(s) imported from autoeq.txt.") &&
                     message.contains("Left out 5 active filter(s) after the first 5: Filter 6 .. "
                                      "Filter 10 (lines 7-11). "),
                 qPrintable(message));
        // The shelf's handle sits at its centre, at half its gain.
        const auto& handles = form->Ui().Chart->Handles();
        QCOMPARE(handles[0].frequencyHz, 105.0);
        QCOMPARE(handles[0].gainDb, 3.2);
    }

    void aDesignTheChipCannotHoldIsNotWritten() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        vqm::ChannelDesign d = OnePeak(1000, 3, 1.0);
        d.rows[1].type = vqm::FilterType::HighShelf;
        d.rows[1].frequencyHz = 100;
        d.rows[1].gainDb = 30;  // b0 above 16
        form->SetDesign(d);
        app.ClearTrace();
        form->Ui().ApplyButton->click();
        QVERIFY(app.Writes().isEmpty());
        QVERIFY(form->Ui().MessageLabel->text().contains("Q2: b0 ="));
    }

    void anotherRateDesignsTheSameParametersAgain() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(1000, 6, 2.0));
        form->hide();
        app.Main().DataClocks().SetClockCodes(5, 0);  // 96 kHz
        form->show();
        QCOMPARE(form->SampleRateHz(), 96000.0);
        app.ClearTrace();
        form->Ui().ApplyButton->click();
        const vqm::ChannelResult at96 = vqm::DesignChannel(form->Design(), 96000);
        QCOMPARE(app.Writes()[0], "51:" + Hex(at96.rows[0].bytes));
        QVERIFY(at96.rows[0].bytes != vqm::DesignChannel(form->Design(), 48000).rows[0].bytes);
    }

    // The rate changes while the window is open: read on a channel-mode refresh, and by
    // detection's poll. The rows are
    // designed again before anything is written, and the rate text follows.
    void aRateChangeWhileOpenIsFollowedBeforeWriting() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        vqm::ChannelDesign d;
        d.rows[0].type = vqm::FilterType::HighPass;
        d.rows[0].frequencyHz = 20;
        d.rows[1].type = vqm::FilterType::Peak;
        d.rows[1].frequencyHz = 8000;
        d.rows[1].gainDb = -6;
        d.rows[1].q = 2;
        form->SetDesign(d);
        QCOMPARE(form->Ui().RateLabel->text(), QStringLiteral("Designed for 48 kHz"));

        // The chip reports 96 kHz; a refresh of the channel mode (as after a Data Format
        // change) reads it while the window is open.
        app.Device().SetClockCodes(5, 0);
        app.Main().RefreshChannelMode();
        app.ClearTrace();
        form->Ui().ApplyButton->click();
        const vqm::ChannelResult at96 = vqm::DesignChannel(form->Design(), 96000);
        QCOMPARE(app.Writes().value(0), "51:" + Hex(at96.rows[0].bytes));
        QCOMPARE(app.Writes().value(1), "52:" + Hex(at96.rows[1].bytes));
        QCOMPARE(form->Ui().RateLabel->text(), QStringLiteral("Designed for 96 kHz"));
        // What the chip plays is the design: 3 dB down at the corner, at the chip's rate.
        std::vector<vqm::BiquadCoefficients> played;
        for (int q = 0; q < 2; ++q) {
            const vqm::RegisterBytes b = app.Main().Image().GetRegister(static_cast<uint8_t>(0x51 + q));
            vqm::SectionBytes section{};
            std::copy(b.begin(), b.begin() + vqm::kBiquadByteCount, section.begin());
            played.push_back(vqm::ReadBackSection(section));
        }
        const vqm::MagnitudeResponse r = vqm::CascadeResponse(played, 96000);
        QVERIFY2(std::abs(r.decibels[19] + 3.01) < 0.1, qPrintable(QString::number(r.decibels[19])));

        // Detection: the device now runs at 192 kHz; the poll reads it, the window follows
        // on its own while shown, and live editing writes bytes for 192 kHz.
        app.Device().SetClockCodes(7, 0);
        app.Main().FsPollTimerTimer();
        QTRY_COMPARE_WITH_TIMEOUT(form->Ui().RateLabel->text(), QStringLiteral("Designed for 192 kHz"), 2000);
        QVERIFY(form->Ui().MessageLabel->text().contains("192 kHz"));
        app.ClearTrace();
        form->Ui().LiveCheckBox->setChecked(true);
        vqm::ChannelDesign e = form->Design();
        e.rows[1].gainDb = -5;
        form->SetDesign(e);
        const vqm::ChannelResult at192 = vqm::DesignChannel(e, 192000);
        QVERIFY(app.Writes().contains("52:" + Hex(at192.rows[1].bytes)));
    }

    // A measurement per channel, a target and the prediction through the chip's quantised
    // cascade: a room mode at 50 Hz measured +8 dB, a peak of -8 dB at 50 Hz applied, and
    // the predicted curve lies on the target there while the measured one does not.
    void measuredTargetAndPredictedResponsePerChannel() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        MeasurementPanel* m = form->Measurement();
        QVERIFY(m);
        std::string text = "* Measurement data measured by REW V5.20\n* Freq(Hz), SPL(dB), Phase(degrees)\n";
        const std::vector<double> grid = vqm::LogFrequencies(10, 30000, 48);
        vqm::ChannelDesign mode = OnePeak(50, 8, 4);
        const vqm::ChannelResult room = vqm::DesignChannel(mode, 48000);  // the room, as a filter
        std::vector<vqm::BiquadCoefficients> roomSections;
        for (const auto& r : room.rows) roomSections.push_back(r.ideal);
        for (double f : grid) {
            const std::vector<double> one{f};
            std::vector<double> db{85.0};
            if (f < 24000) vqm::ResponseGrid(one, 48000).CascadeDb(roomSections, db), db[0] += 85.0;
            text += QString::asprintf("%.4f, %.3f, 0.0\n", f, db[0]).toStdString();
        }
        QVERIFY(m->LoadMeasurementText(text, "room.txt"));
        m->SmoothingComboBox->setCurrentIndex(0);  // none
        QCOMPARE(m->MeasuredShown().Size(), grid.size());
        const std::size_t at50 = static_cast<std::size_t>(
            std::lower_bound(grid.begin(), grid.end(), 50.0) - grid.begin());
        QVERIFY(std::abs(m->MeasuredShown().db[at50] - 8.0) < 0.3);   // aligned: 85 dB became 0
        QVERIFY(std::abs(m->PredictedShown().db[at50] - 8.0) < 0.3);  // no filter yet
        QCOMPARE(form->Ui().Chart->Traces().size(), std::size_t{3});

        form->SetDesign(OnePeak(50, -8, 4));
        QVERIFY(std::abs(m->PredictedShown().db[at50]) < 0.3);
        QVERIFY(m->DeviationLabel->text().contains("predicted RMS"));
        // Points at or above fs/2 are not predicted.
        QVERIFY(m->PredictedShown().hz.back() < 24000.0);
        // The prediction is the chip's quantised cascade, at the chip's rate.
        const vqm::ChannelResult chip = vqm::DesignChannel(form->Design(), 48000);
        std::vector<vqm::BiquadCoefficients> held;
        for (const auto& r : chip.rows) held.push_back(r.readBack);
        const vqm::FrequencyResponse expected = vqm::PredictResponse(m->MeasuredShown(), held, 48000);
        QVERIFY(std::abs(m->PredictedShown().db[at50] - m->PredictedOffsetDb() -
                         (expected.db[at50] - m->MeasuredOffsetDb())) < 1e-9);

        // A tilt target, then another channel: it has no measurement; back: still there.
        m->TargetComboBox->setCurrentIndex(1);
        m->TiltSpinBox->setValue(-0.5);
        QVERIFY(std::abs(m->TargetShown()[at50] - (-0.5 * std::log2(50.0 / 1000.0))) < 0.01);
        form->LoadChannel(1);
        QVERIFY(m->MeasuredShown().Empty());
        QVERIFY(form->Ui().Chart->Traces().empty());
        form->LoadChannel(0);
        QCOMPARE(m->MeasuredShown().Size(), grid.size());
        QCOMPARE(m->Tuning().target.kind, vqm::Target::Kind::Tilt);

        // A refused file names its line and changes nothing.
        QVERIFY(!m->LoadMeasurementText("20 80\n40 81\n30 82\n", "bad.txt"));
        QVERIFY(form->Ui().MessageLabel->text().startsWith("bad.txt, line 3:"));
        QCOMPARE(m->Tuning().measurementName, QStringLiteral("room.txt"));
    }

    // An Audio Precision export with a left and a right channel, opened from the window:
    // the dialog offers every measurement format, the window asks which column to read,
    // messages name the file, and the next open starts in the file's folder.
    void aTwoChannelExportAsksForTheColumnAndTheFolderIsKept() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        MeasurementPanel* m = form->Measurement();
        const QString folder = QStringLiteral(VQM_FIXTURE_DIR) + "/measurement";
        const QString apx = folder + "/apx-asr-bowers-wilkins-p7-left-right.csv";
        const QString file = QFileInfo(apx).fileName();

        // Cancelled: nothing read, and the message says which file and why.
        app.dialogs.openAnswers = {apx};
        m->MeasurementButton->click();
        QVERIFY(app.dialogs.openRequests.back().nameFilter.contains("*.csv"));
        QVERIFY(app.dialogs.openRequests.back().nameFilter.contains("*.frd"));
        QCOMPARE(app.dialogs.shown.back().title, QStringLiteral("Level column"));
        QVERIFY(app.dialogs.shown.back().text.contains(file + " holds 2 level columns"));
        QVERIFY(m->Tuning().measured.Empty());
        QVERIFY(form->Ui().MessageLabel->text().startsWith(
            file + " has 2 level columns and none was chosen"));

        // The right channel chosen.
        QStringList offered;
        app.dialogs.openAnswers = {apx};
        app.dialogs.execActions.push_back([&offered](QDialog& dialog) {
            auto* box = dialog.findChild<QComboBox*>("LevelColumnComboBox");
            for (int i = 0; box && i < box->count(); ++i) offered << box->itemText(i);
            if (box) box->setCurrentIndex(1);
            return int(QDialog::Accepted);
        });
        m->MeasurementButton->click();
        QCOMPARE(offered, (QStringList{"Left (94 dB) (column 2)", "Right (column 4)"}));
        QCOMPARE(Canonical(app.dialogs.openRequests.back().initialDir), Canonical(folder));
        QCOMPARE(m->Tuning().measured.Size(), std::size_t{1200});
        QCOMPARE(m->Tuning().measured.db.front(), 101.47120974009);
        QCOMPARE(m->Tuning().measurementColumn, QStringLiteral("Right"));
        QCOMPARE(m->MeasurementLabel->toolTip(), file + " (Right)");
        QVERIFY(m->MeasurementLabel->text().endsWith("(Right)"));
        QVERIFY(form->Ui().MessageLabel->text().contains("measurement " + file + " (Right) read"));

        // The next measurement starts in that folder, a refused file is named, and the
        // filter import starts where the last file came from.
        QFile bad(app.Path("bad.txt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("Frequency\tSPL\n20\t80\n40\tloud\n");
        bad.close();
        app.dialogs.openAnswers = {app.Path("bad.txt")};
        m->MeasurementButton->click();
        QCOMPARE(Canonical(app.dialogs.openRequests.back().initialDir), Canonical(folder));
        QVERIFY(form->Ui().MessageLabel->text().startsWith(
            "bad.txt, line 3: the level is not a number (\"40\\tloud\")"));
        QCOMPARE(m->Tuning().measurementColumn, QStringLiteral("Right"));  // nothing changed
        QFile good(app.Path("good.txt"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("Filter 1: ON PK Fc 200 Hz Gain 1 dB Q 1\n");
        good.close();
        app.dialogs.openAnswers = {app.Path("good.txt")};
        form->Ui().ImportButton->click();
        QCOMPARE(Canonical(app.dialogs.openRequests.back().initialDir), Canonical(app.Dir()));
        QVERIFY(form->Ui().MessageLabel->text().startsWith("1 filter(s) imported from good.txt."));
    }

    // The window is a view of the chip: whatever changes the channel's biquads (undo,
    // redo, a snapshot, a file, a read), the rows show what the chip holds, as parameters
    // where a design made here still gives those bytes, and Apply then sends nothing new.
    void theWindowFollowsTheChip_data() { AddRateRows(); }
    void theWindowFollowsTheChip() {
        QFETCH(int, rate);
        TestApp app(TestApp::WithDevice(
            [rate](vqm::SimulatedDevice& d) { d.SetClockCodes(rate, kRatio256); }));
        ParametricEqForm* form = Open(app);
        const QStringList flat = ChipBiquads(app, 0);
        const QStringList off(vqm::kDesignBiquads, QStringLiteral("Off (pass)"));
        QCOMPARE(RowTypes(form), off);
        Trigger(app, "StoreAAction");
        form->SetDesign(TwoPeaks());
        form->Ui().ApplyButton->click();
        QApplication::processEvents();
        const QStringList applied = ChipBiquads(app, 0);
        QVERIFY(applied != flat);
        const QStringList peaks = RowTypes(form);
        QCOMPARE(peaks[0], QStringLiteral("Peak"));

        Trigger(app, "UndoAction");
        QCOMPARE(ChipBiquads(app, 0), flat);
        QCOMPARE(RowTypes(form), off);
        QVERIFY2(form->Ui().MessageLabel->text().contains("no longer matches the design"),
                 qPrintable(form->Ui().MessageLabel->text()));
        form->Ui().RevertButton->click();  // the chip's rows, as a user would fetch them

        Trigger(app, "RedoAction");
        QCOMPARE(ChipBiquads(app, 0), applied);
        QCOMPARE(RowTypes(form), peaks);
        QCOMPARE(form->Design().rows[2].frequencyHz, 3000.0);
        QVERIFY2(form->Ui().MessageLabel->text().contains("shown with its parameters"),
                 qPrintable(form->Ui().MessageLabel->text()));
        ApplyWritesNothingNew(app, form, "after redo");

        Trigger(app, "UndoAction");
        QCOMPARE(RowTypes(form), off);
        ApplyWritesNothingNew(app, form, "after undo");
        Trigger(app, "RedoAction");  // still there: Apply sent nothing new
        QCOMPARE(ChipBiquads(app, 0), applied);
        QCOMPARE(RowTypes(form), peaks);

        Trigger(app, "StoreBAction");
        Trigger(app, "ToggleABAction");  // to A: flat
        QCOMPARE(ChipBiquads(app, 0), flat);
        QCOMPARE(RowTypes(form), off);
        ApplyWritesNothingNew(app, form, "after A");
        Trigger(app, "ToggleABAction");  // to B: the peaks
        QCOMPARE(ChipBiquads(app, 0), applied);
        QCOMPARE(RowTypes(form), peaks);
        ApplyWritesNothingNew(app, form, "after B");

        // Configuration files: one that changes Q3 (a peak) and one that changes Q5 (off in
        // the design). The other filters keep their parameters; the changed row shows the
        // file's bytes, and the window says it no longer shows the design.
        const struct {
            int row;
            QString record;
        } loads[] = {
            {2, QStringLiteral("53:00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
            {4, QStringLiteral("55:00 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        };
        for (const auto& load : loads) {
            QFile file(app.Path(QStringLiteral("q%1.cfg").arg(load.row + 1)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(("X" + load.record.left(2) + " " + load.record.mid(3) + "\r\n").toLatin1());
            file.close();
            app.dialogs.openAnswers.push_back(file.fileName());
            Trigger(app, "ConfigFileL");
            QVERIFY(ChipBiquads(app, 0).contains(load.record));
            QCOMPARE(RowTypes(form)[0], QStringLiteral("Peak"));
            QCOMPARE(RowTypes(form)[load.row], QStringLiteral("Raw"));
            QVERIFY2(form->Ui().MessageLabel->text().endsWith(
                         "no longer matches the design; sections not designed here show as raw."),
                     qPrintable(form->Ui().MessageLabel->text()));
            ApplyWritesNothingNew(app, form, "after the file");
        }

        // Behind the program's back, then RESET reads the chip again.
        const vqm::SectionBytes pass = vqm::PassThroughBytes();
        app.Device().SetRegisterBytes(0x51, std::vector<uint8_t>(pass.begin(), pass.end()));
        app.Find<QPushButton>("RESETsuiButton")->click();
        QApplication::processEvents();
        QCOMPARE(RowTypes(form)[0], QStringLiteral("Off (pass)"));
        ApplyWritesNothingNew(app, form, "after RESET");
    }

    // The main window's message line says a snapshot is live only while the chip holds it.
    void anApplyEndsTheSnapshotMessage() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        Trigger(app, "StoreAAction");
        QVERIFY(app.Main().HelpfulCommentsLabel()->text().contains("snapshot A is live"));
        form->SetDesign(TwoPeaks());
        form->Ui().ApplyButton->click();
        QApplication::processEvents();
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(),
                 QStringLiteral(
                     "The chip no longer holds snapshot A: parametric EQ Ch1 changed it since."));
        Trigger(app, "UndoAction");  // back as A was; the line says so no longer, nor again
        QVERIFY(!app.Main().HelpfulCommentsLabel()->text().contains("is live"));
    }

    // The window says whether an undo or a redo changed the channel on the chip.
    void theWindowSaysUndoOrRedoAsItWas() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(TwoPeaks());
        form->Ui().ApplyButton->click();
        QApplication::processEvents();
        for (const char* action : {"UndoAction", "RedoAction"}) {
            Trigger(app, action);
            const QString said = action == QStringLiteral("UndoAction") ? "undo" : "redo";
            QVERIFY2(form->Ui().MessageLabel->text().startsWith("Ch1 changed on the chip (" + said +
                                                                " of parametric EQ Ch1): "),
                     qPrintable(form->Ui().MessageLabel->text()));
        }
    }

    // Save names the file and what it holds.
    void saveSaysWhatItSaved() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        vqm::ChannelDesign d = TwoPeaks();
        d.rows[4].type = vqm::FilterType::Raw;
        d.rows[4].raw = vqm::PassThroughBytes();
        d.rows[4].raw[1] = 0x40;
        form->SetDesign(d);
        app.dialogs.saveAnswers = {app.Path("two.EQ774X")};
        form->Ui().SaveButton->click();
        QCOMPARE(
            form->Ui().MessageLabel->text(),
            "Saved Ch1's Q1-Q7 to " + app.Path("two.EQ774X") +
                ": 2 filters with their parameters, 1 raw section, the bytes made for 48 kHz.");
    }

    void copyToAnotherChannelAndReopenWithParameters() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(250, -4, 1.5));
        app.ClearTrace();
        form->Ui().CopyTargetComboBox->setCurrentIndex(2);
        form->Ui().CopyButton->click();
        const vqm::ChannelResult r = vqm::DesignChannel(form->Design(), 48000);
        QCOMPARE(app.Writes()[0], "5f:" + Hex(r.rows[0].bytes));  // channel 3, biquad 1
        form->LoadChannel(2);
        QCOMPARE(form->Design().rows[0].type, vqm::FilterType::Peak);  // not raw: designed here
        QCOMPARE(form->Design().rows[0].frequencyHz, 250.0);
        form->LoadChannel(3);  // never designed: the chip's bytes, as they are
        QVERIFY(form->Design().rows[0].type == vqm::FilterType::Raw ||
                form->Design().rows[0].type == vqm::FilterType::Off);
    }

    // Each bank in use gets the design made for its highest rate, through the Update Bank
    // modes; the user's mode and map are written back afterwards.
    void writeToAllBanksDesignsEachBankForItsRate() {
        TestApp app;
        for (const char* name : {"Bank88kRadioGroup", "Bank96kRadioGroup"})
            app.Find<RadioGroup>(name)->setItemIndex(1);
        for (const char* name : {"Bank176kRadioGroup", "Bank192kRadioGroup"})
            app.Find<RadioGroup>(name)->setItemIndex(2);
        const vqm::RegisterBytes control = app.Main().Image().GetRegister(0x40);
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(1000, 6, 2.0));
        app.ClearTrace();
        form->Ui().WriteBanksButton->click();

        const double rates[] = {48000, 96000, 192000};
        for (int bank = 0; bank < 3; ++bank) {
            const vqm::ChannelResult r = vqm::DesignChannel(form->Design(), rates[bank]);
            const std::vector<uint8_t> held = app.Device().BankRegister(bank, 0x51);
            QVERIFY2(std::equal(r.rows[0].bytes.begin(), r.rows[0].bytes.end(), held.begin(), held.end()),
                     qPrintable(QStringLiteral("bank %1").arg(bank + 1)));
        }
        QStringList modes;
        for (const QString& w : app.Writes())
            if (w.startsWith("40:")) modes << w.mid(6, 2);
        QCOMPARE(modes, (QStringList{"05", "06", "04", "00"}));  // the present rate's bank last
        QCOMPARE(app.Writes().last(), QStringLiteral("40:") + QString::asprintf("%02x 00 %02x %02x", control[0], control[2], control[3]));
        QVERIFY(form->Ui().MessageLabel->text().contains("Bank 2: 96 kHz (its other rates up to"));
    }

    // A file load or the register window can change register 0x40 without the Bank
    // Select panel following. The banks written are those of the chip's map, and the
    // chip's mode and map are what is put back, not the panel's older selection.
    void writeToAllBanksFollowsTheChipsBankRegister() {
        TestApp app;
        vqm::TConfigDataUnit& image = app.Main().Image();
        // Automatic mode; 32k-48k on bank 1, 88.2k/96k on bank 2, 176.4k/192k on bank 3.
        const std::vector<uint8_t> chip{0x00, 0x03, 0xF0, 0x0C};
        image.SetRegister(0x40, chip);
        image.SendRegister(0x40);
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(1000, 6, 2.0));
        app.ClearTrace();
        form->Ui().WriteBanksButton->click();
        QStringList modes;
        for (const QString& w : app.Writes())
            if (w.startsWith("40:")) modes << w.mid(3);
        QCOMPARE(modes, (QStringList{"00 05 f0 0c", "00 06 f0 0c", "00 04 f0 0c", "00 03 f0 0c"}));
        QCOMPARE(app.Device().Register(0x40), chip);
        const vqm::ChannelResult at192 = vqm::DesignChannel(form->Design(), 192000);
        const std::vector<uint8_t> held = app.Device().BankRegister(2, 0x51);
        QVERIFY(std::equal(at192.rows[0].bytes.begin(), at192.rows[0].bytes.end(), held.begin(), held.end()));
    }

    // A write the device refuses part-way is not reported as written to every bank.
    void writeToAllBanksSaysWhenTheDeviceRefused() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->SetDesign(OnePeak(1000, 6, 2.0));
        app.Device().FailFromTransfer(app.Device().TransferCount() + 3);
        form->Ui().WriteBanksButton->click();
        const QString text = form->Ui().MessageLabel->text();
        QVERIFY2(!text.contains("written to every bank"), qPrintable(text));
        QVERIFY2(text.contains("refused a write while writing bank 1"), qPrintable(text));
    }

    // Every processed channel's cascade as the register image holds it.
    void allChannelsOverlayFollowsTheImageAndTheRate() {
        TestApp app;
        ParametricEqForm* form = Open(app);
        form->Ui().AllChannelsCheckBox->click();
        const auto& overlay = form->Ui().Chart->Overlay();
        QCOMPARE(overlay.size(), std::size_t{8});
        form->SetDesign(OnePeak(1000, 6, 2.0));
        form->Ui().ApplyButton->click();
        const vqm::ChannelResult r = vqm::DesignChannel(form->Design(), 48000);
        QCOMPARE(form->Ui().Chart->Overlay()[0].sections[0].b0, r.rows[0].readBack.b0);
        form->hide();
        app.Main().DataClocks().SetClockCodes(7, 0);  // 192 kHz: channels 1, 2 and 8
        form->show();
        QStringList labels;
        for (const auto& c : form->Ui().Chart->Overlay()) labels << c.label;
        QCOMPARE(labels, (QStringList{"Ch1", "Ch2", "Ch8"}));
    }

    // The chart keeps from one edit to the next what did not change (the cascade's steady
    // sections, unchanged filters' curves, the image under the design with the traces that
    // stayed). After a run of edits it must draw exactly what a chart given only the last
    // design draws.
    void anEditedChartDrawsWhatAFreshChartDraws() {
        for (double fs : {48000.0, 192000.0}) {
            auto trace = [](double shift, QColor colour, bool dashed) {
                PeqChart::Trace t;
                for (int i = 0; i < 400; ++i) {
                    t.hz.push_back(10.0 * std::pow(2400.0, i / 399.0));
                    t.db.push_back(3.0 * std::sin(7.0 * std::log2(t.hz.back())) + shift);
                }
                t.colour = colour;
                t.dashed = dashed;
                t.label = QStringLiteral("shift %1").arg(shift);
                return t;
            };
            struct Drawn {
                std::vector<vqm::BiquadCoefficients> cascade;
                std::vector<PeqChart::Curve> curves;
                std::vector<PeqChart::Trace> traces;
            };
            auto drawn = [&](vqm::ChannelDesign d) {
                vqm::NormaliseRows(d);
                const vqm::ChannelResult r = vqm::DesignChannel(d, fs);
                Drawn out;
                for (std::size_t i = 0; i < r.rows.size(); ++i) {
                    out.cascade.push_back(r.rows[i].readBack);
                    if (d.rows[i].type != vqm::FilterType::Continued)
                        out.curves.push_back({{r.rows[i].readBack}, QColor(40 * static_cast<int>(i), 200, 90), QString()});
                }
                out.traces = {trace(0.0, Qt::gray, false), trace(1.0, Qt::green, true),
                              trace(d.rows[2].gainDb, Qt::yellow, false)};
                return out;
            };
            vqm::ChannelDesign d;
            const vqm::FilterType types[] = {vqm::FilterType::HighPass, vqm::FilterType::LowShelf,
                                             vqm::FilterType::Peak,     vqm::FilterType::Peak,
                                             vqm::FilterType::Notch,    vqm::FilterType::HighShelf,
                                             vqm::FilterType::Peak};
            for (std::size_t i = 0; i < 7; ++i) {
                d.rows[i].type = types[i];
                d.rows[i].frequencyHz = 30.0 * std::pow(3.0, static_cast<double>(i));
                d.rows[i].gainDb = i % 2 ? 4.0 : -3.0;
                d.rows[i].q = 1.0 + static_cast<double>(i);
            }
            PeqChart edited;
            edited.resize(876, 360);
            QImage image(edited.size(), QImage::Format_ARGB32_Premultiplied);
            auto apply = [&](PeqChart& chart, const Drawn& x) {
                chart.SetDesign(fs, x.cascade, x.curves, {});
                chart.SetTraces(x.traces);
                QPainter painter(&image);
                chart.render(&painter);
            };
            // A drag of Q3, a drag of Q5 (a notch), an LR filter over Q4 and Q5 dragged.
            for (int i = 0; i < 4; ++i) {
                d.rows[2].frequencyHz *= 1.03;
                d.rows[2].gainDb += 0.4;
                apply(edited, drawn(d));
            }
            for (int i = 0; i < 3; ++i) {
                d.rows[4].frequencyHz *= 0.97;
                apply(edited, drawn(d));
            }
            d.rows[3].type = vqm::FilterType::LinkwitzRileyLowPass;
            d.rows[3].frequencyHz = 5000.0;
            for (int i = 0; i < 3; ++i) {
                d.rows[3].frequencyHz *= 1.05;
                apply(edited, drawn(d));
            }
            const QImage last = image.copy();

            PeqChart fresh;
            fresh.resize(876, 360);
            apply(fresh, drawn(d));
            QCOMPARE(edited.FilterLines().size(), fresh.FilterLines().size());
            for (std::size_t i = 0; i < fresh.FilterLines().size(); ++i)
                QCOMPARE(edited.FilterLines()[i], fresh.FilterLines()[i]);
            QCOMPARE(edited.TraceLines().size(), std::size_t{3});
            for (std::size_t i = 0; i < 3; ++i) QCOMPARE(edited.TraceLines()[i], fresh.TraceLines()[i]);
            const QPolygonF& a = edited.CascadeLine();
            const QPolygonF& b = fresh.CascadeLine();
            QCOMPARE(a.size(), b.size());
            for (int i = 0; i < a.size(); ++i) {
                QVERIFY2(a[i].x() == b[i].x() && std::fabs(a[i].y() - b[i].y()) < 1e-6,
                         qPrintable(QStringLiteral("%1 Hz: point %2").arg(fs).arg(i)));
            }
            // The same pixels, though the edited chart drew two traces into its kept image.
            QVERIFY2(last == image, qPrintable(QStringLiteral("%1 Hz").arg(fs)));
        }
    }

    void panelButtonOpensTheWindowOnThePanelsChannel() {
        TestApp app;
        app.Find<QPushButton>("EQsuiButton")->click();
        auto* ch2 = app.Main().findChild<QWidget*>("EQDAPCHRadioGroup");
        QVERIFY(ch2);
        QTest::mouseClick(app.Find<QPushButton>("ParametricEqButton"), Qt::LeftButton);
        auto* form = app.Main().findChild<ParametricEqForm*>("ParametricEqForm");
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->ChannelIndex(), 0);
    }
};

QTEST_MAIN(TstParametricEq)
#include "tst_parametriceq.moc"
