#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "coeff/Conversions.h"

namespace {

// Texts of the kind the panels produce and the user types: display forms, short decimals,
// saturating and malformed entries.
const std::vector<std::string>& DecimalTexts() {
    static const std::vector<std::string> texts = {
        "1.00000000", "-0.50000000", "0.1",    "-0.1", "15.99999988",       "-16",
        "1e300",      "0.0000002",   "1.5xyz", " 2",   "0.501187233627272", "abc",
    };
    return texts;
}

void BM_FloatToHex523(benchmark::State& state) {
    const auto& texts = DecimalTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vqm::FloatToHex523(texts[i]));
        if (++i == texts.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToHex523);

void BM_HexToFloat523(benchmark::State& state) {
    // A spread of words over the whole 28-bit range, both signs, with and without bits 31-28.
    std::vector<std::array<uint8_t, 4>> words;
    uint32_t x = 0x12345678;
    for (int k = 0; k < 1024; ++k) {
        x = x * 1664525u + 1013904223u;
        words.push_back({static_cast<uint8_t>(x >> 24), static_cast<uint8_t>(x >> 16),
                         static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vqm::HexToFloat523(words[i]));
        if (++i == words.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HexToFloat523);

}  // namespace
