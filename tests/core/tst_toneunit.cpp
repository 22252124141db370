// Tone values and filter sets of the four tone groups, their texts, and the in-line/bypass
// registers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Toneunit.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::ToneSide;
using vqm::TraceEntry;
using vqm::TTone;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

const char* kOnPattern = "00 00 00 00 00 80 00 00";
const char* kOffPattern = "00 80 00 00 00 00 00 00";

// The shipped address map over a simulated device; the trace starts empty.
struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig() {
        tone = std::make_unique<TTone>(*image);
        device->ClearTrace();
    }

    std::unique_ptr<TTone> tone;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST(Tone, LevelTextIsEighteenMinusThePosition) {
    const struct {
        int position;
        const char* text;
    } cases[] = {
        {0, "18"}, {17, "1"}, {18, "0"}, {19, "-1"}, {36, "-18"}, {-3, "18"}, {40, "-18"},
    };
    for (const auto& c : cases) EXPECT_EQ(TTone::ShowToneValue(c.position), c.text) << c.position;
}

TEST(Tone, BassGroupOneMovedToTheTopStoresItsByteOnlyAndSendsTheRegister) {
    Rig rig;
    rig.image->SetRegister(vqm::kBassValueSubaddress, Bytes("11 12 13 14"));
    rig.tone->ApplyToneValue(ToneSide::Bass, 1, 0);
    EXPECT_EQ(rig.Writes(), Strings{"db:00 12 13 14"});
    EXPECT_EQ(TTone::ShowToneValue(0), "18");
}

TEST(Tone, TrebleGroupFourZeroedWritesEighteenIntoByteThree) {
    Rig rig;
    rig.image->SetRegister(vqm::kTrebleValueSubaddress, Bytes("05 06 07 24"));
    rig.image->SetRegister(vqm::kBassValueSubaddress, Bytes("01 01 01 01"));
    rig.tone->ApplyToneValue(ToneSide::Treble, 4, vqm::kZeroTonePosition);
    EXPECT_EQ(rig.Writes(), Strings{"dd:05 06 07 12"});
    EXPECT_EQ(rig.Stored(vqm::kBassValueSubaddress), "01 01 01 01");
    EXPECT_EQ(TTone::ShowToneValue(vqm::kZeroTonePosition), "0");
}

TEST(Tone, ValueBytesReadAsPositionsLimitedToThirtySix) {
    Rig rig;
    rig.image->SetRegister(vqm::kBassValueSubaddress, Bytes("00 12 24 30"));
    rig.image->SetRegister(vqm::kTrebleValueSubaddress, Bytes("23 25 ff 01"));
    const std::vector<int> bass = {rig.tone->GetToneValue(vqm::kBassValueSubaddress, 1),
                                   rig.tone->GetToneValue(vqm::kBassValueSubaddress, 2),
                                   rig.tone->GetToneValue(vqm::kBassValueSubaddress, 3),
                                   rig.tone->GetToneValue(vqm::kBassValueSubaddress, 4)};
    const std::vector<int> treble = {rig.tone->GetToneValue(vqm::kTrebleValueSubaddress, 1),
                                     rig.tone->GetToneValue(vqm::kTrebleValueSubaddress, 2),
                                     rig.tone->GetToneValue(vqm::kTrebleValueSubaddress, 3),
                                     rig.tone->GetToneValue(vqm::kTrebleValueSubaddress, 4)};
    EXPECT_EQ(bass, (std::vector<int>{0, 18, 36, 36}));
    EXPECT_EQ(treble, (std::vector<int>{35, 36, 36, 1}));
}

TEST(Tone, StoringAValueKeepsItInRangeAndIgnoresUnknownGroups) {
    const struct {
        int group;
        int position;
        const char* bytes;
    } cases[] = {
        {2, 36, "12 24 12 12"}, {3, 40, "12 12 24 12"}, {4, -5, "12 12 12 00"},
        {0, 3, "12 12 12 12"},  {5, 3, "12 12 12 12"},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(vqm::kBassValueSubaddress, Bytes("12 12 12 12"));
        rig.tone->SetToneValue(vqm::kBassValueSubaddress, c.group, c.position);
        EXPECT_EQ(rig.Stored(vqm::kBassValueSubaddress), c.bytes) << c.group << " " << c.position;
    }
    EXPECT_TRUE(rig.Writes().empty());
}

TEST(Tone, FilterSetListsWriteIndexPlusOneAndATypedTextThatIsNoItemWritesZero) {
    const struct {
        vqm::ToneGroupTexts texts;
        const char* bytes;
        std::vector<int> readBack;
    } cases[] = {
        {{"3", "1", "5", "2"}, "03 01 05 02", {2, 0, 4, 1}},
        {{"4", "6", "", "x"}, "04 00 00 00", {3, 0, 0, 0}},
        {{" 2", "02", "2 ", "2"}, "00 00 00 02", {0, 0, 0, 1}},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.device->ClearTrace();
        rig.tone->ApplyFilterSetTexts(ToneSide::Bass, c.texts);
        EXPECT_EQ(rig.Writes(), Strings{std::string("da:") + c.bytes});
        std::vector<int> read;
        for (int g = 1; g <= 4; ++g)
            read.push_back(rig.tone->GetFilterSet(vqm::kBassFilterSetSubaddress, g));
        EXPECT_EQ(read, c.readBack) << c.bytes;
    }
}

TEST(Tone, TrebleListsWriteOnlyTheTrebleFilterSets) {
    Rig rig;
    rig.image->SetRegister(vqm::kBassFilterSetSubaddress, Bytes("02 02 02 02"));
    rig.tone->ApplyFilterSetTexts(ToneSide::Treble, {"5", "4", "3", "1"});
    EXPECT_EQ(rig.Writes(), Strings{"dc:05 04 03 01"});
    EXPECT_EQ(rig.Stored(vqm::kBassFilterSetSubaddress), "02 02 02 02");
}

TEST(Tone, FilterSetBytesSelectItemsWithTheEndsFolded) {
    const struct {
        const char* bytes;
        std::vector<int> items;  // indexes: 0 is "1"
    } cases[] = {
        {"00 01 06 ff", {0, 0, 4, 4}},
        {"02 03 04 05", {1, 2, 3, 4}},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(vqm::kTrebleFilterSetSubaddress, Bytes(c.bytes));
        std::vector<int> read;
        for (int g = 1; g <= 4; ++g)
            read.push_back(rig.tone->GetFilterSet(vqm::kTrebleFilterSetSubaddress, g));
        EXPECT_EQ(read, c.items) << c.bytes;
    }
}

TEST(Tone, InlineButtonsStoreThenSendTheirGroupsRegistersInTableOrder) {
    const struct {
        int group;
        Strings subs;
    } cases[] = {
        {4, {"89", "8a", "8f"}},
        {1, {"90"}},
        {2, {"8d", "8e"}},
        {3, {"8b", "8c"}},
    };
    Rig rig;
    for (const auto& c : cases) {
        for (bool on : {true, false}) {
            rig.device->ClearTrace();
            rig.tone->ApplyInline(c.group, on);
            Strings expected;
            for (const std::string& sub : c.subs)
                expected.push_back(sub + ":" + (on ? kOnPattern : kOffPattern));
            EXPECT_EQ(rig.Writes(), expected) << c.group << (on ? " ON" : " OFF");
        }
    }
    EXPECT_EQ(TTone::InlineText(true), "ON");
    EXPECT_EQ(TTone::InlineText(false), "OFF");
}

TEST(Tone, InlineOfAnUnknownGroupTouchesNothing) {
    Rig rig;
    rig.tone->ApplyInline(0, true);
    rig.tone->ApplyInline(5, true);
    EXPECT_TRUE(rig.Writes().empty());
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(rig.Stored(TTone::BypassSubaddress(c)), "00 00 00 00 00 00 00 00") << c;
}

TEST(Tone, StoreOperationsLeaveTheDeviceAlone) {
    Rig rig;
    rig.tone->SetToneValue(vqm::kTrebleValueSubaddress, 2, 30);
    rig.tone->SetFilterSets(vqm::kTrebleFilterSetSubaddress, {0, 4, -1, 5});
    rig.tone->SetToneBypass(TTone::BypassSubaddress(7), true);
    EXPECT_TRUE(rig.Writes().empty());
    EXPECT_EQ(rig.Stored(vqm::kTrebleFilterSetSubaddress), "01 05 00 00");
    EXPECT_EQ(rig.Stored(0x8F), kOnPattern);
}
