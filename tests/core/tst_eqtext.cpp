// REW / Equalizer APO filter text: real-world lines, malformed ones, limits, export and
// the round trip through both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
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

// Equalizer APO's corner rule, written out from its documented reading: an "LS"/"HS"
// line with a Q or a slope gives the corner; the centre is that times (low) or over
// (high) 10^(|gain| / 80 / S), S the slope or the slope the Q amounts to at that gain.
double ApoCentre(bool low, double cornerHz, double gainDb, double q, double slope) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double s = slope > 0 ? slope : 1.0 / ((1.0 / (q * q) - 2.0) / (a + 1.0 / a) + 1.0);
    const double factor = std::pow(10.0, std::fabs(gainDb) / 80.0 / s);
    return low ? cornerHz * factor : cornerHz / factor;
}

TEST(EqText, ReadsRealWorldFilterLines) {
    const Good cases[] = {
        {"Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41", FilterType::Peak, true, 100, -3, 1.41, 0},
        {"Filter  2: ON  PK       Fc   407.0 Hz  Gain   0.5 dB  Q  2.500", FilterType::Peak, true,
         407, 0.5, 2.5, 0},
        {"Filter: ON PEQ Fc 50 Hz Gain -3.0 dB Q 10.00", FilterType::Peak, true, 50, -3, 10, 0},
        {"Filter 3: OFF PK Fc 60 Hz Gain 2 dB Q 1", FilterType::Peak, false, 60, 2, 1, 0},
        {"Filter 4: ON LP Fc 12000 Hz", FilterType::LowPass, true, 12000, 0, 0.70710678, 0},
        {"Filter 5: ON HPQ Fc 30 Hz Q 0.5", FilterType::HighPass, true, 30, 0, 0.5, 0},
        {"Filter 6: ON LPQ Fc 10000 Hz Q 0.400", FilterType::LowPass, true, 10000, 0, 0.4, 0},
        {"Filter 7: ON NO Fc 50 Hz", FilterType::Notch, true, 50, 0, 30, 0},
        {"Filter 8: ON BP Fc 1000 Hz Q 2", FilterType::BandPass, true, 1000, 0, 2, 0},
        {"Filter 9: ON AP Fc 700 Hz Q 0.71", FilterType::AllPass, true, 700, 0, 0.71, 0},
        // Shelves as Equalizer APO reads them: LSC/HSC at the centre, LS/HS with a Q or a
        // slope at the corner, bare ones slope 0.9 at the centre.
        {"Filter 10: ON LS Fc 300 Hz Gain 5.0 dB", FilterType::LowShelf, true, 300, 5, 0, 0.9},
        {"Filter 10: ON HSC Fc 300 Hz Gain 5.0 dB", FilterType::HighShelf, true, 300, 5, 0, 0.9},
        {"Filter 11: ON HS Fc 8000 Hz Gain -2 dB Q 0.8", FilterType::HighShelf, true,
         ApoCentre(false, 8000, -2, 0.8, 0), -2, 0.8, 0},
        {"Filter 11: ON LS Fc 60.0 Hz Gain 3.0 dB Q 0.707", FilterType::LowShelf, true,
         ApoCentre(true, 60, 3, 0.707, 0), 3, 0.707, 0},
        {"Filter 12: ON LSC Fc 105 Hz Gain 6.4 dB Q 0.70", FilterType::LowShelf, true, 105, 6.4,
         0.7, 0},
        {"Filter 13: ON HSC Fc 100 Hz Gain 6 dB", FilterType::HighShelf, true, 100, 6, 0, 0.9},
        {"Filter 14: ON LSC 12 dB Fc 100 Hz Gain 6 dB", FilterType::LowShelf, true, 100, 6, 0, 1.0},
        {"Filter 15: ON HS 6dB Fc 100 Hz Gain 6 dB", FilterType::HighShelf, true,
         100 / std::pow(10.0, 6.0 / 40.0), 6, 0, 0.5},
        // A cut moves a low shelf's centre up from its corner, as a boost does.
        {"Filter 15: ON LS 12dB Fc 2.000 Hz Gain -5,0 dB", FilterType::LowShelf, true,
         2000 * std::pow(10.0, 5.0 / 80.0), -5, 0, 1.0},
        {"Filter 15: ON LS 9dB Fc 120 Hz Gain 4.5 dB", FilterType::LowShelf, true,
         ApoCentre(true, 120, 4.5, 0, 0.75), 4.5, 0, 0.75},
        {"filter 16: on pk fc 1e3 hz gain 1 db q 1", FilterType::Peak, true, 1000, 1, 1, 0},
        {"Filter 17: ON PK Fc 100 Hz Gain +3.5 dB Q 0.5", FilterType::Peak, true, 100, 3.5, 0.5, 0},
        // REW's own spellings: a modal filter with its decay target, "100H z", thousands
        // with '.' (a German locale) or a no-break space (byte A0 of Latin-1, or UTF-8).
        {"Filter  2: ON  Modal    Fc     100H z  Gain   3,0 dB  Q  5,41  T60 target   100 ms",
         FilterType::Peak, true, 100, 3, 5.41, 0},
        {"Filter  3: ON  LP       Fc   8.000 Hz", FilterType::LowPass, true, 8000, 0, 0.70710678,
         0},
        {"Filter  5: ON  LPQ      Fc  10.000 Hz  Q  0,400", FilterType::LowPass, true, 10000, 0,
         0.4, 0},
        {"Filter  6: ON  PK       Fc   1\xA0"
         "275 Hz  Gain  -5,4 dB  Q 11,31",
         FilterType::Peak, true, 1275, -5.4, 11.31, 0},
        {"Filter  6: ON  PK       Fc   1\xC2\xA0"
         "062 Hz  Gain  -5,4 dB  Q 11,31",
         FilterType::Peak, true, 1062, -5.4, 11.31, 0},
        {"Filter 1: ON PK Fc 1,275 Hz Gain 1 dB Q 1", FilterType::Peak, true, 1275, 1, 1, 0},
        {"Filter 1: ON PK Fc 12.50 Hz Gain 1 dB Q 1", FilterType::Peak, true, 12.5, 1, 1, 0},
        {"Filter 1: ON PK Fc 1.5e3 Hz Gain 1 dB Q 1", FilterType::Peak, true, 1500, 1, 1, 0},
        // REW 5.31's names: the Q types in two words, Notch, All pass, 1st-order passes.
        {"Filter  7: ON  LP Q     Fc   100.0 Hz  Q  0.707", FilterType::LowPass, true, 100, 0, 0.707, 0},
        {"Filter  8: ON  HP Q     Fc   100.0 Hz  Q  0.5", FilterType::HighPass, true, 100, 0, 0.5, 0},
        {"Filter 15: ON  LS Q     Fc   500.0 Hz  Gain   3.00 dB Q  0.707", FilterType::LowShelf, true,
         ApoCentre(true, 500, 3, 0.707, 0), 3, 0.707, 0},
        {"Filter 16: ON  HS Q     Fc   630.0 Hz  Gain  -2.00 dB Q  1.2", FilterType::HighShelf, true,
         ApoCentre(false, 630, -2, 1.2, 0), -2, 1.2, 0},
        {"Filter 17: ON  Notch    Fc   800.0 Hz ", FilterType::Notch, true, 800, 0, 30, 0},
        {"Filter 18: ON  Notch Q  Fc   100.0 Hz  Q  0.707", FilterType::Notch, true, 100, 0, 0.707, 0},
        {"Filter 19: ON  All pass  Fc   100.0 Hz  Q  0.707", FilterType::AllPass, true, 100, 0, 0.707, 0},
        {"Filter  5: ON  LP1      Fc   300.0 Hz ", FilterType::LowPass1, true, 300, 0, 0, 0},
        {"Filter  6: ON  HP1      Fc   370.0 Hz ", FilterType::HighPass1, true, 370, 0, 0, 0},
        // Equalizer APO: with both, the bandwidth wins; a shelf ignores a bandwidth.
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 5 BW Oct 1", FilterType::Peak, true, 100, 1,
         vqm::QFromBandwidthOctaves(1, 100, 48000), 0},
        {"Filter 1: ON LS Fc 100 Hz Gain 3 dB BW Oct 1", FilterType::LowShelf, true, 100, 3, 0, 0.9},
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

// The cookbook's shelf (RBJ), written out here on its own: |H| at f for centre f0.
double CookbookShelfDb(bool low, double f0, double gainDb, double q, double slope, double f,
                       double fs) {
    const double pi = 3.14159265358979323846;
    const double a = std::pow(10.0, gainDb / 40.0), w0 = 2 * pi * f0 / fs, c = std::cos(w0);
    const double alpha = slope > 0 ? std::sin(w0) / 2 * std::sqrt((a + 1 / a) * (1 / slope - 1) + 2)
                                   : std::sin(w0) / (2 * q);
    const double r = 2 * std::sqrt(a) * alpha, sg = low ? 1.0 : -1.0;
    const double b0 = a * ((a + 1) - sg * (a - 1) * c + r),
                 b1 = sg * 2 * a * ((a - 1) - sg * (a + 1) * c),
                 b2 = a * ((a + 1) - sg * (a - 1) * c - r), a0 = (a + 1) + sg * (a - 1) * c + r,
                 a1 = -sg * 2 * ((a - 1) + sg * (a + 1) * c), a2 = (a + 1) + sg * (a - 1) * c - r;
    const std::complex<double> z = std::polar(1.0, -2 * pi * f / fs);
    return 20 * std::log10(std::abs((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z)));
}

double DesignedDb(const vqm::FilterParams& p, double f, double fs) {
    std::vector<vqm::BiquadCoefficients> s;
    std::string error;
    EXPECT_TRUE(vqm::DesignFilter(p, fs, s, error)) << error;
    const double pi = 3.14159265358979323846;
    const std::complex<double> z = std::polar(1.0, -2 * pi * f / fs);
    double db = 0;
    for (const auto& c : s)
        db += 20 * std::log10(std::abs((c.b0 + c.b1 * z + c.b2 * z * z) /
                                       (1.0 - c.a1 * z - c.a2 * z * z)));
    return db;
}

// What each shelf line sounds like: the designed level at chosen frequencies against the
// cookbook's shelf at the centre Equalizer APO puts it (AutoEq's LSC at 105 Hz is 105 Hz,
// half its gain there; LS with a Q or a slope is moved from its corner).
TEST(EqText, ShelvesSoundAsEqualizerApoMakesThem) {
    const struct {
        const char* line;
        bool low;
        double f0, gain, q, slope;
    } cases[] = {
        {"Filter 1: ON LSC Fc 105 Hz Gain 6.4 dB Q 0.70", true, 105, 6.4, 0.7, 0},
        {"Filter 6: ON HSC Fc 10000 Hz Gain -2.1 dB Q 0.70", false, 10000, -2.1, 0.7, 0},
        {"Filter 1: ON LS Fc 60 Hz Gain 3 dB Q 0.707", true, ApoCentre(true, 60, 3, 0.707, 0), 3,
         0.707, 0},
        {"Filter 1: ON HS Fc 8000 Hz Gain -6 dB Q 1.2", false, ApoCentre(false, 8000, -6, 1.2, 0),
         -6, 1.2, 0},
        {"Filter 9: ON LS 12dB Fc 2000 Hz Gain -5 dB", true, 2000 * std::pow(10.0, 5.0 / 80.0), -5,
         0, 1.0},
        {"Filter 12: ON HS 6dB Fc 12000 Hz Gain 10 dB", false, 12000 / std::pow(10.0, 10.0 / 40.0),
         10, 0, 0.5},
        {"Filter 7: ON LS Fc 300 Hz Gain 5 dB", true, 300, 5, 0, 0.9},
        {"Filter 1: ON HSC 12dB Fc 5000 Hz Gain 4 dB", false, 5000, 4, 0, 1.0},
    };
    for (double fs : {48000.0, 96000.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(fs));
            const vqm::EqImport r = vqm::ImportEqText(c.line, fs);
            ASSERT_TRUE(r.ok) << r.error;
            for (double f : {20.0, c.f0 / 2, c.f0, c.f0 * 1.07, c.f0 * 2, 15000.0})
                EXPECT_NEAR(DesignedDb(r.design.rows[0], f, fs),
                            CookbookShelfDb(c.low, c.f0, c.gain, c.q, c.slope, f, fs), 1e-9)
                    << f << " Hz";
            EXPECT_NEAR(DesignedDb(r.design.rows[0], c.f0, fs), c.gain / 2,
                        1e-9);  // the centre: half the gain
        }
    }
}

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VQM_FIXTURE_DIR) + "/eqtext/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Exports as REW and AutoEq wrote them (tests/fixtures/SOURCES), byte for byte: REW's
// header with the measurement's name on a line of its own, decimal commas and thousands
// grouped with a no-break space (byte A0) from a Norwegian locale, CR LF, BW in octaves,
// AutoEq's centre shelves. The twenty-filter originals are refused at their eighth
// active filter (a channel has seven), naming the filters that would be left out.
TEST(EqText, ReadsRealExports) {
    const struct {
        const char* file;
        int active;
        double firstFc, firstGain;
        double sixthFc;  // the centre for shelves
        FilterType firstType;
        vqm::TextNotation firstNotation;
    } good[] = {
        {"rew-v5.01-generic-decimal-comma-derived-first7.txt", 7, 91.9, 10.4, 1275,
         FilterType::Peak, vqm::TextNotation::Auto},
        {"rew-v5.01-fbq2496-decimal-comma-derived-first7.txt", 7, 91.4, 10.5, 1276,
         FilterType::Peak, vqm::TextNotation::Bandwidth},
        {"rew-v5.31.3-rms-average-derived-first7.txt", 7, 42.65, -5.2, 574, FilterType::Peak,
         vqm::TextNotation::Auto},
        {"autoeq-hd650-parametric-derived-first7.txt", 7, 105, 6.4, 10000, FilterType::LowShelf,
         vqm::TextNotation::Centre},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.file);
        const vqm::EqImport r = vqm::ImportEqText(Fixture(c.file), 48000);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.activeFilters, c.active);
        const vqm::FilterParams& first = r.design.rows[0];
        EXPECT_EQ(first.type, c.firstType);
        EXPECT_EQ(first.notation, c.firstNotation);
        EXPECT_DOUBLE_EQ(first.frequencyHz, c.firstFc);
        EXPECT_DOUBLE_EQ(first.gainDb, c.firstGain);
        EXPECT_NEAR(r.design.rows[5].frequencyHz, c.sixthFc, 1e-9 * c.sixthFc);
    }
    const vqm::EqImport q =
        vqm::ImportEqText(Fixture("rew-v5.01-generic-decimal-comma-derived-first7.txt"), 48000);
    EXPECT_DOUBLE_EQ(q.design.rows[1].q, 10.43);
    const struct {
        const char* file;
        const char* error;
    } refused[] = {
        {"rew-v5.01-generic-decimal-comma.txt",
         "line 17: more than 7 active filters (20 in the text); a channel has 7 biquads. The first "
         "7 would leave "
         "out Filter 8 .. Filter 20 (lines 17-29)"},
        {"rew-v5.01-fbq2496-decimal-comma.txt",
         "line 17: more than 7 active filters (20 in the text)"},
        {"rew-v5.01-hometheatershack.txt", "line 17: more than 7 active filters"},
        {"rew-v5.18-hifiberry-doc.txt", "line 17: more than 7 active filters (13 in the text)"},
        {"rew-v5.31.3-rms-average.txt", "line 17: more than 7 active filters"},
        {"autoeq-hd650-parametric.txt",
         "line 9: more than 7 active filters (10 in the text); a channel has 7 biquads. The first "
         "7 would leave "
         "out Filter 8 .. Filter 10 (lines 9-11)"},
        {"autoeq-hd650-graphiceq.txt", "line 1: this is graphic EQ text"},
        {"equalizerapo-demo-rew-v5.01-german.txt",
         "line 17: more than 7 active filters (14 in the text)"},
        {"rew-formatted-generic-comma.txt", "line 11: more than 7 active filters (20 in the text)"},
        {"rew-formatted-generic-space.txt", "line 10: more than 7 active filters (10 in the text)"},
    };
    for (const auto& c : refused) {
        const vqm::EqImport r = vqm::ImportEqText(Fixture(c.file), 48000);
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.file << " gave: " << r.error;
    }
}

// The same files with only the first filters asked for: what is taken and what the notes
// say was left out.
TEST(EqText, TakesTheFirstFiltersWhenAskedAndNamesTheRest) {
    const struct {
        const char* file;
        int first;
        std::vector<FilterType> types;
        std::vector<double> fc;  // centres
        const char* leftOut;
    } cases[] = {
        // Equalizer APO's demonstration file: REW in a German locale ("8.000 Hz"), Modal,
        // "100H z" and a T60 target.
        {"equalizerapo-demo-rew-v5.01-german.txt",
         7,
         {FilterType::Peak, FilterType::Peak, FilterType::LowPass, FilterType::HighPass,
          FilterType::LowPass, FilterType::HighPass, FilterType::LowShelf},
         {50, 100, 8000, 30, 10000, 20, 300},
         "left out 7 active filter(s) after the first 7: Filter 8 .. Filter 14 (lines 17-23)"},
        // REW's formatted text export, comma- and blank-separated.
        {"rew-formatted-generic-comma.txt",
         7,
         {FilterType::Peak, FilterType::Peak, FilterType::LowShelf, FilterType::Peak,
          FilterType::Peak, FilterType::Peak, FilterType::Peak},
         {49.85, 67.8, 80, 93.6, 101.5, 112.5, 158},
         "left out 13 active filter(s) after the first 7: Filter 8 .. Filter 20 (lines 11-23)"},
        {"rew-formatted-generic-space.txt",
         5,
         {FilterType::Peak, FilterType::Peak, FilterType::Peak, FilterType::Peak, FilterType::Peak},
         {52, 63, 95, 116, 159},
         "left out 5 active filter(s) after the first 5: Filter 6 .. Filter 10 (lines 8-12)"},
        {"autoeq-hd650-parametric.txt",
         7,
         {FilterType::LowShelf, FilterType::Peak, FilterType::Peak, FilterType::Peak,
          FilterType::Peak, FilterType::HighShelf, FilterType::Peak},
         {105, 8865, 121, 37, 3159, 10000, 1220},
         "left out 3 active filter(s) after the first 7: Filter 8 .. Filter 10 (lines 9-11)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        vqm::EqImportOptions options;
        options.firstActive = c.first;
        const vqm::EqImport r = vqm::ImportEqText(Fixture(c.file), 48000, options);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.activeFilters, c.first);
        for (std::size_t k = 0; k < c.types.size(); ++k) {
            EXPECT_EQ(r.design.rows[k].type, c.types[k]) << k;
            EXPECT_NEAR(r.design.rows[k].frequencyHz, c.fc[k], 1e-9 * c.fc[k]) << k;
        }
        bool named = false;
        for (const std::string& n : r.notes) named = named || n == c.leftOut;
        EXPECT_TRUE(named) << ::testing::PrintToString(r.notes);
        const vqm::ChannelResult d = vqm::DesignChannel(r.design, 48000);
        EXPECT_TRUE(d.ok) << d.error;
    }
    // The demonstration file's thousands are said, and its shelf is at 300 Hz, S 0.9.
    vqm::EqImportOptions seven;
    seven.firstActive = 7;
    const vqm::EqImport demo =
        vqm::ImportEqText(Fixture("equalizerapo-demo-rew-v5.01-german.txt"), 48000, seven);
    bool said = false;
    for (const std::string& n : demo.notes)
        said = said || n.find("Fc 8.000 read as 8000 Hz") != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(demo.notes);
    // Nothing is said about the filters left out, nor about REW's own heading lines.
    for (const std::string& n : demo.notes) EXPECT_EQ(n.find("line 17 ("), std::string::npos) << n;
    const vqm::EqImport table =
        vqm::ImportEqText(Fixture("rew-formatted-generic-space.txt"), 48000, seven);
    for (const std::string& n : table.notes)
        EXPECT_EQ(n.find("passed over"), std::string::npos) << n;
    EXPECT_DOUBLE_EQ(demo.design.rows[6].shelfSlope, 0.9);
    // Fewer than the text has, though it would fit.
    vqm::EqImportOptions two;
    two.firstActive = 2;
    const vqm::EqImport few =
        vqm::ImportEqText(Fixture("autoeq-hd650-parametric-derived-first7.txt"), 48000, two);
    ASSERT_TRUE(few.ok) << few.error;
    EXPECT_EQ(few.activeFilters, 2);
    EXPECT_EQ(few.activeInText, 7);
    EXPECT_EQ(few.design.rows[2].type, FilterType::Off);
}

// Lines that name no command are passed over as Equalizer APO passes them over, and the
// notes say which; commands that change what the filters mean are still refused.
TEST(EqText, PassesOverHeadingsAndSaysSo) {
    const struct {
        const char* text;
        const char* note;  // "" : nothing passed over
    } cases[] = {
        {"EQ for Speaker X\nFilter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\n",
         "line 1 (\"EQ for Speaker X\") names no"},
        {"Filter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\nMy measurement\nLeft: speaker\n",
         "lines 2-3 (\"My measurement\", ...) name no"},
        {"hello world\n# comment\nFilter 1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\n",
         "line 1 (\"hello world\") names no filter or command and was passed over"},
        {"Filter Settings file\n\nEqualiser: Generic\nMy measurement\nFilter 1: ON PK Fc 50 Hz "
         "Gain -10 dB Q 2.5\n",
         ""},
        // A command that starts with "Filter" is a filter line when ON or OFF follows.
        {"Filters for the left: see below\nFilter L1: ON PK Fc 50 Hz Gain -10 dB Q 2.5\n",
         "line 1 (\"Filters for the left: see below\") names no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const vqm::EqImport r = vqm::ImportEqText(c.text, 48000);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_DOUBLE_EQ(r.design.rows[0].frequencyHz, 50.0);
        std::string passed;
        for (const std::string& n : r.notes)
            if (n.find("passed over") != std::string::npos) passed = n;
        if (*c.note)
            EXPECT_EQ(passed.rfind(c.note, 0), 0u) << passed;
        else
            EXPECT_EQ(passed, "");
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
    for (const char* text : {"Filter 1: ON PK Fc 50,0,0 Hz Gain -10 dB Q 2.5\n",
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

// Each notation is written back as it was read, with no more digits than the bytes need:
// reading the export designs the very same coefficient bytes, at 48 and at 192 kHz, also
// through a designer file (which keeps the notation). The LS/HS lines with a Q or a slope
// give the corner again, so a text read as such is written as it was.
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
        {"Filter 1: ON LSC 9 dB Fc 120 Hz Gain 4.5 dB", " LSC 9 dB Fc 120 Hz Gain 4.5 dB\r"},
        {"Filter 1: ON LS 9dB Fc 120 Hz Gain -4.5 dB", " LS 9dB Fc 120 Hz Gain -4.5 dB\r"},
        {"Filter 1: ON HS Fc 8000 Hz Gain -2 dB Q 0.8", " HS Fc 8000 Hz Gain -2 dB Q 0.8\r"},
        {"Filter 1: ON AP Fc 700 Hz Q 0.71", " AP Fc 700 Hz Q 0.71\r"},
        {"Filter 1: ON LPQ Fc 2000 Hz BW Oct 1.5", " LPQ Fc 2000 Hz BW Oct 1.5\r"},
        {"Filter 1: ON  Modal    Fc     100H z  Gain   3,0 dB  Q  5,41  T60 target   100 ms",
         " PK Fc 100 Hz Gain 3 dB Q 5.41\r"},
        {"Filter 1: ON LS Fc 60.0 Hz Gain 3.0 dB Q 0.707", " LS Fc 60 Hz Gain 3 dB Q 0.707\r"},
        {"Filter 1: ON PEQ Fc 91,4 Hz Gain 10,5 dB BW Oct 0,750",
         " PK Fc 91.4 Hz Gain 10.5 dB BW Oct "},
        {"Filter 1: ON PK Fc 42.65 Hz Gain -5.20 dB Q 9.440",
         " PK Fc 42.65 Hz Gain -5.2 dB Q 9.44\r"},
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
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 Bogus 3", "line 1: unexpected \"Bogus\""},
        {"Filter 1: ON AP Fc 700 Hz", "line 1: no Q or BW"},
        {"Filter 1: ON LSC 18 dB Fc 100 Hz Gain 3 dB", "line 1: a shelf slope"},
        {"Filter 1: ON PK Fc 0 Hz Gain 1 dB Q 1", "line 1: Fc must be above 0 Hz"},
        {"Channel: L\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1",
         "line 1: the command \"Channel\" is not supported"},
        {"Preamp: loud", "line 1: Preamp needs a level in dB"},
        {"hello world", "no filter in the text"},
        {"Include: other.txt\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1",
         "line 1: the command \"Include\" is not supported"},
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
    EXPECT_EQ(
        r.error,
        "line 8: more than 7 active filters (8 in the text); a channel has 7 biquads. The first 7 "
        "would leave out Filter 8 (line 8)");
    EXPECT_EQ(r.activeInText, 8);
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

// The export heads its filters with a Preamp of minus the cascade's highest level (not the
// largest row gain: overlapping boosts add up), rounded so the text never clips.
TEST(EqText, ExportPreampIsMinusTheCascadesHighestLevel) {
    const struct {
        std::vector<std::string> lines;
        double lowest, highest;  // the preamp's range, in dB
    } cases[] = {
        {{"ON PK Fc 1000 Hz Gain 3 dB Q 1", "ON PK Fc 1000 Hz Gain 3 dB Q 1"}, -6.01, -6.0},
        {{"ON LSC Fc 105 Hz Gain 6.4 dB Q 0.70", "ON PK Fc 121 Hz Gain -3.1 dB Q 0.50"},
         -6.4,
         -1.0},
        {{"ON PK Fc 50 Hz Gain -6 dB Q 2"}, 0.0, 0.0},
        {{"ON PK Fc 47.3 Hz Gain 12 dB Q 40"}, -12.01, -12.0},  // narrower than a hertz
        {{"OFF PK Fc 1000 Hz Gain 12 dB Q 1"}, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const std::string& l : c.lines) text += "Filter: " + l + "\n";
        SCOPED_TRACE(text);
        const vqm::EqImport in = vqm::ImportEqText(text, 48000);
        ASSERT_TRUE(in.ok) << in.error;
        std::vector<std::string> notes;
        const std::string out = vqm::ExportEqText(in.design, 48000, notes);
        const vqm::EqImport back = vqm::ImportEqText(out, 48000);
        ASSERT_TRUE(back.ok) << back.error;
        ASSERT_TRUE(back.hasPreamp) << out;
        EXPECT_GE(back.preampDb, c.lowest) << out;
        EXPECT_LE(back.preampDb, c.highest) << out;
        // Never less headroom than the cascade needs.
        const vqm::ChannelResult d = vqm::DesignChannel(in.design, 48000);
        std::vector<vqm::BiquadCoefficients> cascade;
        for (const auto& r : d.rows) cascade.push_back(r.readBack);
        const vqm::MagnitudeResponse m = vqm::CascadeResponse(cascade, 48000);
        double top = 0;
        for (double db : m.decibels) top = std::max(top, db);
        EXPECT_LE(top + back.preampDb, 1e-9) << out;
    }
}

// Numbers are written with the fewest digits that give the same bytes: a fitted gain is
// not "2.861515531827394", and one digit less of any number would change the bytes.
TEST(EqText, ExportWritesTheFewestDigitsThatKeepTheBytes) {
    vqm::ChannelDesign d;
    d.rows[0].type = FilterType::Peak;
    d.rows[0].frequencyHz = 1234.5678901234;
    d.rows[0].gainDb = 2.861515531827394;
    d.rows[0].q = 1.4142135623730951;
    d.rows[1].type = FilterType::LowShelf;
    d.rows[1].frequencyHz = 98.76543210987;
    d.rows[1].gainDb = -3.3333333333333;
    d.rows[1].q = 0.7071067811865476;
    for (double fs : {48000.0, 192000.0}) {
        SCOPED_TRACE(fs);
        std::vector<std::string> notes;
        const std::string text = vqm::ExportEqText(d, fs, notes);
        EXPECT_EQ(text.find("2.861515531827394"), std::string::npos) << text;
        const vqm::EqImport back = vqm::ImportEqText(text, fs);
        ASSERT_TRUE(back.ok) << back.error;
        const vqm::ChannelResult a = vqm::DesignChannel(d, fs),
                                 b = vqm::DesignChannel(back.design, fs);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(a.rows[i].bytes, b.rows[i].bytes) << text;
        // Each number cut by one digit gives other bytes.
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("Filter", 0) != 0) continue;
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string x; words >> x;) w.push_back(x);
            for (std::size_t k = 3; k < w.size(); ++k) {
                // Significant digits: leading zeros do not count.
                const std::size_t first = w[k].find_first_of("123456789");
                const std::size_t digits =
                    first == std::string::npos
                        ? 0
                        : std::count_if(
                              w[k].begin() + static_cast<std::ptrdiff_t>(first), w[k].end(),
                              [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
                if (w[k].find_first_not_of("-.0123456789") != std::string::npos || digits < 2)
                    continue;
                double v = std::stod(w[k]);
                char shorter[400];
                std::snprintf(shorter, sizeof shorter, "%.*g", static_cast<int>(digits) - 1, v);
                std::vector<std::string> cut = w;
                cut[k] = shorter;
                std::string t;
                for (const std::string& x : cut) t += x + " ";
                const vqm::EqImport c = vqm::ImportEqText(t, fs);
                if (!c.ok) continue;
                const vqm::ChannelResult r = vqm::DesignChannel(c.design, fs);
                const std::size_t row = line.find("LS") != std::string::npos ? 1 : 0;
                EXPECT_NE(r.rows[0].bytes, a.rows[row].bytes) << line << " with " << shorter;
            }
        }
        EXPECT_LT(text.size(), 200u) << text;
    }
}

}  // namespace
