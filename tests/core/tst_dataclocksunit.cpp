// Clock register decoding and encoding, the serial format register, and when the sample
// rate is read from the device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Dataclocksunit.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::TDataClocks;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

const std::string kMapFile = std::string(VQM_DATA_DIR) + "/VQM7740.addr";

// zeroed and the trace empty.
struct Rig : vqmtest::DeviceRig {
    explicit Rig(const std::string& mapText = std::string()) : DeviceRig(mapText) {
        clocks = std::make_unique<TDataClocks>(*image, link.get());
        device->ClearTrace();
    }
    void SetClockByte(uint8_t byte) const {
        image->SetRegister(vqm::kClockControlSubaddress, std::vector<uint8_t>{byte});
    }
    uint8_t ClockByte() const { return image->GetRegister(vqm::kClockControlSubaddress)[0]; }
    // "op sub" of every transfer since the trace was cleared.
    std::vector<std::string> Transfers() const {
        std::vector<std::string> out;
        for (const TraceEntry& e : device->Trace()) {
            if (e.op == TraceEntry::Op::Read) out.push_back("read " + Hex({e.subaddress}));
            if (e.op == TraceEntry::Op::Write) out.push_back("write " + Hex({e.subaddress}));
        }
        return out;
    }

    std::unique_ptr<TDataClocks> clocks;
};

}  // namespace

TEST(DataClocks, DecodesRateRatioAndHighRateFlagFromTheImage) {
    const struct {
        uint8_t clock;
        const char* rate;
        double hz;
        const char* ratio;
        bool high;
    } cases[] = {
        {0x00, "32k", 32000, "64 * fs", false},    {0xCC, "176.4k", 176400, "256 * fs", true},
        {0x7F, "48k", 48000, "256 * fs", false},   {0xF8, "192k", 192000, "768 * fs", true},
        {0x24, "38k", 38000, "128 * fs", false},   {0xDF, "176.4k", 176400, "256 * fs", true},
        {0x4B, "44.1k", 44100, "192 * fs", false}, {0xE1, "192k", 192000, "64 * fs", true},
        {0x90, "88.2k", 88200, "384 * fs", false}, {0xD6, "176.4k", 176400, "512 * fs", true},
        {0xB4, "96k", 96000, "512 * fs", false},
    };
    // No link: the image is decoded as it stands.
    vqm::TConfigDataUnit image;
    ASSERT_TRUE(image.LoadAddressMap(kMapFile));
    TDataClocks byText(image, nullptr);
    TDataClocks byHz(image, nullptr);
    // The rows alternate between ordinary and high rates, so a flag that is only ever set
    // (or never cleared first) shows up.
    for (const auto& c : cases) {
        image.SetRegister(vqm::kClockControlSubaddress, std::vector<uint8_t>{c.clock});
        EXPECT_EQ(byText.GetSampleRateText(), c.rate) << Hex({c.clock});
        EXPECT_EQ(byText.IsHighRate(), c.high) << Hex({c.clock});
        EXPECT_EQ(byHz.GetSampleRateHz(), c.hz) << Hex({c.clock});
        EXPECT_EQ(byHz.IsHighRate(), c.high) << Hex({c.clock});
        EXPECT_EQ(byHz.GetMclkRatioText(), c.ratio) << Hex({c.clock});
        EXPECT_EQ(image.GetRegister(vqm::kClockControlSubaddress)[0], c.clock);
    }
}

TEST(DataClocks, HighRateFlagStartsOffAndOnlyRateDecodingChangesIt) {
    Rig rig;
    rig.SetClockByte(0xE0);
    EXPECT_FALSE(rig.clocks->IsHighRate());
    rig.clocks->GetMclkRatioText();
    rig.clocks->SetClockCodes(7, 0);
    EXPECT_FALSE(rig.clocks->IsHighRate());
    rig.clocks->GetSampleRateHz();
    EXPECT_TRUE(rig.clocks->IsHighRate());
}

TEST(DataClocks, SetClockCodesRewritesBothCodesKeepsTheLowBitsAndSendsNothing) {
    const struct {
        uint8_t before;
        int rate;
        int ratio;
        uint8_t after;
    } cases[] = {
        {0xFF, 0, 0, 0x03},
        {0x00, 7, 6, 0xF8},
        // Codes out of range stand for 48 kHz and 256 * fs.
        {0x00, 8, 7, 0x6C},
        {0xE2, 99, 2, 0x6A},
        {0x1D, -1, -1, 0x6D},
        {0x01, 6, 3, 0xCD},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.SetClockByte(c.before);
        rig.clocks->SetClockCodes(c.rate, c.ratio);
        EXPECT_EQ(Hex({rig.ClockByte()}), Hex({c.after}))
            << Hex({c.before}) << " rate " << c.rate << " ratio " << c.ratio;
    }
    EXPECT_TRUE(rig.Transfers().empty());
}

TEST(DataClocks, SampleRateTextReadsTheClockRegisterWhileTheLinkIsOk) {
    Rig rig;
    rig.SetClockByte(0x6C);
    rig.device->SetClockCodes(7, 5);
    EXPECT_EQ(rig.clocks->GetSampleRateText(), "192k");
    EXPECT_TRUE(rig.clocks->IsHighRate());
    EXPECT_EQ(rig.Transfers(), std::vector<std::string>{"read 00"});
    // The other two decoders work from the image alone.
    rig.device->SetClockCodes(0, 0);
    EXPECT_EQ(rig.clocks->GetMclkRatioText(), "512 * fs");
    EXPECT_EQ(rig.clocks->GetSampleRateHz(), 192000.0);
    EXPECT_EQ(rig.Transfers(), std::vector<std::string>{"read 00"});
}

TEST(DataClocks, SampleRateTextDecodesTheImageUnchangedWhileTheLinkIsNotOk) {
    Rig rig;
    rig.SetClockByte(0xCC);
    // Adapter unplugged: a read attempt would now be reported as a USB error.
    rig.device->SetConnectionState(vqm::kStateNotConnected);
    rig.link->DeviceChanged();
    ASSERT_FALSE(rig.link->I2cOk());
    rig.device->ClearTrace();
    const int statusChanges = rig.observer.statusChanges;

    EXPECT_EQ(rig.clocks->GetSampleRateText(), "176.4k");
    EXPECT_TRUE(rig.clocks->IsHighRate());
    EXPECT_TRUE(rig.Transfers().empty());
    EXPECT_EQ(rig.observer.statusChanges, statusChanges);
    EXPECT_EQ(rig.observer.errorWindows, 0);
}

TEST(DataClocks, WithoutALinkTheSampleRateIsNeverRead) {
    Rig rig;
    rig.SetClockByte(0x20);
    rig.device->SetClockCodes(6, 3);
    TDataClocks unlinked(*rig.image, nullptr);
    EXPECT_EQ(unlinked.GetSampleRateText(), "38k");
    EXPECT_TRUE(rig.Transfers().empty());
}

TEST(DataClocks, SerialFormatItemsCarryTheirCodeAfterTwoBlanks) {
    for (int i = 0; i < vqm::kSerialFormatCount; ++i) {
        const std::string item = vqm::kSerialFormats[static_cast<size_t>(i)].itemText;
        const std::string tail = " bits  (data=0x0" + std::to_string(i) + ")";
        ASSERT_GT(item.size(), tail.size());
        EXPECT_EQ(item.substr(item.size() - tail.size()), tail) << item;
        EXPECT_EQ(item.find("   "), std::string::npos) << item;
    }
}

TEST(DataClocks, SerialFormatIndexGivesItsCodeAndTextsAndUnknownOnesMeanI2s24) {
    const struct {
        int index;
        const char* stored;
        const char* type;
        const char* bits;
    } cases[] = {
        {0, "00", "RJ", "16"},   {1, "01", "RJ", "20"},    {3, "03", "I2S", "16"},
        {7, "07", "LJ", "20"},   {8, "08", "LJ", "24"},    {9, "05", "I2S", "24"},
        {-1, "05", "I2S", "24"}, {255, "05", "I2S", "24"},
    };
    Rig rig;
    for (const auto& c : cases) {
        rig.clocks->SetSerialFormat(c.index);
        EXPECT_EQ(Hex({rig.image->GetRegister(vqm::kSerialFormatSubaddress)[0]}), c.stored)
            << c.index;
        EXPECT_EQ(TDataClocks::FormatTypeText(c.index), c.type) << c.index;
        EXPECT_EQ(TDataClocks::FormatBitsText(c.index), c.bits) << c.index;
    }
    EXPECT_TRUE(rig.Transfers().empty());
}

TEST(DataClocks, SerialFormatRegisterSelectsItsItemAndUnknownCodesSelectItemFive) {
    const struct {
        uint8_t code;
        int item;
    } cases[] = {{0x00, 0}, {0x04, 4}, {0x08, 8}, {0x09, 5}, {0x80, 5}, {0xFF, 5}};
    Rig rig;
    for (const auto& c : cases) {
        rig.image->SetRegister(vqm::kSerialFormatSubaddress, std::vector<uint8_t>{c.code});
        EXPECT_EQ(rig.clocks->GetSerialFormat(vqm::kSerialFormatSubaddress), c.item)
            << Hex({c.code});
    }
    rig.image->SetRegister(vqm::kSerialFormatSubaddress, std::vector<uint8_t>{9});
    EXPECT_STREQ(vqm::kSerialFormats[static_cast<size_t>(
                                         rig.clocks->GetSerialFormat(vqm::kSerialFormatSubaddress))]
                     .itemText,
                 "I2S 24 bits  (data=0x05)");
}

TEST(DataClocks, SerialFormatChangesOnlyTheFirstByteOfAWiderRegister) {
    Rig rig("#14 0x0E 2 !Serial data format\n");
    rig.image->SetRegister(vqm::kSerialFormatSubaddress, Bytes("01 5a"));
    rig.clocks->SetSerialFormat(6);
    vqm::RegisterBytes r = rig.image->GetRegister(vqm::kSerialFormatSubaddress);
    EXPECT_EQ(Hex({r[0], r[1]}), "06 5a");
}
