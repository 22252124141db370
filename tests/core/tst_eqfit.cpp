// The EQ fit: filters found again from a response they shaped, limits and locked rows
// kept on the chip's quantised coefficients, progress and cancelling, fits on several
// threads at once, and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "coeff/EqFit.h"
#include "coeff/ResponseEngine.h"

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

// A measurement from a shape in dB at 20 Hz .. 20 kHz, 1/48 octave, and a flat target.
vqm::FitRequest Shaped(double (*shape)(double hz), double lo = 20.0, double hi = 20000.0) {
    vqm::FitRequest r;
    for (double f = lo; f <= hi * 1.0001; f *= std::pow(2.0, 1.0 / 48.0)) {
        r.frequencies.push_back(f);
        r.measuredDb.push_back(shape(f));
    }
    r.targetDb.assign(r.frequencies.size(), 0.0);
    return r;
}

double Bell(double f, double hz, double db, double octaves) {
    return db / (1.0 + std::pow(std::log2(f / hz) / octaves, 2.0));
}

// Our own grid samples the cascade at other points than the fit's: the figures agree to
// this much.
constexpr double kGridDb = 0.05;

// The fitted cascade as the chip holds it, judged the way the limits are stated: its
// median level over the range, and how far it rises above that anywhere between lo and
// hi, and below `belowHz` how far it rises above that level or 0 dB, the higher.
struct Levels {
    double median = 0.0, boost = -1e9, boostBelow = -1e9;
};
Levels CascadeLevels(const vqm::ChannelDesign& d, double fs, double lo, double hi,
                     double belowHz = 0.0) {
    std::vector<vqm::BiquadCoefficients> sections;
    std::string error;
    EXPECT_TRUE(vqm::ChipSections(d, fs, sections, error)) << error;
    std::vector<double> f;
    for (double x = lo; x <= hi; x *= std::pow(2.0, 1.0 / 96.0)) f.push_back(x);
    const std::vector<double> level = vqm::CascadeLevelsDb(sections, f, fs);
    std::vector<double> sorted = level;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    Levels out;
    out.median = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < f.size(); ++i) {
        out.boost = std::max(out.boost, level[i] - out.median);
        if (f[i] < belowHz)
            out.boostBelow = std::max(out.boostBelow, level[i] - std::max(out.median, 0.0));
    }
    return out;
}

// Two peaking rows within a sixth of an octave with opposite gains, as "f1/f2" or "".
std::string OppositePair(const vqm::ChannelDesign& d) {
    for (std::size_t i = 0; i < d.rows.size(); ++i)
        for (std::size_t j = i + 1; j < d.rows.size(); ++j) {
            const vqm::FilterParams& a = d.rows[i];
            const vqm::FilterParams& b = d.rows[j];
            if (a.type != vqm::FilterType::Peak || b.type != vqm::FilterType::Peak) continue;
            if (std::fabs(std::log2(a.frequencyHz / b.frequencyHz)) < 1.0 / 6.0 &&
                a.gainDb * b.gainDb < 0.0)
                return std::to_string(a.frequencyHz) + " Hz " + std::to_string(a.gainDb) +
                       " dB beside " + std::to_string(b.frequencyHz) + " Hz " +
                       std::to_string(b.gainDb) + " dB";
        }
    return "";
}

TEST(EqFit, PeakLevelMatchesTheDesignedSection) {
    struct Case {
        double hz, gain, q, fs;
    } cases[] = {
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
            const std::complex<double> h =
                (s[0].b0 + s[0].b1 * z + s[0].b2 * z * z) / (1.0 - s[0].a1 * z - s[0].a2 * z * z);
            EXPECT_NEAR(level[i], 20.0 * std::log10(std::abs(h)), 1e-6)
                << c.hz << " Hz at " << f[i];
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
        for (const vqm::FilterParams& p : fit.design.rows)
            peaksInDesign += p.type == vqm::FilterType::Peak;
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

// A broad plateau over most of the range: cutting all of it would cost nothing once the
// level is aligned, which leaves the channel quieter by the plateau's height. The level
// over the range stays within the loss allowed, and the boost is counted from it.
TEST(EqFit, HoldsTheCascadesLevelWithinTheLossAndTheBoostAboveIt) {
    struct Case {
        double maxBoost, maxLoss;
    } cases[] = {{6.0, 1.0}, {0.0, 1.0}, {3.0, 0.0}, {6.0, 3.0}};
    for (const Case& c : cases) {
        vqm::FitRequest r = Shaped(
            [](double f) { return 80.0 + Bell(f, 700.0, 9.0, 2.5) + Bell(f, 40.0, -4.0, 0.3); });
        r.limits.maxBoostDb = c.maxBoost;
        r.limits.maxLossDb = c.maxLoss;
        const vqm::FitResult fit = vqm::FitChannel(r);
        ASSERT_TRUE(fit.ok) << fit.error;
        const Levels l = CascadeLevels(fit.design, 48000.0, 20.0, 20000.0);
        EXPECT_GE(l.median, -c.maxLoss - kGridDb)
            << "boost " << c.maxBoost << " loss " << c.maxLoss;
        EXPECT_LE(l.boost, c.maxBoost + kGridDb) << "boost " << c.maxBoost << " loss " << c.maxLoss;
        EXPECT_NEAR(fit.levelDb, l.median, kGridDb);
        EXPECT_LE(l.median, c.maxLoss + kGridDb);
        EXPECT_LE(fit.after.rmsDb, fit.before.rmsDb);
    }
}

// Filters go where the measurement says something: inside its data and the range, and
// below the upper limit (a rig's top octave, a measurement that stops at 1.9 kHz).
TEST(EqFit, PlacesNoFilterOutsideTheDataOrAboveTheUpperLimit) {
    struct Case {
        const char* what;
        double lo, hi, maxFrequency, rangeHigh;
        double (*shape)(double);
    } cases[] = {
        {"a deep notch at 18 kHz", 20, 20000, 10000, 20000,
         [](double f) { return Bell(f, 18000.0, -14.0, 0.15) + Bell(f, 200.0, 5.0, 0.3); }},
        {"a measurement of 103 .. 1931 Hz", 103, 1931, 10000, 20000,
         [](double f) { return Bell(f, 2200.0, -9.0, 0.4) + Bell(f, 300.0, 4.0, 0.3); }},
        {"an upper limit of 4 kHz", 20, 20000, 4000, 20000,
         [](double f) { return Bell(f, 6000.0, 8.0, 0.3) + Bell(f, 90.0, 6.0, 0.2); }},
    };
    for (const Case& c : cases) {
        vqm::FitRequest r = Shaped(c.shape, c.lo, c.hi);
        r.limits.maxFrequencyHz = c.maxFrequency;
        r.limits.rangeHighHz = c.rangeHigh;
        const vqm::FitResult fit = vqm::FitChannel(r);
        ASSERT_TRUE(fit.ok) << c.what << ": " << fit.error;
        for (const vqm::FilterParams& p : fit.design.rows) {
            if (p.type != vqm::FilterType::Peak) continue;
            EXPECT_LE(p.frequencyHz, std::min(c.maxFrequency, c.hi) * (1 + 1e-9)) << c.what;
            EXPECT_GE(p.frequencyHz, c.lo * (1 - 1e-9)) << c.what;
        }
    }
}

// A loudspeaker's high pass: boosting against it buys a little RMS with excursion the
// driver does not have. Below the roll-off the cascade stays at its level unless the
// user allows the boost.
TEST(EqFit, DoesNotBoostBelowTheLowRollOffUnlessAllowed) {
    auto speaker = [](double f) {
        const double x = std::pow(55.0 / f, 4.0);
        return 85.0 - 10.0 * std::log10(1.0 + x) + Bell(f, 1200.0, 3.0, 0.5) +
               Bell(f, 300.0, -4.0, 0.3);
    };
    vqm::FitRequest r = Shaped(speaker);
    const vqm::FitResult fit = vqm::FitChannel(r);
    ASSERT_TRUE(fit.ok) << fit.error;
    EXPECT_GT(fit.rollOffHz, 35.0);
    EXPECT_LT(fit.rollOffHz, 60.0);
    const Levels held = CascadeLevels(fit.design, 48000.0, 20.0, 20000.0, fit.rollOffHz);
    EXPECT_LE(held.boostBelow, kGridDb);

    r.limits.boostBelowRollOff = true;
    const vqm::FitResult allowed = vqm::FitChannel(r);
    ASSERT_TRUE(allowed.ok) << allowed.error;
    const Levels boosted = CascadeLevels(allowed.design, 48000.0, 20.0, 20000.0, fit.rollOffHz);
    EXPECT_GT(boosted.boostBelow, 1.0);
}

// A narrow peak beside a dip tempts a cut and a boost a few hertz apart that mostly
// cancel: no result holds such a pair.
TEST(EqFit, LeavesNoOppositePairWithinASixthOfAnOctave) {
    struct Case {
        const char* what;
        double (*shape)(double);
    } cases[] = {
        {"peak beside a dip",
         [](double f) { return Bell(f, 183.0, 9.0, 0.05) + Bell(f, 200.0, -5.0, 0.04); }},
        {"room modes",
         [](double f) {
             return Bell(f, 45.0, 8.0, 0.05) + Bell(f, 52.0, -7.0, 0.04) +
                    Bell(f, 118.0, 6.0, 0.06) + Bell(f, 128.0, -6.0, 0.05) +
                    Bell(f, 2500.0, 2.0, 0.5);
         }},
    };
    for (const Case& c : cases) {
        const vqm::FitResult fit = vqm::FitChannel(Shaped(c.shape));
        ASSERT_TRUE(fit.ok) << fit.error;
        EXPECT_EQ(OppositePair(fit.design), "") << c.what;
    }
}

// The public measurements of bench/eqfit/data, fitted as the bench fits them: the limits
// hold on every one and no filter is wasted on its neighbour.
// A bench measurement (frequency,raw,target) as a fit request.
vqm::FitRequest BenchRequest(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // frequency,raw,target
    vqm::FitRequest r;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string f, m, t;
        if (!std::getline(fields, f, ',') || !std::getline(fields, m, ',') ||
            !std::getline(fields, t, ','))
            continue;
        r.frequencies.push_back(std::stod(f));
        r.measuredDb.push_back(std::stod(m));
        r.targetDb.push_back(std::stod(t));
    }
    return r;
}

TEST(EqFit, PublicMeasurementsKeepEveryLimit) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VQM_FIT_BENCH_DATA)) {
        if (entry.path().extension() != ".csv") continue;
        vqm::FitRequest r = BenchRequest(entry.path());
        r.limits.rangeHighHz = 16000.0;
        const vqm::FitResult fit = vqm::FitChannel(r);
        ASSERT_TRUE(fit.ok) << entry.path() << ": " << fit.error;
        ++files;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(OppositePair(fit.design), "") << name;
        const Levels l =
            CascadeLevels(fit.design, 48000.0, fit.rangeLowHz, fit.rangeHighHz, fit.rollOffHz);
        EXPECT_GE(l.median, -1.0 - kGridDb) << name;
        EXPECT_LE(l.median, 1.0 + kGridDb) << name;
        EXPECT_LE(l.boost, 6.0 + kGridDb) << name;
        EXPECT_LE(l.boostBelow, kGridDb) << name;
        int peaks = 0;
        for (const vqm::FilterParams& p : fit.design.rows)
            if (p.type == vqm::FilterType::Peak) {
                EXPECT_LE(p.frequencyHz, 10000.0 * (1 + 1e-9)) << name;
                // A peak the limits left without gain is no filter: the row is off.
                EXPECT_GE(std::fabs(p.gainDb), 0.05) << name << " at " << p.frequencyHz << " Hz";
                ++peaks;
            }
        EXPECT_EQ(fit.filtersUsed, peaks) << name;
        EXPECT_LT(fit.after.rmsDb, fit.before.rmsDb) << name;
    }
    EXPECT_GE(files, 1);
}

// Over the whole audio band this loudspeaker's cuts outweigh the level the loss allows, and
// the limits take all the gain of two filters: those rows are off, not peaks of 0.00 dB
// counted as filters used.
TEST(EqFit, FiltersTheLimitsLeaveWithoutGainAreOff) {
    const vqm::FitRequest bench =
        BenchRequest(std::filesystem::path(VQM_FIT_BENCH_DATA) / "asr-speaker-atc-scm19-v1.csv");
    vqm::FrequencyResponse measured;
    measured.hz = bench.frequencies;
    measured.db = bench.measuredDb;
    // As the window and vqm7740ctl eq-fit ask it, with their defaults.
    const vqm::FitRequest r =
        vqm::MakeFitRequest(measured, vqm::kDefaultFitSmoothing, vqm::Target{}, 48000.0,
                            vqm::ChannelDesign{}, {}, vqm::FitLimits{});
    const vqm::FitResult fit = vqm::FitChannel(r);
    ASSERT_TRUE(fit.ok) << fit.error;
    int peaks = 0;
    for (const vqm::FilterParams& p : fit.design.rows)
        if (p.type == vqm::FilterType::Peak) {
            EXPECT_GE(std::fabs(p.gainDb), 0.05) << p.frequencyHz << " Hz";
            ++peaks;
        }
    EXPECT_EQ(fit.filtersUsed, peaks);
    EXPECT_LT(peaks, vqm::kDesignBiquads);
    EXPECT_GE(fit.levelDb, -1.0 - 0.01);
}

// The same question gets the same answer: a constant added to every level, or whatever
// the rows that are not locked held before, changes nothing.
TEST(EqFit, IgnoresTheMeasurementsLevelAndTheUnlockedRows) {
    vqm::FitRequest r = Shaped([](double f) {
        return Bell(f, 60.0, 7.0, 0.1) + Bell(f, 900.0, -4.0, 0.6) + Bell(f, 4000.0, 3.0, 0.3) +
               0.5 * std::sin(f / 37.0);
    });
    const vqm::FitResult plain = vqm::FitChannel(r);
    ASSERT_TRUE(plain.ok) << plain.error;
    vqm::FitRequest louder = r;
    for (double& v : louder.measuredDb) v += 83.7;
    vqm::FitRequest edited = r;
    for (std::size_t i = 0; i < 4; ++i) {
        edited.design.rows[i].type = vqm::FilterType::Peak;
        edited.design.rows[i].frequencyHz = 100.0 * (i + 1);
        edited.design.rows[i].gainDb = -3.0;
        edited.design.rows[i].q = 2.0;
    }
    // Free rows that already hold a near-perfect answer do not become the answer either.
    const std::vector<Peak> shaping{{80, -8, 3}, {900, 4, 1.2}, {6000, -5, 2.5}};
    const vqm::FitRequest clean = Problem(shaping, 48000.0);
    vqm::FitRequest answered = clean;
    for (std::size_t i = 0; i < shaping.size(); ++i) {
        answered.design.rows[i].type = vqm::FilterType::Peak;
        answered.design.rows[i].frequencyHz = shaping[i].hz;
        answered.design.rows[i].gainDb = shaping[i].gainDb;
        answered.design.rows[i].q = shaping[i].q;
    }
    const vqm::FitResult fromNothing = vqm::FitChannel(clean);
    const vqm::FitResult fromAnswer = vqm::FitChannel(answered);
    ASSERT_TRUE(fromNothing.ok && fromAnswer.ok);
    EXPECT_LT(fromAnswer.before.rmsDb,
              fromNothing.after.rmsDb);  // the rows given are the closer answer
    for (std::size_t i = 0; i < fromNothing.design.rows.size(); ++i) {
        EXPECT_EQ(fromAnswer.design.rows[i].type, fromNothing.design.rows[i].type) << i;
        EXPECT_EQ(fromAnswer.design.rows[i].frequencyHz, fromNothing.design.rows[i].frequencyHz)
            << i;
        EXPECT_EQ(fromAnswer.design.rows[i].gainDb, fromNothing.design.rows[i].gainDb) << i;
    }
    for (const vqm::FitRequest* other : {&louder, &edited}) {
        const vqm::FitResult fit = vqm::FitChannel(*other);
        ASSERT_TRUE(fit.ok) << fit.error;
        EXPECT_NEAR(fit.after.rmsDb, plain.after.rmsDb, 1e-9);
        for (std::size_t i = 0; i < plain.design.rows.size(); ++i) {
            EXPECT_EQ(fit.design.rows[i].type, plain.design.rows[i].type) << i;
            EXPECT_NEAR(fit.design.rows[i].frequencyHz, plain.design.rows[i].frequencyHz, 1e-6)
                << i;
            EXPECT_NEAR(fit.design.rows[i].gainDb, plain.design.rows[i].gainDb, 1e-6) << i;
            EXPECT_NEAR(fit.design.rows[i].q, plain.design.rows[i].q, 1e-6) << i;
        }
    }
}

TEST(EqFit, RefusesWhatItCannotFit) {
    struct Case {
        const char* what;
        void (*change)(vqm::FitRequest&);
        const char* message;
    } cases[] = {
        {"range outside the measurement",
         [](vqm::FitRequest& r) {
             r.limits.rangeLowHz = 21000;
             r.limits.rangeHighHz = 30000;
         },
         "holds no measurement"},
        {"every row locked", [](vqm::FitRequest& r) { r.locked.fill(true); }, "nothing to fit"},
        {"frequencies not increasing",
         [](vqm::FitRequest& r) { r.frequencies[5] = r.frequencies[4]; }, "increasing"},
        {"target of another length", [](vqm::FitRequest& r) { r.targetDb.pop_back(); }, "target"},
        {"Q limits crossed",
         [](vqm::FitRequest& r) {
             r.limits.minQ = 5;
             r.limits.maxQ = 1;
         },
         "limits"},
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
