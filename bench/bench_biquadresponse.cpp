// The EQ graph's computation: the level of 1 and 7 biquads at every whole frequency up to
// fs/2, the fast cascade beside the direct evaluation (sine/cosine pairs and a complex
// division per point and biquad, arrays allocated per graph) in the same run, and the
// thinning of the curve for a chart. Arguments: section count, sample rate in Hz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "coeff/BiquadResponse.h"

namespace {

// Peaking sections of a typical channel EQ, designed for the rate (audio-EQ cookbook),
// in the chip's sign convention.
std::vector<vqm::BiquadCoefficients> Sections(int count, double fs) {
    const struct {
        double f0, gainDb, q;
    } table[] = {{60, 4, 0.8}, {250, -3, 1.5}, {1000, 2, 2}, {3000, -6, 4},
                 {8000, 5, 1},  {12000, -2, 3}, {20, 6, 2}};
    std::vector<vqm::BiquadCoefficients> out;
    for (int i = 0; i < count; ++i) {
        const auto& t = table[i % 7];
        const double a = std::pow(10.0, t.gainDb / 40.0);
        const double w0 = 2.0 * M_PI * t.f0 / fs;
        const double alpha = std::sin(w0) / (2.0 * t.q);
        const double a0 = 1.0 + alpha / a;
        out.push_back({(1.0 + alpha * a) / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha * a) / a0,
                       2.0 * std::cos(w0) / a0, -(1.0 - alpha / a) / a0});
    }
    return out;
}

void Rates(benchmark::internal::Benchmark* b) {
    for (int sections : {1, 7}) {
        for (int fs : {48000, 192000}) b->Args({sections, fs});
    }
    b->ArgNames({"biquads", "fs"})->Unit(benchmark::kMillisecond);
}

// As the chart uses it: one result kept from graph to graph.
void BM_CascadeFast(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(1));
    const auto sections = Sections(static_cast<int>(state.range(0)), fs);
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
    const auto sections = Sections(static_cast<int>(state.range(0)), fs);
    for (auto _ : state) benchmark::DoNotOptimize(vqm::CascadeResponse(sections, fs));
}
BENCHMARK(BM_CascadeFastFreshArrays)->Apply(Rates);

void BM_CascadeReference(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(1));
    const auto sections = Sections(static_cast<int>(state.range(0)), fs);
    for (auto _ : state) benchmark::DoNotOptimize(vqm::CascadeResponseReference(sections, fs));
}
BENCHMARK(BM_CascadeReference)->Apply(Rates);

// The whole 192 kHz curve (96000 points) thinned to a chart of that many pixel columns.
void BM_DecimateLogSeries(benchmark::State& state) {
    const double fs = 192000.0;
    const auto r = vqm::CascadeResponse(Sections(7, fs), fs);
    const int columns = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vqm::DecimateLogSeries(r.frequencies, r.decibels, 1.0, fs / 2, columns));
    }
}
BENCHMARK(BM_DecimateLogSeries)->Arg(800)->Arg(1920)->ArgNames({"columns"})->Unit(benchmark::kMicrosecond);

}  // namespace
