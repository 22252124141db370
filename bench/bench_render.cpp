#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks/Equnit.h"
#include "coeff/FilterDesign.h"
#include "ops/PathSettings.h"
#include "ops/Render.h"
#include "regimage/Configdataunit.h"

namespace {

// The shipped defaults (each input to its own channel and output) with a peaking filter in
// every one of the 56 biquads: the most work the path can be given.
vqm::PathSettings EveryBiquadInUse(double fs) {
    vqm::TConfigDataUnit image(nullptr);
    if (!image.LoadAddressMap(std::string(VQM_DATA_DIR) + "/VQM7740.addr") ||
        !image.LoadConfigFile(std::string(VQM_DATA_DIR) + "/VQM7740Init.cfg"))
        throw std::runtime_error("the data files cannot be read");
    for (int n = 0; n < vqm::kEqChannelCount; ++n) {
        for (int q = 0; q < vqm::kBiquadsPerChannel; ++q) {
            vqm::FilterParams p;
            p.type = vqm::FilterType::Peak;
            p.frequencyHz = 100.0 * (q + 1);
            p.gainDb = 3.0;
            std::vector<vqm::BiquadCoefficients> sections;
            std::string error;
            vqm::QuantisedSection out;
            if (!vqm::DesignFilter(p, fs, sections, error) ||
                !vqm::QuantiseSection(sections[0], fs, out, error))
                continue;
            image.SetRegister(vqm::TEQ::BiquadSubaddress(n, q),
                              std::vector<uint8_t>(out.bytes.begin(), out.bytes.end()));
        }
    }
    return vqm::ReadPathSettings(image, fs);
}

// One second of eight channels at 48 kHz through all eight DAP channels.
void BM_RenderOneSecondEightChannels(benchmark::State& state) {
    const double fs = 48000.0;
    const vqm::PathSettings settings = EveryBiquadInUse(fs);
    const std::size_t frames = 48000;
    std::vector<double> in(frames * 8);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.25 * std::sin(0.001 * i);
    std::vector<int32_t> out(frames * 8);
    vqm::Renderer renderer(settings);
    for (auto _ : state) {
        renderer.Process(in.data(), 8, frames, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames));
}
BENCHMARK(BM_RenderOneSecondEightChannels)->Unit(benchmark::kMillisecond);

}  // namespace
