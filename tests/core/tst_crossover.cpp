// Crossover design on the chip's quantised coefficients: ways that sum as their alignment
// says (through the signal path, from a serial input to two outputs), filters whose
// levels, phases and delays are what their definitions say, the placement in the
// channel's biquads with what is left for EQ, refusals, one undo step, and filter text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/AllPass.h"
#include "coeff/FilterDesign.h"
#include "ops/ChangeHistory.h"
#include "ops/Crossover.h"
#include "ops/SignalPath.h"
#include "regimage/Configdataunit.h"

using vqm::CrossoverFamily;
using vqm::CrossoverPass;
using vqm::CrossoverWay;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The defaults with every route cleared, so only what a design sets reaches an output.
struct Rig : vqmtest::DeviceRig {
    // Only the input mixers, output mappings and bass routes are zeroed; the other defaults stay.
    // The 32 bytes of a mixer register are eight words of four bytes, the 12 of an output mapping
    // three.
    Rig() : DeviceRig(std::string(), true) {
        for (int n = 1; n <= vqm::kMixerChannelCount; ++n)
            image->SetRegister(vqm::TMixers::InputMixerSubaddress(n), std::vector<uint8_t>(32, 0));
        for (const auto& m : vqm::kOutputMappings)
            image->SetRegister(m.subaddress, std::vector<uint8_t>(12, 0));
        for (const auto& r : vqm::kBassManRoutes)
            image->SetRegister(r.subaddress, std::vector<uint8_t>(4, 0));
        // The device holds the same, so that what undo puts back is this.
        for (int sub : image->SavedRegisterList()) image->SendRegister(sub);
    }
    // Plans against the current image and then writes the plan, expecting one register written per
    // planned entry. EXPECT is used because ASSERT needs a function returning void, so after a
    // refused plan the code goes on and later checks may fail too.
    vqm::CrossoverPlan Apply(const vqm::CrossoverDesign& design) {
        const vqm::CrossoverPlan plan = vqm::PlanCrossover(*image, design);
        EXPECT_TRUE(plan.ok) << plan.error;
        EXPECT_EQ(vqm::WriteCrossover(*image, plan, {vqm::ChangeKind::Control, "crossover"}),
                  plan.writes.size());
        return plan;
    }
};

// Both filters get the same family, order and corner whichever pass is asked for, so a band pass
// made here needs its highPass.hz lowered afterwards: the planner wants the high-pass corner below
// the low-pass one. Members not set here keep CrossoverWay's defaults.
CrossoverWay Way(char output, int channel, CrossoverPass pass, CrossoverFamily family, int order,
                 double hz) {
    CrossoverWay w;
    w.output = output;
    w.dapChannel = channel;
    w.pass = pass;
    w.lowPass = {family, order, hz};
    w.highPass = {family, order, hz};
    return w;
}

std::vector<double> LogGrid(double lo, double hi, int perOctave) {
    std::vector<double> hz;
    // Repeated multiplication gathers rounding error; the tiny factor on hi keeps an end point
    // that falls on a whole step from being dropped. From 20 to 20000 Hz at 24 per octave this
    // gives 240 points, the last near 19897 Hz.
    for (double f = lo; f <= hi * 1.0000001; f *= std::pow(2.0, 1.0 / perOctave)) hz.push_back(f);
    return hz;
}

// The argument is an amplitude ratio, hence 20 and not 10. A perfect null gives minus infinity,
// which still satisfies a less-than check.
double Db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

// One way alone on output S from input A, evaluated at the given frequencies.
vqm::PathResponse OneWay(const CrossoverWay& way, double fs, const std::vector<double>& hz) {
    // A fresh rig per call keeps one design's registers out of the next response. It is gone when
    // the call ends, and the response is returned by value.
    Rig rig;
    vqm::CrossoverDesign d;
    d.sampleRateHz = fs;
    d.ways = {way};
    rig.Apply(d);
    return vqm::SignalPath(*rig.image, fs, hz).Response('A', way.output);
}

TEST(Crossover, LinkwitzRileyPairsSumFlatAtEveryRate) {
    // LR4 and LR8 sum flat as they are; LR2 with the high way inverted.
    struct Case {
        int order;
        bool invertHigh;
    };
    // At the crossover a low pass of order N sits at -N * 45 degrees and its high pass at +N * 45,
    // so the two are N * 90 apart: 180 degrees for LR2, which therefore needs the inversion, and
    // whole turns for LR4 and LR8.
    for (const Case c : {Case{4, false}, Case{2, true}, Case{8, false}}) {
        for (double fs : {44100.0, 48000.0, 96000.0, 192000.0}) {
            Rig rig;
            vqm::CrossoverDesign d;
            d.sampleRateHz = fs;
            d.ways = {Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::LinkwitzRiley, c.order,
                          2000.0),
                      Way('T', 2, CrossoverPass::HighPass, CrossoverFamily::LinkwitzRiley, c.order,
                          2000.0)};
            d.ways[1].invert = c.invertHigh;
            rig.Apply(d);
            const vqm::SignalPath path(*rig.image, fs, LogGrid(20.0, 20000.0, 24));
            const vqm::PathResponse sum =
                vqm::CoherentSum({path.Response('A', 'S'), path.Response('A', 'T')});
            ASSERT_FALSE(sum.response.empty());
            for (std::size_t i = 0; i < sum.response.size(); ++i)
                EXPECT_NEAR(Db(sum.response[i]), 0.0, 0.05)
                    << "LR" << c.order << " at " << fs << " Hz rate, " << sum.hz[i] << " Hz";
            // Each way is -6 dB at the crossover and the two are in phase there.
            const vqm::SignalPath at(*rig.image, fs, {2000.0});
            const auto low = at.Response('A', 'S').response[0];
            const auto high = at.Response('A', 'T').response[0];
            // -6.0206 dB is a factor of 0.5, and two halves in phase add up to 1, which is the
            // flat sum. The angle of low / high is the phase difference between the ways.
            EXPECT_NEAR(Db(low), -6.0206, 0.01) << c.order << " " << fs;
            EXPECT_NEAR(std::arg(low / high), 0.0, 1e-3) << c.order << " " << fs;
        }
    }
}

// Second-order Butterworth ways are each 1/sqrt(2) at the corner and 180 degrees apart. Inverting
// one makes them add to 2/sqrt(2) = sqrt(2), a peak of 3.01 dB; left alone they cancel. The null
// is only asked to be below -60 dB because rounded coefficients leave a small remainder.
TEST(Crossover, Butterworth2PairPeaksThreeDecibelsAndItsPolarityFlipNulls) {
    for (double fs : {48000.0, 192000.0}) {
        for (bool invert : {true, false}) {
            Rig rig;
            vqm::CrossoverDesign d;
            d.sampleRateHz = fs;
            d.ways = {
                Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::Butterworth, 2, 1000.0),
                Way('T', 2, CrossoverPass::HighPass, CrossoverFamily::Butterworth, 2, 1000.0)};
            d.ways[1].invert = invert;
            const vqm::CrossoverPlan plan = rig.Apply(d);
            EXPECT_NEAR(plan.ways[1].mixerGain, invert ? -1.0 : 1.0, 1e-12);
            const vqm::SignalPath path(*rig.image, fs, {1000.0});
            const double sum = Db(
                vqm::CoherentSum({path.Response('A', 'S'), path.Response('A', 'T')}).response[0]);
            if (invert) {
                EXPECT_NEAR(sum, 20.0 * std::log10(std::sqrt(2.0)), 0.02) << fs;
            } else {
                EXPECT_LT(sum, -60.0) << fs;
            }
        }
    }
}

TEST(Crossover, FiltersMeetTheirDefinitions) {
    // Level at the crossover, the phase where the family fixes it, and the level an octave
    // band away; on the chip's words through the signal path at 192 kHz and 48 kHz.
    struct Case {
        CrossoverFamily family;
        int order;
        double atCornerDb;    // NaN: not fixed by the definition
        double phaseDegrees;  // of the low pass at the crossover; NaN: not checked
    };
    // NaN marks a value not to check. It does not equal even itself, so the conditions below need
    // std::isnan; a comparison with free would not find it.
    const double free = std::nan("");
    const Case cases[] = {
        // A Butterworth's phase at its corner is -N * 45 degrees, an LR's -N * 45 too.
        {CrossoverFamily::Butterworth, 1, -3.0103, -45.0},
        {CrossoverFamily::Butterworth, 2, -3.0103, -90.0},
        {CrossoverFamily::Butterworth, 3, -3.0103, -135.0},
        {CrossoverFamily::Butterworth, 5, -3.0103, -225.0},
        {CrossoverFamily::Butterworth, 8, -3.0103, -360.0},
        {CrossoverFamily::LinkwitzRiley, 2, -6.0206, -90.0},
        {CrossoverFamily::LinkwitzRiley, 8, -6.0206, -360.0},
        {CrossoverFamily::BesselMagnitude, 2, -3.0103, free},
        {CrossoverFamily::BesselMagnitude, 5, -3.0103, free},
        {CrossoverFamily::BesselMagnitude, 8, -3.0103, free},
        // Phase-normalised as scipy.signal.bessel(norm='phase') makes it (its freqs gives
        // these phases at Wn): -N * 45 degrees for orders 1 and 2, near it above.
        {CrossoverFamily::BesselPhase, 2, free, -90.0},
        {CrossoverFamily::BesselPhase, 3, free, -134.3412914345622},
        {CrossoverFamily::BesselPhase, 8, free, -350.24314668735946},
        {CrossoverFamily::BesselDelay, 4, free, free},
    };
    const double fc = 1000.0;
    for (double fs : {48000.0, 192000.0}) {
        for (const Case& c : cases) {
            for (bool high : {false, true}) {
                const CrossoverWay way =
                    Way('S', 1, high ? CrossoverPass::HighPass : CrossoverPass::LowPass, c.family,
                        c.order, fc);
                // The points are two decades below the corner, the corner, and one near the top.
                // Two decades above would be 100 kHz, past half the rate in both runs, so fs / 2.2
                // is used: about 21.8 kHz and 87.3 kHz.
                const vqm::PathResponse r =
                    OneWay(way, fs, {fc / 100.0, fc, fc * 100.0 > fs / 2 ? fs / 2.2 : fc * 100.0});
                const std::string what = vqm::CrossoverFilterName(way.lowPass) +
                                         (high ? " HP" : " LP") + " at " + std::to_string(fs);
                if (!std::isnan(c.atCornerDb)) {
                    EXPECT_NEAR(Db(r.response[1]), c.atCornerDb, 0.005) << what;
                }
                // Pass band flat, stop band down by the order's 20 dB per decade.
                const std::size_t pass = high ? 2 : 0;
                EXPECT_NEAR(Db(r.response[pass]), 0.0, 0.01) << what;
                // Two decades below a high pass whose asymptote meets 0 dB at the crossover
                // on the ideal sections: deep in the stop band the 5.23 words' rounding
                // moves the level by a dB or so at -80 dB.
                if (high && (c.family == CrossoverFamily::Butterworth ||
                             c.family == CrossoverFamily::BesselPhase)) {
                    std::vector<vqm::BiquadCoefficients> ideal;
                    for (const vqm::FilterParams& row :
                         vqm::CrossoverFilterRows(way.highPass, true, fs)) {
                        std::vector<vqm::BiquadCoefficients> s;
                        std::string error;
                        ASSERT_TRUE(vqm::DesignFilter(row, fs, s, error)) << error;
                        ideal.insert(ideal.end(), s.begin(), s.end());
                    }
                    const auto stopDb = vqm::CascadeLevelsDb(ideal, {fc / 100.0}, fs);
                    // The asymptote at the prewarped frequencies: 20 N log10(w / wc).
                    const double ratio = std::tan(kPi * fc / 100.0 / fs) / std::tan(kPi * fc / fs);
                    // At 48 kHz the ratio is 0.0099857, a little under 1/100 because the tangent
                    // stretches the upper frequency more, so each order adds about -40.012 dB and
                    // order 2 must come out near -80.02 dB.
                    EXPECT_NEAR(stopDb[0], 20.0 * c.order * std::log10(ratio), 1e-3) << what;
                }
                // std::arg only covers -180 to 180 degrees, so an expected -225 arrives as +135.
                // std::remainder takes whole turns out of the difference, which also lets -360
                // match a phase near 0.
                if (!std::isnan(c.phaseDegrees)) {
                    // The high pass's phase at the crossover is the low pass's, mirrored.
                    const double turn =
                        std::remainder(std::arg(r.response[1]) -
                                           (high ? -1.0 : 1.0) * c.phaseDegrees * kPi / 180.0,
                                       2.0 * kPi);
                    EXPECT_NEAR(turn, 0.0, 1e-3) << what;
                }
            }
        }
    }
}

TEST(Crossover, BesselDelayNormalisedHasItsGroupDelayAtDc) {
    // Group delay 1 s at 1 rad/s: 1 / (2 fs tan(pi fc / fs)) at the rate, from the phase.
    for (double fs : {48000.0, 192000.0}) {
        for (int order : {1, 2, 4, 8}) {
            // 1 Hz stands in for DC, being 500 times below the corner. Dividing the two responses
            // before taking the angle keeps it small, about 4e-5 radians over the 0.02 Hz at 48
            // kHz, so it cannot wrap. The expected delay there is about 318 microseconds.
            const double fc = 500.0, f = 1.0, step = 0.01;
            const vqm::PathResponse r =
                OneWay(Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::BesselDelay, order, fc),
                       fs, {f - step, f + step});
            const double delay =
                -std::arg(r.response[1] / r.response[0]) / (2.0 * kPi * 2.0 * step);
            EXPECT_NEAR(delay, 1.0 / (2.0 * fs * std::tan(kPi * fc / fs)), 2e-3 * delay)
                << order << " at " << fs;
        }
    }
}

TEST(Crossover, BesselPolesAreTheReverseBesselPolynomialsRoots) {
    // Delay-normalised: the roots of s^2 + 3s + 3, s^3 + 6s^2 + 15s + 15 and
    // s^4 + 10s^3 + 45s^2 + 105s + 105; phase: the same over 105^(1/4); magnitude:
    // |H(j1)|^2 = 1/2.
    const std::vector<std::vector<double>> polynomials = {
        {3, 3, 1}, {15, 15, 6, 1}, {105, 105, 45, 10, 1}};
    for (const auto& a : polynomials) {
        const int n = static_cast<int>(a.size()) - 1;
        const auto poles = vqm::CrossoverPrototypePoles(CrossoverFamily::BesselDelay, n);
        ASSERT_EQ(static_cast<int>(poles.size()), n);
        for (const auto& p : poles) {
            std::complex<double> v = 0.0;
            // Horner's scheme from the highest power down, as the coefficients are listed from the
            // constant term up. The test comes before the decrement, so k runs from n to 0 and the
            // unsigned index does not wrap inside the body.
            for (std::size_t k = a.size(); k-- > 0;) v = v * p + a[k];
            EXPECT_LT(std::abs(v), 1e-12 * a[0]) << n;
        }
        // Scaling by a[0]^(-1/n) brings the product of the pole magnitudes to 1; for order 2 the
        // factor is 1/sqrt(3) = 0.57735. The comparison is by index, so both families must return
        // their poles in the same order.
        const auto phase = vqm::CrossoverPrototypePoles(CrossoverFamily::BesselPhase, n);
        for (std::size_t i = 0; i < poles.size(); ++i)
            EXPECT_NEAR(std::abs(phase[i] - poles[i] * std::pow(a[0], -1.0 / n)), 0.0, 1e-14);
        // std::norm is the squared magnitude, so the product of |p|^2 / |j - p|^2 is |H(j1)|^2 for
        // an all-pole filter with gain 1 at DC.
        double power = 1.0;
        for (const auto& p : vqm::CrossoverPrototypePoles(CrossoverFamily::BesselMagnitude, n))
            power *= std::norm(p) / std::norm(std::complex<double>(0.0, 1.0) - p);
        EXPECT_NEAR(power, 0.5, 1e-14) << n;
    }
    // The textbook value for order 2, magnitude-normalised: Q 1/sqrt(3) at 1.27202 rad/s.
    const auto p2 = vqm::CrossoverPrototypePoles(CrossoverFamily::BesselMagnitude, 2);
    EXPECT_NEAR(std::abs(p2[0]), 1.272020, 1e-6);
    // For a pole pair of s^2 + (w/Q)s + w^2 the magnitude is w and -2 Re(p) is w/Q, so this
    // quotient is Q, about 0.577.
    EXPECT_NEAR(std::abs(p2[0]) / (-2.0 * p2[0].real()), 1.0 / std::sqrt(3.0), 1e-12);
}

TEST(Crossover, PlacementSaysWhatIsLeftForEqAndKeepsIt) {
    Rig rig;
    // An EQ peak already in biquad 1 of channel 2.
    vqm::FilterParams peak;
    peak.type = vqm::FilterType::Peak;
    peak.frequencyHz = 300.0;
    peak.gainDb = -4.0;
    std::vector<vqm::BiquadCoefficients> sections;
    std::string error;
    ASSERT_TRUE(vqm::DesignFilter(peak, 48000.0, sections, error));
    vqm::QuantisedSection q;
    ASSERT_TRUE(vqm::QuantiseSection(sections[0], 48000.0, q, error));
    // BiquadSubaddress counts channel and biquad from 0, so (1, 0) is channel 2, biquad 1.
    // InputMixerSubaddress and the plan's biquad numbers count from 1, which is why the loop below
    // passes b - 1.
    const int eqSub = vqm::TEQ::BiquadSubaddress(1, 0);
    rig.image->SetRegister(eqSub, std::vector<uint8_t>(q.bytes.begin(), q.bytes.end()));

    struct Case {
        CrossoverPass pass;
        CrossoverFamily family;
        int order;
        int allPasses;
        int first;  // asked for; 0: the last biquads
        int expectFirst, expectLast;
        std::vector<int> free;
    };
    // A filter of order N takes N / 2 biquads, rounded up, and each all-pass takes one even at
    // order 1. The LR4 band pass with one all-pass needs 2 + 2 + 1 = 5, so biquads 3 to 7, leaving
    // 1 and 2. Order 7 with two all-passes needs 4 + 2 = 6 and starts at 2.
    const Case cases[] = {
        {CrossoverPass::HighPass, CrossoverFamily::LinkwitzRiley, 4, 0, 0, 6, 7, {1, 2, 3, 4, 5}},
        {CrossoverPass::BandPass, CrossoverFamily::LinkwitzRiley, 4, 1, 0, 3, 7, {1, 2}},
        {CrossoverPass::HighPass, CrossoverFamily::Butterworth, 3, 0, 2, 2, 3, {1, 4, 5, 6, 7}},
        {CrossoverPass::LowPass, CrossoverFamily::BesselPhase, 7, 2, 0, 2, 7, {1}},
        {CrossoverPass::HighPass,
         CrossoverFamily::LinkwitzRiley,
         2,
         0,
         0,
         7,
         7,
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        CrossoverWay w = Way('T', 2, c.pass, c.family, c.order, 2000.0);
        w.highPass.hz = 500.0;
        w.firstBiquad = c.first;
        for (int i = 0; i < c.allPasses; ++i) w.allPasses.push_back({1 + i % 2, 1500.0, 0.7});
        vqm::CrossoverDesign d;
        d.ways = {w};
        const vqm::CrossoverPlan plan = vqm::PlanCrossover(*rig.image, d);
        ASSERT_TRUE(plan.ok) << plan.error;
        EXPECT_EQ(plan.ways[0].firstBiquad, c.expectFirst);
        EXPECT_EQ(plan.ways[0].lastBiquad, c.expectLast);
        EXPECT_EQ(plan.ways[0].freeBiquads, c.free);
        // Only the design's biquads, the mixer word and the output are written.
        std::vector<int> subs;
        for (const auto& write : plan.writes) subs.push_back(write.first);
        // The comparison includes order: the channel's mixer word first, then its biquads going
        // up, then the output register, which is 0xAB for T.
        std::vector<int> expected{vqm::TMixers::InputMixerSubaddress(2)};
        for (int b = c.expectFirst; b <= c.expectLast; ++b)
            expected.push_back(vqm::TEQ::BiquadSubaddress(1, b - 1));
        expected.push_back(0xAB);
        EXPECT_EQ(subs, expected);
        // The summary says it.
        const auto lines = vqm::CrossoverSummary(plan);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[1].find("left for EQ"), std::string::npos) << lines[1];
    }
    // Written, the peak in biquad 1 is still there.
    vqm::CrossoverDesign d;
    // With no first biquad given, the two sections go to biquads 6 and 7, clear of the peak.
    d.ways = {Way('T', 2, CrossoverPass::HighPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0)};
    rig.Apply(d);
    EXPECT_EQ(rig.image->GetRegister(eqSub)[3], q.bytes[3]);
    EXPECT_TRUE(std::equal(q.bytes.begin(), q.bytes.end(), rig.image->GetRegister(eqSub).begin()));
}

TEST(Crossover, DesignsThatCannotBeMadeAreRefusedAndWriteNothing) {
    struct Case {
        const char* what;
        void (*edit)(vqm::CrossoverDesign&);
        const char* message;
    };
    // Each edit makes the two-way design below impossible, and the message is matched by a
    // fragment. +25 dB is a gain of 17.8, past the 16 that a 5.23 word can reach; -150 dB is
    // 3.2e-8, which times 2^23 is 0.27 and rounds to 0.
    const Case cases[] = {
        {"LR3", [](vqm::CrossoverDesign& d) { d.ways[0].lowPass.order = 3; }, "orders 2, 4 and 8"},
        {"BW9",
         [](vqm::CrossoverDesign& d) {
             d.ways[0].lowPass = {CrossoverFamily::Butterworth, 9, 2000.0};
         },
         "orders 1 to 8"},
        {"at fs/2", [](vqm::CrossoverDesign& d) { d.ways[0].lowPass.hz = 24000.0; },
         "half the rate"},
        {"band pass upside down",
         [](vqm::CrossoverDesign& d) {
             d.ways[0].pass = CrossoverPass::BandPass;
             d.ways[0].highPass.hz = 3000.0;
         },
         "below its low pass"},
        {"too many sections",
         [](vqm::CrossoverDesign& d) {
             d.ways[0].pass = CrossoverPass::BandPass;
             d.ways[0].highPass = {CrossoverFamily::LinkwitzRiley, 8, 200.0};
             d.ways[0].lowPass = {CrossoverFamily::LinkwitzRiley, 8, 2000.0};
         },
         "needs 8 biquads (LR8 high pass 4, LR8 low pass 4); a channel has 7"},
        {"does not fit from 6", [](vqm::CrossoverDesign& d) { d.ways[0].firstBiquad = 7; },
         "do not fit from biquad 7"},
        {"channel 3 at 192 kHz",
         [](vqm::CrossoverDesign& d) {
             d.sampleRateHz = 192000.0;
             d.ways[1].dapChannel = 3;
         },
         "DAP channels 1, 2 and 8 only"},
        {"one channel twice", [](vqm::CrossoverDesign& d) { d.ways[1].dapChannel = 1; },
         "already takes this channel"},
        {"one output twice", [](vqm::CrossoverDesign& d) { d.ways[1].output = 'S'; },
         "already takes output S"},
        {"output Q", [](vqm::CrossoverDesign& d) { d.ways[1].output = 'Q'; }, "one of S to Z"},
        {"level +25 dB", [](vqm::CrossoverDesign& d) { d.ways[0].levelDb = 25.0; },
         "beyond the mixer word's range"},
        {"level -150 dB", [](vqm::CrossoverDesign& d) { d.ways[0].levelDb = -150.0; },
         "rounds to a zero mixer word"},
        {"all-pass order 3",
         [](vqm::CrossoverDesign& d) {
             d.ways[0].allPasses = {{3, 1000.0, 0.7}};
         },
         "order 1 or 2"},
        {"all-pass Q 0",
         [](vqm::CrossoverDesign& d) {
             d.ways[0].allPasses = {{2, 1000.0, 0.0}};
         },
         "Q 0"},
        {"input I", [](vqm::CrossoverDesign& d) { d.input = 9; }, "A to H"},
        {"no ways", [](vqm::CrossoverDesign& d) { d.ways.clear(); }, "no way"},
    };
    for (const Case& c : cases) {
        Rig rig;
        vqm::CrossoverDesign d;
        d.ways = {Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0),
                  Way('T', 2, CrossoverPass::HighPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0)};
        c.edit(d);
        const vqm::CrossoverPlan plan = vqm::PlanCrossover(*rig.image, d);
        EXPECT_FALSE(plan.ok) << c.what;
        EXPECT_NE(plan.error.find(c.message), std::string::npos) << c.what << ": " << plan.error;
        EXPECT_TRUE(plan.writes.empty()) << c.what;
        const auto before = rig.image->SnapshotContents();
        // Handing a refused plan to WriteCrossover anyway has to report 0 registers and leave the
        // image as it was.
        EXPECT_EQ(vqm::WriteCrossover(*rig.image, plan, {}), 0u);
        EXPECT_TRUE(rig.image->SnapshotContents() == before) << c.what;
    }
    // Registers the address map makes too short are named.
    struct Short {
        int subaddress;
        uint32_t bytes;
        const char* message;
    };
    // Each row shortens one register by giving its slot a smaller length. A biquad needs 20 bytes,
    // five coefficients of 4 bytes, so 12 is refused, and the error has to name the subaddress.
    for (const Short& c : {Short{0x41, 16, "input mixer register 0x41 fewer than 32 bytes"},
                           Short{0x57, 12, "biquad register 0x57 fewer than 20 bytes"},
                           Short{0x51, 12, "biquad register 0x51 fewer than 20 bytes"},
                           Short{0xAA, 4, "output register 0xAA too few bytes"}}) {
        Rig rig;
        rig.image->SetSlot(rig.image->FindSlot(c.subaddress), c.subaddress, c.bytes);
        vqm::CrossoverDesign d;
        d.ways = {Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0)};
        const vqm::CrossoverPlan plan = vqm::PlanCrossover(*rig.image, d);
        EXPECT_FALSE(plan.ok);
        EXPECT_NE(plan.error.find(c.message), std::string::npos) << plan.error;
    }
    // The largest level the word holds is fine.
    Rig rig;
    vqm::CrossoverDesign d;
    d.ways = {Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0)};
    // 24 dB is a gain of 15.849, just inside the word's limit of 16. With the inversion it becomes
    // -15.849, so a lost sign would fail the last check.
    d.ways[0].levelDb = 24.0;
    d.ways[0].invert = true;
    const vqm::CrossoverPlan plan = vqm::PlanCrossover(*rig.image, d);
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_NEAR(plan.ways[0].levelDb, 24.0, 1e-5);
    EXPECT_LT(plan.ways[0].mixerGain, -15.8);
}

TEST(Crossover, ADesignInTheSubsSplitSaysWhatGoesAroundIt) {
    Rig rig;
    vqm::CrossoverDesign d;
    d.ways = {Way('Z', 8, CrossoverPass::LowPass, CrossoverFamily::LinkwitzRiley, 8, 80.0)};
    // LR8 takes four biquads, so starting at 1 it fills 1 to 4 and includes the first two, which
    // make up the split. With the route around them still zero from the rig there is nothing to
    // report.
    d.ways[0].firstBiquad = 1;
    EXPECT_TRUE(vqm::PlanCrossover(*rig.image, d).ways[0].notes.empty());
    // 00 40 00 00 is a gain of 0.5, so signal now passes around the split and the same design gets
    // one note.
    rig.image->SetRegister(vqm::kBassManRoutes[vqm::kRouteSubAroundSplit].subaddress,
                           std::vector<uint8_t>{0x00, 0x40, 0x00, 0x00});
    vqm::CrossoverPlan plan = vqm::PlanCrossover(*rig.image, d);
    ASSERT_EQ(plan.ways[0].notes.size(), 1u);
    EXPECT_NE(plan.ways[0].notes[0].find("route around them (0x"), std::string::npos)
        << plan.ways[0].notes[0];
    // From biquad 3 on (the default for four sections) the split holds no part of it.
    d.ways[0].firstBiquad = 0;
    plan = vqm::PlanCrossover(*rig.image, d);
    EXPECT_EQ(plan.ways[0].firstBiquad, 4);
    EXPECT_TRUE(plan.ways[0].notes.empty());
}

TEST(Crossover, WrittenAsOneUndoStepThatUndoesEveryRegister) {
    Rig rig;
    // The history is created after the rig has done its own writes and before the design is
    // written, so the one step it must hold is the crossover.
    vqm::TChangeHistory history(*rig.image);
    vqm::CrossoverDesign d;
    d.ways = {Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0),
              Way('T', 2, CrossoverPass::HighPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0)};
    d.ways[1].levelDb = -2.5;
    const auto before = rig.image->SnapshotContents().slotBytes;
    const vqm::CrossoverPlan plan = vqm::PlanCrossover(*rig.image, d);
    ASSERT_TRUE(plan.ok) << plan.error;
    ASSERT_EQ(vqm::WriteCrossover(*rig.image, plan, {vqm::ChangeKind::Control, "crossover"}),
              plan.writes.size());
    // The registers of the plan share one cause and form one step, so a single Undo has to bring
    // the mixer, biquad and output registers back together.
    ASSERT_EQ(history.UndoSteps().size(), 1u);
    EXPECT_EQ(history.UndoSteps().back().cause.label, "crossover");
    EXPECT_EQ(history.UndoSteps().back().registers.size(), plan.writes.size());
    for (const auto& w : plan.writes)
        EXPECT_TRUE(
            std::equal(w.second.begin(), w.second.end(), rig.image->GetRegister(w.first).begin()));
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(rig.image->SnapshotContents().slotBytes == before);
}

TEST(Crossover, AllPassSectionsDelayTheWayByTheirClosedForm) {
    const double fs = 96000.0, f = 800.0, step = 0.05;
    CrossoverWay plain =
        Way('S', 1, CrossoverPass::LowPass, CrossoverFamily::LinkwitzRiley, 4, 2000.0);
    // This is the same way with an all-pass of order 1 and one of order 2 added, so subtracting
    // the two delays removes the LR4 filter's own share and leaves what the closed forms predict.
    CrossoverWay delayed = plain;
    delayed.allPasses = {{1, 700.0, 1.0}, {2, 1200.0, 0.6}};
    const std::vector<double> hz{f - step, f + step};
    const vqm::PathResponse a = OneWay(plain, fs, hz), b = OneWay(delayed, fs, hz);
    // Minus the phase change between the two points, divided by 2 pi times their distance of 0.1
    // Hz. This holds as long as the phase moves by less than half a turn between them.
    auto delay = [&](const vqm::PathResponse& r) {
        return -std::arg(r.response[1] / r.response[0]) / (2.0 * kPi * 2.0 * step);
    };
    const double expected = vqm::FirstOrderAllPassGroupDelaySeconds(700.0, fs, f) +
                            vqm::SecondOrderAllPassGroupDelaySeconds(1200.0, 0.6, fs, f);
    EXPECT_NEAR(delay(b) - delay(a), expected, 1e-4 * expected);
    // An all-pass has magnitude 1, so the level must not move; the tolerance leaves room for
    // coefficient rounding.
    EXPECT_NEAR(Db(b.response[0]), Db(a.response[0]), 1e-5);
}

TEST(Crossover, EachWaysFiltersAsFilterText) {
    Rig rig;
    vqm::CrossoverDesign d;
    d.ways = {Way('T', 2, CrossoverPass::BandPass, CrossoverFamily::Butterworth, 3, 3000.0)};
    d.ways[0].highPass.hz = 300.0;
    d.ways[0].allPasses = {{2, 1000.0, 0.7}, {1, 500.0, 1.0}};
    const vqm::CrossoverPlan plan = vqm::PlanCrossover(*rig.image, d);
    ASSERT_TRUE(plan.ok) << plan.error;
    // This refers into plan, which has to stay alive as long as text is used. Order 3 splits into
    // one second-order and one first-order section per filter, and the second-order ones give the
    // HPQ and LPQ lines.
    const std::string& text = plan.ways[0].eqText;
    EXPECT_NE(text.find("HPQ Fc 300"), std::string::npos) << text;
    EXPECT_NE(text.find("LPQ Fc 3000"), std::string::npos) << text;
    EXPECT_NE(text.find("AP Fc 1000"), std::string::npos) << text;
    // First-order sections and the first-order all-pass have no line: notes say so.
    EXPECT_GE(plan.ways[0].eqTextNotes.size(), 1u);
}

}  // namespace
