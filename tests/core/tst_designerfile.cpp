// Designer channel files: parameters travel in comment lines that every loader skips.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/DesignerFile.h"

using vqm::FilterType;

namespace {

vqm::ChannelDesign Sample() {
    vqm::ChannelDesign d;
    d.rows[0].type = FilterType::Peak;
    d.rows[0].frequencyHz = 250;
    d.rows[0].gainDb = -4;
    d.rows[0].q = 1.5;
    d.rows[1].type = FilterType::LinkwitzRileyHighPass;
    d.rows[1].frequencyHz = 80;
    d.rows[3].type = FilterType::HighShelf;
    d.rows[3].frequencyHz = 7000;
    d.rows[3].gainDb = 2.5;
    d.rows[3].shelfSlope = 0.8;
    d.rows[4].type = FilterType::Notch;
    d.rows[4].frequencyHz = 60;
    d.rows[4].q = 12;
    d.rows[4].on = false;
    vqm::NormaliseRows(d);
    return d;
}

TEST(DesignerFile, ParametersComeBackWithTheFile) {
    const vqm::ChannelDesign d = Sample();
    const vqm::ChannelResult r = vqm::DesignChannel(d, 96000);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string text = vqm::DesignerFileText(d, r, 96000);
    vqm::DesignerFileRead back = vqm::ReadDesignerFile(text, 48000);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_TRUE(back.hadParameters);
    EXPECT_EQ(back.sampleRateHz, 96000);
    EXPECT_TRUE(back.notes.empty());
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        EXPECT_EQ(back.design.rows[i].type, d.rows[i].type) << i;
        EXPECT_EQ(back.design.rows[i].on, d.rows[i].on) << i;
        EXPECT_DOUBLE_EQ(back.design.rows[i].frequencyHz, d.rows[i].frequencyHz) << i;
        EXPECT_DOUBLE_EQ(back.design.rows[i].gainDb, d.rows[i].gainDb) << i;
        EXPECT_DOUBLE_EQ(back.design.rows[i].shelfSlope, d.rows[i].shelfSlope) << i;
    }
    for (std::size_t p = text.find("\n"); p != std::string::npos; p = text.find("\n", p + 1))
        EXPECT_EQ(text[p - 1], '\r');
}

// Loaded into channel 3 as the EQ panel loads any EQ file: the comment lines change
// nothing, every biquad gets the designed bytes.
TEST(DesignerFile, LoadsThroughTheChannelFileLoader) {
    const vqm::ChannelDesign d = Sample();
    const vqm::ChannelResult r = vqm::DesignChannel(d, 48000);
    ASSERT_TRUE(r.ok);
    vqmtest::DeviceRig rig;
    rig.image->LoadChannelText(vqm::DesignerFileText(d, r, 48000), 14);
    for (int i = 0; i < 7; ++i) {
        const auto& bytes = r.rows[static_cast<std::size_t>(i)].bytes;
        EXPECT_EQ(rig.Stored(0x5F + i), vqmtest::Hex(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    }
}

TEST(DesignerFile, EditedRowsAndPlainFilesOpenAsRaw) {
    const vqm::ChannelDesign d = Sample();
    const vqm::ChannelResult r = vqm::DesignChannel(d, 48000);
    std::string text = vqm::DesignerFileText(d, r, 48000);
    // Change one byte of Q1 by hand.
    const std::size_t q1 = text.find("\nQ1 ");
    text[q1 + 4 + 3 * 3 + 1] = text[q1 + 4 + 3 * 3 + 1] == '0' ? '1' : '0';
    vqm::DesignerFileRead back = vqm::ReadDesignerFile(text, 48000);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.design.rows[0].type, FilterType::Raw);
    EXPECT_EQ(back.design.rows[1].type, FilterType::LinkwitzRileyHighPass);
    ASSERT_EQ(back.notes.size(), 1u);
    EXPECT_NE(back.notes[0].find("Q1"), std::string::npos);

    // A file without parameter lines: every row raw, its rate the one given.
    vqm::DesignerFileRead plain = vqm::ReadDesignerFile(
        "! plain\r\nQ1 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n", 44100);
    ASSERT_TRUE(plain.ok);
    EXPECT_FALSE(plain.hadParameters);
    EXPECT_EQ(plain.sampleRateHz, 44100);
    EXPECT_EQ(plain.design.rows[0].type, FilterType::Raw);
    EXPECT_EQ(plain.design.rows[1].type, FilterType::Off);  // Q2 absent
    EXPECT_FALSE(vqm::ReadDesignerFile("! nothing here\r\n", 48000).ok);
}

TEST(DesignerFile, ShippedEqFilesOpenAsRawRows) {
    const vqm::Result<std::string> content =
        vqm::ReadTextFile(std::string(VQM_DATA_DIR) + "/JAZZ48.EQ774X");
    ASSERT_TRUE(content) << content.message();
    vqm::DesignerFileRead r = vqm::ReadDesignerFile(content.value(), 48000);
    ASSERT_TRUE(r.ok) << r.error;
    for (const vqm::FilterParams& p : r.design.rows) EXPECT_EQ(p.type, FilterType::Raw);
    EXPECT_TRUE(vqm::DesignChannel(r.design, 48000).ok);
}

}  // namespace
