// One edit in the Parametric EQ window, as the user waits for it while dragging a handle:
// the seven rows designed and quantised (each rounding candidate judged against the
// design), the cascade computed at every whole hertz up to fs/2 (the chart evaluates again
// only the sections that changed), each filter's own curve (again only where it changed),
// and the chart painted offscreen at the window's size. Arguments: rate in Hz.
// BM_PeqEditWithMeasurement adds what the measurement area does on every edit: the
// prediction through the quantised cascade at every measured point, the level alignment,
// the deviation figures and three more curves on the chart; second argument: the number
// of measured points (REW's 1/48-octave export from 10 Hz is about 540; a 1 Hz linear
// FFT export about 24,000).
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "charts/PeqChart.h"
#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"
#include "windows/MeasurementPanel.h"

using namespace vqm::gui;

namespace {

vqm::ChannelDesign Design(double shift, std::size_t dragged = 3) {
    const struct {
        vqm::FilterType type;
        double f, g, q;
    } rows[] = {{vqm::FilterType::HighPass, 20, 0, 0.7071}, {vqm::FilterType::LowShelf, 80, 4, 0.7},
                {vqm::FilterType::Peak, 250, -3, 1.5},     {vqm::FilterType::Peak, 1000, 2, 2},
                {vqm::FilterType::Peak, 3000, -6, 4},      {vqm::FilterType::HighShelf, 8000, 3, 0.7},
                {vqm::FilterType::Peak, 12000, -2, 3}};
    vqm::ChannelDesign d;
    for (std::size_t i = 0; i < 7; ++i) {
        d.rows[i].type = rows[i].type;
        d.rows[i].frequencyHz = rows[i].f * (i == dragged ? shift : 1.0);  // the row being dragged
        d.rows[i].gainDb = rows[i].g;
        d.rows[i].q = rows[i].q;
    }
    return d;
}

// Drags rows of a chart of the window's size: every iteration a new design, with the row
// that moves chosen by nextRow, quantised, handed to the chart and painted offscreen.
template <class NextRow>
void RunEdits(benchmark::State& state, NextRow nextRow) {
    const double fs = static_cast<double>(state.range(0));
    PeqChart chart;
    chart.resize(876, 360);  // its size in the window at the default 900 x 700
    chart.show();
    QApplication::processEvents();
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    double shift = 1.0;
    for (auto _ : state) {
        shift = shift > 1.5 ? 1.0 : shift * 1.01;  // every edit is a new design
        const vqm::ChannelResult r = vqm::DesignChannel(Design(shift, nextRow()), fs);
        std::vector<vqm::BiquadCoefficients> cascade;
        std::vector<PeqChart::Curve> curves;
        for (const vqm::RowResult& row : r.rows) {
            cascade.push_back(row.readBack);
            curves.push_back({{row.readBack}, Qt::cyan, QString()});
        }
        chart.SetDesign(fs, cascade, curves, {});
        QPainter painter(&image);
        chart.render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Both edit benchmarks: at 48 and 192 kHz, medians of 9.
void AtBothRates(benchmark::internal::Benchmark* b) {
    b->Arg(48000)->Arg(192000)->ArgName("fs")->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

void BM_PeqEditRedraw(benchmark::State& state) {
    RunEdits(state, [] { return std::size_t{3}; });
}
BENCHMARK(BM_PeqEditRedraw)->Apply(AtBothRates);

// Edits that never change the same rows twice in a row (the row moved last goes back, the
// next one moves), like the first step of every drag: the chart's kept product of the
// unchanged sections is of no use and all seven sections are evaluated at every whole
// hertz (the plain edit above changes one row again and again, as a drag does after its
// first step).
void BM_PeqEditAnotherRow(benchmark::State& state) {
    std::size_t row = 0;
    RunEdits(state, [&row] { return row = (row + 1) % 7; });
}
BENCHMARK(BM_PeqEditAnotherRow)->Apply(AtBothRates);

// A measurement text of that many points from 10 Hz to 24 kHz, log-spaced, with ripple.
std::string MeasurementText(int points) {
    std::string text = "* Freq(Hz), SPL(dB)\n";
    for (int i = 0; i < points; ++i) {
        const double f = 10.0 * std::pow(2400.0, static_cast<double>(i) / (points - 1));
        text += std::to_string(f) + ", " + std::to_string(80.0 + 3.0 * std::sin(7.0 * std::log2(f))) + "\n";
    }
    return text;
}

void BM_PeqEditWithMeasurement(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(0));
    QWidget window;
    auto* chart = new PeqChart(&window);
    chart->resize(876, 360);
    auto* panel = new MeasurementPanel(chart, nullptr, &window);
    panel->LoadMeasurementText(MeasurementText(static_cast<int>(state.range(1))), "bench.txt");
    window.show();
    QApplication::processEvents();
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    double shift = 1.0;
    for (auto _ : state) {
        shift = shift > 1.5 ? 1.0 : shift * 1.01;
        const vqm::ChannelResult r = vqm::DesignChannel(Design(shift), fs);
        std::vector<vqm::BiquadCoefficients> cascade;
        std::vector<PeqChart::Curve> curves;
        for (const vqm::RowResult& row : r.rows) {
            cascade.push_back(row.readBack);
            curves.push_back({{row.readBack}, Qt::cyan, QString()});
        }
        chart->SetDesign(fs, cascade, curves, {});
        panel->SetCascade(fs, cascade);
        QPainter painter(&image);
        chart->render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PeqEditWithMeasurement)
    ->Args({48000, 540})
    ->Args({192000, 540})
    ->Args({192000, 24000})
    ->ArgNames({"fs", "points"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
