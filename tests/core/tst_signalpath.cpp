// The signal path from a serial input to a PWM output on the shipped defaults: mixer
// polarity, outputs mapped from two channels, crossovers summed on the coefficients the
// chip holds, volumes and mutes, bass-management routing, and the blocks left unmodelled.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PathRig.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Compressionunit.h"
#include "blocks/Equnit.h"
#include "blocks/Loudnessunit.h"
#include "blocks/Mixersunit.h"
#include "blocks/Toneunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/FilterDesign.h"
#include "ops/SignalPath.h"
#include "regimage/Configdataunit.h"

using vqm::PathResponse;
using vqm::SignalPath;
using vqmtest::Append;
using vqmtest::LogGrid;
using vqmtest::PathRig;
using vqmtest::Word;

namespace {

vqm::FilterParams Filter(vqm::FilterType type, double hz, double gainDb = 0.0, double q = 0.7071) {
    vqm::FilterParams p;
    p.type = type;
    p.frequencyHz = hz;
    p.gainDb = gainDb;
    p.q = q;
    return p;
}

// The yardstick: a cascade by its own polynomials in long double, at any frequency.
using LongComplex = std::complex<long double>;
constexpr long double kLongPi = 3.14159265358979323846264338327950288L;
LongComplex Direct(const std::vector<vqm::BiquadCoefficients>& sections, long double f, double fs) {
    const long double w = 2.0L * kLongPi * f / fs;
    const LongComplex z1(std::cos(w), -std::sin(w));
    LongComplex h(1.0L, 0.0L);
    for (const auto& c : sections) {
        const long double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        h *= (b0 + b1 * z1 + b2 * z1 * z1) / (1.0L - a1 * z1 - a2 * z1 * z1);
    }
    return h;
}

// Its derivative d/d(omega) on the same polynomials, as the sum of the sections' log
// derivatives N'/N - D'/D with d(z^-1)/d(omega) = -j z^-1 / fs.
LongComplex DirectDerivative(const std::vector<vqm::BiquadCoefficients>& sections, long double f,
                             double fs) {
    const long double w = 2.0L * kLongPi * f / fs;
    const LongComplex z1(std::cos(w), -std::sin(w));
    const LongComplex dz1 = LongComplex(0.0L, -1.0L / fs) * z1;
    LongComplex log(0.0L, 0.0L);
    for (const auto& c : sections) {
        const long double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        log += (b1 + 2.0L * b2 * z1) * dz1 / (b0 + b1 * z1 + b2 * z1 * z1) -
               (-a1 - 2.0L * a2 * z1) * dz1 / (1.0L - a1 * z1 - a2 * z1 * z1);
    }
    return Direct(sections, f, fs) * log;
}

double GroupDelayOf(LongComplex h, LongComplex derivative) {
    return static_cast<double>(-(derivative / h).imag());
}

// A group delay by a central difference of the phase in long double over +-1 mHz, with no
// model of the derivative at all. Its truncation error is relative (d / bandwidth)^2, and
// its rounding grows as the poles approach z = 1, so it serves at 48 kHz above 100 Hz.
template <typename F>
double GroupDelayByDifference(F h, double f) {
    const long double d = 1e-3L;
    const long double turn = std::arg(h(f + d) / h(f - d));
    return static_cast<double>(-turn / (2.0L * kLongPi * 2.0L * d));
}

double DbAt(const PathResponse& r, std::size_t i) {
    return 20.0 * std::log10(std::abs(r.response[i]));
}

TEST(SignalPath, NegativeMixerWordInvertsTheOutput) {
    PathRig rig;
    rig.Design(1, 1, vqm::FilterType::Peak, 1000.0, 48000.0);
    rig.Map(1, {{1, 1.0}});
    const std::vector<double> hz = LogGrid(20.0, 20000.0, 3);
    rig.Mix(1, 1, 1.0);
    const PathResponse plus = SignalPath(*rig.image, 48000.0, hz).Response('A', 'S');
    rig.Mix(1, 1, -1.0);
    const PathResponse minus = SignalPath(*rig.image, 48000.0, hz).Response('A', 'S');
    ASSERT_EQ(plus.response.size(), hz.size());
    for (std::size_t i = 0; i < hz.size(); ++i) {
        EXPECT_NEAR(DbAt(minus, i), DbAt(plus, i), 1e-9);
        const double turn = std::arg(minus.response[i] / plus.response[i]) * 180.0 / M_PI;
        EXPECT_NEAR(std::fabs(turn), 180.0, 1e-9) << hz[i];
    }
    EXPECT_TRUE(plus.notModelled.empty());
}

TEST(SignalPath, OutputMappedFromTwoChannelsIsTheirCoherentSum) {
    PathRig rig;
    rig.Mix(1, 1, 1.0);
    rig.Mix(2, 1, 1.0);
    rig.Design(1, 1, vqm::FilterType::LowPass, 500.0, 48000.0);
    rig.Design(2, 1, vqm::FilterType::HighPass, 3000.0, 48000.0);
    rig.Map(1, {{1, 1.0}});
    rig.Map(2, {{2, 0.5}});
    rig.Map(3, {{1, 1.0}, {2, 0.5}});
    const SignalPath path(*rig.image, 48000.0, LogGrid(20.0, 20000.0, 6));
    const PathResponse both = path.Response('A', 'U');
    const PathResponse sum = vqm::CoherentSum({path.Response('A', 'S'), path.Response('A', 'T')});
    for (std::size_t i = 0; i < both.response.size(); ++i)
        EXPECT_LT(std::abs(both.response[i] - sum.response[i]), 1e-12);
    // The power sum ignores phase: at least the larger way, at most 3 dB above it.
    const auto power = vqm::PowerSumDb({path.Response('A', 'S'), path.Response('A', 'T')});
    const auto s = vqm::MagnitudeDb(path.Response('A', 'S'));
    for (std::size_t i = 0; i < power.size(); ++i) EXPECT_GE(power[i], s[i] - 1e-9);
}

TEST(SignalPath, QuantisedLinkwitzRiley4WaysSumFlatAtEveryRate) {
    for (double fs : {44100.0, 48000.0, 96000.0, 192000.0}) {
        PathRig rig;
        rig.Mix(1, 1, 1.0);
        rig.Mix(2, 1, 1.0);
        rig.Design(1, 1, vqm::FilterType::LinkwitzRileyLowPass, 2000.0, fs);
        rig.Design(2, 1, vqm::FilterType::LinkwitzRileyHighPass, 2000.0, fs);
        rig.Map(1, {{1, 1.0}});
        rig.Map(2, {{2, 1.0}});
        const SignalPath path(*rig.image, fs, LogGrid(20.0, 20000.0, 24));
        const PathResponse sum =
            vqm::CoherentSum({path.Response('A', 'S'), path.Response('A', 'T')});
        ASSERT_FALSE(sum.response.empty());
        for (std::size_t i = 0; i < sum.response.size(); ++i)
            EXPECT_NEAR(DbAt(sum, i), 0.0, 0.05) << fs << " Hz rate, " << sum.hz[i] << " Hz";
    }
}

TEST(SignalPath, Butterworth2PairPeaksThreeDecibelsAndItsFlipNulls) {
    // The usual wiring of a second-order Butterworth pair inverts the high pass; at the
    // crossover the two ways are then in phase (+3 dB), and in phase opposition without it.
    const double fc = 1000.0;
    PathRig rig;
    rig.Design(1, 1, vqm::FilterType::LowPass, fc, 48000.0);
    rig.Design(2, 1, vqm::FilterType::HighPass, fc, 48000.0);
    rig.Map(1, {{1, 1.0}});
    rig.Map(2, {{2, 1.0}});
    rig.Mix(1, 1, 1.0);
    rig.Mix(2, 1, -1.0);
    SignalPath path(*rig.image, 48000.0, {fc});
    EXPECT_NEAR(DbAt(vqm::CoherentSum({path.Response('A', 'S'), path.Response('A', 'T')}), 0),
                20.0 * std::log10(std::sqrt(2.0)), 0.02);
    rig.Mix(2, 1, 1.0);
    path = SignalPath(*rig.image, 48000.0, {fc});
    EXPECT_LT(DbAt(vqm::CoherentSum({path.Response('A', 'S'), path.Response('A', 'T')}), 0), -60.0);
}

TEST(SignalPath, VolumesAndMutesScaleAsTheVolumeUnitSays) {
    struct Case {
        int channelStep;
        int masterStep;
        bool muted;
        double db;  // -infinity: silent
    };
    const double silent = -std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {72, 72, false, 0.0},     {80, 72, false, -2.0},    {72, 60, false, 3.0},
        {0, 72, false, 18.0},     {580, 72, false, -127.0}, {581, 72, false, silent},
        {72, 581, false, silent}, {72, 72, true, silent},
    };
    for (const Case& c : cases) {
        PathRig rig;
        rig.Mix(3, 2, 1.0);
        rig.Map(4, {{3, 1.0}});
        vqm::TVolume volume(*rig.image);
        volume.SetStep(vqm::TVolume::ChannelSubaddress(3), c.channelStep);
        volume.SetStep(vqm::kMasterVolumeSubaddress, c.masterStep);
        rig.image->SetRegister(vqm::kChannelMuteSubaddress,
                               std::vector<uint8_t>{static_cast<uint8_t>(c.muted ? 0x04 : 0x00)});
        const PathResponse r = SignalPath(*rig.image, 48000.0, {1000.0}).Response('B', 'V');
        if (std::isinf(c.db))
            EXPECT_EQ(std::abs(r.response[0]), 0.0) << c.channelStep << " " << c.masterStep;
        else
            EXPECT_NEAR(DbAt(r, 0), c.db, 1e-9) << c.channelStep << " " << c.masterStep;
    }
}

TEST(SignalPath, BassManagementRoutesTheMainsIntoTheSubThroughItsSplit) {
    PathRig rig;
    rig.Mix(1, 1, 1.0);
    rig.Map(8, {{8, 1.0}});
    rig.Design(8, 1, vqm::FilterType::LinkwitzRileyLowPass, 80.0, 48000.0);
    const std::vector<double> hz{40.0, 80.0, 1000.0};
    // No route from the left main into the sub: silence.
    EXPECT_EQ(std::abs(SignalPath(*rig.image, 48000.0, hz).Response('A', 'Z').response[0]), 0.0);
    rig.Route(vqm::kRouteMainLeftToSub, 0.5);
    rig.Route(vqm::kRouteSubThroughSplit, 1.0);
    PathResponse r = SignalPath(*rig.image, 48000.0, hz).Response('A', 'Z');
    EXPECT_NEAR(DbAt(r, 1), 20.0 * std::log10(0.5) - 6.0206, 0.05);  // LR4 at its corner
    EXPECT_LT(DbAt(r, 2), -60.0);
    // Around the split instead: biquads 1 and 2 are both left out.
    rig.Route(vqm::kRouteSubThroughSplit, 0.0);
    rig.Route(vqm::kRouteSubAroundSplit, 1.0);
    r = SignalPath(*rig.image, 48000.0, hz).Response('A', 'Z');
    for (std::size_t i = 0; i < hz.size(); ++i)
        EXPECT_NEAR(DbAt(r, i), 20.0 * std::log10(0.5), 1e-6);
}

TEST(SignalPath, CrossRoutesTapTheInputMixerNotTheOtherSums) {
    // The centre's signal reaches the left main; the left main's route into the sub taps
    // the input mixer's output of channel 1, which holds nothing of the centre.
    PathRig rig;
    rig.Mix(7, 1, 1.0);
    rig.Route(vqm::kRouteCentreToMains, 1.0);
    rig.Route(vqm::kRouteMainLeftToSub, 1.0);
    rig.Route(vqm::kRouteSubThroughSplit, 1.0);
    rig.Map(1, {{1, 1.0}});
    rig.Map(8, {{8, 1.0}});
    const SignalPath path(*rig.image, 48000.0, {1000.0});
    EXPECT_NEAR(DbAt(path.Response('A', 'S'), 0), 0.0, 1e-9);
    EXPECT_EQ(std::abs(path.Response('A', 'Z').response[0]), 0.0);
    // Above 96 kHz the centre is gone, and with it its route into the mains.
    EXPECT_EQ(std::abs(SignalPath(*rig.image, 192000.0, {1000.0}).Response('A', 'S').response[0]),
              0.0);
}

TEST(SignalPath, BlocksWithoutAFilterModelAreReported) {
    struct Case {
        const char* name;
        int subaddress;
        std::vector<uint8_t> bytes;
        std::string expected;  // in the list of path A -> S (channel 1)
        bool onPath;
    };
    std::vector<uint8_t> toneOn(vqm::kToneInlineBytes.begin(), vqm::kToneInlineBytes.end());
    std::vector<uint8_t> drc = Word(1.0);
    Append(drc, Word(1.0));
    const std::vector<Case> cases = {
        {"tone of channel 1", vqm::TTone::BypassSubaddress(1), toneOn, "DAP Ch1 tone (0x89)", true},
        {"tone of channel 2 only", vqm::TTone::BypassSubaddress(2), toneOn, "DAP Ch2 tone (0x8A)",
         false},
        {"compressor of channel 1", vqm::DrcPathGainSubaddress(1), drc, "DAP Ch1 compressor (0xA2)",
         true},
        {"loudness", vqm::kLoudnessGSubaddress, Word(0.5), "loudness of every DAP channel (0x93)",
         true},
    };
    for (const Case& c : cases) {
        PathRig rig;
        rig.Mix(1, 1, 1.0);
        rig.Map(1, {{1, 1.0}});
        EXPECT_TRUE(
            SignalPath(*rig.image, 48000.0, {1000.0}).Response('A', 'S').notModelled.empty())
            << c.name;
        rig.image->SetRegister(c.subaddress, c.bytes);
        const auto list = SignalPath(*rig.image, 48000.0, {1000.0}).Response('A', 'S').notModelled;
        EXPECT_EQ(std::find(list.begin(), list.end(), c.expected) != list.end(), c.onPath)
            << c.name;
        if (!c.onPath) {
            EXPECT_TRUE(list.empty()) << c.name;
        }
    }
}

TEST(SignalPath, GroupDelayIsExactForChannelsSplitsAndSums) {
    // Two ways of a crossover with EQ, and the sub's split (biquads 1-2 weighted against
    // the path around them), at a low rate and at the highest.
    for (double fs : {48000.0, 192000.0}) {
        PathRig rig;
        rig.Mix(1, 1, 1.0);
        rig.Mix(2, 1, -1.0);
        rig.Mix(8, 1, 0.5);
        const std::vector<vqm::BiquadCoefficients> low = {
            rig.Put(1, 1, Filter(vqm::FilterType::LowPass, 1800.0), fs),
            rig.Put(1, 2, Filter(vqm::FilterType::Peak, 300.0, -4.0, 2.0), fs)};
        const std::vector<vqm::BiquadCoefficients> high = {
            rig.Put(2, 1, Filter(vqm::FilterType::HighPass, 1800.0), fs),
            rig.Put(2, 2, Filter(vqm::FilterType::HighShelf, 8000.0, 3.0), fs)};
        const std::vector<vqm::BiquadCoefficients> split = {
            rig.Put(8, 1, Filter(vqm::FilterType::LowPass, 60.0), fs),
            rig.Put(8, 2, Filter(vqm::FilterType::LowPass, 60.0), fs)};
        const std::vector<vqm::BiquadCoefficients> rest = {
            rig.Put(8, 3, Filter(vqm::FilterType::Peak, 40.0, 6.0, 4.0), fs)};
        rig.Route(vqm::kRouteSubThroughSplit, 0.75);
        rig.Route(vqm::kRouteSubAroundSplit, 0.25);
        rig.Map(1, {{1, 1.0}});
        rig.Map(2, {{2, 1.0}});
        rig.Map(8, {{8, 1.0}});
        const std::vector<double> hz = LogGrid(10.0, 20000.0, 12);
        const SignalPath path(*rig.image, fs, hz);
        const PathResponse s = path.Response('A', 'S');
        const PathResponse sum = vqm::CoherentSum({s, path.Response('A', 'T')});
        const auto gdS = vqm::GroupDelaySeconds(s);
        const auto gdSum = vqm::GroupDelaySeconds(sum);
        const auto gdZ = vqm::GroupDelaySeconds(path.Response('A', 'Z'));
        ASSERT_EQ(gdSum.size(), hz.size());
        for (std::size_t i = 0; i < hz.size(); ++i) {
            const long double f = hz[i];
            const LongComplex lowH = Direct(low, f, fs), lowD = DirectDerivative(low, f, fs);
            const LongComplex highH = Direct(high, f, fs), highD = DirectDerivative(high, f, fs);
            const LongComplex splitH = Direct(split, f, fs);
            const LongComplex splitD = DirectDerivative(split, f, fs);
            const LongComplex restH = Direct(rest, f, fs), restD = DirectDerivative(rest, f, fs);
            const double expectedWay = GroupDelayOf(lowH, lowD);
            const double expectedSum = GroupDelayOf(lowH - highH, lowD - highD);
            const double expectedSub =
                GroupDelayOf((0.75L * splitH + 0.25L) * restH,
                             0.75L * splitD * restH + (0.75L * splitH + 0.25L) * restD);
            const auto near = [](double x) { return 1e-12 + 1e-9 * std::fabs(x); };
            EXPECT_NEAR(gdS[i], expectedWay, near(expectedWay)) << fs << " " << hz[i];
            EXPECT_NEAR(gdSum[i], expectedSum, near(expectedSum)) << fs << " " << hz[i];
            EXPECT_NEAR(gdZ[i], expectedSub, near(expectedSub)) << fs << " " << hz[i];
            if (fs == 48000.0 && hz[i] > 100.0) {
                const auto both = [&](long double x) {
                    return Direct(low, x, fs) - Direct(high, x, fs);
                };
                EXPECT_NEAR(gdSum[i], GroupDelayByDifference(both, hz[i]),
                            1e-8 * std::fabs(expectedSum))
                    << hz[i];
            }
        }
    }
}

TEST(SignalPath, UnwrapsFastTurnsOnASparseGridByTheGroupDelay) {
    // Seven narrow all-pass sections near 1 kHz turn the phase by 7 x 360 degrees within
    // a few hundred hertz; a 1/6-octave grid steps across several turns at once.
    const double fs = 48000.0;
    PathRig rig;
    rig.Mix(1, 1, 1.0);
    rig.Map(1, {{1, 1.0}});
    std::vector<vqm::BiquadCoefficients> sections;
    for (int q = 1; q <= 7; ++q)
        sections.push_back(rig.Put(
            1, q, Filter(vqm::FilterType::AllPass, 1000.0 * std::pow(1.02, q), 0.0, 8.0), fs));
    const std::vector<double> hz = LogGrid(20.0, 20000.0, 6);
    const PathResponse r = SignalPath(*rig.image, fs, hz).Response('A', 'S');
    const std::vector<double> phase = vqm::UnwrappedPhaseDegrees(r);
    // The reference unwraps on a 0.05 Hz grid, where neighbouring points never differ by
    // half a turn.
    double unwrapped = static_cast<double>(std::arg(Direct(sections, hz[0], fs))) * 180.0 / M_PI;
    EXPECT_NEAR(phase[0], unwrapped, 1e-9);
    long double previous = hz[0];
    for (std::size_t i = 1; i < hz.size(); ++i) {
        while (previous < hz[i]) {
            const long double x = std::min<long double>(previous + 0.05L, hz[i]);
            const long double turn =
                std::arg(Direct(sections, x, fs) / Direct(sections, previous, fs));
            unwrapped += static_cast<double>(turn) * 180.0 / M_PI;
            previous = x;
        }
        EXPECT_NEAR(phase[i], unwrapped, 1e-6) << hz[i];
    }
    // Each section turns by 360 degrees at fs/2, and nearly all of it by 20 kHz.
    EXPECT_NEAR(phase.back(), -7 * 360.0, 5.0);
    // Without the derivative the same grid cannot tell the turns apart.
    PathResponse bare = r;
    bare.derivative.clear();
    EXPECT_GT(vqm::UnwrappedPhaseDegrees(bare).back(), -7 * 360.0 + 180.0);
}

TEST(SignalPath, DelayIsFoundAndRemoved) {
    // A known delay and a constant phase, as a measurement would carry them; with the
    // analytic derivative on a sparse grid, and without it on a grid fine enough to
    // unwrap by neighbours.
    const double delay = 1.25e-3;
    const double offset = 0.6;  // radians
    for (bool analytic : {true, false}) {
        PathResponse r;
        r.hz = analytic ? LogGrid(20.0, 20000.0, 3) : LogGrid(20.0, 20000.0, 96);
        for (double f : r.hz) {
            const double w = 2.0 * M_PI * f;
            r.response.push_back(std::polar(0.5, offset - w * delay));
            if (analytic)
                r.derivative.push_back(std::complex<double>(0.0, -delay) * r.response.back());
        }
        double found = 0.0;
        ASSERT_TRUE(vqm::BestFitDelaySeconds(r, 200.0, 20000.0, found));
        EXPECT_NEAR(found, delay, 1e-12) << analytic;
        const auto flat = vqm::PhaseWithoutDelayDegrees(r, found);
        for (double p : flat) EXPECT_NEAR(p, offset * 180.0 / M_PI, 1e-6) << analytic;
        const auto gd = vqm::GroupDelaySeconds(r);
        for (double g : gd) EXPECT_NEAR(g, delay, 1e-9) << analytic;
        const auto wrapped = vqm::WrapDegrees(vqm::UnwrappedPhaseDegrees(r));
        const auto direct = vqm::PhaseDegrees(r);
        for (std::size_t i = 0; i < wrapped.size(); ++i)
            EXPECT_NEAR(std::remainder(wrapped[i] - direct[i], 360.0), 0.0, 1e-6);
    }
    PathResponse one;
    one.hz = {1000.0};
    one.response = {1.0};
    double unused = 0.0;
    EXPECT_FALSE(vqm::BestFitDelaySeconds(one, 20.0, 20000.0, unused));
}

TEST(SignalPath, TimeResponsesMatchTheDifferenceEquation) {
    struct Case {
        const char* name;
        double fs;
        std::vector<vqm::FilterParams> filters;
        double mix;
        double seconds;  // 0: the default length
        std::size_t length;
    };
    const Case cases[] = {
        {"high pass and peak",
         48000.0,
         {Filter(vqm::FilterType::HighPass, 200.0),
          Filter(vqm::FilterType::Peak, 3000.0, 9.0, 3.0)},
         -0.5,
         0.1,
         8192},
        // The slowest decay the default length is made for, at the highest rate.
        {"LR4 high pass at 20 Hz",
         192000.0,
         {Filter(vqm::FilterType::HighPass, 20.0), Filter(vqm::FilterType::HighPass, 20.0)},
         1.0,
         0.0,
         65536},
    };
    for (const Case& c : cases) {
        PathRig rig;
        rig.Mix(1, 1, c.mix);
        rig.Map(1, {{1, 1.0}});
        std::vector<vqm::BiquadCoefficients> sections;
        for (std::size_t q = 0; q < c.filters.size(); ++q)
            sections.push_back(rig.Put(1, static_cast<int>(q) + 1, c.filters[q], c.fs));
        const std::size_t length = c.seconds > 0.0 ? vqm::TimeResponseLength(c.fs, c.seconds)
                                                   : vqm::TimeResponseLength(c.fs);
        EXPECT_EQ(length, c.length) << c.name;
        const SignalPath path(*rig.image, c.fs, vqm::TimeResponseFrequencies(c.fs, length), false);
        const PathResponse onGrid = path.Response('A', 'S');
        EXPECT_TRUE(onGrid.derivative.empty());
        // Without the derivative the response itself is the same to the last bit.
        EXPECT_EQ(onGrid.response,
                  SignalPath(*rig.image, c.fs, vqm::TimeResponseFrequencies(c.fs, length))
                      .Response('A', 'S')
                      .response);
        const vqm::TimeResponse t = vqm::TimeResponses(onGrid, c.fs, 16);
        ASSERT_EQ(t.impulse.size(), length);
        EXPECT_EQ(t.firstSample, -16);
        // The mixer's gain times a unit sample through the sections, by the chip's recursion.
        std::vector<double> h(length, 0.0);
        h[0] = c.mix;
        for (const auto& k : sections) {
            std::vector<double> y(length, 0.0);
            for (std::size_t n = 0; n < length; ++n) {
                const auto at = [n](const std::vector<double>& v, std::size_t back) {
                    return n >= back ? v[n - back] : 0.0;
                };
                y[n] = k.b0 * h[n] + k.b1 * at(h, 1) + k.b2 * at(h, 2) + k.a1 * at(y, 1) +
                       k.a2 * at(y, 2);
            }
            h = y;
        }
        double step = 0.0, worstImpulse = 0.0, worstStep = 0.0;
        for (std::size_t i = 0; i < t.impulse.size(); ++i) {
            const long n = t.firstSample + static_cast<long>(i);
            const double expected = n >= 0 ? h[static_cast<std::size_t>(n)] : 0.0;
            step += expected;
            worstImpulse = std::max(worstImpulse, std::fabs(t.impulse[i] - expected));
            worstStep = std::max(worstStep, std::fabs(t.step[i] - step));
        }
        EXPECT_LT(worstImpulse, 1e-12) << c.name;
        EXPECT_LT(worstStep, 1e-9) << c.name;  // a running sum gathers the samples' rounding
        // Not on the half-bin grid of its length: nothing rather than a wrong transform.
        const PathResponse logGrid =
            SignalPath(*rig.image, c.fs, LogGrid(20.0, 20000.0, 3)).Response('A', 'S');
        EXPECT_TRUE(vqm::TimeResponses(logGrid, c.fs).impulse.empty());
    }
}

TEST(SignalPath, TimeResponseShowsWhatPrecedesTimeZero) {
    // An advance of five samples (a measured response's acausal part): the impulse sits
    // five samples before time 0 with its own sign.
    const double fs = 96000.0;
    PathResponse r;
    r.hz = vqm::TimeResponseFrequencies(fs, 1024);
    for (double f : r.hz) r.response.push_back(std::polar(2.0, 2.0 * M_PI * f * 5.0 / fs));
    const vqm::TimeResponse t = vqm::TimeResponses(r, fs, 8);
    ASSERT_EQ(t.impulse.size(), 1024u);
    for (std::size_t i = 0; i < t.impulse.size(); ++i)
        EXPECT_NEAR(t.impulse[i], t.firstSample + static_cast<int>(i) == -5 ? 2.0 : 0.0, 1e-12)
            << i;
}

TEST(SignalPath, AcousticResponseIsThePathTimesTheDriver) {
    // A way's low pass through a driver that rolls off below 60 Hz and sits 0.2 ms away,
    // given as a measurement file would give it (96 points per octave, phase wrapped).
    const double fs = 48000.0;
    PathRig rig;
    rig.Mix(1, 1, 1.0);
    rig.Map(1, {{1, 1.0}});
    const std::vector<vqm::BiquadCoefficients> low = {
        rig.Put(1, 1, Filter(vqm::FilterType::LowPass, 2000.0), fs)};
    vqm::FilterParams hp = Filter(vqm::FilterType::HighPass, 60.0);
    std::vector<vqm::BiquadCoefficients> driver;
    std::string error;
    ASSERT_TRUE(vqm::DesignFilter(hp, fs, driver, error)) << error;
    const double delay = 0.2e-3;
    const auto driverAt = [&](long double f) {
        return Direct(driver, f, fs) *
               std::polar(1.0L, -2.0L * kLongPi * f * static_cast<long double>(delay));
    };
    vqm::FrequencyResponse file;
    file.hz = LogGrid(20.0, 20000.0, 96);
    for (double f : file.hz) {
        file.db.push_back(20.0 * std::log10(static_cast<double>(std::abs(driverAt(f)))));
        file.phase.push_back(static_cast<double>(std::arg(driverAt(f))) * 180.0 / M_PI);
    }
    const std::vector<double> hz = LogGrid(25.0, 16000.0, 12);
    const PathResponse way = SignalPath(*rig.image, fs, hz).Response('A', 'S');
    const PathResponse acoustic = vqm::AcousticResponse(way, file);
    const auto gd = vqm::GroupDelaySeconds(acoustic);
    ASSERT_EQ(acoustic.response.size(), hz.size());
    for (std::size_t i = 0; i < hz.size(); ++i) {
        const LongComplex expected = Direct(low, hz[i], fs) * driverAt(hz[i]);
        const std::complex<double> e(static_cast<double>(expected.real()),
                                     static_cast<double>(expected.imag()));
        EXPECT_NEAR(DbAt(acoustic, i), 20.0 * std::log10(std::abs(e)), 0.002) << hz[i];
        EXPECT_NEAR(std::remainder(std::arg(acoustic.response[i] / e) * 180.0 / M_PI, 360.0), 0.0,
                    0.02)
            << hz[i];
        const LongComplex derivative =
            DirectDerivative(low, hz[i], fs) * driverAt(hz[i]) +
            Direct(low, hz[i], fs) * driverAt(hz[i]) *
                (DirectDerivative(driver, hz[i], fs) / Direct(driver, hz[i], fs) +
                 LongComplex(0.0L, -static_cast<long double>(delay)));
        const double expectedDelay = GroupDelayOf(expected, derivative);
        EXPECT_NEAR(gd[i], expectedDelay, 1e-7 + 1e-3 * std::fabs(expectedDelay)) << hz[i];
    }
}

}  // namespace
