#pragma once

// A register image for signal-path tests: the shipped defaults with every route cleared,
// and helpers that set the mixer words, output words, bass-management routes and
// designed filters the way the panels would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/FilterDesign.h"
#include "regimage/Configdataunit.h"

namespace vqmtest {

// A 5.23 word, its top nibble the sign's extension; or, for an output word, the DAP
// channel selector 0..7 there.
inline std::vector<uint8_t> Word(double value, int selector = -1) {
    auto raw = static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 8388608.0)));
    if (selector >= 0) raw = (raw & 0x0FFFFFFFu) | (static_cast<uint32_t>(selector) << 28);
    return {static_cast<uint8_t>(raw >> 24), static_cast<uint8_t>(raw >> 16),
            static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
}

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

inline std::vector<double> LogGrid(double lo, double hi, int perOctave) {
    std::vector<double> hz;
    for (double f = lo; f <= hi * 1.0000001; f *= std::pow(2.0, 1.0 / perOctave)) hz.push_back(f);
    return hz;
}

// The defaults with every route cleared: no input reaches a channel, no channel an output.
struct PathRig : DeviceRig {
    PathRig() : DeviceRig(std::string(), true) {
        for (int n = 1; n <= vqm::kMixerChannelCount; ++n)
            image->SetRegister(vqm::TMixers::InputMixerSubaddress(n), std::vector<uint8_t>(32, 0));
        for (const auto& m : vqm::kOutputMappings)
            image->SetRegister(m.subaddress, std::vector<uint8_t>(12, 0));
        for (const auto& r : vqm::kBassManRoutes) image->SetRegister(r.subaddress, Word(0.0));
    }
    void Mix(int channel, int input, double gain) {
        std::vector<uint8_t> reg(32, 0);
        const auto old = image->GetRegister(vqm::TMixers::InputMixerSubaddress(channel));
        std::copy_n(old.begin(), 32, reg.begin());
        const auto w = Word(gain);
        std::copy(w.begin(), w.end(), reg.begin() + 4 * (input - 1));
        image->SetRegister(vqm::TMixers::InputMixerSubaddress(channel), reg);
    }
    // Output p from (channel, gain) words.
    void Map(int output, const std::vector<std::pair<int, double>>& words) {
        std::vector<uint8_t> reg;
        for (const auto& w : words) Append(reg, Word(w.second, w.first - 1));
        reg.resize(12, 0);
        image->SetRegister(vqm::kOutputMappings[static_cast<std::size_t>(output - 1)].subaddress,
                           reg);
    }
    void Route(int index, double gain) {
        image->SetRegister(vqm::kBassManRoutes[static_cast<std::size_t>(index)].subaddress,
                           Word(gain));
    }
    // Any designed filter into one biquad, returning the coefficients the chip holds.
    vqm::BiquadCoefficients Put(int channel, int q, const vqm::FilterParams& p, double fs) {
        std::vector<vqm::BiquadCoefficients> sections;
        std::string error;
        EXPECT_TRUE(vqm::DesignFilter(p, fs, sections, error)) << error;
        vqm::QuantisedSection out;
        EXPECT_TRUE(vqm::QuantiseSection(sections.at(0), fs, out, error)) << error;
        image->SetRegister(vqm::TEQ::BiquadSubaddress(channel - 1, q - 1),
                           std::vector<uint8_t>(out.bytes.begin(), out.bytes.end()));
        return vqm::ReadBackSection(out.bytes);
    }
    // One biquad's coefficients as they are, each rounded to its 5.23 word.
    void Section(int channel, int q, const vqm::BiquadCoefficients& c) {
        std::vector<uint8_t> reg;
        for (double v : {c.b0, c.b1, c.b2, c.a1, c.a2}) Append(reg, Word(v));
        image->SetRegister(vqm::TEQ::BiquadSubaddress(channel - 1, q - 1), reg);
    }
    // The filter's quantised sections into the channel's biquads from `first` on.
    void Design(int channel, int first, vqm::FilterType type, double hz, double fs) {
        vqm::FilterParams p;
        p.type = type;
        p.frequencyHz = hz;
        std::vector<vqm::BiquadCoefficients> sections;
        std::string error;
        ASSERT_TRUE(vqm::DesignFilter(p, fs, sections, error)) << error;
        int q = first;
        for (const auto& s : sections) {
            vqm::QuantisedSection out;
            ASSERT_TRUE(vqm::QuantiseSection(s, fs, out, error)) << error;
            image->SetRegister(vqm::TEQ::BiquadSubaddress(channel - 1, q - 1),
                               std::vector<uint8_t>(out.bytes.begin(), out.bytes.end()));
            ++q;
        }
    }
};

}  // namespace vqmtest
