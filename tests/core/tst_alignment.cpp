// Aligning two ways on the chip: a known misalignment (a tweeter late, a tweeter wired
// backwards) is found and improved, what is reported is what the changed registers give,
// the changes are one undo step, and ways the alignment cannot work on are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"
#include "ops/Alignment.h"
#include "ops/SignalPath.h"
#include "ops/ChangeHistory.h"
#include "regimage/Configdataunit.h"

namespace {

// Packs a gain as the chip's big-endian word: the value times 2^23 in the low 28 bits and a
// selector in the top four. 1.0 gives 00 80 00 00, and with selector 1 it gives 10 80 00 00. A
// negative value under selector 0 gets its sign carried into the top bits, so -1.0 is FF 80 00 00.
// The value has to lie from -16 to just under 16 to fit 28 bits.
std::vector<uint8_t> Word(double value, int selector = 0) {
    auto raw = static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 8388608.0)));
    raw = (raw & 0x0FFFFFFFu) | (static_cast<uint32_t>(selector) << 28);
    if (selector == 0 && value < 0) raw |= 0xF0000000u;
    return {static_cast<uint8_t>(raw >> 24), static_cast<uint8_t>(raw >> 16),
            static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
}

// A two-way on the defaults: input A into DAP channels 1 (woofer, output S) and 2
// (tweeter, output T), a Linkwitz-Riley 4th-order crossover at 2 kHz in biquads 1-2.
struct TwoWay : vqmtest::DeviceRig {
    explicit TwoWay(double fs = 48000.0) : DeviceRig(std::string(), true) {
        // All mixers, output maps and bass routes are cleared before the two ways are set up, so
        // no default path adds to the sums under test. The clearing has to come first, or it would
        // wipe the ways again.
        for (int n = 1; n <= vqm::kMixerChannelCount; ++n)
            image->SetRegister(vqm::TMixers::InputMixerSubaddress(n), std::vector<uint8_t>(32, 0));
        for (const auto& m : vqm::kOutputMappings)
            image->SetRegister(m.subaddress, std::vector<uint8_t>(12, 0));
        for (const auto& r : vqm::kBassManRoutes) image->SetRegister(r.subaddress, Word(0.0));
        Mix(1, 1.0);
        Mix(2, 1.0);
        Map('S', {{1, 1.0}});
        Map('T', {{2, 1.0}});
        // Both designs use the rate given to the rig. A test that aligns at another rate must
        // build its rig with that rate, or the crossover moves away from 2 kHz.
        Design(1, vqm::FilterType::LinkwitzRileyLowPass, fs);
        Design(2, vqm::FilterType::LinkwitzRileyHighPass, fs);
    }
    // Only the first word, input A's, gets the gain. The zeros after it keep the other inputs
    // silent, which the refusal test for input B depends on.
    void Mix(int channel, double gain) {
        std::vector<uint8_t> reg(32, 0);
        const auto w = Word(gain);
        std::copy(w.begin(), w.end(), reg.begin());
        image->SetRegister(vqm::TMixers::InputMixerSubaddress(channel), reg);
    }
    // Each pair is a DAP channel, counted from 1, and its gain. The selector counts from 0, so {2,
    // 1.0} becomes 10 80 00 00. The register holds three words: missing ones are filled with zero
    // gain, and a fourth pair would be cut off.
    void Map(char output, const std::vector<std::pair<int, double>>& words) {
        std::vector<uint8_t> reg;
        for (const auto& w : words) {
            const auto bytes = Word(w.second, w.first - 1);
            reg.insert(reg.end(), bytes.begin(), bytes.end());
        }
        reg.resize(12, 0);
        for (const auto& m : vqm::kOutputMappings)
            if (m.letter == output) image->SetRegister(m.subaddress, reg);
    }
    // Writes the filter's sections into the channel's biquads from the first on; a fourth-order
    // crossover takes two. A failed ASSERT leaves this method only, so the constructor carries on
    // with the failure recorded.
    void Design(int channel, vqm::FilterType type, double fs) {
        vqm::FilterParams p;
        p.type = type;
        p.frequencyHz = 2000.0;
        std::vector<vqm::BiquadCoefficients> sections;
        std::string error;
        ASSERT_TRUE(vqm::DesignFilter(p, fs, sections, error)) << error;
        for (std::size_t q = 0; q < sections.size(); ++q) {
            vqm::QuantisedSection out;
            ASSERT_TRUE(vqm::QuantiseSection(sections[q], fs, out, error)) << error;
            // Subaddresses count channels and biquads from 0, while the rig and the results count
            // them from 1.
            image->SetRegister(vqm::TEQ::BiquadSubaddress(channel - 1, static_cast<int>(q)),
                               std::vector<uint8_t>(out.bytes.begin(), out.bytes.end()));
        }
    }
};

// A flat driver of 20 Hz .. 20 kHz, `delay` seconds away, its phase turned by `turnDeg`;
// with no phase at all when asked (its minimum phase is then used: flat, 0 degrees).
vqm::FrequencyResponse Driver(double delay, double turnDeg, bool withPhase = true) {
    vqm::FrequencyResponse d;
    d.hz = vqm::LogFrequencies(20.0, 20000.0, 48);
    for (double f : d.hz) {
        // Both drivers have the same flat level, so the filters alone decide where the two ways
        // cross.
        d.db.push_back(90.0);
        // A delay turns the phase by -360 degrees times frequency times seconds, wrapped into -180
        // to 180. At 2 kHz, 0.15 ms gives -108 degrees, and 0.1 ms with a turn of 180 gives 180 -
        // 72 = 108.
        if (withPhase) d.phase.push_back(std::remainder(turnDeg - 360.0 * f * delay, 360.0));
    }
    return d;
}

vqm::AlignmentResult Align(const TwoWay& rig, const vqm::FrequencyResponse& woofer,
                           const vqm::FrequencyResponse& tweeter, int sections = 2,
                           double fs = 48000.0) {
    vqm::AlignmentOptions options;
    options.maxSections = sections;
    return vqm::AlignWays(*rig.image, fs, 'A', {{'S', woofer}, {'T', tweeter}}, options);
}

TEST(Alignment, ALateTweeterIsBroughtBackByAllPassSections) {
    // The second rate shows that the result does not hang on 48 kHz; rig and alignment must be
    // given the same one.
    for (double fs : {48000.0, 192000.0}) {
        TwoWay rig(fs);
        // 0.15 ms late: 108 degrees behind at the crossover, a dip of several dB.
        const vqm::AlignmentResult r = Align(rig, Driver(0.0, 0.0), Driver(0.15e-3, 0.0), 2, fs);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.crossoverHz, 2000.0, 20.0) << fs;
        EXPECT_NEAR(r.loHz, r.crossoverHz / 2.0, 1e-9) << fs;
        EXPECT_NEAR(r.hiHz, r.crossoverHz * 2.0, 1e-9) << fs;
        // At the crossover each way is 6 dB down and the two are 108 degrees apart, so their sum
        // falls to cos(54 degrees) = 0.59 of the aligned level, about 4.6 dB lower.
        EXPECT_GT(r.flatnessBeforeDb, 1.0) << fs;
        EXPECT_LT(r.flatnessAfterDb, r.flatnessBeforeDb / 4.0) << fs;
        ASSERT_FALSE(r.sections.empty()) << fs;
        EXPECT_LE(r.sections.size(), 2u) << fs;
        EXPECT_EQ(r.sections.front().biquad, 7) << fs;  // the last free biquad first
        for (const auto& s : r.sections) {
            EXPECT_GE(s.biquad, 3) << fs;  // biquads 1-2 hold the crossover
            EXPECT_TRUE(s.order == 1 || s.order == 2) << fs;
        }
        EXPECT_FALSE(r.writes.empty()) << fs;
        // The same inputs give the same answer.
        const vqm::AlignmentResult again =
            Align(rig, Driver(0.0, 0.0), Driver(0.15e-3, 0.0), 2, fs);
        // Exact equality, with no tolerance: the search must not depend on anything but its
        // inputs.
        EXPECT_EQ(again.writes, r.writes) << fs;
        EXPECT_EQ(again.flatnessAfterDb, r.flatnessAfterDb) << fs;
    }
}

TEST(Alignment, ATweeterWiredBackwardsIsFlippedBack) {
    TwoWay rig;
    rig.Map('U', {{2, 1.0}});  // the tweeter's channel also plays on U
    const vqm::AlignmentResult r = Align(rig, Driver(0.0, 0.0), Driver(0.0, 180.0));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GT(r.flatnessBeforeDb, 3.0);  // the null of an inverted LR4 way
    EXPECT_TRUE(r.inverted);
    EXPECT_EQ(r.invertedOutput, 'T');
    EXPECT_TRUE(r.sections.empty());  // the flip alone makes it flat again
    EXPECT_LT(r.flatnessAfterDb, 0.02);
    // The flip is a single register, the tweeter channel's input mixer, whose first word goes from
    // 1.0 to -1.0. As it sits ahead of the outputs, it turns each output fed by that channel,
    // hence the note about U.
    ASSERT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(r.writes[0].first, vqm::TMixers::InputMixerSubaddress(2));
    EXPECT_EQ(std::vector<uint8_t>(r.writes[0].second.begin(), r.writes[0].second.begin() + 4),
              Word(-1.0));
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes.back(), "DAP channel 2 also feeds output U, which the changes reach too");
}

TEST(Alignment, AnAlignedPairIsLeftAsItIs) {
    TwoWay rig;
    // Without phase: both get their minimum phase (flat drivers: none), and say so.
    const vqm::AlignmentResult r = Align(rig, Driver(0.0, 0.0, false), Driver(0.0, 0.0, false));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_LT(r.flatnessBeforeDb, 0.02);
    EXPECT_TRUE(r.writes.empty());
    EXPECT_FALSE(r.inverted);
    // Fatal, because the notes are indexed next.
    ASSERT_GE(r.notes.size(), 3u);
    EXPECT_NE(r.notes[0].find("minimum phase"), std::string::npos);
    EXPECT_NE(r.notes.back().find("nothing to change"), std::string::npos);
}

TEST(Alignment, WhatIsReportedIsWhatTheWrittenRegistersGiveInOneUndoStep) {
    TwoWay rig;
    const vqm::FrequencyResponse woofer = Driver(0.0, 0.0);
    // Late and reversed at once, so that the result has changes to write and the comparison below
    // covers more than the plain flip.
    const vqm::FrequencyResponse tweeter = Driver(0.1e-3, 180.0);
    const vqm::AlignmentResult r = Align(rig, woofer, tweeter, 3);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_FALSE(r.writes.empty());
    std::vector<std::vector<uint8_t>> before;
    for (const auto& w : r.writes) {
        rig.image->SendRegister(w.first);  // the device holds the rig's bytes
        const auto reg = rig.image->GetRegister(w.first);
        // Only the register's own size is kept, and the check after the undo compares just as many
        // bytes. The entries follow the order of the writes, which that check relies on too.
        before.emplace_back(reg.begin(), reg.begin() + rig.image->GetRegisterSize(w.first));
    }
    // The history starts after the sends and before the alignment is written, so the one step
    // counted below is the alignment's, however many registers it holds.
    vqm::TChangeHistory history(*rig.image);
    ASSERT_TRUE(vqm::WriteAlignment(*rig.image, r, {vqm::ChangeKind::Control, "align S and T"}));
    ASSERT_EQ(history.UndoSteps().size(), 1u);
    EXPECT_EQ(history.UndoLabel().find("align S and T") != std::string::npos, true)
        << history.UndoLabel();
    // The chip's registers now: the sum through the path and the drivers.
    const vqm::SignalPath path(*rig.image, 48000.0, r.hz);
    const vqm::PathResponse now =
        vqm::CoherentSum({vqm::AcousticResponse(path.Response('A', 'S'), woofer),
                          vqm::AcousticResponse(path.Response('A', 'T'), tweeter)});
    ASSERT_EQ(now.response.size(), r.after.response.size());
    // The tolerance is relative, with a tiny fixed part so that points where the sum is almost
    // zero can still pass.
    for (std::size_t i = 0; i < now.response.size(); ++i)
        EXPECT_LT(std::abs(now.response[i] - r.after.response[i]),
                  1e-12 * std::abs(now.response[i]) + 1e-15);
    // Each section is the one its registers hold.
    for (const auto& s : r.sections) {
        vqm::SectionBytes bytes{};
        const auto reg =
            rig.image->GetRegister(vqm::TEQ::BiquadSubaddress(s.dapChannel - 1, s.biquad - 1));
        std::copy_n(reg.begin(), bytes.size(), bytes.begin());
        const vqm::BiquadCoefficients c = vqm::ReadBackSection(bytes);
        // Exact again: the reported coefficients must be those read back from the quantised words,
        // not the ideal ones they were rounded from.
        EXPECT_EQ(c.b0, s.coefficients.b0);
        EXPECT_EQ(c.a2, s.coefficients.a2);
    }
    ASSERT_TRUE(history.Undo());
    for (std::size_t i = 0; i < r.writes.size(); ++i) {
        const auto reg = rig.image->GetRegister(r.writes[i].first);
        EXPECT_EQ(std::vector<uint8_t>(reg.begin(), reg.begin() + before[i].size()), before[i]);
    }
}

TEST(Alignment, WaysItCannotWorkOnAreRefused) {
    // Each case changes a fresh rig through its function, then names the input, the tweeter's
    // level and a part of the expected message.
    struct Case {
        const char* name;
        void (*prepare)(TwoWay&);
        char input;
        double tweeterDb;
        const char* error;
    };
    // Input B is refused because the rig mixes in input A alone. At -40 dB the tweeter lies 130 dB
    // under the woofer, too far for the crossover's slopes to bring the two levels together within
    // the drivers' range.
    const Case cases[] = {
        {"output from two channels",
         [](TwoWay& r) {
             r.Map('T', {{2, 1.0}, {3, 1.0}});
         },
         'A', 90.0, "more than one DAP channel"},
        {"the same channel twice",
         [](TwoWay& r) {
             r.Map('T', {{1, 1.0}});
         },
         'A', 90.0, "same DAP channel"},
        {"no signal", [](TwoWay&) {}, 'B', 90.0, "no signal reaches output S"},
        {"no crossing", [](TwoWay&) {}, 'A', -40.0, "do not cross"},
        {"not an input", [](TwoWay&) {}, 'Q', 90.0, "no serial input Q"},
    };
    for (const Case& c : cases) {
        TwoWay rig;
        c.prepare(rig);
        vqm::FrequencyResponse tweeter = Driver(0.0, 0.0);
        for (double& db : tweeter.db) db = c.tweeterDb;
        const vqm::AlignmentResult r = vqm::AlignWays(
            *rig.image, 48000.0, c.input, {{'S', Driver(0.0, 0.0)}, {'T', tweeter}}, {});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        // A refusal must leave no register changes behind, so that nothing half worked out can be
        // written to the chip.
        EXPECT_TRUE(r.writes.empty()) << c.name;
    }
}

}  // namespace
