// REW / Equalizer APO filter text: real-world lines, malformed ones, limits, export and
// the round trip through both.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coeff/EqText.h"
#include "regimage/DesignerFile.h"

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

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VQM_FIXTURE_DIR) + "/eqtext/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Exports as REW and AutoEq wrote them (tests/fixtures/SOURCES): REW's header with the
// measurement's name on a line of its own, decimal commas and blank-grouped thousands
// from a Norwegian locale, BW in octaves, corner shelves. The twenty-filter originals
// are refused at their eighth active filter (a channel has seven), not at the header.
TEST(EqText, ReadsRealExports) {
    const struct {
        const char* file;
        int active;
        double firstFc, firstGain;
        double sixthFc;
        FilterType firstType;
        vqm::TextNotation firstNotation;
    } good[] = {
        {"rew-v5.01-generic-decimal-comma-first7.txt", 7, 91.9, 10.4, 1275, FilterType::Peak, vqm::TextNotation::Auto},
        {"rew-v5.01-fbq2496-decimal-comma-first7.txt", 7, 91.4, 10.5, 1276, FilterType::Peak, vqm::TextNotation::Bandwidth},
        {"rew-v5.31.3-rms-average-first7.txt", 7, 42.65, -5.2, 574, FilterType::Peak, vqm::TextNotation::Auto},
        {"autoeq-hd650-parametric-first7.txt", 7, 0, 6.4, 10000, FilterType::LowShelf, vqm::TextNotation::Corner},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.file);
        const vqm::EqImport r = vqm::ImportEqText(Fixture(c.file), 48000);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.activeFilters, c.active);
        const vqm::FilterParams& first = r.design.rows[0];
        EXPECT_EQ(first.type, c.firstType);
        EXPECT_EQ(first.notation, c.firstNotation);
        if (c.firstFc > 0) {
            EXPECT_DOUBLE_EQ(first.frequencyHz, c.firstFc);
        }
        EXPECT_DOUBLE_EQ(first.gainDb, c.firstGain);
        const vqm::FilterParams& sixth = r.design.rows[5];
        const double sixthFc = sixth.type == FilterType::HighShelf
                                   ? vqm::ShelfCornerFromMidpoint(sixth.type, sixth.frequencyHz, sixth.gainDb)
                                   : sixth.frequencyHz;
        EXPECT_NEAR(sixthFc, c.sixthFc, 1e-9 * c.sixthFc);
    }
    const vqm::EqImport q = vqm::ImportEqText(Fixture("rew-v5.01-generic-decimal-comma-first7.txt"), 48000);
    EXPECT_DOUBLE_EQ(q.design.rows[1].q, 10.43);
    const struct {
        const char* file;
        const char* error;
    } refused[] = {
        {"rew-v5.01-generic-decimal-comma.txt", "line 17: more than 7 active filters"},
        {"rew-v5.01-fbq2496-decimal-comma.txt", "line 17: more than 7 active filters"},
        {"rew-v5.01-hometheatershack.txt", "line 17: more than 7 active filters"},
        {"rew-v5.18-hifiberry-doc.txt", "line 17: more than 7 active filters"},
        {"rew-v5.31.3-rms-average.txt", "line 17: more than 7 active filters"},
        {"autoeq-hd650-parametric.txt", "line 9: more than 7 active filters"},
        {"autoeq-hd650-graphiceq.txt", "line 1: this is graphic EQ text"},
    };
    for (const auto& c : refused) {
        const vqm::EqImport r = vqm::ImportEqText(Fixture(c.file), 48000);
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.file << " gave: " << r.error;
    }
}

// What a Windows editor or a locale does to the same line.
TEST(EqText, ReadsMarksLineEndsSeparatorsAndDecimalCommas) {
    const char* const cases[] = {
        "\xEF\xBB\xBF" "Filter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\n",
        "Preamp: -1 dB\r\nFilter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\r\n",
        "Filter\t1:\tON\tPK\tFc\t50\tHz\tGain\t-10\tdB\tQ\t2.5\n",
        "Filter 1: ON PK Fc 50,0 Hz Gain -10,0 dB Q 2,50\n",
        "\xEF\xBB\xBF" "Filter Settings file\r\n\r\nEqualiser: Generic\r\nMy measurement\r\n"
        "Filter  1: ON  PK       Fc    50,0 Hz  Gain -10,0 dB  Q  2,500\r\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const vqm::EqImport r = vqm::ImportEqText(text, 48000);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.design.rows[0].type, FilterType::Peak);
        EXPECT_DOUBLE_EQ(r.design.rows[0].frequencyHz, 50.0);
        EXPECT_DOUBLE_EQ(r.design.rows[0].gainDb, -10.0);
        EXPECT_DOUBLE_EQ(r.design.rows[0].q, 2.5);
    }
    // Free text belongs to REW's header only: after the filters, or without the header,
    // it is still refused.
    for (const char* text : {"Filter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\nMy measurement\n",
                             "Equaliser: Generic\nFilter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\nnotes\n",
                             "My measurement\nFilter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\n",
                             "Filter 1: ON PK Fc 50,0,0 Hz Gain -10 dB Q 2.5\n",
                             "Filter 1: ON PK Fc 1 27 Hz Gain -10 dB Q 2.5\n"}) {
        EXPECT_FALSE(vqm::ImportEqText(text, 48000).ok) << text;
    }
}

TEST(EqText, TextWithoutAFilterIsRefused) {
    for (const char* text : {"", "\n\n", "# nothing here\n", "Preamp: -3 dB\n", "Filter 1: ON None\nFilter 2: OFF None\n",
                             "Filter Settings file\n\nRoom EQ V5.31\n\nEqualiser: Generic\nRMS Average 1\n"}) {
        const vqm::EqImport r = vqm::ImportEqText(text, 48000);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error.rfind("no filter in the text", 0), 0u) << r.error;
    }
}

// Each notation is written back as it was read, with every digit: reading the export
// designs the very same coefficient bytes, at 48 and at 192 kHz, also through a designer
// file (which keeps the notation).
TEST(EqText, ExportKeepsNotationAndCoefficientBytes) {
    const struct {
        const char* line;
        const char* exported;  // the filter's spelling in the export
    } cases[] = {
        {"Filter 1: ON LSC Fc 105 Hz Gain 6.4 dB Q 0.70", " LSC Fc "},
        {"Filter 1: ON HSC Fc 10000 Hz Gain -2.1 dB Q 0.70", " HSC Fc "},
        {"Filter 1: ON LS Fc 300 Hz Gain 5.0 dB", " LS Fc 300 Hz Gain 5 dB\r"},
        {"Filter 1: ON HS 12dB Fc 8500 Hz Gain -1.8 dB", " HS 12dB Fc "},
        {"Filter 1: ON LS 6dB Fc 100 Hz Gain 3 dB", " LS 6dB Fc "},
        {"Filter 1: ON LSC 9 dB Fc 120 Hz Gain 4.5 dB", " LSC 9 dB Fc "},
        {"Filter 1: ON LS Fc 60.0 Hz Gain 3.0 dB Q 0.707", " LS Fc 60 Hz Gain 3 dB Q 0.707\r"},
        {"Filter 1: ON PEQ Fc 91,4 Hz Gain 10,5 dB BW Oct 0,750", " PK Fc 91.4 Hz Gain 10.5 dB BW Oct "},
        {"Filter 1: ON PK Fc 42.65 Hz Gain -5.20 dB Q 9.440", " PK Fc 42.65 Hz Gain -5.2 dB Q 9.44\r"},
        {"Filter 1: ON LP Fc 12000 Hz", " LP Fc 12000 Hz\r"},
        {"Filter 1: ON HPQ Fc 30 Hz Q 0.5", " HPQ Fc 30 Hz Q 0.5\r"},
        {"Filter 1: ON NO Fc 50 Hz", " NO Fc 50 Hz\r"},
        {"Filter 1: ON BP Fc 1000 Hz Q 2", " BP Fc 1000 Hz Q 2\r"},
    };
    for (double fs : {48000.0, 192000.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(fs));
            const vqm::EqImport first = vqm::ImportEqText(c.line, fs);
            ASSERT_TRUE(first.ok) << first.error;
            const vqm::ChannelResult a = vqm::DesignChannel(first.design, fs);
            ASSERT_TRUE(a.ok) << a.error;
            std::vector<std::string> notes;
            const std::string text = vqm::ExportEqText(first.design, fs, notes);
            EXPECT_NE(text.find(c.exported), std::string::npos) << text;
            const vqm::EqImport again = vqm::ImportEqText(text, fs);
            ASSERT_TRUE(again.ok) << again.error << "\n" << text;
            EXPECT_EQ(again.design.rows[0].notation, first.design.rows[0].notation);
            const vqm::ChannelResult b = vqm::DesignChannel(again.design, fs);
            ASSERT_TRUE(b.ok) << b.error;
            for (std::size_t i = 0; i < a.rows.size(); ++i) EXPECT_EQ(a.rows[i].bytes, b.rows[i].bytes) << "Q" << i + 1;
            // Through a designer channel file and out again: the same text.
            const vqm::DesignerFileRead file =
                vqm::ReadDesignerFile(vqm::DesignerFileText(first.design, a, fs), fs);
            ASSERT_TRUE(file.ok) << file.error;
            EXPECT_EQ(vqm::ExportEqText(file.design, fs, notes), text);
        }
    }
}

// Two-section filters become two filter lines whose Q are the design's own, so the bytes
// come back the same as well.
TEST(EqText, ExportedCrossoverSectionsReadBackToTheSameBytes) {
    for (FilterType type : {FilterType::ButterworthLowPass, FilterType::ButterworthHighPass,
                            FilterType::LinkwitzRileyLowPass, FilterType::LinkwitzRileyHighPass}) {
        vqm::ChannelDesign d;
        d.rows[0].type = type;
        d.rows[0].frequencyHz = 2000;
        d.rows[0].order = 4;
        vqm::NormaliseRows(d);
        const vqm::ChannelResult a = vqm::DesignChannel(d, 96000);
        ASSERT_TRUE(a.ok) << a.error;
        std::vector<std::string> notes;
        const vqm::EqImport back = vqm::ImportEqText(vqm::ExportEqText(d, 96000, notes), 96000);
        ASSERT_TRUE(back.ok) << back.error;
        const vqm::ChannelResult b = vqm::DesignChannel(back.design, 96000);
        ASSERT_TRUE(b.ok) << b.error;
        EXPECT_EQ(a.rows[0].bytes, b.rows[0].bytes) << vqm::FilterTypeName(type);
        EXPECT_EQ(a.rows[1].bytes, b.rows[1].bytes) << vqm::FilterTypeName(type);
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
    EXPECT_NE(text.find("Filter 1: ON PK Fc 1234.5 Hz Gain -3.25 dB Q 2.5\r\n"), std::string::npos) << text;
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
