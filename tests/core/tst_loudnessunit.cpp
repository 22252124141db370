// Loudness parameters: decimal texts <-> byte boxes <-> registers 0x91-0x94, the send
// order, the refresh, and the shipped example filter file.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Loudnessunit.h"
#include "coeff/Conversions.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::LoudnessParameter;
using vqm::LoudnessTexts;
using vqm::TLoudness;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

const std::string kExampleFile = std::string(VQM_DATA_DIR) + "/Loudness48.LD774x";

// The shipped address map over a simulated device; the trace starts empty.
struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig() {
        loudness = std::make_unique<TLoudness>(*image);
        device->ClearTrace();
    }

    std::unique_ptr<TLoudness> loudness;
};

using Strings = std::vector<std::string>;

template <std::size_t N>
std::string Joined(const std::array<std::string, N>& boxes) {
    std::string out;
    for (const std::string& box : boxes) out += (out.empty() ? "" : " ") + box;
    return out;
}

// A parameter's decimal text and its byte boxes, as the panel shows them.
std::string& DecimalOf(LoudnessTexts& t, LoudnessParameter p) {
    switch (p) {
        case LoudnessParameter::LG:
            return t.lg;
        case LoudnessParameter::LO:
            return t.lo;
        case LoudnessParameter::G:
            return t.g;
        case LoudnessParameter::O:
            break;
    }
    return t.o;
}

std::string BoxesOf(const LoudnessTexts& t, LoudnessParameter p) {
    switch (p) {
        case LoudnessParameter::LG:
            return Joined(t.lgBytes);
        case LoudnessParameter::LO:
            return Joined(t.loBytes);
        case LoudnessParameter::G:
            return Joined(t.gBytes);
        case LoudnessParameter::O:
            break;
    }
    return Joined(t.oBytes);
}

}  // namespace

TEST(Loudness, TypedDecimalsBecomeByteBoxesOfTheParametersFormat) {
    const struct {
        LoudnessParameter parameter;
        const char* typed;
        const char* boxes;
    } cases[] = {
        {LoudnessParameter::LG, "1", "00 80 00 00"},
        {LoudnessParameter::O, "-1", "ff ff ff ff ff 80 00 00"},
        {LoudnessParameter::G, "20", "07 ff ff ff"},  // saturated: the caption says max 16
        {LoudnessParameter::LO, "20", "00 00 00 00 0a 00 00 00"},  // 25.23 holds it
        {LoudnessParameter::LO, "-1e300", "ff ff 80 00 00 00 00 00"},
        {LoudnessParameter::G, "-0.1", "ff f3 33 34"},
        {LoudnessParameter::LG, "abc", "00 00 00 00"},
    };
    for (const auto& c : cases) {
        LoudnessTexts texts;
        DecimalOf(texts, c.parameter) = c.typed;
        TLoudness::Enter(c.parameter, texts);
        EXPECT_EQ(BoxesOf(texts, c.parameter), c.boxes) << c.typed;
    }
}

TEST(Loudness, TypingDoesNotTouchTheDeviceAndSendWritesTheBoxes) {
    Rig rig;
    LoudnessTexts texts;
    texts.lg = "1";
    TLoudness::Enter(LoudnessParameter::LG, texts);
    EXPECT_TRUE(rig.Writes().empty());
    rig.loudness->Send(texts);
    EXPECT_EQ(rig.Writes().front(), "91:00 80 00 00");
}

TEST(Loudness, SendStoresAndWritesLgLoGOInThatOrderFromTheBoxesAsTheyRead) {
    Rig rig;
    LoudnessTexts texts;
    texts.lgBytes = {"01", "02", "03", "04"};
    texts.loBytes = {"11", "12", "13", "14", "15", "16", "17", "18"};
    texts.gBytes = {"5", "g7", "", "1ff"};  // first two characters, non-hex digits count 0
    texts.oBytes = {"ff", "FF", "fe", "dc", "ba", "98", "76", "54"};
    texts.lg = texts.lo = texts.g = texts.o = "3";  // not consulted
    rig.loudness->Send(texts);
    EXPECT_EQ(rig.Writes(), (Strings{"91:01 02 03 04", "92:11 12 13 14 15 16 17 18",
                                     "93:50 07 00 1f", "94:ff ff fe dc ba 98 76 54"}));
    EXPECT_EQ(rig.Stored(0x93), "50 07 00 1f");
}

TEST(Loudness, RefreshShowsDecimalsAndBytesAsTheDecimalTextGivesThemBack) {
    const struct {
        LoudnessParameter parameter;
        int sub;
        const char* stored;
        const char* decimal;
        const char* boxes;
    } cases[] = {
        {LoudnessParameter::LG, 0x91, "0F 80 00 00", "-1.00000000", "ff 80 00 00"},
        // 1.6 is not exact in 23 fraction bits: the eight-decimal text loses one step.
        {LoudnessParameter::O, 0x94, "00 00 00 00 00 CC CC CD", "1.60000002",
         "00 00 00 00 00 cc cc cc"},
        {LoudnessParameter::G, 0x93, "10 40 00 00", "0.50000000", "00 40 00 00"},
        {LoudnessParameter::LO, 0x92, "00 00 7F FF FF FF FF FF", "16777216.00000000",
         "00 00 7f ff ff ff ff ff"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.image->SetRegister(c.sub, Bytes(c.stored));
        LoudnessTexts texts;
        rig.loudness->Refresh(texts);
        EXPECT_EQ(DecimalOf(texts, c.parameter), c.decimal) << c.stored;
        EXPECT_EQ(BoxesOf(texts, c.parameter), c.boxes) << c.stored;
        EXPECT_TRUE(rig.Writes().empty());
    }
}

TEST(Loudness, SendAfterRefreshWritesTheBytesTheBoxesShow) {
    Rig rig;
    rig.image->SetRegister(0x91, Bytes("0F 80 00 00"));
    LoudnessTexts texts;
    rig.loudness->Refresh(texts);
    rig.loudness->Send(texts);
    EXPECT_EQ(rig.Writes().front(), "91:ff 80 00 00");
}

TEST(Loudness, HexToFloatRewritesTheBoxesWhatEverTheDecimalBoxHeldBefore) {
    for (const char* before : {"0.0", "-1.00000000"}) {
        LoudnessTexts texts;
        texts.lg = before;
        texts.lgBytes = {"0F", "80", "00", "00"};
        TLoudness::ConvertHexToFloat(LoudnessParameter::LG, texts);
        EXPECT_EQ(texts.lg, "-1.00000000") << before;
        EXPECT_EQ(Joined(texts.lgBytes), "ff 80 00 00") << before;
    }
}

TEST(Loudness, ShippedFilterFileSetsAStableUnityGainFilterAndTheFourParameters) {
    Rig rig;
    ASSERT_TRUE(rig.loudness->LoadFilterFile(kExampleFile));
    Strings subs;
    for (const std::string& w : rig.Writes()) subs.push_back(w.substr(0, 2));
    EXPECT_EQ(subs, (Strings{"95", "91", "92", "93", "94"}));

    LoudnessTexts texts;
    rig.loudness->Refresh(texts);
    EXPECT_LT(vqm::ParseDecimal(texts.lg), 0.0);  // more loudness as the volume goes down
    EXPECT_GT(vqm::ParseDecimal(texts.g), 0.0);   // loudness on

    // b0 b1 b2 a1 a2 as the chip reads them; a low-pass added to the signal must pass DC
    // at unity and keep its poles inside the unit circle.
    const vqm::RegisterBytes filter = rig.image->GetRegister(vqm::kLoudnessFilterSubaddress);
    double c[5];
    for (int k = 0; k < 5; ++k) {
        const uint32_t word = uint32_t{filter[4 * k]} << 24 | uint32_t{filter[4 * k + 1]} << 16 |
                              uint32_t{filter[4 * k + 2]} << 8 | filter[4 * k + 3];
        c[k] = static_cast<int32_t>(word) / 8388608.0;
    }
    EXPECT_NEAR((c[0] + c[1] + c[2]) / (1.0 - c[3] - c[4]), 1.0, 0.01);
    const std::complex<double> d = std::sqrt(std::complex<double>(c[3] * c[3] + 4.0 * c[4]));
    EXPECT_LT(std::abs((c[3] + d) / 2.0), 1.0);
    EXPECT_LT(std::abs((c[3] - d) / 2.0), 1.0);
}
