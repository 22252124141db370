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

}  // namespace
