// The crossover designs and the signal path, for bench/crossover/compare_scipy.py.
//
//   bench_crossover [--repeat N]
//
// Prints one JSON object:
//   designs  every family, order, pass, rate and crossover the bench checks: the ideal
//            sections (before rounding), the sections as the chip holds them, and on a
//            1/48-octave grid the level in dB and the group delay in seconds of the chip's
//            sections, from the response engine (ResponseGrid with its exact derivative)
//   timing   all eight PWM outputs from input A at 192 kHz on a 1/48-octave grid from
//            20 Hz to fs/2: the channels' sections and the output words (so the script can
//            do the same work), and the median time over N runs of the signal path's
//            evaluation (SignalPath, eight Response calls and their group delays)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks/Bassmanunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/FilterDesign.h"
#include "coeff/ResponseEngine.h"
#include "ops/Crossover.h"
#include "ops/SignalPath.h"
#include "regimage/Configdataunit.h"

namespace {

std::vector<double> LogGrid(double lo, double hi, int perOctave) {
    std::vector<double> hz;
    for (int k = 0;; ++k) {
        const double f = lo * std::pow(2.0, static_cast<double>(k) / perOctave);
        if (f >= hi) break;
        hz.push_back(f);
    }
    return hz;
}

void PrintList(const std::vector<double>& v) {
    std::printf("[");
    for (std::size_t i = 0; i < v.size(); ++i)
        std::printf(std::isfinite(v[i]) ? "%s%.17g" : "%snull", i ? "," : "", v[i]);
    std::printf("]");
}

void PrintSections(const std::vector<vqm::BiquadCoefficients>& sections) {
    std::printf("[");
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& c = sections[i];
        std::printf("%s[%.17g,%.17g,%.17g,%.17g,%.17g]", i ? "," : "", c.b0, c.b1, c.b2, c.a1,
                    c.a2);
    }
    std::printf("]");
}

const char* FamilyToken(vqm::CrossoverFamily f) {
    switch (f) {
        case vqm::CrossoverFamily::LinkwitzRiley:
            return "lr";
        case vqm::CrossoverFamily::Butterworth:
            return "butter";
        case vqm::CrossoverFamily::BesselPhase:
            return "bessel-phase";
        case vqm::CrossoverFamily::BesselDelay:
            return "bessel-delay";
        case vqm::CrossoverFamily::BesselMagnitude:
            return "bessel-mag";
    }
    return "";
}

std::string DataFile(const char* name) { return std::string(VQM_DATA_DIR) + "/" + name; }

// The shipped defaults with every route cleared, so only what the bench sets is heard.
void ClearedImage(vqm::TConfigDataUnit& image) {
    if (!image.LoadAddressMap(DataFile("VQM7740.addr")) || !image.LoadConfigFile(DataFile("VQM7740Init.cfg")))
        throw std::runtime_error("the data files cannot be read");
    for (int n = 1; n <= vqm::kMixerChannelCount; ++n)
        image.SetRegister(vqm::TMixers::InputMixerSubaddress(n), std::vector<uint8_t>(32, 0));
    for (const auto& m : vqm::kOutputMappings)
        image.SetRegister(m.subaddress, std::vector<uint8_t>(12, 0));
    for (const auto& r : vqm::kBassManRoutes)
        image.SetRegister(r.subaddress, std::vector<uint8_t>(4, 0));
}

std::vector<vqm::BiquadCoefficients> ChipSections(const vqm::ChannelResult& r, int first,
                                                  int last) {
    std::vector<vqm::BiquadCoefficients> s;
    for (int q = first; q <= last; ++q)
        s.push_back(r.rows[static_cast<std::size_t>(q - 1)].readBack);
    return s;
}

bool Designs() {
    struct Family {
        vqm::CrossoverFamily family;
        std::vector<int> orders;
    };
    const Family families[] = {
        {vqm::CrossoverFamily::Butterworth, {1, 2, 3, 4, 5, 6, 7, 8}},
        {vqm::CrossoverFamily::LinkwitzRiley, {2, 4, 8}},
        {vqm::CrossoverFamily::BesselPhase, {1, 2, 3, 4, 5, 6, 7, 8}},
        {vqm::CrossoverFamily::BesselDelay, {1, 2, 3, 4, 5, 6, 7, 8}},
        {vqm::CrossoverFamily::BesselMagnitude, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    vqm::TConfigDataUnit image(nullptr);
    ClearedImage(image);
    std::printf("\"designs\":[");
    bool firstDesign = true;
    for (double fs : {44100.0, 48000.0, 96000.0, 192000.0}) {
        const std::vector<double> grid = LogGrid(10.0, fs / 2.0 * 0.98, 48);
        const vqm::ResponseGrid engine(grid, fs);
        for (double fc : {80.0, 2000.0, 12000.0}) {
            for (const Family& f : families) {
                for (int order : f.orders) {
                    for (bool high : {false, true}) {
                        vqm::CrossoverWay way;
                        way.dapChannel = 1;
                        way.output = 'S';
                        way.pass =
                            high ? vqm::CrossoverPass::HighPass : vqm::CrossoverPass::LowPass;
                        way.highPass = way.lowPass = {f.family, order, fc};
                        vqm::CrossoverDesign d;
                        d.sampleRateHz = fs;
                        d.ways = {way};
                        const vqm::CrossoverPlan plan = vqm::PlanCrossover(image, d);
                        if (!plan.ok) {
                            std::fprintf(stderr, "bench_crossover: %s\n", plan.error.c_str());
                            return false;
                        }
                        const vqm::CrossoverWayPlan& w = plan.ways[0];
                        std::vector<vqm::BiquadCoefficients> ideal;
                        for (int q = w.firstBiquad; q <= w.lastBiquad; ++q)
                            ideal.push_back(w.result.rows[static_cast<std::size_t>(q - 1)].ideal);
                        const auto chip = ChipSections(w.result, w.firstBiquad, w.lastBiquad);
                        vqm::PathResponse r;
                        r.hz = engine.Frequencies();
                        engine.CascadeComplex(chip, r.response, r.derivative);
                        const std::vector<double> db = vqm::MagnitudeDb(r);
                        const std::vector<double> gd = vqm::GroupDelaySeconds(r);
                        std::printf(
                            "%s{\"family\":\"%s\",\"order\":%d,\"pass\":\"%s\",\"fs\":%g,"
                            "\"fc\":%g,\"ideal\":",
                            firstDesign ? "" : ",", FamilyToken(f.family), order,
                            high ? "highpass" : "lowpass", fs, fc);
                        firstDesign = false;
                        PrintSections(ideal);
                        std::printf(",\"chip\":");
                        PrintSections(chip);
                        std::printf(",\"hz\":");
                        PrintList(r.hz);
                        std::printf(",\"db\":");
                        PrintList(db);
                        std::printf(",\"gd\":");
                        PrintList(gd);
                        std::printf("}\n");
                    }
                }
            }
        }
    }
    std::printf("]");
    return true;
}

// A three-way speaker and its sums at 192 kHz, where the chip has DAP channels 1, 2 and 8:
// woofer on 8 (LR4 low pass at 300 Hz), mid on 1 (LR4 band pass 300 Hz .. 3 kHz) and
// tweeter on 2 (LR4 high pass at 3 kHz and an all-pass), each channel's other biquads
// holding EQ peaks, and every output mapped from one, two or three of them.
bool Timing(int repeat) {
    const double fs = 192000.0;
    vqm::TConfigDataUnit image(nullptr);
    ClearedImage(image);
    vqm::CrossoverDesign d;
    d.sampleRateHz = fs;
    vqm::CrossoverWay woofer, mid, tweeter;
    woofer.dapChannel = 8;
    woofer.pass = vqm::CrossoverPass::LowPass;
    woofer.lowPass = {vqm::CrossoverFamily::LinkwitzRiley, 4, 300.0};
    mid.dapChannel = 1;
    mid.pass = vqm::CrossoverPass::BandPass;
    mid.highPass = {vqm::CrossoverFamily::LinkwitzRiley, 4, 300.0};
    mid.lowPass = {vqm::CrossoverFamily::LinkwitzRiley, 4, 3000.0};
    tweeter.dapChannel = 2;
    tweeter.pass = vqm::CrossoverPass::HighPass;
    tweeter.highPass = {vqm::CrossoverFamily::LinkwitzRiley, 4, 3000.0};
    tweeter.allPasses = {{2, 5000.0, 0.7}};
    d.ways = {woofer, mid, tweeter};
    const vqm::CrossoverPlan plan = vqm::PlanCrossover(image, d);
    if (!plan.ok) {
        std::fprintf(stderr, "bench_crossover: %s\n", plan.error.c_str());
        return false;
    }
    vqm::WriteCrossover(image, plan, {});
    // The sub's signal through its split (biquads 1 and 2), as the bass-management presets
    // route it.
    image.SetRegister(vqm::kBassManRoutes[vqm::kRouteSubThroughSplit].subaddress,
                      std::vector<uint8_t>{0x00, 0x80, 0x00, 0x00});
    // EQ peaks in the biquads the ways leave free.
    for (const vqm::CrossoverWayPlan& w : plan.ways) {
        int k = 0;
        for (int q : w.freeBiquads) {
            vqm::FilterParams p;
            p.type = vqm::FilterType::Peak;
            p.frequencyHz = 100.0 * std::pow(2.5, k++) * w.way.dapChannel;
            p.gainDb = -3.0;
            p.q = 2.0;
            std::vector<vqm::BiquadCoefficients> s;
            std::string error;
            vqm::QuantisedSection out;
            if (!vqm::DesignFilter(p, fs, s, error) || !vqm::QuantiseSection(s[0], fs, out, error))
                return false;
            image.SetRegister(vqm::TEQ::BiquadSubaddress(w.way.dapChannel - 1, q - 1),
                              std::vector<uint8_t>(out.bytes.begin(), out.bytes.end()));
        }
    }
    // Outputs S..Z from channels 8, 1, 2, 8+1, 1+2, 2+8, 8+1+2 (Y, three words), 8 (Z).
    const std::vector<std::vector<int>> words = {{8},    {1},    {2},       {8, 1},
                                                 {1, 2}, {2, 8}, {8, 1, 2}, {8}};
    for (std::size_t o = 0; o < words.size(); ++o) {
        std::vector<uint8_t> reg(12, 0);
        for (std::size_t k = 0; k < words[o].size(); ++k) {
            const uint32_t word = (static_cast<uint32_t>(words[o][k] - 1) << 28) | 0x00800000u;
            for (int b = 0; b < 4; ++b)
                reg[4 * k + static_cast<std::size_t>(b)] =
                    static_cast<uint8_t>(word >> (24 - 8 * b));
        }
        image.SetRegister(vqm::kOutputMappings[o].subaddress, reg);
    }
    const std::vector<double> grid = LogGrid(20.0, fs / 2.0, 48);
    std::vector<double> ms;
    double checksum = 0.0;
    for (int run = 0; run < repeat; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const vqm::SignalPath path(image, fs, grid);
        for (int o = 1; o <= vqm::kOutputCount; ++o) {
            const vqm::PathResponse r = path.Response(1, o);
            const std::vector<double> gd = vqm::GroupDelaySeconds(r);
            checksum += std::abs(r.response[r.response.size() / 2]) + gd[gd.size() / 2];
            if (!std::isfinite(checksum)) {
                std::fprintf(stderr, "bench_crossover: output %d is silent\n", o);
                return false;
            }
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        ",\"timing\":{\"fs\":%g,\"points\":%zu,\"runs\":%d,\"median_ms\":%.6g,"
        "\"checksum\":%.17g,\"channels\":{",
        fs, grid.size(), repeat, ms[ms.size() / 2], checksum);
    const int channels[] = {1, 2, 8};
    for (int i = 0; i < 3; ++i) {
        std::vector<vqm::BiquadCoefficients> s;
        for (int q = 0; q < vqm::kBiquadsPerChannel; ++q) {
            const vqm::RegisterBytes bytes =
                image.GetRegister(vqm::TEQ::BiquadSubaddress(channels[i] - 1, q));
            vqm::SectionBytes b{};
            std::copy_n(bytes.begin(), b.size(), b.begin());
            s.push_back(vqm::ReadBackSection(b));
        }
        std::printf("%s\"%d\":", i ? "," : "", channels[i]);
        PrintSections(s);
    }
    std::printf("},\"outputs\":[");
    for (std::size_t o = 0; o < words.size(); ++o) {
        std::printf("%s[", o ? "," : "");
        for (std::size_t k = 0; k < words[o].size(); ++k)
            std::printf("%s%d", k ? "," : "", words[o][k]);
        std::printf("]");
    }
    // The path's own response of two outputs, so the script checks that it does the same
    // work: the level of S and Y.
    const vqm::SignalPath path(image, fs, grid);
    std::printf("],\"hz\":");
    PrintList(grid);
    std::printf(",\"db_S\":");
    PrintList(vqm::MagnitudeDb(path.Response(1, 1)));
    std::printf(",\"db_Y\":");
    PrintList(vqm::MagnitudeDb(path.Response(1, 7)));
    std::printf("}");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 51;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_crossover [--repeat N]\n");
            return 2;
        }
    }
    std::printf("{");
    if (!Designs() || !Timing(repeat)) return 1;
    std::printf("}\n");
    return 0;
}
