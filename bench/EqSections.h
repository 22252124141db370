#pragma once

#include <cmath>
#include <vector>

#include "coeff/BiquadResponse.h"

namespace benchdata {

// Peaking sections of a typical channel EQ, designed for the rate (audio-EQ cookbook),
// in the chip's sign convention.
inline std::vector<vqm::BiquadCoefficients> Sections(int count, double fs) {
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

}  // namespace benchdata
