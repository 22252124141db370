// Volume steps, their register bytes and level texts, and the channel mute bits.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Volumeunit.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::TraceEntry;
using vqm::TVolume;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

// The shipped address map over a simulated device; the trace starts empty.
struct Rig : vqmtest::DeviceRig {
    explicit Rig(const std::string& mapText = std::string()) : DeviceRig(mapText) {
        volume = std::make_unique<TVolume>(*image);
        device->ClearTrace();
    }
    std::string Stored(int sub, size_t count) const {
        vqm::RegisterBytes r = image->GetRegister(sub);
        return Hex(std::vector<uint8_t>(r.begin(), r.begin() + static_cast<long>(count)));
    }

    std::unique_ptr<TVolume> volume;
};

}  // namespace

TEST(Volume, LevelTextOfSteps) {
    const struct {
        int step;
        const char* text;
    } cases[] = {
        {0, "18"},     {1, "17.75"},  {72, "0"},     {73, "-0.25"},
        {580, "-127"}, {581, "MUTE"}, {582, "MUTE"},
    };
    for (const auto& c : cases) EXPECT_EQ(TVolume::StepText(c.step), c.text) << c.step;
}

TEST(Volume, ClampStepKeepsTheMutedStep) {
    EXPECT_EQ(TVolume::MaxStep(), 581);
    EXPECT_EQ(TVolume::ClampStep(-1), 0);
    EXPECT_EQ(TVolume::ClampStep(581), 581);
    EXPECT_EQ(TVolume::ClampStep(582), 581);
}

TEST(Volume, SetStepStoresAWordMostSignificantByteFirstWithoutSending) {
    const struct {
        int step;
        const char* bytes;
    } cases[] = {
        {0, "00 00 00 00"},
        {72, "00 00 00 48"},
        {581, "00 00 02 45"},
        {582, "00 00 02 46"},
    };
    Rig rig;
    for (const auto& c : cases) {
        for (int sub : {vqm::kMasterVolumeSubaddress, TVolume::ChannelSubaddress(1),
                        TVolume::ChannelSubaddress(8)}) {
            rig.volume->SetStep(sub, c.step);
            EXPECT_EQ(rig.Stored(sub, 4), c.bytes) << c.step << " at " << sub;
        }
    }
    EXPECT_TRUE(rig.Writes().empty());
}

TEST(Volume, GetStepReadsTwelveBitsAndClamps) {
    const struct {
        const char* bytes;
        int step;
    } cases[] = {
        {"00 00 00 48", 72},  {"00 00 02 45", 581},   {"00 00 02 46", 581}, {"FF FF F0 48", 72},
        {"00 00 0F FF", 581}, {"00 00 01 23", 0x123}, {"12 34 50 00", 0},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(vqm::kMasterVolumeSubaddress, Bytes(c.bytes));
        EXPECT_EQ(rig.volume->GetStep(vqm::kMasterVolumeSubaddress), c.step) << c.bytes;
    }
}

TEST(Volume, ChannelMuteChangesOnlyItsBitAndSendsEachChange) {
    Rig rig;
    rig.image->SetRegister(vqm::kChannelMuteSubaddress, Bytes("00"));
    rig.volume->SetChannelMute(3, true);
    rig.volume->SetChannelMute(8, true);
    rig.volume->SetChannelMute(3, true);
    rig.volume->SetChannelMute(3, false);
    rig.volume->SetChannelMute(1, false);
    EXPECT_EQ(rig.Writes(),
              (std::vector<std::string>{"0f:04", "0f:84", "0f:84", "0f:80", "0f:80"}));
    EXPECT_EQ(rig.Stored(vqm::kChannelMuteSubaddress, 1), "80");
}

TEST(Volume, ChannelMuteIgnoresChannelsOutsideOneToEight) {
    Rig rig;
    rig.volume->SetChannelMute(0, true);
    rig.volume->SetChannelMute(9, true);
    EXPECT_TRUE(rig.Writes().empty());
    EXPECT_EQ(rig.Stored(vqm::kChannelMuteSubaddress, 1), "00");
}

TEST(Volume, ChannelMuteKeepsFurtherBytesOfALongerMuteRegister) {
    Rig rig("#15 0x0F 2 !Channel mutes\n");
    rig.image->SetRegister(vqm::kChannelMuteSubaddress, Bytes("00 5a"));
    rig.volume->SetChannelMute(2, true);
    EXPECT_EQ(rig.Writes(), std::vector<std::string>{"0f:02 5a"});
}

TEST(Volume, MuteStatesFollowTheBitsAndMasterNeedsAllEight) {
    const struct {
        uint8_t mutes;
        bool master;
        std::array<bool, 8> channels;
    } cases[] = {
        {0xFF, true, {true, true, true, true, true, true, true, true}},
        {0x7F, false, {true, true, true, true, true, true, true, false}},
        {0x00, false, {false, false, false, false, false, false, false, false}},
        {0x84, false, {false, false, true, false, false, false, false, true}},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(vqm::kChannelMuteSubaddress, std::vector<uint8_t>{c.mutes});
        vqm::MuteFlags flags = rig.volume->MuteStates();
        EXPECT_EQ(flags.master, c.master) << int(c.mutes);
        EXPECT_EQ(flags.channels, c.channels) << int(c.mutes);
    }
    EXPECT_TRUE(rig.Writes().empty());
}

// Which words a track bar can stand for: the steps it writes and the level-mute word.
// Anything else is shown at the nearest position, which would write another word.
TEST(Volume, WordsATrackBarStandsFor) {
    const struct {
        const char* word;
        bool fits;
    } cases[] = {
        {"00 00 00 00", true},  {"00 00 00 48", true},  {"00 00 02 45", true},
        {"00 00 02 46", true},  // 582, the level-mute button's word
        {"00 00 02 47", false}, {"00 00 0f ff", false}, {"ff ff f0 48", false},
        {"00 01 00 48", false}, {"80 00 00 00", false},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(vqm::kMasterVolumeSubaddress, Bytes(c.word));
        EXPECT_EQ(rig.volume->HoldsStepWord(vqm::kMasterVolumeSubaddress), c.fits) << c.word;
    }
}
