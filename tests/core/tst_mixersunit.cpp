// Input mixer and output mapping: the glyph of every gain word, the channel lists of the
// output words, and how a cell opens the gain window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Mixersunit.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "ops/Gainformunit.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::GainGlyph;
using vqm::TMixers;
using vqmtest::Bytes;

namespace {

// The shipped map and defaults in the image, over a simulated device.
struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig(std::string(), true) {
        mixers = std::make_unique<TMixers>(*image);
        device->ClearTrace();
    }
    // Replaces one word of a register in the image.
    void StoreWord(int sub, int word, const std::string& hex) {
        vqm::RegisterBytes r = image->GetRegister(sub);
        const std::vector<uint8_t> w = Bytes(hex);
        std::copy(w.begin(), w.end(), r.begin() + 4 * (word - 1));
        image->SetRegister(sub, r.data());
    }
    int Writes() const {
        int n = 0;
        for (const vqm::TraceEntry& e : device->Trace()) n += e.op == vqm::TraceEntry::Op::Write;
        return n;
    }

    std::unique_ptr<TMixers> mixers;
};

}  // namespace

TEST(MixerGlyphs, InputWordsAreTestedWholeOutputWordsOnTheirGainBits) {
    struct Case {
        const char* word;
        GainGlyph input;
        GainGlyph output;
    };
    const Case cases[] = {
        {"00 80 00 00", GainGlyph::One, GainGlyph::One},
        {"00 00 00 00", GainGlyph::Zero, GainGlyph::Zero},
        {"00 40 00 00", GainGlyph::Other, GainGlyph::Other},
        // Bits 31-28 are part of an input word but select the channel of an output word.
        {"10 80 00 00", GainGlyph::Other, GainGlyph::One},
        {"30 80 00 00", GainGlyph::Other, GainGlyph::One},
        {"30 00 00 00", GainGlyph::Other, GainGlyph::Zero},
        {"F0 00 00 00", GainGlyph::Other, GainGlyph::Zero},
        {"00 80 00 01", GainGlyph::Other, GainGlyph::Other},
        {"FF 80 00 00", GainGlyph::Other, GainGlyph::Other},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.StoreWord(0x45, 3, c.word);
        rig.StoreWord(0xB1, 3, c.word);
        EXPECT_EQ(rig.mixers->InputGlyph(5, 3), c.input) << c.word;
        EXPECT_EQ(rig.mixers->OutputGlyph(8, 3), c.output) << c.word;
    }
    EXPECT_STREQ(TMixers::GlyphFileName(GainGlyph::Zero), "RedMultiply.BMP");
    EXPECT_STREQ(TMixers::GlyphFileName(GainGlyph::One), "GreenMultiply.BMP");
    EXPECT_STREQ(TMixers::GlyphFileName(GainGlyph::Other), "BlueMultiply.BMP");
}

TEST(MixerGlyphs, RefreshCoversEveryButtonInOrderFromTheImage) {
    Rig rig;
    std::vector<vqm::GlyphButton> buttons = rig.mixers->MixerButtonGlyphs();
    ASSERT_EQ(buttons.size(), 8u + 64u + 18u);
    EXPECT_EQ(buttons[0].buttonName, "BassManCh1toCh8MixButton");
    EXPECT_EQ(buttons[7].buttonName, "BassManCh8EQ2InlineButton");
    EXPECT_EQ(buttons[8].buttonName, "DAP1Ch1SpeedButton");
    EXPECT_EQ(buttons[9].buttonName, "DAP1Ch2SpeedButton");
    EXPECT_EQ(buttons[71].buttonName, "DAP8Ch8SpeedButton");
    EXPECT_EQ(buttons[72].buttonName, "PWM1DAPCHaSpeedButton");
    EXPECT_EQ(buttons[86].buttonName, "PWM7DAPCHcSpeedButton");
    EXPECT_EQ(buttons.back().buttonName, "PWM8DAPCHcSpeedButton");

    // The defaults: the inline gains and the mixer diagonal at 1.0, every other input
    // word 0; each output takes its own channel (selector p - 1) at 1.0 in word a.
    auto glyphOf = [&](const std::string& name) {
        for (const vqm::GlyphButton& b : buttons)
            if (b.buttonName == name) return b.glyph;
        ADD_FAILURE() << "no button " << name;
        return GainGlyph::Other;
    };
    EXPECT_EQ(glyphOf("BassManCh7EQ2InlineButton"), GainGlyph::One);
    EXPECT_EQ(glyphOf("BassManCh7EQ2BypassButton"), GainGlyph::Zero);
    EXPECT_EQ(glyphOf("DAP6Ch6SpeedButton"), GainGlyph::One);
    EXPECT_EQ(glyphOf("DAP6Ch5SpeedButton"), GainGlyph::Zero);
    EXPECT_EQ(glyphOf("PWM2DAPCHaSpeedButton"), GainGlyph::One);
    EXPECT_EQ(glyphOf("PWM8DAPCHaSpeedButton"), GainGlyph::One);
    EXPECT_EQ(glyphOf("PWM8DAPCHbSpeedButton"), GainGlyph::Zero);

    // A fresh copy each time: a changed image shows at the next refresh.
    rig.StoreWord(0x46, 5, "00 40 00 00");
    buttons = rig.mixers->MixerButtonGlyphs();
    EXPECT_EQ(glyphOf("DAP6Ch5SpeedButton"), GainGlyph::Other);
}

TEST(MixerLists, MapSelectionsComeFromTheSelectorNibble) {
    Rig rig;
    rig.StoreWord(0xB0, 1, "30 80 00 00");
    rig.StoreWord(0xB0, 2, "F0 80 00 00");  // 8..15 name no channel: "DAP Ch1  "
    rig.StoreWord(0xB0, 3, "7F FF FF FF");
    const std::vector<int> selections = rig.mixers->GetMapSelections(0xB0);
    ASSERT_EQ(selections, (std::vector<int>{3, 0, 7}));
    EXPECT_STREQ(vqm::kMapListItems[3], "DAP Ch4  ");
    EXPECT_STREQ(vqm::kMapListItems[7], "DAP Ch8  ");

    // Two words for outputs 1-6; nothing for a register that is no output.
    EXPECT_EQ(rig.mixers->GetMapSelections(0xAB), (std::vector<int>{1, 1}));
    EXPECT_TRUE(rig.mixers->GetMapSelections(0x43).empty());
}

TEST(MixerCells, InputCellOpensTheWholeRegisterFocusedOnItsWord) {
    Rig rig;
    rig.StoreWord(0x43, 5, "00 40 00 00");
    const vqm::GainWindowRequest request = TMixers::InputCellRequest(3, 5);
    EXPECT_EQ(TMixers::InputButtonName(3, 5), "DAP3Ch5SpeedButton");
    EXPECT_EQ(request.subaddress, 0x43);
    EXPECT_EQ(request.wordCount, 8);
    EXPECT_EQ(request.focusWord, 5);
    ASSERT_EQ(request.descriptions.size(), 8u);
    EXPECT_EQ(request.descriptions.front(), "r_A_to_ipmix[3]");
    EXPECT_EQ(request.descriptions.back(), "r_H_to_ipmix[3]");

    vqm::GainWordModel window;
    window.SetWordSelector(1, 3);  // left over from an output word: must not survive
    window.Open(request, *rig.image);
    EXPECT_EQ(window.Layout().words, 8);
    EXPECT_EQ(window.AddressText(), "43");
    EXPECT_EQ(window.Word(5).decimal, "0.50000000");
    EXPECT_EQ(window.Word(3).decimal, "1.00000000");
    EXPECT_EQ(window.Word(1).bytes[0], "00");
    EXPECT_EQ(window.Word(8).description, "r_H_to_ipmix[3]");
}

TEST(MixerCells, ChangingAnOutputListReopensWithTheNewSelectorAndWritesNothing) {
    Rig rig;
    // PWM7DAPbsuiComboBox: "DAP Ch6  " chosen in list b, lists a and c as the image has them.
    const std::vector<int> lists{6, 5, 6};
    EXPECT_EQ(TMixers::OutputListName(7, 2), "PWM7DAPbsuiComboBox");
    const vqm::GainWindowRequest request = TMixers::OutputWordRequest(7, 2, lists);
    EXPECT_EQ(request.subaddress, 0xB0);
    EXPECT_EQ(request.wordCount, 3);
    EXPECT_EQ(request.focusWord, 2);
    EXPECT_EQ(request.descriptions, (std::vector<std::string>(3, "sel op1-8 and Mix to Y")));

    vqm::GainWordModel window;
    window.Open(request, *rig.image);
    EXPECT_EQ(window.Layout().words, 3);
    // Stored: 60 80 00 00, 60 00 00 00, 60 00 00 00. Word b now shows channel 6.
    EXPECT_EQ(window.Word(1).bytes[0], "60");
    EXPECT_EQ(window.Word(2).bytes[0], "50");
    EXPECT_EQ(window.Word(1).decimal, "1.00000000");
    EXPECT_EQ(rig.Writes(), 0);
    EXPECT_EQ(rig.image->GetRegister(0xB0)[4], 0x60);

    window.Apply(*rig.image, rig.link.get());
    EXPECT_EQ(rig.image->GetRegister(0xB0)[4], 0x50);
    EXPECT_EQ(rig.mixers->GetMapSelections(0xB0), (std::vector<int>{6, 5, 6}));

    // Outputs 1-6 have no word c.
    EXPECT_EQ(TMixers::OutputWordRequest(1, 3, lists).wordCount, 0);
    EXPECT_EQ(TMixers::OutputButtonName(1, 3), "");
}

TEST(MixerLists, PollWithTheMixerPanelVisibleLeavesTheListsAlone) {
    EXPECT_FALSE(TMixers::MapListsFollowImage(true, true));
    EXPECT_TRUE(TMixers::MapListsFollowImage(true, false));
    EXPECT_TRUE(TMixers::MapListsFollowImage(false, true));
}
