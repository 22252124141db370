// Compression: alpha texts and their complements, the strict reading of alpha, the send
// of a compressor, control modes with their mute bracket, parameter files, the refresh and
// the alpha calculator.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Compressionunit.h"
#include "coeff/Conversions.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "ops/DeviceOperations.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::AlphaTexts;
using vqm::DrcFilter;
using vqm::DrcTexts;
using vqm::TCompression;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

const std::string kExampleFile = std::string(VQM_DATA_DIR) + "/DRCMedium48.DRC774x";

// These are selection indices as the callers pass them. Send also accepts -1 and treats it as
// kDrc1.
constexpr int kDrc1 = 0;
constexpr int kDrc2 = 1;

// Each pair is two 4-byte coefficients scaled by 2^23, so 00 80 00 00 is 0x800000 / 2^23 = 1.0.
// This pair is therefore 0 then 1, and the direct pair below is 1 then 0.
const char* kCompressedPathPair = "00 00 00 00 00 80 00 00";
const char* kDirectPathPair = "00 80 00 00 00 00 00 00";

// The shipped address map over a simulated device; the trace starts empty.
struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig() {
        // The base class has already built the image when this runs. As a member of the derived
        // struct, drc is also destroyed before the image it was given.
        drc = std::make_unique<TCompression>(*image);
        device->ClearTrace();
    }
    // What the main window's mute-all and unmute-all do.
    vqm::MuteActions Muting() {
        // The helper captures the rig by pointer, and both returned actions hold their own copy of
        // the helper. They outlive this call but must not outlive the rig.
        auto all = [this](uint8_t value) {
            image->SetRegister(0x0F, std::vector<uint8_t>(1, value));
            image->SendRegister(0x0F);
        };
        return {[all] { all(0xFF); }, [all] { all(0x00); }};
    }
    std::vector<std::string> WrittenSubaddresses() const {
        std::vector<std::string> out;
        // A trace entry reads like "98:00 40 ...", so its first two characters are the subaddress
        // in hex.
        for (const std::string& w : Writes()) out.push_back(w.substr(0, 2));
        return out;
    }

    std::unique_ptr<TCompression> drc;
};

using Strings = std::vector<std::string>;

// Puts one space between boxes and none at the ends, so the result compares directly with the hex
// literals in the tables.
std::string Joined(const std::array<std::string, 8>& boxes) {
    std::string out;
    for (const std::string& box : boxes) out += (out.empty() ? "" : " ") + box;
    return out;
}

// Fills only the hex boxes and leaves both decimal texts as constructed. The literal must give at
// least eight bytes, because the loop indexes them without a check.
AlphaTexts BoxesOf(const char* joined) {
    AlphaTexts t;
    const std::vector<uint8_t> bytes = Bytes(joined);
    for (std::size_t k = 0; k < 8; ++k) t.bytes[k] = vqm::ByteToHexPair(bytes[k]);
    return t;
}

// The trace of a mode change between the two mute writes.
Strings ModeWrites(const std::string& word, const std::string& pair) {
    // A full mode change is 12 writes: mute, the same word to both control registers, one pair to
    // each of eight path gains, unmute. The comparison is exact, so order matters as much as
    // content.
    Strings out{"0f:ff", "96:" + word, "97:" + word};
    for (const char* sub : {"a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"})
        out.push_back(std::string(sub) + ":" + pair);
    out.push_back("0f:00");
    return out;
}

}  // namespace

TEST(Compression, EnterFillsAlphaAndItsComplement) {
    const struct {
        const char* alpha;
        const char* complement;
        const char* boxes;
    } cases[] = {
        {"0.5", "0.5", "00 40 00 00 00 40 00 00"},    {"1", "0", "00 80 00 00 00 00 00 00"},
        {"0.1", "0.9", "00 0c cc cc 00 73 33 33"},    {" +.25 ", "0.75", "00 20 00 00 00 60 00 00"},
        {"20", "-19", "07 ff ff ff f8 00 00 00"},  // both saturate at the format's limits
        {"1e-3", "0.999", "00 00 20 c4 00 7f df 3b"},
    };
    for (const auto& c : cases) {
        AlphaTexts t;
        t.alpha = c.alpha;
        EXPECT_EQ(TCompression::Enter(t), "") << c.alpha;
        EXPECT_EQ(t.complement, c.complement) << c.alpha;
        EXPECT_EQ(Joined(t.bytes), c.boxes) << c.alpha;
    }
}

// Two readings of the same text are at work. The strict one decides about the error and the
// complement, while the lenient one takes the leading number for boxes 0-3: "1.5x" reads as 1.5,
// giving 00 c0 00 00, and text without a leading number gives zero.
TEST(Compression, EnterWithAnIncompleteNumberGivesTheErrorAndKeepsTheComplement) {
    const struct {
        const char* alpha;
        const char* alphaBoxes;  // the lenient reading still fills boxes 0-3
    } cases[] = {
        {"", "00 00 00 00"},     {"-", "00 00 00 00"},   {"abc", "00 00 00 00"},
        {"1.5x", "00 c0 00 00"}, {"1e", "00 80 00 00"},  {".", "00 00 00 00"},
        {"0x10", "00 00 00 00"}, {"inf", "00 00 00 00"}, {"1e999", "07 ff ff ff"},
    };
    for (const auto& c : cases) {
        // A valid 0.5 goes in first, so that a complement left alone by the failed call can be
        // told from one that was never set.
        AlphaTexts t;
        t.alpha = "0.5";
        ASSERT_EQ(TCompression::Enter(t), "");
        t.alpha = c.alpha;
        EXPECT_EQ(TCompression::Enter(t),
                  std::string("'") + c.alpha + "' is not a valid floating point value");
        EXPECT_EQ(t.complement, "0.5") << c.alpha;
        EXPECT_EQ(Joined(t.bytes), std::string(c.alphaBoxes) + " 00 40 00 00") << c.alpha;
    }
}

// The top four bits of the first box do not count: 10 40 00 00 reads as 0x400000 / 2^23 = 0.5. The
// boxes are then rewritten from the result, which clears the stray 1 and replaces 12 34 56 78 with
// the bytes of 1 - 0.5.
TEST(Compression, HexToFloatDerivesTheComplementFromAlphaNotFromItsOwnBoxes) {
    AlphaTexts t = BoxesOf("10 40 00 00 12 34 56 78");
    EXPECT_EQ(TCompression::ConvertHexToFloat(t), "");
    EXPECT_EQ(t.alpha, "0.50000000");
    EXPECT_EQ(t.complement, "0.50000000");
    EXPECT_EQ(Joined(t.bytes), "00 40 00 00 00 40 00 00");
}

// The five registers go out in ascending order. Only energy, attack and decay come from the texts;
// the three registers between them are sent from the image.
TEST(Compression, SendWritesEnergyThenTKOAsHeldThenAttackAndDecay) {
    const struct {
        int item;
        Strings subs;
    } cases[] = {
        {kDrc1, {"98", "99", "9a", "9b", "9c"}},
        {kDrc2, {"9d", "9e", "9f", "a0", "a1"}},
        {-1, {"98", "99", "9a", "9b", "9c"}},  // no selection counts as DRC1
    };
    for (const auto& c : cases) {
        Rig rig;
        // SetRegister only stores and leaves no trace entry. The two compressors get different
        // patterns, so the second write shows whose register was sent.
        rig.image->SetRegister(0x9E, Bytes("01 02 03 04 05 06 07 08"));
        rig.image->SetRegister(0x99, Bytes("11 12 13 14 15 16 17 18"));
        DrcTexts texts;
        texts.energy = BoxesOf("00 40 00 00 00 40 00 00");
        texts.attack = BoxesOf("a1 a2 a3 a4 a5 a6 a7 a8");
        texts.decay = BoxesOf("d1 d2 d3 d4 d5 d6 d7 d8");
        texts.energy.alpha = "0.9";  // decimal texts are not consulted
        rig.drc->Send(c.item, texts);
        EXPECT_EQ(rig.WrittenSubaddresses(), c.subs) << c.item;
        const Strings w = rig.Writes();
        ASSERT_EQ(w.size(), 5u);
        EXPECT_EQ(w[0].substr(3), "00 40 00 00 00 40 00 00");
        EXPECT_EQ(w[1].substr(3),
                  c.item == kDrc2 ? "01 02 03 04 05 06 07 08" : "11 12 13 14 15 16 17 18");
        // Attack and decay share one 16-byte register, attack in the first eight bytes, so neither
        // can be sent without the other.
        EXPECT_EQ(w[4].substr(3), "a1 a2 a3 a4 a5 a6 a7 a8 d1 d2 d3 d4 d5 d6 d7 d8");
    }
}

// Both control registers get the same word, which is what GetControlMode needs to recognise the
// mode again. Modes 1 and 2 differ only in that word; the path gains are the same for both.
TEST(Compression, ChoosingAModeMutesWritesBothWordsAndAllPathGainsThenUnmutes) {
    const struct {
        int mode;
        const char* word;
        const char* pair;
    } cases[] = {
        {1, "00 00 15 55", kCompressedPathPair},
        {2, "00 00 2a aa", kCompressedPathPair},
        {0, "00 00 00 00", kDirectPathPair},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.image->SetRegister(0x0F, Bytes("04"));  // a channel muted before
        rig.drc->ChangeControlMode(c.mode, rig.Muting());
        EXPECT_EQ(rig.Writes(), ModeWrites(c.word, c.pair)) << c.mode;
        EXPECT_EQ(rig.drc->GetControlMode(), c.mode);
        // The 04 stored before the change does not come back: the unmute action given to
        // ChangeControlMode writes 00 for all channels.
        EXPECT_EQ(rig.Stored(0x0F), "00");
    }
}

// The values tried lie just outside the valid range 0 to 2. The refusal comes before anything is
// sent.
TEST(Compression, AModeOutsideTheTableWritesNoRegister) {
    Rig rig;
    EXPECT_FALSE(rig.drc->SetControlMode(3));
    EXPECT_FALSE(rig.drc->SetControlMode(-1));
    EXPECT_TRUE(rig.Writes().empty());
}

// Mode 0 is also the answer for whatever is not recognised: words that disagree, an unknown word,
// or one a single bit off, such as 15 54 against 15 55.
TEST(Compression, ControlWordsReadAsAModeOnlyWhenBothAgree) {
    const struct {
        const char* drc1;
        const char* drc2;
        int mode;
    } cases[] = {
        {"00 00 15 55", "00 00 15 55", 1}, {"00 00 2A AA", "00 00 2a aa", 2},
        {"00 00 15 55", "00 00 00 00", 0}, {"00 00 15 55", "00 00 2A AA", 0},
        {"00 00 00 00", "00 00 00 00", 0}, {"ff ff ff ff", "ff ff ff ff", 0},
        {"00 00 15 54", "00 00 15 54", 0},
    };
    // One rig serves all cases because each of them overwrites both words. Nothing is sent, so the
    // mode is read from the image and not from the device.
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(0x96, Bytes(c.drc1));
        rig.image->SetRegister(0x97, Bytes(c.drc2));
        EXPECT_EQ(rig.drc->GetControlMode(), c.mode) << c.drc1 << " / " << c.drc2;
    }
}

// The second argument of Refresh is the mode now selected on screen, and the return value is the
// one the image holds. If they differ, the whole muted mode change goes out, even though the image
// already holds the control words; if they agree, nothing is written.
TEST(Compression, RefreshSelectsTheImagesModeAndWritesItOnlyWhenItChanges) {
    const struct {
        const char* words;
        int selected;
        int mode;
        Strings writes;
    } cases[] = {
        {"00 00 2A AA", 0, 2, ModeWrites("00 00 2a aa", kCompressedPathPair)},
        {"00 00 2A AA", 2, 2, {}},
        {"00 00 00 00", 1, 0, ModeWrites("00 00 00 00", kDirectPathPair)},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.image->SetRegister(0x96, Bytes(c.words));
        rig.image->SetRegister(0x97, Bytes(c.words));
        DrcTexts texts;
        EXPECT_EQ(rig.drc->Refresh(kDrc1, c.selected, texts, rig.Muting()), c.mode);
        EXPECT_EQ(rig.Writes(), c.writes) << c.words << " from " << c.selected;
    }
}

TEST(Compression, RefreshShowsTheSelectedCompressorsAlphas) {
    Rig rig;
    rig.image->SetRegister(0x98, Bytes("00 20 00 00 00 60 00 00"));
    rig.image->SetRegister(0x9D, Bytes("00 40 00 00 00 40 00 00"));
    // Attack is 0x02a39a = 172954, and 172954 / 2^23 = 0.02061772. The bytes 12 34 56 78 in its
    // complement's place are ignored, and 1 - 0.02061772 = 0.97938228 is shown. Decay starts at
    // byte 8 and is 1.0.
    rig.image->SetRegister(0xA1, Bytes("00 02 a3 9a 12 34 56 78 00 80 00 00 00 00 00 00"));
    const struct {
        int item;
        const char* energy;
        const char* attack;
        const char* attackComplement;
        const char* decayBoxes;
    } cases[] = {
        {kDrc1, "0.25000000", "0.00000000", "1.00000000", "00 00 00 00 00 80 00 00"},
        {kDrc2, "0.50000000", "0.02061772", "0.97938228", "00 80 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        DrcTexts texts;
        // The first compressor's attack and decay register is never set here. It reads as alpha 0,
        // and the complement shown is the derived 1.0, not the zeros held in the register.
        rig.drc->Refresh(c.item, 0, texts, rig.Muting());
        EXPECT_EQ(texts.energy.alpha, c.energy) << c.item;
        EXPECT_EQ(texts.attack.alpha, c.attack) << c.item;
        EXPECT_EQ(texts.attack.complement, c.attackComplement) << c.item;
        EXPECT_EQ(Joined(texts.decay.bytes), c.decayBoxes) << c.item;
    }
}

// The T, K and O lines follow the selected compressor, while an X line names its register
// outright: X98 goes to 0x98 even when the second compressor is selected. The comment line causes
// no write. After the file's lines comes the selected compressor's own control word, 0x96 or 0x97,
// as the image holds it.
TEST(Compression, ParameterFileLandsInTheSelectedCompressorBetweenMuteAndUnmute) {
    vqmtest::TempDir dir;
    const std::string file = dir.File("Test.DRC774x");
    vqmtest::WriteFile(file,
                       "! test file\r\n"
                       "T 01 02 03 04 05 06 07 08\r\n"
                       "K 11 12 13 14\r\n"
                       "O 21 22 23 24 25 26 27 28\r\n"
                       "X98 00 40 00 00 00 40 00 00\r\n");
    const struct {
        int item;
        Strings writes;
        int untouched;  // the other compressor's T
    } cases[] = {
        {kDrc2,
         {"0f:ff", "9e:01 02 03 04 05 06 07 08", "9f:11 12 13 14", "a0:21 22 23 24 25 26 27 28",
          "98:00 40 00 00 00 40 00 00", "97:00 00 00 00", "0f:00"},
         0x99},
        {kDrc1,
         {"0f:ff", "99:01 02 03 04 05 06 07 08", "9a:11 12 13 14", "9b:21 22 23 24 25 26 27 28",
          "98:00 40 00 00 00 40 00 00", "96:00 00 00 00", "0f:00"},
         0x9E},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps the other compressor's register at zero, so a line that
        // landed in the wrong one would show.
        Rig rig;
        const vqm::Result<vqm::LoadOutcome> loaded =
            vqm::LoadCompressorFile(*rig.image, file, c.item);
        EXPECT_TRUE(loaded) << loaded.message();
        // The count includes the two mute writes and the control word, so four register lines make
        // seven writes.
        EXPECT_EQ(loaded.writes(), c.writes.size());
        EXPECT_EQ(rig.Writes(), c.writes) << c.item;
        EXPECT_EQ(rig.Stored(c.untouched), "00 00 00 00 00 00 00 00");
    }
}

// The mute bracket and the control word do not depend on the file being readable. The caller
// learns of the failure from the result alone, since the device still sees three writes.
TEST(Compression, AnUnreadableParameterFileStillSendsTheControlWordBetweenTheMutes) {
    Rig rig;
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadCompressorFile(*rig.image, "/nonexistent/None.DRC774x", kDrc2);
    EXPECT_EQ(rig.Writes(), (Strings{"0f:ff", "97:00 00 00 00", "0f:00"}));
    EXPECT_EQ(loaded.code(), vqm::ErrorCode::Unreadable);
    EXPECT_EQ(loaded.message(), "cannot read /nonexistent/None.DRC774x: No such file or directory");
}

// The results fit alpha = 1 - exp(-1000 / (ms * rate)): 1 ms at 48000 gives 1 - exp(-1/48) =
// 0.0206178. With the rate taken as 1 the exponent is -1000, and alpha comes out as 1. Digits
// after the fifteenth significant one are filled with zeros.
TEST(Compression, CalculatorGivesAlphaWithEighteenDecimalsOfFifteenDigits) {
    const struct {
        const char* timeConstant;
        const char* rate;
        const char* alpha;
        const char* timeConstantAfter;
        const char* rateAfter;
    } cases[] = {
        {"1", "48000", "0.020617818668759900", "1", "48000"},
        {"0", "48000", "0.020617818668759900", "1", "48000"},  // 0 ms becomes 1 ms
        {"200", "48000", "0.000104161241507805", "200", "48000"},
        // The 18th decimal comes before the 15th digit and is rounded.
        {"10000", "48000", "0.000002083331163250", "10000", "48000"},
        {"1", "0", "1.000000000000000000", "1", "1"},
        {"0.5", "44100", "0.044338467309984800", "0.5", "44100"},
    };
    for (const auto& c : cases) {
        // The calculator takes its texts by reference and writes back into them, so each case
        // works on copies.
        std::string t = c.timeConstant;
        std::string r = c.rate;
        std::string alpha = "0";
        EXPECT_EQ(TCompression::AlphaFromTimeConstant(t, r, alpha), "");
        EXPECT_EQ(alpha, c.alpha) << c.timeConstant << " ms at " << c.rate;
        EXPECT_EQ(t, c.timeConstantAfter);
        EXPECT_EQ(r, c.rateAfter);
    }
}

// Both numbers are checked before any box is touched. A zero beside a bad number therefore stays
// "0" instead of becoming "1", as it would in a successful call.
TEST(Compression, CalculatorWithAnIncompleteNumberChangesNoBox) {
    const struct {
        const char* timeConstant;
        const char* rate;
        const char* bad;
    } cases[] = {{"1ms", "0", "1ms"}, {"0", "48k", "48k"}, {"", "48000", ""}};
    for (const auto& c : cases) {
        std::string t = c.timeConstant;
        std::string r = c.rate;
        std::string alpha = "0.5";
        EXPECT_EQ(TCompression::AlphaFromTimeConstant(t, r, alpha),
                  std::string("'") + c.bad + "' is not a valid floating point value");
        EXPECT_EQ(t, c.timeConstant);
        EXPECT_EQ(r, c.rate);
        EXPECT_EQ(alpha, "0.5");
    }
}

TEST(Compression, CalculatedAlphaGoesIntoItsFilterAndSendsTheWholeCompressor) {
    Rig rig;
    DrcTexts texts;
    // What goes out is what texts holds, not what the device held before. The attack in texts was
    // never filled, so the first eight bytes of 0xA1 are sent as zeros ahead of the new decay.
    EXPECT_EQ(rig.drc->ApplyCalculatedAlpha(kDrc2, DrcFilter::Decay, "0.5", texts), "");
    EXPECT_EQ(texts.decay.complement, "0.5");
    EXPECT_EQ(rig.WrittenSubaddresses(), (Strings{"9d", "9e", "9f", "a0", "a1"}));
    EXPECT_EQ(rig.Stored(0xA1), "00 00 00 00 00 00 00 00 00 40 00 00 00 40 00 00");

    rig.device->ClearTrace();
    // A bad number is reported before the send, so not even the unchanged registers go out.
    EXPECT_NE(rig.drc->ApplyCalculatedAlpha(kDrc2, DrcFilter::Attack, "x", texts), "");
    EXPECT_TRUE(rig.Writes().empty());
}

// The channel count matters only at the lower rate, where eight-channel mode adds 5 and 6 to the
// first compressor's list. Channel 8 belongs to the second in all four combinations.
TEST(Compression, ChannelListNamesTheChannelsEachRateAndModeLeavesToDrc1) {
    const struct {
        bool highRate;
        bool eightChannels;
        const char* first;
    } cases[] = {
        {true, true, "DRC1(1,2)"},
        {true, false, "DRC1(1,2)"},
        {false, true, "DRC1(1,2,3,4,5,6,7)"},
        {false, false, "DRC1(1,2,3,4,7)"},
    };
    for (const auto& c : cases) {
        const auto items = TCompression::ChannelItems(c.highRate, c.eightChannels);
        EXPECT_EQ(items[0], c.first);
        EXPECT_EQ(items[1], "DRC2(8)");
    }
}

TEST(Compression, ShippedParameterFileLoadsForDrc2AsAThreeToOneCompressor) {
    Rig rig;
    ASSERT_TRUE(vqm::LoadCompressorFile(*rig.image, kExampleFile, kDrc2));
    EXPECT_EQ(rig.Stored(0x99), "00 00 00 00 00 00 00 00");  // DRC1's T untouched

    // Reads the first eight bytes of a register as one number. The register must be at least that
    // long, as the copy does not check.
    auto value2523 = [&](int sub) {
        const vqm::RegisterBytes r = rig.image->GetRegister(sub);
        std::array<uint8_t, 8> b;
        std::copy(r.begin(), r.begin() + 8, b.begin());
        return vqm::ParseDecimal(vqm::HexToFloat2523(b));
    };
    // The word index counts in steps of four bytes: word 2 of 0xA1 starts at byte 8, where decay
    // begins. The register must reach to the end of that word.
    auto word523 = [&](int sub, std::size_t word) {
        const vqm::RegisterBytes r = rig.image->GetRegister(sub);
        std::array<uint8_t, 4> b;
        std::copy(r.begin() + 4 * word, r.begin() + 4 * word + 4, b.begin());
        return vqm::ParseDecimal(vqm::HexToFloat523(b));
    };
    // A level of -20 dB is a factor of 10^(-20/20) = 0.1, and the register holds its base-2
    // logarithm, about -3.3219. The tolerance allows for the 2^-23 step of about 1.2e-7.
    EXPECT_NEAR(value2523(0x9E), std::log2(0.1), 1e-6);    // threshold -20 dBFS
    EXPECT_NEAR(word523(0x9F, 0), 1.0 / 3.0 - 1.0, 1e-6);  // slope of a 3:1 ratio
    EXPECT_EQ(value2523(0xA0), 0.0);

    // Every alpha matches the calculator's and sits beside its complement.
    const struct {
        int sub;
        std::size_t word;
        const char* milliseconds;
    } alphas[] = {{0x9D, 0, "5"}, {0xA1, 0, "1"}, {0xA1, 2, "200"}};
    for (const auto& a : alphas) {
        std::string t = a.milliseconds;
        std::string r = "48000";
        std::string alpha;
        ASSERT_EQ(TCompression::AlphaFromTimeConstant(t, r, alpha), "");
        // The file's value may be cut to the grid, so it can fall almost one step of 1.2e-7 short
        // of the calculated alpha. Word + 1 below is the complement stored beside it, and the sum
        // has a wider limit because both parts can be cut.
        EXPECT_NEAR(word523(a.sub, a.word), vqm::ParseDecimal(alpha), 2e-7) << a.milliseconds;
        EXPECT_NEAR(word523(a.sub, a.word) + word523(a.sub, a.word + 1), 1.0, 3e-7);
    }
    DrcTexts texts;
    rig.drc->Refresh(kDrc2, 0, texts, rig.Muting());
    // For 5 ms at 48000 the exact alpha is 1 - exp(-1/240) = 0.00415800. Times 2^23 that is
    // 34879.8, cut to 34879, which reads back as 0.00415790.
    EXPECT_EQ(texts.energy.alpha, "0.00415790");
}
