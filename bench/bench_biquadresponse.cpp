// The EQ graph's computation: the level of 1 and 7 biquads at every whole frequency up to
// fs/2, the fast cascade beside the direct evaluation (sine/cosine pairs and a complex
// division per point and biquad, arrays allocated per graph) in the same run, and the
// thinning of the curve for a chart. Arguments: section count, sample rate in Hz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "coeff/BiquadResponse.h"
#include "EqSections.h"

namespace {

void Rates(benchmark::internal::Benchmark* b) {
    for (int sections : {1, 7}) {
        for (int fs : {48000, 192000}) b->Args({sections, fs});
    }
    b->ArgNames({"biquads", "fs"})->Unit(benchmark::kMillisecond);
}

// As the chart uses it: one result kept from graph to graph.
void BM_CascadeFast(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(1));
    const auto sections = benchdata::Sections(static_cast<int>(state.range(0)), fs);
    vqm::MagnitudeResponse result;
    for (auto _ : state) {
        vqm::CascadeResponse(sections, fs, result);
        benchmark::DoNotOptimize(result.decibels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CascadeFast)->Apply(Rates);

// With fresh arrays for every graph, to show what touching new memory costs.
void BM_CascadeFastFreshArrays(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(1));
    const auto sections = benchdata::Sections(static_cast<int>(state.range(0)), fs);
    for (auto _ : state) benchmark::DoNotOptimize(vqm::CascadeResponse(sections, fs));
}
BENCHMARK(BM_CascadeFastFreshArrays)->Apply(Rates);

void BM_CascadeReference(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(1));
    const auto sections = benchdata::Sections(static_cast<int>(state.range(0)), fs);
    for (auto _ : state) benchmark::DoNotOptimize(vqm::CascadeResponseReference(sections, fs));
}
BENCHMARK(BM_CascadeReference)->Apply(Rates);

// The whole 192 kHz curve (96000 points) thinned to a chart of that many pixel columns.
void BM_DecimateLogSeries(benchmark::State& state) {
    const double fs = 192000.0;
    const auto r = vqm::CascadeResponse(benchdata::Sections(7, fs), fs);
    const int columns = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vqm::DecimateLogSeries(r.frequencies, r.decibels, 1.0, fs / 2, columns));
    }
}
BENCHMARK(BM_DecimateLogSeries)->Arg(800)->Arg(1920)->ArgNames({"columns"})->Unit(benchmark::kMicrosecond);

}  // namespace
