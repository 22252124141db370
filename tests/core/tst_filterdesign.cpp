// Filter design: every type against its analog prototype (evaluated here independently
// through the bilinear transform's frequency mapping), spot levels that pin the
// prototypes themselves, quantisation as the EQ panel writes and the graph reads, and the
// refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Equnit.h"
#include "coeff/BiquadResponse.h"
#include "coeff/FilterDesign.h"
#include "regimage/Configdataunit.h"

using vqm::BiquadCoefficients;
using vqm::ChannelDesign;
using vqm::FilterParams;
using vqm::FilterType;

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};
using Complex = std::complex<double>;

// Level in dB of sections at f, evaluated directly from H(z).
double LevelDb(const std::vector<BiquadCoefficients>& sections, double f, double fs) {
    Complex h = 1.0;
    const Complex z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    for (const BiquadCoefficients& c : sections)
        h *= (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 - c.a1 * z1 - c.a2 * z1 * z1);
    return 20.0 * std::log10(std::abs(h));
}

// The analog prototype of each type (cookbook), s normalised to the corner / centre.
Complex Prototype(const FilterParams& p, Complex s) {
    const double a = std::pow(10.0, p.gainDb / 40.0);
    const double q = p.q;
    const Complex s2 = s * s;
    auto lp2 = [](Complex x, double qq) { return 1.0 / (x * x + x / qq + 1.0); };
    auto hp2 = [](Complex x, double qq) { return x * x / (x * x + x / qq + 1.0); };
    switch (p.type) {
        case FilterType::Peak: return (s2 + s * (a / q) + 1.0) / (s2 + s / (a * q) + 1.0);
        case FilterType::LowShelf:
            return a * (s2 + (std::sqrt(a) / q) * s + a) / (a * s2 + (std::sqrt(a) / q) * s + 1.0);
        case FilterType::HighShelf:
            return a * (a * s2 + (std::sqrt(a) / q) * s + 1.0) / (s2 + (std::sqrt(a) / q) * s + a);
        case FilterType::LowPass: return lp2(s, q);
        case FilterType::HighPass: return hp2(s, q);
        case FilterType::LowPass1: return 1.0 / (s + 1.0);
        case FilterType::HighPass1: return s / (s + 1.0);
        case FilterType::Notch: return (s2 + 1.0) / (s2 + s / q + 1.0);
        case FilterType::BandPass: return (s / q) / (s2 + s / q + 1.0);
        case FilterType::AllPass: return (s2 - s / q + 1.0) / (s2 + s / q + 1.0);
        case FilterType::LinkwitzRileyLowPass: return lp2(s, std::sqrt(0.5)) * lp2(s, std::sqrt(0.5));
        case FilterType::LinkwitzRileyHighPass: return hp2(s, std::sqrt(0.5)) * hp2(s, std::sqrt(0.5));
        case FilterType::ButterworthLowPass:
        case FilterType::ButterworthHighPass: {
            // |H|^2 = 1 / (1 + w^(2n)) for the low pass; the high pass mirrors it. Only the
            // magnitude is compared, so a magnitude-only prototype is enough.
            const double w = std::abs(s);
            const double x = p.type == FilterType::ButterworthLowPass ? w : 1.0 / w;
            return 1.0 / std::sqrt(1.0 + std::pow(x, 2.0 * p.order));
        }
        default: return 1.0;
    }
}

FilterParams Make(FilterType type, double f, double gain, double q, int order = 2) {
    FilterParams p;
    p.type = type;
    p.frequencyHz = f;
    p.gainDb = gain;
    p.q = q;
    p.order = order;
    return p;
}

struct Case {
    FilterParams p;
    double spotHz;       // a frequency whose level is known in closed form
    double spotDb;
};

std::vector<Case> Cases() {
    const double lr = 20.0 * std::log10(0.5);
    const double minus3 = -10.0 * std::log10(2.0);
    return {
        {Make(FilterType::Peak, 1000, 6, 2), 1000, 6},
        {Make(FilterType::Peak, 120, -9, 0.7), 120, -9},
        {Make(FilterType::LowShelf, 200, 8, 0.7071), 200, 4},    // midpoint: half the gain
        {Make(FilterType::HighShelf, 6000, -5, 0.9), 6000, -2.5},
        {Make(FilterType::LowPass, 2000, 0, 2.5), 2000, 20 * std::log10(2.5)},  // |H(f0)| = Q
        {Make(FilterType::HighPass, 80, 0, 0.5), 80, 20 * std::log10(0.5)},
        {Make(FilterType::LowPass1, 3000, 0, 0), 3000, minus3},
        {Make(FilterType::HighPass1, 50, 0, 0), 50, minus3},
        {Make(FilterType::Notch, 60, 0, 10), 65, 0},   // spot replaced below: checked off-centre
        {Make(FilterType::BandPass, 1500, 0, 3), 1500, 0},
        {Make(FilterType::AllPass, 700, 0, 1), 300, 0},
        {Make(FilterType::LinkwitzRileyLowPass, 90, 0, 0), 90, lr},
        {Make(FilterType::LinkwitzRileyHighPass, 90, 0, 0), 90, lr},
        {Make(FilterType::ButterworthLowPass, 2500, 0, 0, 3), 2500, minus3},
        {Make(FilterType::ButterworthHighPass, 40, 0, 0, 4), 40, minus3},
        {Make(FilterType::ButterworthLowPass, 400, 0, 0, 1), 400, minus3},
    };
}

TEST(FilterDesign, EveryTypeMatchesItsPrototypeAtEveryRate) {
    for (double fs : kRates) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(vqm::FilterTypeName(c.p.type)) + " at " + std::to_string(fs));
            std::vector<BiquadCoefficients> sections;
            std::string error;
            ASSERT_TRUE(vqm::DesignFilter(c.p, fs, sections, error)) << error;
            EXPECT_EQ(static_cast<int>(sections.size()), vqm::SectionCount(c.p));
            if (c.p.type != FilterType::Notch) {
                EXPECT_NEAR(LevelDb(sections, c.spotHz, fs), c.spotDb, 1e-6);
            } else {
                EXPECT_LT(LevelDb(sections, c.p.frequencyHz, fs), -100.0);  // the notch itself
            }
            // Bilinear transform: digital f corresponds to analog tan(pi f/fs)/tan(pi f0/fs).
            const double warp0 = std::tan(kPi * c.p.frequencyHz / fs);
            for (double f = 20.0; f < fs / 2.0 * 0.98; f *= 1.37) {
                const Complex s(0.0, std::tan(kPi * f / fs) / warp0);
                const double expected = 20.0 * std::log10(std::abs(Prototype(c.p, s)));
                if (expected < -80.0) continue;
                EXPECT_NEAR(LevelDb(sections, f, fs), expected, 1e-6) << f << " Hz";
            }
        }
    }
}

TEST(FilterDesign, QuantisedDesignsStayCloseAndReadBackAsTheGraphReads) {
    for (double fs : kRates) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(vqm::FilterTypeName(c.p.type)) + " at " + std::to_string(fs));
            ChannelDesign d;
            d.rows[0] = c.p;
            vqm::NormaliseRows(d);
            vqm::ChannelResult r = vqm::DesignChannel(d, fs);
            ASSERT_TRUE(r.ok) << r.error;
            // Below fs/1000 the poles sit a few 5.23 steps from z = 1: tenths of a dB
            // are what the format allows there, and a notch's skirt moves most.
            const bool low = c.p.frequencyHz < fs / 1000.0;
            const double tolerance = c.p.type == FilterType::Notch ? (low ? 10.0 : 0.3) : (low ? 1.0 : 0.05);
            EXPECT_LT(r.rows[0].deviationDb, tolerance);
            // The graph's reading of the written bytes is what the result reports.
            for (const vqm::RowResult& row : r.rows) {
                std::string decimal;
                BiquadCoefficients graph = vqm::ReadBiquadBoxes(vqm::TEQ::BytesToBoxes(row.bytes), decimal);
                EXPECT_EQ(graph.b0, row.readBack.b0);
                EXPECT_EQ(graph.b1, row.readBack.b1);
                EXPECT_EQ(graph.a2, row.readBack.a2);
                EXPECT_FALSE(vqm::IsUnstableBiquad(row.readBack));
            }
        }
    }
}

// At 192 kHz a 30 Hz low shelf's denominator sums to a few steps at DC: rounding each word
// to the nearest moves every level below the shelf. The rounding chosen is at least as
// close as the nearest one and as the DC-exact trim of the example EQ files, judged as the
// graph reads the bytes back.
TEST(FilterDesign, LowSectionsAtHighRatesKeepTheirLevelAtDc) {
    ChannelDesign d;
    d.rows[0] = Make(FilterType::LowShelf, 30, 6, 0.7071);
    d.rows[1] = Make(FilterType::HighPass, 20, 0, 0.7071);
    vqm::ChannelResult r = vqm::DesignChannel(d, 192000.0);
    ASSERT_TRUE(r.ok) << r.error;
    const BiquadCoefficients& shelf = r.rows[0].readBack;
    EXPECT_NEAR(20 * std::log10((shelf.b0 + shelf.b1 + shelf.b2) / (1 - shelf.a1 - shelf.a2)), 6.0, 0.1);
    const BiquadCoefficients& hp = r.rows[1].readBack;
    EXPECT_NEAR(hp.b0 + hp.b1 + hp.b2, 0.0, 1e-8);  // the zero at DC stays exactly there
    EXPECT_LT(r.rows[0].deviationDb, 0.3);

    std::vector<BiquadCoefficients> ideal;
    std::string error;
    ASSERT_TRUE(vqm::DesignFilter(d.rows[0], 192000.0, ideal, error));
    const BiquadCoefficients& c = ideal[0];
    long long n[5];
    int i = 0;
    for (double v : {c.b0, c.b1, c.b2, c.a1, c.a2}) n[i++] = std::llround(v * 8388608.0);
    auto deviationOf = [&ideal](const long long (&w)[5]) {
        vqm::SectionBytes bytes{};
        for (int k = 0; k < 5; ++k) {
            const uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(w[k]));
            for (int b = 0; b < 4; ++b) bytes[static_cast<std::size_t>(4 * k + b)] = static_cast<uint8_t>(word >> (24 - 8 * b));
        }
        return vqm::LargestDeviationDb(ideal, {vqm::ReadBackSection(bytes)}, 192000.0);
    };
    const double nearest = deviationOf(n);
    const double gain = (c.b0 + c.b1 + c.b2) / (1 - c.a1 - c.a2);
    n[1] = std::llround(gain * static_cast<double>(8388608 - n[3] - n[4])) - n[0] - n[2];
    const double dcTrim = deviationOf(n);
    EXPECT_LE(r.rows[0].deviationDb, nearest);
    EXPECT_LE(r.rows[0].deviationDb, dcTrim);
    EXPECT_GT(nearest, 0.2);  // what plain rounding would have cost
}

TEST(FilterDesign, RefusesWhatTheChipCannotHold) {
    struct Bad {
        FilterParams p;
        double fs;
        const char* text;
    } cases[] = {
        {Make(FilterType::HighShelf, 100, 30, 0.7), 48000, "outside the coefficient range"},
        {Make(FilterType::Peak, 24000, 3, 1), 48000, "not between 0 and half the sample rate"},
        {Make(FilterType::Peak, -5, 3, 1), 48000, "not between 0 and half"},
        {Make(FilterType::Peak, 1000, 3, 0), 48000, "Q 0 is not between"},
        {Make(FilterType::LowShelf, 1000, 45, 0.7), 48000, "outside -30 .. +30 dB"},
        {Make(FilterType::ButterworthLowPass, 1000, 0, 0, 5), 48000, "order 5"},
    };
    for (const Bad& b : cases) {
        ChannelDesign d;
        d.rows[2] = b.p;
        vqm::ChannelResult r = vqm::DesignChannel(d, b.fs);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("Q3: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(b.text), std::string::npos) << r.error;
    }
    // Poles a hair inside the circle land on it once rounded to 5.23 steps.
    vqm::QuantisedSection q;
    std::string error;
    EXPECT_FALSE(vqm::QuantiseSection({1e-8, 0, 0, 1.99999995, -0.99999996}, 48000, q, error));
    EXPECT_NE(error.find("not stable"), std::string::npos);
    // Raw coefficients with poles on the circle are refused as well.
    ChannelDesign d;
    d.rows[0].type = FilterType::Raw;
    d.rows[0].raw = vqm::PassThroughBytes();
    d.rows[0].raw[16] = 0xFF;  // a2 = -1.0: poles at +-j
    d.rows[0].raw[17] = 0x80;
    EXPECT_FALSE(vqm::DesignChannel(d, 48000).ok);
}

TEST(FilterDesign, TwoSectionFiltersTakeTheNextRow) {
    ChannelDesign d;
    d.rows[2] = Make(FilterType::LinkwitzRileyLowPass, 100, 0, 0);
    d.rows[3] = Make(FilterType::Peak, 1000, 3, 1);
    vqm::NormaliseRows(d);
    EXPECT_EQ(d.rows[3].type, FilterType::Continued);
    vqm::ChannelResult r = vqm::DesignChannel(d, 48000);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows[2].bytes, r.rows[3].bytes);  // two equal Butterworth sections

    d.rows[2] = FilterParams{};  // removing the filter frees its second row
    vqm::NormaliseRows(d);
    EXPECT_EQ(d.rows[3].type, FilterType::Off);

    ChannelDesign last;
    last.rows[6] = Make(FilterType::LinkwitzRileyHighPass, 100, 0, 0);
    vqm::ChannelResult bad = vqm::DesignChannel(last, 48000);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("needs 2 biquads"), std::string::npos) << bad.error;
}

// Coefficients made for 48 kHz put a 1 kHz peak at 2 kHz when the chip runs at 96 kHz; the
// same parameters designed again for 96 kHz keep it at 1 kHz.
TEST(FilterDesign, ParametersDesignedAgainForAnotherRate) {
    ChannelDesign d;
    d.rows[0] = Make(FilterType::Peak, 1000, 9, 4);
    vqm::ChannelResult at48 = vqm::DesignChannel(d, 48000);
    vqm::ChannelResult at96 = vqm::DesignChannel(d, 96000);
    ASSERT_TRUE(at48.ok && at96.ok);
    EXPECT_NEAR(LevelDb({at96.rows[0].readBack}, 1000, 96000), 9.0, 0.02);
    EXPECT_NEAR(LevelDb({at48.rows[0].readBack}, 2000, 96000), 9.0, 0.02);
    EXPECT_LT(LevelDb({at48.rows[0].readBack}, 1000, 96000), 2.0);
}

// What the designer writes goes through the EQ panel's APPLY path unchanged.
TEST(FilterDesign, BytesGoThroughThePanelPathUnchanged) {
    vqmtest::DeviceRig rig;
    vqm::TEQ eq(*rig.image);
    ChannelDesign d;
    d.rows[0] = Make(FilterType::Peak, 63, -4.5, 3);
    d.rows[1] = Make(FilterType::HighShelf, 9000, 2, 0.7);
    vqm::ChannelResult r = vqm::DesignChannel(d, 48000);
    ASSERT_TRUE(r.ok);
    for (int i = 0; i < 2; ++i) {
        eq.ApplyBiquad(4, i, vqm::TEQ::BytesToBoxes(r.rows[static_cast<std::size_t>(i)].bytes));
        EXPECT_EQ(eq.ShowBiquad(4, i), vqm::TEQ::BytesToBoxes(r.rows[static_cast<std::size_t>(i)].bytes));
    }
}

// The user's guide's table of filter types is the program's own: one row per type a user
// can choose, in menu order, as the type's description gives it.
TEST(FilterDesign, GuideTableIsTheTypeDescriptions) {
    std::ifstream in(VQM_GUIDE);
    ASSERT_TRUE(in.good()) << VQM_GUIDE;
    std::string line;
    while (std::getline(in, line) && line.find("<!-- filter types:") == std::string::npos) {
    }
    ASSERT_TRUE(in.good()) << "no filter type table in the guide";
    std::getline(in, line);  // heading
    std::getline(in, line);  // rule
    std::vector<std::string> rows;
    while (std::getline(in, line) && !line.empty() && line[0] == '|') rows.push_back(line);
    std::vector<std::string> expected;
    for (const vqm::FilterTypeDescription& d : vqm::FilterTypeDescriptions())
        if (d.selectable) expected.push_back(vqm::FilterTypeGuideRow(d));
    EXPECT_EQ(rows, expected);
}

// Each type is one entry, and the entries agree with what the rest of the program asks.
TEST(FilterDesign, EveryTypeHasOneCompleteDescription) {
    std::set<FilterType> seen;
    std::set<std::string> keywords, tokens;
    for (const vqm::FilterTypeDescription& d : vqm::FilterTypeDescriptions()) {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(seen.insert(d.type).second);
        EXPECT_TRUE(tokens.insert(d.token).second);
        EXPECT_EQ(&vqm::DescribeFilterType(d.type), &d);
        // Whatever has a frequency is designed and has a handle.
        EXPECT_EQ(d.frequency, d.design != nullptr);
        EXPECT_EQ(d.frequency, d.handle != vqm::HandleKind::None);
        EXPECT_EQ(d.handle != vqm::HandleKind::None, d.handleLevelDb != nullptr);
        EXPECT_EQ(d.gain,
                  d.handle == vqm::HandleKind::Gain || d.handle == vqm::HandleKind::HalfGain);
        // A keyword reads as one type only.
        if (d.textForm != vqm::TextForm::Sections) {
            std::istringstream words(d.textKeywords);
            for (std::string w; words >> w;) EXPECT_TRUE(keywords.insert(w).second) << w;
        }
        EXPECT_EQ(d.textForm == vqm::TextForm::None, std::string(d.textKeywords).empty());
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(FilterType::Continued) + 1);
    // A handle moved up by some dB asks for the gain that puts it there.
    vqm::FilterParams shelf;
    shelf.type = FilterType::LowShelf;
    shelf.gainDb = 6.0;
    EXPECT_DOUBLE_EQ(vqm::GainFromHandleLevel(shelf.type, vqm::FilterHandleLevelDb(shelf)), 6.0);
    shelf.type = FilterType::Peak;
    EXPECT_DOUBLE_EQ(vqm::GainFromHandleLevel(shelf.type, vqm::FilterHandleLevelDb(shelf)), 6.0);
}

}  // namespace
