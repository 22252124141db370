// "Graph EQ" end to end, as the user waits for it: the response of 1 or 7 biquads, the
// chart's line updated, and the chart painted offscreen into an image. The program's
// way (fast cascade into a kept result, a thinned line of at most two points per pixel
// column) beside the reference way (direct evaluation with fresh arrays, every one of
// the fs/2 points handed to the chart), in the same run. Arguments: biquads, rate in Hz.
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <cmath>
#include <vector>

#include "EqSections.h"
#include "charts/EqChart.h"
#include "coeff/BiquadResponse.h"

using namespace vqm::gui;

namespace {

void Rates(benchmark::internal::Benchmark* b) {
    for (int sections : {1, 7}) {
        for (int fs : {48000, 192000}) b->Args({sections, fs});
    }
    b->ArgNames({"biquads", "fs"})->Unit(benchmark::kMillisecond);
    b->Repetitions(9)->ReportAggregatesOnly(true);
}

// The chart at the size it has on the EQ panel, shown on the offscreen platform.
struct ShownChart {
    ShownChart() {
        chart.resize(296, 308);
        chart.show();
        QApplication::processEvents();
        image = QImage(chart.View()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Paint() {
        QPainter painter(&image);
        chart.View()->render(&painter);
    }
    EqChart chart;
    QImage image;
};

void BM_GraphEqFast(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(1));
    const auto sections = benchdata::Sections(static_cast<int>(state.range(0)), fs);
    ShownChart shown;
    for (auto _ : state) {
        vqm::CascadeResponse(sections, fs, shown.chart.Response());
        shown.chart.ShowResponse(fs);
        shown.Paint();
        benchmark::DoNotOptimize(shown.image.constBits());
    }
    state.counters["points drawn"] = static_cast<double>(shown.chart.Series1()->count());
}
BENCHMARK(BM_GraphEqFast)->Apply(Rates);

void BM_GraphEqReference(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(1));
    const auto sections = benchdata::Sections(static_cast<int>(state.range(0)), fs);
    ShownChart shown;
    QLineSeries* series = shown.chart.Series1();
    for (auto _ : state) {
        const vqm::MagnitudeResponse r = vqm::CascadeResponseReference(sections, fs);
        // Every point with a level, all at once (adding them one by one is slower still).
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(r.frequencies.size()));
        for (std::size_t k = 0; k < r.frequencies.size(); ++k)
            if (std::isfinite(r.decibels[k])) points.append(QPointF(r.frequencies[k], r.decibels[k]));
        series->replace(points);
        shown.Paint();
        benchmark::DoNotOptimize(shown.image.constBits());
    }
    state.counters["points drawn"] = static_cast<double>(series->count());
}
BENCHMARK(BM_GraphEqReference)->Apply(Rates);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
