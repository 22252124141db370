// The gain entry window's texts and bytes: opening a register, the three conversions of a
// word, the word selectors, and what Apply writes where.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "ops/Gainformunit.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::GainWordModel;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

using Strings = std::vector<std::string>;

// test's own; the trace starts empty.
struct Rig : vqmtest::DeviceRig {
    explicit Rig(const char* mapText = nullptr) : DeviceRig(mapText ? std::string(mapText) : std::string()) {
        device->ClearTrace();
    }
    void Store(int sub, const std::string& hex) { image->SetRegister(sub, Bytes(hex)); }
    bool Apply() { return model.Apply(*image, link.get()); }

    GainWordModel model;
};

std::string Boxes(const GainWordModel& m, int word) {
    const auto& b = m.Word(word).bytes;
    return b[0] + " " + b[1] + " " + b[2] + " " + b[3];
}

Strings EightDescriptions() {
    Strings d;
    for (int k = 1; k <= 8; ++k) d.push_back("word " + std::to_string(k));
    return d;
}

}  // namespace

TEST(GainWindow, OpeningConvertsEveryWordFromItsBytes) {
    struct Case {
        const char* stored;
        const char* boxes;
        const char* decimal;
        const char* decibel;
    };
    // One word per row, all in one input-mixer register.
    const Case cases[8] = {
        {"00 80 00 00", "00 80 00 00", "1.00000000", "0.00000000"},
        {"00 00 00 00", "00 00 00 00", "0.00000000", "Negative Infinity"},
        // The round trip through the eight-decimal text loses the last step, in lower
        // case; the level is the one of the bytes as stored.
        {"00 CC CC CD", "00 cc cc cc", "1.60000002", "4.08239976"},
        // Bits 31-28 are no part of the value; with selector 0 they show as 0, so a
        // negative value's sign extension is cut to 0xF.
        {"0F 80 00 00", "0f 80 00 00", "-1.00000000", "0.00000000"},
        {"10 80 00 00", "00 80 00 00", "1.00000000", "0.00000000"},
        {"00 40 00 00", "00 40 00 00", "0.50000000", "-6.02059991"},
        // The largest word shows as 16.0, which saturates back to the largest word.
        {"07 FF FF FF", "07 ff ff ff", "16.00000000", "24.08239965"},
        {"F8 00 00 00", "08 00 00 00", "-16.00000000", "24.08239965"},
    };
    Rig rig;
    std::string stored;
    for (const Case& c : cases) stored += std::string(c.stored) + " ";
    rig.Store(0x43, stored);

    rig.model.SetGainLayout(8);
    rig.model.OpenGainWindow(0x43, 8, EightDescriptions(), *rig.image);

    EXPECT_EQ(rig.model.AddressText(), "43");
    for (int k = 1; k <= 8; ++k) {
        const Case& c = cases[k - 1];
        EXPECT_EQ(Boxes(rig.model, k), c.boxes) << "word " << k;
        EXPECT_EQ(rig.model.Word(k).decimal, c.decimal) << "word " << k;
        EXPECT_EQ(rig.model.Word(k).decibel, c.decibel) << "word " << k;
        EXPECT_EQ(rig.model.Word(k).description, "word " + std::to_string(k));
    }
    EXPECT_TRUE(rig.Writes().empty());

    // Apply writes what the boxes now say.
    EXPECT_TRUE(rig.Apply());
    const std::string written =
        "00 80 00 00 00 00 00 00 00 cc cc cc 0f 80 00 00 00 80 00 00 00 40 00 00 07 ff ff ff "
        "08 00 00 00";
    EXPECT_EQ(rig.Writes(), Strings{"43:" + written});
    EXPECT_EQ(rig.Stored(0x43), written);
}

TEST(GainWindow, ReopeningTheSameRegisterShowsTheSameBoxes) {
    // The conversion back from the decimal text must not depend on whether the decimal
    // box already held that text.
    Rig rig;
    rig.Store(0x49, "00 CC CC CD");
    rig.model.OpenGainWindow(0x49, 1, {"r_ipmix_1_to_Ch8"}, *rig.image);
    rig.model.OpenGainWindow(0x49, 1, {"r_ipmix_1_to_Ch8"}, *rig.image);
    EXPECT_EQ(Boxes(rig.model, 1), "00 cc cc cc");
}

TEST(GainWindow, DecibelEntry) {
    struct Case {
        const char* typed;
        const char* decimal;
        const char* boxes;
        const char* decibel;
    };
    const Case cases[] = {
        {"-6", "0.501187233627272", "00 40 26 e7", "-6.00000041"},
        {"6", "1.99526231496888", "00 ff 64 c1", "5.99999980"},
        // 1E-7 is less than one step of the format and truncates to zero.
        {"-140", "1E-7", "00 00 00 00", "Negative Infinity"},
        // Only magnitudes: a negative word becomes positive.
        {"0", "1", "00 80 00 00", "0.00000000"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Store(0xAA, "00 00 00 00 FF 80 00 00");
        rig.model.OpenGainWindow(0xAA, 2, {"d", "d"}, *rig.image);
        rig.model.SetDecibelText(2, c.typed);
        EXPECT_EQ(rig.model.Word(2).decibel, c.typed) << "typing alone converts nothing";
        rig.model.DecibelEnter(2);
        EXPECT_EQ(rig.model.Word(2).decimal, c.decimal) << c.typed;
        EXPECT_EQ(Boxes(rig.model, 2), c.boxes) << c.typed;
        EXPECT_EQ(rig.model.Word(2).decibel, c.decibel) << c.typed;
        EXPECT_EQ(Boxes(rig.model, 1), "00 00 00 00") << "other words stay";
    }
}

TEST(GainWindow, DecibelButtonOfAZeroWordDoesNothing) {
    Rig rig;
    rig.Store(0x49, "00 00 00 00");
    rig.model.OpenGainWindow(0x49, 1, {"r_ipmix_1_to_Ch8"}, *rig.image);
    ASSERT_EQ(rig.model.Word(1).decibel, "Negative Infinity");
    rig.model.DecibelEnter(1);
    EXPECT_EQ(rig.model.Word(1).decibel, "Negative Infinity");
    EXPECT_EQ(rig.model.Word(1).decimal, "0.00000000");
    EXPECT_EQ(Boxes(rig.model, 1), "00 00 00 00");
}

TEST(GainWindow, WordSelectorsReplaceBitsAfterEveryConversion) {
    struct Case {
        int listIndex;
        const char* typed;
        const char* boxes;
        const char* decibel;
    };
    const Case cases[] = {
        {0, "-1", "0f 80 00 00", "0.00000000"},
        {3, "1", "30 80 00 00", "0.00000000"},
        {3, "-1", "3f 80 00 00", "0.00000000"},
        {7, "0.5", "70 40 00 00", "-6.02059991"},
        // Items outside 1..7 (and no selection) mean channel 1: selector 0.
        {8, "1", "00 80 00 00", "0.00000000"},
        {-1, "abc", "00 00 00 00", "Negative Infinity"},
    };
    for (const Case& c : cases) {
        GainWordModel model;
        model.SetWordSelector(1, c.listIndex);
        model.SetFloatText(1, c.typed);
        EXPECT_EQ(Boxes(model, 1), c.boxes) << c.listIndex << " " << c.typed;
        EXPECT_EQ(model.Word(1).decibel, c.decibel) << c.listIndex << " " << c.typed;
    }

    // A stored word opens with the selector in place of its stored bits, and Apply
    // writes it so.
    Rig rig;
    rig.Store(0xAA, "00 80 00 00 70 40 00 00");
    vqm::GainWindowRequest request;
    request.subaddress = 0xAA;
    request.wordCount = 2;
    request.descriptions = {"d", "d"};
    request.selectorItems = {3, 0};
    rig.model.Open(request, *rig.image);
    EXPECT_EQ(Boxes(rig.model, 1), "30 80 00 00");
    EXPECT_EQ(Boxes(rig.model, 2), "00 40 00 00");
    rig.Apply();
    EXPECT_EQ(rig.Writes(), Strings{"aa:30 80 00 00 00 40 00 00"});
}

TEST(GainWindow, ApplyWritesTheByteBoxesAsTheyRead) {
    Rig rig;
    rig.model.OpenGainWindow(0x49, 1, {"r_ipmix_1_to_Ch8"}, *rig.image);
    // A box holding one digit is its high digit; a first byte typed by hand is written as
    // typed, selector or not, because no conversion ran.
    rig.model.SetByteText(1, 1, "F0");
    rig.model.SetByteText(1, 2, "8");
    EXPECT_TRUE(rig.Apply());
    EXPECT_EQ(rig.Writes(), Strings{"49:f0 80 00 00"});
    EXPECT_EQ(rig.Stored(0x49), "f0 80 00 00");
}

TEST(GainWindow, AddressBoxAppliesToAnotherRegisterWithItsOwnSize) {
    Rig rig;
    // k/128 in word k: values the eight-decimal text carries exactly.
    rig.Store(0x43,
              "00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 "
              "00 07 00 00 00 08 00 00");
    rig.model.OpenGainWindow(0x43, 8, EightDescriptions(), *rig.image);
    rig.model.SetFloatText(1, "0.25");
    rig.model.SetAddressText("4a");
    EXPECT_EQ(rig.model.GetGainAddress(), 0x4A);
    rig.Apply();
    EXPECT_EQ(rig.Writes(), Strings{"4a:00 20 00 00"});
    EXPECT_EQ(rig.Stored(0x4A), "00 20 00 00");
    EXPECT_EQ(rig.Stored(0x43).substr(0, 11), "00 01 00 00") << "the opened register is untouched";

    // The other way round: a one-word register opened after an eight-word one, applied to
    // an eight-word register, takes the hidden words' boxes as they were left.
    rig.device->ClearTrace();
    rig.model.SetGainLayout(1);
    rig.model.OpenGainWindow(0x49, 1, {"r_ipmix_1_to_Ch8"}, *rig.image);
    EXPECT_FALSE(rig.model.IsWordVisible(2));
    rig.model.SetAddressText("43");
    rig.Apply();
    EXPECT_EQ(rig.Writes(),
              Strings{"43:00 00 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 "
                      "00 07 00 00 00 08 00 00"});
}

TEST(GainWindow, RegistersLongerThanTheBoxesOrWithoutASlot) {
    Rig rig("#16 0x10 40 !Long register\n#17 0x11 4 !Short register\n");
    const std::string stored =
        "00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 "
        "00 08 00 00 a1 a2 a3 a4 a5 a6 a7 a8";
    rig.Store(0x10, stored);
    rig.model.OpenGainWindow(0x10, 8, EightDescriptions(), *rig.image);
    rig.model.SetFloatText(1, "1");
    EXPECT_TRUE(rig.Apply());
    // The first 32 bytes are the boxes; the register keeps the rest of what it held.
    const std::string written = "00 80 00 00" + stored.substr(11);
    EXPECT_EQ(rig.Writes(), Strings{"10:" + written});
    EXPECT_EQ(rig.Stored(0x10), written);

    rig.device->ClearTrace();
    rig.model.SetAddressText("12");
    EXPECT_FALSE(rig.Apply());
    EXPECT_TRUE(rig.Writes().empty());
}

TEST(GainWindow, LayoutForOtherWordCountsChangesNothing) {
    GainWordModel model;
    ASSERT_TRUE(model.SetGainLayout(3));
    EXPECT_TRUE(model.IsWordVisible(3));
    EXPECT_FALSE(model.IsWordVisible(4));
    EXPECT_FALSE(model.SetGainLayout(5));
    EXPECT_EQ(model.Layout().words, 3);
    EXPECT_EQ(model.Layout().width, 557);
    EXPECT_EQ(model.Layout().height, 193);
}
