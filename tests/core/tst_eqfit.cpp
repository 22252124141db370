// The EQ fit: filters found again from a response they shaped, limits and locked rows
// kept on the chip's quantised coefficients, progress and cancelling, fits on several
// threads at once, and refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "coeff/EqFit.h"

namespace {

struct Peak {
    double hz, gainDb, q;
};

// A "measurement": 20 Hz .. 20 kHz at 1/48 octave, the inverse of the given peaks (so
// those peaks make it flat), plus a level.
vqm::FitRequest Problem(const std::vector<Peak>& peaks, double fs) {
    vqm::FitRequest r;
    r.sampleRateHz = fs;
    for (double f = 20.0; f <= 20000.0; f *= std::pow(2.0, 1.0 / 48.0)) r.frequencies.push_back(f);
    r.measuredDb.assign(r.frequencies.size(), 80.0);
    r.targetDb.assign(r.frequencies.size(), 0.0);
    for (const Peak& p : peaks) {
        const std::vector<double> level = vqm::PeakLevelDb(p.hz, p.gainDb, p.q, fs, r.frequencies);
        for (std::size_t i = 0; i < level.size(); ++i) r.measuredDb[i] -= level[i];
    }
    return r;
}

TEST(EqFit, PeakLevelMatchesTheDesignedSection) {
    struct Case { double hz, gain, q, fs; } cases[] = {
        {1000, -6, 2, 48000}, {25, 6, 4, 192000}, {15000, -12, 0.7, 44100}, {60, -3, 10, 96000}};
    for (const Case& c : cases) {
        vqm::FilterParams p;
        p.type = vqm::FilterType::Peak;
        p.frequencyHz = c.hz;
        p.gainDb = c.gain;
        p.q = c.q;
        std::vector<vqm::BiquadCoefficients> s;
        std::string error;
        ASSERT_TRUE(vqm::DesignFilter(p, c.fs, s, error)) << error;
        const std::vector<double> f{20, c.hz * 0.9, c.hz, c.hz * 1.3, 0.45 * c.fs};
        const std::vector<double> level = vqm::PeakLevelDb(c.hz, c.gain, c.q, c.fs, f);
        for (std::size_t i = 0; i < f.size(); ++i) {
            const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f[i] / c.fs);
            const std::complex<double> h = (s[0].b0 + s[0].b1 * z + s[0].b2 * z * z) /
                                           (1.0 - s[0].a1 * z - s[0].a2 * z * z);
            EXPECT_NEAR(level[i], 20.0 * std::log10(std::abs(h)), 1e-6) << c.hz << " Hz at " << f[i];
        }
    }
}

TEST(EqFit, FindsThePeaksThatShapedTheResponseAtEveryRate) {
    const std::vector<Peak> peaks{{80, -8, 3}, {900, 4, 1.2}, {6000, -5, 2.5}};
    for (double fs : {48000.0, 96000.0, 192000.0}) {
        vqm::FitRequest r = Problem(peaks, fs);
        r.maxFilters = 3;
        const vqm::FitResult fit = vqm::FitChannel(r);
        ASSERT_TRUE(fit.ok) << fit.error;
        EXPECT_GT(fit.before.rmsDb, 2.0);
        EXPECT_LT(fit.after.rmsDb, 0.05) << fs;
        EXPECT_LT(fit.after.maxDb, 0.2) << fs;
        EXPECT_EQ(fit.filtersUsed, 3);
        int peaksInDesign = 0;
        for (const vqm::FilterParams& p : fit.design.rows) peaksInDesign += p.type == vqm::FilterType::Peak;
        EXPECT_EQ(peaksInDesign, 3);
        // The figures are those of the design as the chip holds it.
        vqm::FitScore score;
        std::string error;
        ASSERT_TRUE(vqm::ScoreDesign(r, fit.design, score, error)) << error;
        EXPECT_DOUBLE_EQ(score.rmsDb, fit.after.rmsDb);
    }
}

TEST(EqFit, KeepsLockedRowsAndTheLimits) {
    vqm::FitRequest r = Problem({{50, -10, 2}, {300, -6, 4}, {2500, 9, 1}, {9000, -4, 2}}, 48000.0);
    vqm::FilterParams lockedShelf;
    lockedShelf.type = vqm::FilterType::HighShelf;
    lockedShelf.frequencyHz = 8000;
    lockedShelf.gainDb = -2;
    r.design.rows[2] = lockedShelf;
    r.locked[2] = true;
    vqm::FilterParams lr;  // a two-section filter: its second row is locked with it
    lr.type = vqm::FilterType::LinkwitzRileyHighPass;
    lr.frequencyHz = 20;
    r.design.rows[5] = lr;
    vqm::NormaliseRows(r.design);
    r.locked[5] = true;
    r.limits.minQ = 0.7;
    r.limits.maxQ = 3.0;
    r.limits.minGainDb = -8.0;
    r.limits.minFrequencyHz = 40.0;
    r.limits.maxFrequencyHz = 12000.0;
    r.limits.maxBoostDb = 3.0;
    const std::array<bool, vqm::kDesignBiquads> free = vqm::FreeRows(r);
    EXPECT_FALSE(free[6]);
    const vqm::FitResult fit = vqm::FitChannel(r);
    ASSERT_TRUE(fit.ok) << fit.error;
    EXPECT_LT(fit.after.rmsDb, fit.before.rmsDb);
    EXPECT_EQ(fit.design.rows[2].type, vqm::FilterType::HighShelf);
    EXPECT_EQ(fit.design.rows[2].gainDb, -2.0);
    EXPECT_EQ(fit.design.rows[5].type, vqm::FilterType::LinkwitzRileyHighPass);
    EXPECT_EQ(fit.design.rows[6].type, vqm::FilterType::Continued);
    EXPECT_EQ(fit.filtersUsed, 4);
    for (std::size_t i : {0u, 1u, 3u, 4u}) {
        const vqm::FilterParams& p = fit.design.rows[i];
        ASSERT_EQ(p.type, vqm::FilterType::Peak) << i;
        EXPECT_GE(p.q, 0.7 - 1e-9);
        EXPECT_LE(p.q, 3.0 + 1e-9);
        EXPECT_GE(p.gainDb, -8.0 - 1e-9);
        EXPECT_LE(p.gainDb, 3.0 + 1e-9);
        EXPECT_GE(p.frequencyHz, 40.0 * (1 - 1e-9));
        EXPECT_LE(p.frequencyHz, 12000.0 * (1 + 1e-9));
    }
    EXPECT_LE(fit.boostDb, 3.0 + 0.011);
}

TEST(EqFit, ReportsProgressAndStopsWhenCancelled) {
    const vqm::FitRequest r = Problem({{100, -6, 2}, {3000, -4, 1}}, 48000.0);
    std::vector<double> seen;
    const vqm::FitResult full = vqm::FitChannel(r, [&seen](double f) {
        seen.push_back(f);
        return true;
    });
    ASSERT_TRUE(full.ok);
    ASSERT_GT(seen.size(), 3u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1] - 1e-12);
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);

    int calls = 0;
    const vqm::FitResult stopped = vqm::FitChannel(r, [&calls](double) { return ++calls < 3; });
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(calls, 3);
    for (const vqm::FilterParams& p : stopped.design.rows) EXPECT_EQ(p.type, vqm::FilterType::Off);
}

TEST(EqFit, FitsOnSeveralThreadsAtOnceGiveTheSameResult) {
    const vqm::FitRequest r = Problem({{70, -7, 4}, {1500, 3, 1}, {8000, -6, 3}}, 96000.0);
    const vqm::FitResult serial = vqm::FitChannel(r);
    ASSERT_TRUE(serial.ok);
    vqm::FitResult a, b;
    std::thread ta([&] { a = vqm::FitChannel(r); });
    std::thread tb([&] { b = vqm::FitChannel(r); });
    ta.join();
    tb.join();
    for (const vqm::FitResult* x : {&a, &b}) {
        ASSERT_TRUE(x->ok);
        EXPECT_EQ(x->after.rmsDb, serial.after.rmsDb);
        for (std::size_t i = 0; i < serial.design.rows.size(); ++i)
            EXPECT_EQ(x->design.rows[i].frequencyHz, serial.design.rows[i].frequencyHz);
    }
}

TEST(EqFit, RefusesWhatItCannotFit) {
    struct Case {
        const char* what;
        void (*change)(vqm::FitRequest&);
        const char* message;
    } cases[] = {
        {"range outside the measurement", [](vqm::FitRequest& r) { r.limits.rangeLowHz = 21000; r.limits.rangeHighHz = 30000; },
         "holds no measurement"},
        {"every row locked", [](vqm::FitRequest& r) { r.locked.fill(true); }, "nothing to fit"},
        {"frequencies not increasing", [](vqm::FitRequest& r) { r.frequencies[5] = r.frequencies[4]; }, "increasing"},
        {"target of another length", [](vqm::FitRequest& r) { r.targetDb.pop_back(); }, "target"},
        {"Q limits crossed", [](vqm::FitRequest& r) { r.limits.minQ = 5; r.limits.maxQ = 1; }, "limits"},
    };
    for (const Case& c : cases) {
        vqm::FitRequest r = Problem({{100, -6, 2}}, 48000.0);
        c.change(r);
        const vqm::FitResult fit = vqm::FitChannel(r);
        EXPECT_FALSE(fit.ok) << c.what;
        EXPECT_NE(fit.error.find(c.message), std::string::npos) << c.what << ": " << fit.error;
    }
}

}  // namespace
