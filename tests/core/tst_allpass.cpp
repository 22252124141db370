// All-pass sections: level 1 everywhere, the phase they are designed for at their
// frequency, and a group delay (taken from the section's phase, directly and through the
// response engine) that is the closed form's, ideal and on the chip's quantised words.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "coeff/AllPass.h"
#include "coeff/FilterDesign.h"
#include "coeff/ResponseEngine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::complex<double> At(const vqm::BiquadCoefficients& c, double hz, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / fs);
    return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 - c.a1 * z1 - c.a2 * z1 * z1);
}

// -d(phase)/d(omega) by a central difference of the phase of the ratio of the two
// neighbours, so no unwrapping is needed.
double DelayFromPhase(std::complex<double> below, std::complex<double> above, double stepHz) {
    return -std::arg(above / below) / (2.0 * kPi * 2.0 * stepHz);
}

struct Case {
    int order;
    double hz, q, fs;
    // How far the chip's 5.23 words may move the delay, relative. A low, critically damped
    // second order at 192 kHz is the sensitive one: its double pole sits 0.002 from z = 1,
    // and one step of rounding splits it.
    double quantised;
};
const Case kCases[] = {
    {1, 100.0, 1.0, 192000.0, 2e-5},    {1, 1000.0, 1.0, 48000.0, 1e-6},
    {1, 15000.0, 1.0, 44100.0, 1e-6},   {2, 60.0, 0.5, 192000.0, 0.03},
    {2, 1000.0, 0.7071, 48000.0, 2e-5}, {2, 2500.0, 3.0, 96000.0, 2e-5},
    {2, 8000.0, 0.3, 44100.0, 1e-6},    {2, 20000.0, 1.2, 48000.0, 1e-6},
};

vqm::BiquadCoefficients Section(const Case& c) {
    return c.order == 1 ? vqm::FirstOrderAllPass(c.hz, c.fs)
                        : vqm::SecondOrderAllPass(c.hz, c.q, c.fs);
}
double ClosedForm(const Case& c, double atHz) {
    return c.order == 1 ? vqm::FirstOrderAllPassGroupDelaySeconds(c.hz, c.fs, atHz)
                        : vqm::SecondOrderAllPassGroupDelaySeconds(c.hz, c.q, c.fs, atHz);
}

std::vector<double> Probes(const Case& c) {
    std::vector<double> hz{0.0};
    for (double f = 10.0; f < c.fs / 2.0 * 0.99; f *= 1.5) hz.push_back(f);
    hz.push_back(c.hz);
    return hz;
}

TEST(AllPass, LevelIsOneAndThePhaseAtItsFrequencyIsTheDesignedOne) {
    for (const Case& c : kCases) {
        const vqm::BiquadCoefficients s = Section(c);
        for (double f : Probes(c)) EXPECT_NEAR(std::abs(At(s, f, c.fs)), 1.0, 1e-10) << f;
        const double degrees = std::arg(At(s, c.hz, c.fs)) * 180.0 / kPi;
        EXPECT_NEAR(std::fabs(degrees), c.order == 1 ? 90.0 : 180.0, 1e-7)
            << c.order << " " << c.hz;
    }
}

TEST(AllPass, GroupDelayFromThePhaseIsTheClosedForm) {
    for (const Case& c : kCases) {
        const vqm::BiquadCoefficients ideal = Section(c);
        vqm::QuantisedSection chip;
        std::string error;
        ASSERT_TRUE(vqm::QuantiseSection(ideal, c.fs, chip, error)) << error;
        for (double f : Probes(c)) {
            const double expected = ClosedForm(c, f);
            ASSERT_TRUE(std::isfinite(expected) && expected > 0.0) << f;
            const double step = std::max(1e-3, f * 1e-5);
            const double lo = std::max(0.0, f - step), hi = f + step;
            // Directly from the section's complex response (at DC the phase is odd in f).
            const double direct =
                f == 0.0 ? -std::arg(At(ideal, hi, c.fs)) / (2.0 * kPi * hi)
                         : DelayFromPhase(At(ideal, lo, c.fs), At(ideal, hi, c.fs), step);
            EXPECT_NEAR(direct, expected, 1e-5 * expected) << c.order << " " << c.hz << " at " << f;
            // Through the response engine, which the signal path uses.
            if (f > 0.0) {
                const vqm::ResponseGrid grid({lo, hi}, c.fs);
                std::vector<std::complex<double>> h;
                grid.CascadeComplex({ideal}, h);
                ASSERT_EQ(h.size(), 2u);
                EXPECT_NEAR(DelayFromPhase(h[0], h[1], step), expected, 1e-7 * expected + 1e-12)
                    << c.order << " " << c.hz << " at " << f;
                // The chip's words: the same delay to well under a part in a thousand.
                grid.CascadeComplex({chip.readBack}, h);
                EXPECT_NEAR(DelayFromPhase(h[0], h[1], step), expected, c.quantised * expected)
                    << c.order << " " << c.hz << " at " << f;
                EXPECT_NEAR(std::abs(h[0]), 1.0, 1e-9);
            }
        }
    }
}

TEST(AllPass, TheFirstOrderFilterTypeIsTheSection) {
    for (const Case& c : kCases) {
        if (c.order != 1) continue;
        vqm::FilterParams p;
        p.type = vqm::FilterType::AllPass1;
        p.frequencyHz = c.hz;
        std::vector<vqm::BiquadCoefficients> s;
        std::string error;
        ASSERT_TRUE(vqm::DesignFilter(p, c.fs, s, error)) << error;
        ASSERT_EQ(s.size(), 1u);
        const vqm::BiquadCoefficients expected = vqm::FirstOrderAllPass(c.hz, c.fs);
        EXPECT_NEAR(s[0].b0, expected.b0, 1e-15);
        EXPECT_NEAR(s[0].b1, expected.b1, 1e-15);
        EXPECT_NEAR(s[0].a1, expected.a1, 1e-15);
        EXPECT_EQ(s[0].b2, 0.0);
        EXPECT_EQ(s[0].a2, 0.0);
    }
}

TEST(AllPass, ParametersOutsideTheBandAreRefused) {
    struct Bad {
        double hz, q, fs;
    };
    for (const Bad& b :
         {Bad{0.0, 1.0, 48000.0}, Bad{24000.0, 1.0, 48000.0}, Bad{-5.0, 1.0, 48000.0},
          Bad{1000.0, 0.0, 48000.0}, Bad{1000.0, NAN, 48000.0}, Bad{1000.0, 1.0, 0.0}}) {
        std::string error;
        EXPECT_FALSE(vqm::AllPassParametersValid(b.hz, b.q, b.fs, error)) << b.hz << " " << b.q;
        EXPECT_NE(error.find("all-pass"), std::string::npos);
        const vqm::BiquadCoefficients s = vqm::SecondOrderAllPass(b.hz, b.q, b.fs);
        EXPECT_EQ(s.b0, 1.0);
        EXPECT_EQ(s.a1, 0.0);
        EXPECT_TRUE(std::isnan(vqm::SecondOrderAllPassGroupDelaySeconds(b.hz, b.q, b.fs, 100.0)));
    }
    std::string error;
    EXPECT_TRUE(vqm::AllPassParametersValid(1000.0, 0.7, 48000.0, error));
}

}  // namespace
