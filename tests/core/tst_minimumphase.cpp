// The minimum phase computed from a magnitude against the phase of sections that are
// minimum phase themselves, on the spans a measurement file covers; and a measured
// driver's response as the path's grid sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"
#include "coeff/MinimumPhase.h"

namespace {

std::complex<double> SectionAt(const vqm::BiquadCoefficients& c, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 - c.a1 * z1 - c.a2 * z1 * z1);
}

vqm::BiquadCoefficients Designed(vqm::FilterType type, double hz, double gainDb, double q,
                                 double fs) {
    vqm::FilterParams p;
    p.type = type;
    p.frequencyHz = hz;
    p.gainDb = gainDb;
    p.q = q;
    std::vector<vqm::BiquadCoefficients> sections;
    std::string error;
    EXPECT_TRUE(vqm::DesignFilter(p, fs, sections, error)) << error;
    return sections.at(0);
}

// A "file" from 20 Hz (10 Hz) to 20 kHz (40 kHz) at 48 points per octave, the levels of a
// section that is minimum phase. Inside (an octave or more from the ends) the error comes
// from interpolating the level between the file's points (0.02 degrees for a Q 2 peak);
// at the ends from guessing the level beyond them (0.1 degrees at the low end of a
// 2nd-order roll-off). 0.15 degrees moves a two-way sum by about 0.01 dB and leaves a
// null at the crossover 50 dB deep, finer than a measurement resolves.
TEST(MinimumPhase, MatchesTheSectionsOwnPhase) {
    struct Case {
        const char* name;
        vqm::FilterType type;
        double hz, gainDb, q;
        double fs;
        double loHz, hiHz;
    };
    const Case cases[] = {
        {"peak", vqm::FilterType::Peak, 1000.0, 6.0, 2.0, 48000.0, 20.0, 20000.0},
        {"low shelf", vqm::FilterType::LowShelf, 200.0, -8.0, 0.7071, 48000.0, 20.0, 20000.0},
        {"high shelf", vqm::FilterType::HighShelf, 6000.0, 5.0, 0.7071, 96000.0, 20.0, 40000.0},
        {"high pass", vqm::FilterType::HighPass, 80.0, 0.0, 0.7071, 48000.0, 20.0, 20000.0},
        {"high pass at 192 kHz", vqm::FilterType::HighPass, 40.0, 0.0, 0.7071, 192000.0, 10.0,
         20000.0},
    };
    for (const Case& c : cases) {
        const vqm::BiquadCoefficients s = Designed(c.type, c.hz, c.gainDb, c.q, c.fs);
        vqm::FrequencyResponse m;
        m.hz = vqm::LogFrequencies(c.loHz, c.hiHz, 48);
        for (double f : m.hz) m.db.push_back(20.0 * std::log10(std::abs(SectionAt(s, f, c.fs))));
        const vqm::FrequencyResponse r = vqm::WithMinimumPhase(m, c.fs / 2.0);
        ASSERT_EQ(r.phase.size(), m.hz.size()) << c.name;
        EXPECT_EQ(r.db, m.db) << c.name;
        for (std::size_t i = 0; i < m.hz.size(); ++i) {
            const double expected = std::arg(SectionAt(s, m.hz[i], c.fs)) * 180.0 / M_PI;
            const bool inside = m.hz[i] >= 2.0 * c.loHz && m.hz[i] <= c.hiHz / 2.0;
            EXPECT_NEAR(r.phase[i], expected, inside ? 0.05 : 0.15) << c.name << " " << m.hz[i];
        }
    }
}

TEST(MinimumPhase, ADriverKeepsItsOwnPhaseOrSaysItsPhaseIsComputed) {
    vqm::FrequencyResponse m;
    m.hz = vqm::LogFrequencies(20.0, 20000.0, 24);
    m.db.assign(m.hz.size(), 85.0);
    const vqm::DriverResponse computed = vqm::DriverResponseOf(m, 48000.0);
    EXPECT_TRUE(computed.minimumPhase);
    EXPECT_NE(computed.note.find("minimum phase"), std::string::npos);
    ASSERT_EQ(computed.response.phase.size(), m.hz.size());
    for (double p : computed.response.phase) EXPECT_NEAR(p, 0.0, 1e-9);  // flat: no phase
    m.phase.assign(m.hz.size(), 30.0);
    const vqm::DriverResponse own = vqm::DriverResponseOf(m, 48000.0);
    EXPECT_FALSE(own.minimumPhase);
    EXPECT_TRUE(own.note.empty());
    EXPECT_EQ(own.response.phase, m.phase);
}

TEST(MinimumPhase, ComplexValuesFollowAWrappedPhaseBetweenPoints) {
    // A driver 0.3 ms away, its phase wrapped as files give it; read between its points
    // and beyond its ends.
    const double delay = 0.3e-3;
    vqm::FrequencyResponse m;
    m.hz = vqm::LogFrequencies(100.0, 10000.0, 96);
    for (double f : m.hz) {
        m.db.push_back(-6.0);
        m.phase.push_back(std::remainder(-360.0 * f * delay, 360.0));
    }
    const std::vector<double> hz = {50.0, 1234.5, 7777.0, 20000.0};
    const auto values = vqm::ComplexResponseAt(m, hz);
    ASSERT_EQ(values.size(), hz.size());
    for (std::size_t i = 0; i < hz.size(); ++i) {
        const double f = std::clamp(hz[i], 100.0, 10000.0);
        // Between log-spaced points a linear phase is bent slightly by the log-frequency
        // interpolation: at most 360 f delay (r - 1)^2 / 8 for a point ratio r.
        const double bend = 360.0 * f * delay * std::pow(std::pow(2.0, 1.0 / 96) - 1.0, 2) / 8.0;
        EXPECT_NEAR(std::abs(values[i]), 0.5011872336, 1e-9) << hz[i];
        EXPECT_NEAR(std::remainder(std::arg(values[i]) * 180.0 / M_PI + 360.0 * f * delay, 360.0),
                    0.0, bend + 1e-9)
            << hz[i];
    }
}

}  // namespace
