// The six/eight channel bit and the bank switch register.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Configcontrolunit.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::RateBanks;
using vqm::TConfigControl;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

// The shipped address map over a simulated device; the trace starts empty.
struct Rig : vqmtest::DeviceRig {
    // The trace is cleared after the block is built, so the tests that expect an empty trace judge
    // just the calls they make themselves.
    Rig() : DeviceRig() {
        control = std::make_unique<TConfigControl>(*image);
        device->ClearTrace();
    }

    std::unique_ptr<TConfigControl> control;
};

constexpr int kRegE0 = vqm::kChannelConfigSubaddress;
constexpr int kReg40 = vqm::kBankControlSubaddress;

}  // namespace

// D1 is the bit of value 2 in the last of the four bytes. Six channels sets it (f0 becomes f2) and
// eight clears it. Both calls change the image alone, so the caller has to send the register for
// the device to follow.
TEST(ConfigControl, ChannelCountTogglesD1OfE0AndKeepsTheOtherBitsWithoutSending) {
    const struct {
        const char* before;
        const char* six;
        const char* eight;
    } cases[] = {
        {"00 00 00 00", "00 00 00 02", "00 00 00 00"},
        {"ff ff ff ff", "ff ff ff ff", "ff ff ff fd"},
        {"a5 5a 0f f0", "a5 5a 0f f2", "a5 5a 0f f0"},
        {"02 02 02 fd", "02 02 02 ff", "02 02 02 fd"},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(kRegE0, Bytes(c.before));
        rig.control->SelectSixChannels();
        EXPECT_EQ(rig.Stored(kRegE0), c.six) << c.before;
        EXPECT_EQ(rig.control->GetChannelCountSelection(kRegE0), vqm::kSixChannelItem);
        rig.control->SelectEightChannels();
        EXPECT_EQ(rig.Stored(kRegE0), c.eight) << c.before;
        EXPECT_EQ(rig.control->GetChannelCountSelection(kRegE0), vqm::kEightChannelItem);
    }
    EXPECT_TRUE(rig.device->Trace().empty());
}

// The third case has the same bit set in the three leading bytes and still reads as eight
// channels, which pins the check to the last byte.
TEST(ConfigControl, ChannelCountSelectionLooksAtD1Only) {
    const struct {
        const char* bytes;
        int item;
    } cases[] = {
        {"00 00 00 02", 1},
        {"ff ff ff fd", 0},
        {"02 02 02 00", 0},
        {"00 00 00 03", 1},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(kRegE0, Bytes(c.bytes));
        EXPECT_EQ(rig.control->GetChannelCountSelection(kRegE0), c.item) << c.bytes;
    }
}

// The flag is separate state, not a view of the register: it starts as eight channels even when
// the image says six, and reading the selection doesn't update it. Code that loads e0 by another
// route has to call a Select method if the flag is to match.
TEST(ConfigControl, EightChannelFlagStartsOnAndFollowsOnlyTheSelections) {
    Rig rig;
    rig.image->SetRegister(kRegE0, Bytes("00 00 00 02"));
    EXPECT_TRUE(rig.control->IsEightChannel());
    rig.control->GetChannelCountSelection(kRegE0);
    EXPECT_TRUE(rig.control->IsEightChannel());
    rig.control->SelectSixChannels();
    EXPECT_FALSE(rig.control->IsEightChannel());
    // A register changed behind the flag's back (say by a file) does not move it.
    rig.image->SetRegister(kRegE0, Bytes("00 00 00 00"));
    EXPECT_FALSE(rig.control->IsEightChannel());
    rig.control->SelectEightChannels();
    EXPECT_TRUE(rig.control->IsEightChannel());
}

// Modes 0 to 2 are manual and 4 to 6 update, and within both groups the bank shown counts from 1,
// so 6 shows bank 3. Mode 3 shows "0" and mode 7 a blank. Numbers outside 0 to 7 are treated as
// mode 0.
TEST(ConfigControl, BankModeStatusTextsAndColours) {
    const struct {
        int mode;
        const char* text;
        uint32_t colour;
        const char* selected;
    } cases[] = {
        {0, "MAN", 0xFFFF00, "1"},    {2, "MAN", 0xFFFF00, "3"},    {3, "AUTO", 0xFFFF00, "0"},
        {4, "UPDATE", 0x0000FF, "1"}, {6, "UPDATE", 0x0000FF, "3"}, {7, "SET", 0x0000FF, " "},
        {8, "MAN", 0xFFFF00, "1"},    {-1, "MAN", 0xFFFF00, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TConfigControl::BankModeText(c.mode), c.text) << c.mode;
        EXPECT_EQ(TConfigControl::BankModeColour(c.mode), c.colour) << c.mode;
        EXPECT_EQ(TConfigControl::SelectedBankText(c.mode), c.selected) << c.mode;
    }
}

// The second byte is the mode. The third has a bit for each rate on bank 1 and the fourth for each
// rate on bank 2, with 32k at the top bit; bank 3 is the absence of both. In the first case, items
// 1 and 4 to 7 are on bank 1, giving 0x40 + 0x0F = 4f, and items 0 and 2 are on bank 2, giving
// 0x80 + 0x20 = a0.
TEST(ConfigControl, BankControlComposesModeAndRateBitsAfterTheImagesFirstByte) {
    // Bank items: 0 = bank 1, 1 = bank 2, 2 = bank 3; 32k first, 192k last.
    const struct {
        const char* name;
        int mode;
        RateBanks banks;
        const char* bytes;
    } cases[] = {
        {"auto, 32k and 44.1k on bank 2, 48k on bank 3",
         3,
         {1, 0, 1, 2, 0, 0, 0, 0},
         "c3 03 4f a0"},
        {"all on bank 3", 0, {2, 2, 2, 2, 2, 2, 2, 2}, "c3 00 00 00"},
        {"update map only", 7, {0, 0, 0, 0, 0, 0, 0, 0}, "c3 07 ff 00"},
        {"each rate its own bit", 5, {0, 1, 2, 0, 1, 2, 0, 1}, "c3 05 92 49"},
        {"no item selected counts as bank 3", 1, {-1, 0, 3, 1, 0, 0, 0, 0}, "c3 01 4f 10"},
        {"unknown mode writes mode 0", 8, {1, 1, 1, 1, 1, 1, 1, 1}, "c3 00 00 ff"},
    };
    Rig rig;
    for (const auto& c : cases) {
        // The filler 5a in the last three bytes would show through if old bits were merged in,
        // while c3 must survive. The register is refilled for each case so that no result rests on
        // the one before.
        rig.image->SetRegister(kReg40, Bytes("c3 5a 5a 5a"));
        rig.control->SetBankControl(c.mode, c.banks);
        EXPECT_EQ(rig.Stored(kReg40), c.bytes) << c.name;
    }
    EXPECT_TRUE(rig.device->Trace().empty());
}
