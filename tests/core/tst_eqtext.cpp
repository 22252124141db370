// REW / Equalizer APO filter text: real-world lines, malformed ones, limits, export and
// the round trip through both.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coeff/EqText.h"

using vqm::FilterType;

namespace {

struct Good {
    const char* line;
    FilterType type;
    bool on;
    double frequencyHz;  // midpoint for shelves
    double gainDb;
    double q;            // 0: not checked
    double slope;
};

TEST(EqText, ReadsRealWorldFilterLines) {
    const double cornerUp = std::pow(10.0, 6.0 / 80.0);
    const Good cases[] = {
        {"Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41", FilterType::Peak, true, 100, -3, 1.41, 0},
        {"Filter  2: ON  PK       Fc   407.0 Hz  Gain   0.5 dB  Q  2.500", FilterType::Peak, true, 407, 0.5, 2.5, 0},
        {"Filter: ON PEQ Fc 50 Hz Gain -3.0 dB Q 10.00", FilterType::Peak, true, 50, -3, 10, 0},
        {"Filter 3: OFF PK Fc 60 Hz Gain 2 dB Q 1", FilterType::Peak, false, 60, 2, 1, 0},
        {"Filter 4: ON LP Fc 12000 Hz", FilterType::LowPass, true, 12000, 0, 0.70710678, 0},
        {"Filter 5: ON HPQ Fc 30 Hz Q 0.5", FilterType::HighPass, true, 30, 0, 0.5, 0},
        {"Filter 6: ON LPQ Fc 10000 Hz Q 0.400", FilterType::LowPass, true, 10000, 0, 0.4, 0},
        {"Filter 7: ON NO Fc 50 Hz", FilterType::Notch, true, 50, 0, 30, 0},
        {"Filter 8: ON BP Fc 1000 Hz Q 2", FilterType::BandPass, true, 1000, 0, 2, 0},
        {"Filter 9: ON AP Fc 700 Hz Q 0.71", FilterType::AllPass, true, 700, 0, 0.71, 0},
        {"Filter 10: ON LS Fc 300 Hz Gain 5.0 dB", FilterType::LowShelf, true, 300, 5, 0, 0.9},
        {"Filter 11: ON HS Fc 8000 Hz Gain -2 dB Q 0.8", FilterType::HighShelf, true, 8000, -2, 0.8, 0},
        {"Filter 12: ON LSC Fc 100 Hz Gain 6 dB Q 0.7071", FilterType::LowShelf, true, 100 * cornerUp, 6, 0.7071, 0},
        {"Filter 13: ON HSC Fc 100 Hz Gain 6 dB", FilterType::HighShelf, true, 100 / cornerUp, 6, 0.70710678, 0},
        {"Filter 14: ON LSC 12 dB Fc 100 Hz Gain 6 dB", FilterType::LowShelf, true, 100 * cornerUp, 6, 0, 1.0},
        {"Filter 15: ON HS 6dB Fc 100 Hz Gain 6 dB", FilterType::HighShelf, true, 100 / cornerUp, 6, 0, 0.5},
        {"filter 16: on pk fc 1e3 hz gain 1 db q 1", FilterType::Peak, true, 1000, 1, 1, 0},
        {"Filter 17: ON PK Fc 100 Hz Gain +3.5 dB Q 0.5", FilterType::Peak, true, 100, 3.5, 0.5, 0},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.line);
        vqm::EqImport r = vqm::ImportEqText(c.line, 48000);
        ASSERT_TRUE(r.ok) << r.error;
        const vqm::FilterParams& p = r.design.rows[0];
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.on, c.on);
        EXPECT_NEAR(p.frequencyHz, c.frequencyHz, 1e-9 * c.frequencyHz);
        EXPECT_DOUBLE_EQ(p.gainDb, c.gainDb);
        if (c.q > 0) {
            EXPECT_NEAR(p.q, c.q, 1e-6);
        }
        EXPECT_DOUBLE_EQ(p.shelfSlope, c.slope);
        EXPECT_EQ(r.activeFilters, c.on ? 1 : 0);
    }
}

TEST(EqText, BandwidthInOctavesBecomesTheCookbookQ) {
    vqm::EqImport r = vqm::ImportEqText("Filter 2: ON PEQ Fc 100 Hz Gain 1.0 dB BW Oct 1", 48000);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.design.rows[0].q, 1.4142, 2e-3);  // one octave is Q 1.41 at low frequencies
}

TEST(EqText, ReadsAWholeRewExportAndReportsThePreamp) {
    const std::string text =
        "Filter Settings file\r\n\r\nRoom EQ V5.19\r\nDated: 09-02-2021 16:28:20\r\n\r\n"
        "Notes:Speaker L\r\n\r\nEqualiser: Generic\r\nAverages\r\nPreamp: -1.7 dB\r\n"
        "Filter  1: ON  PK       Fc   328.0 Hz  Gain  -2.9 dB  Q 14.000\r\n"
        "Filter  2: ON  None\r\n"
        "Filter  3: OFF PK       Fc   515.0 Hz  Gain  -0.8 dB  Q  5.000\r\n"
        "Filter  4: ON  LS       Fc    60.0 Hz  Gain   3.0 dB  Q  0.707\r\n";
    vqm::EqImport r = vqm::ImportEqText(text, 48000);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.activeFilters, 2);
    EXPECT_EQ(r.design.rows[0].frequencyHz, 328.0);
    EXPECT_EQ(r.design.rows[1].type, FilterType::LowShelf);  // active ones first
    EXPECT_FALSE(r.design.rows[2].on);                         // then the switched-off one
    EXPECT_EQ(r.design.rows[3].type, FilterType::Off);
    EXPECT_TRUE(r.hasPreamp);
    EXPECT_DOUBLE_EQ(r.preampDb, -1.7);
    ASSERT_FALSE(r.notes.empty());
    EXPECT_NE(r.notes.back().find("not applied"), std::string::npos);
}

TEST(EqText, RefusesMalformedLinesNamingThem) {
    struct Bad {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Filter 1: ON XX Fc 100 Hz", "line 1: unknown filter type \"XX\""},
        {"# ok\nFilter 1: ON PK Fc abc Hz Gain 1 dB Q 1", "line 2: Fc without a number"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB", "line 1: no Q or BW"},
        {"Filter 1: ON PK Fc 100 Hz Q 1", "line 1: no Gain"},
        {"Filter 1: MAYBE PK Fc 100 Hz", "line 1: expected ON or OFF"},
        {"Filter 1 ON PK Fc 100 Hz", "line 1: a filter line needs a colon"},
        {"Filter x: ON PK Fc 100 Hz Gain 1 dB Q 1", "line 1: not a filter number"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 Bogus 3", "line 1: unexpected \"Bogus\""},
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 BW Oct 1", "line 1: both Q and BW"},
        {"Filter 1: ON LSC 18 dB Fc 100 Hz Gain 3 dB", "line 1: a shelf slope"},
        {"Filter 1: ON PK Fc 0 Hz Gain 1 dB Q 1", "line 1: Fc must be above 0 Hz"},
        {"Channel: L\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1", "line 1: the command \"Channel\" is not supported"},
        {"Preamp: loud", "line 1: Preamp needs a level in dB"},
        {"hello world", "line 1: not a filter line"},
        {"Filter 1: ON", "line 1: no filter type"},
    };
    for (const Bad& b : cases) {
        vqm::EqImport r = vqm::ImportEqText(b.text, 48000);
        EXPECT_FALSE(r.ok) << b.text;
        EXPECT_EQ(r.error.rfind(b.expected, 0), 0u) << b.text << " gave: " << r.error;
    }
}

TEST(EqText, MoreThanSevenActiveFiltersIsAnError) {
    std::string text;
    for (int i = 1; i <= 8; ++i)
        text += "Filter " + std::to_string(i) + ": ON PK Fc " + std::to_string(100 * i) +
                " Hz Gain 1 dB Q 1\n";
    vqm::EqImport r = vqm::ImportEqText(text, 48000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("line 8: more than 7 active filters", 0), 0u) << r.error;
    // Switched-off filters beyond the seven are only left out.
    text = text.substr(0, text.rfind("Filter 8")) + "Filter 8: OFF PK Fc 900 Hz Gain 1 dB Q 1\n";
    r = vqm::ImportEqText(text, 48000);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.activeFilters, 7);
}

TEST(EqText, ExportReadsBackToTheSameFilters) {
    vqm::ChannelDesign d;
    auto set = [&d](int row, FilterType type, double f, double g, double q) {
        d.rows[static_cast<std::size_t>(row)].type = type;
        d.rows[static_cast<std::size_t>(row)].frequencyHz = f;
        d.rows[static_cast<std::size_t>(row)].gainDb = g;
        d.rows[static_cast<std::size_t>(row)].q = q;
    };
    set(0, FilterType::Peak, 1234.5, -3.25, 2.5);
    set(1, FilterType::LowShelf, 80, 4, 0.6);
    set(2, FilterType::Notch, 60, 0, 20);
    set(3, FilterType::HighPass, 25, 0, 0.5);
    set(4, FilterType::LowPass1, 5000, 0, 0);
    d.rows[1].on = false;
    std::vector<std::string> notes;
    const std::string text = vqm::ExportEqText(d, 48000, notes);
    EXPECT_NE(text.find("Filter 1: ON PK Fc 1234.5 Hz Gain -3.25 dB Q 2.5000\r\n"), std::string::npos) << text;
    ASSERT_EQ(notes.size(), 1u);  // the first-order low pass has no line
    EXPECT_NE(notes[0].find("Q5"), std::string::npos);
    vqm::EqImport back = vqm::ImportEqText(text, 48000);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.design.rows[0].type, FilterType::Peak);
    EXPECT_EQ(back.design.rows[1].type, FilterType::Notch);
    EXPECT_EQ(back.design.rows[2].type, FilterType::HighPass);
    EXPECT_EQ(back.design.rows[3].type, FilterType::LowShelf);  // switched off: after the active ones
    EXPECT_FALSE(back.design.rows[3].on);
    EXPECT_NEAR(back.design.rows[3].q, 0.6, 1e-4);
    EXPECT_NEAR(back.design.rows[0].frequencyHz, 1234.5, 1e-9);
}

}  // namespace
