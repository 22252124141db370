// The biquad response behind the EQ graph: stability, the direct evaluation, the fast
// cascade against an exact evaluation, reading the panel's boxes, and thinning the curve
// for the chart.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "coeff/BiquadResponse.h"

using vqm::BiquadBoxes;
using vqm::BiquadCoefficients;
using vqm::CascadeResponse;
using vqm::CascadeResponseReference;
using vqm::MagnitudeResponse;

namespace {

using Sections = std::vector<BiquadCoefficients>;

const BiquadCoefficients kPassThrough{1.0, 0.0, 0.0, 0.0, 0.0};

// Audio-EQ cookbook sections in the chip's sense (denominator 1 - a1 z^-1 - a2 z^-2).
BiquadCoefficients FromCookbook(double b0, double b1, double b2, double a0, double a1,
                                double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0};
}

BiquadCoefficients Peaking(double f0, double gainDb, double q, double fs) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * f0 / fs;
    const double alpha = std::sin(w0) / (2.0 * q);
    return FromCookbook(1.0 + alpha * a, -2.0 * std::cos(w0), 1.0 - alpha * a, 1.0 + alpha / a,
                        -2.0 * std::cos(w0), 1.0 - alpha / a);
}

BiquadCoefficients LowPass(double f0, double q, double fs) {
    const double w0 = 2.0 * M_PI * f0 / fs;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    return FromCookbook((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c,
                        1.0 - alpha);
}

BiquadCoefficients LowShelf(double f0, double gainDb, double fs) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * f0 / fs;
    const double c = std::cos(w0);
    const double root = 2.0 * std::sqrt(a) * std::sin(w0) / (2.0 * M_SQRT1_2);
    return FromCookbook(a * ((a + 1) - (a - 1) * c + root), 2 * a * ((a - 1) - (a + 1) * c),
                        a * ((a + 1) - (a - 1) * c - root), (a + 1) + (a - 1) * c + root,
                        -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - root);
}

// Poles at radius r and angle f0, zeros at the origin, gain 1 - r so peaks stay moderate.
BiquadCoefficients Resonator(double r, double f0, double fs) {
    const double theta = 2.0 * M_PI * f0 / fs;
    return {1.0 - r, 0.0, 0.0, 2.0 * r * std::cos(theta), -r * r};
}

// As the panel would hand the coefficients over: through a 5.23 word and its 8-decimal
// display text, which is where every graphed coefficient comes from.
double AsDisplayed(double x) {
    const double word = std::trunc(x * 8388608.0) / 8388608.0;
    char text[32];
    std::snprintf(text, sizeof text, "%2.8f", static_cast<double>(static_cast<float>(word)));
    return std::strtod(text, nullptr);
}

BiquadCoefficients Displayed(const BiquadCoefficients& c) {
    return {AsDisplayed(c.b0), AsDisplayed(c.b1), AsDisplayed(c.b2), AsDisplayed(c.a1),
            AsDisplayed(c.a2)};
}

// The exact yardstick: the direct formula in long double, sines and cosines per point.
long double ExactDecibels(const Sections& sections, double fs, int k) {
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double w = 2.0L * pi * (k + 1) / static_cast<long double>(fs);
    const std::complex<long double> z1(std::cos(w), -std::sin(w));
    const std::complex<long double> z2(std::cos(2.0L * w), -std::sin(2.0L * w));
    std::complex<long double> h = 1.0L;
    for (const BiquadCoefficients& c : sections) {
        const long double b0 = c.b0, b1 = c.b1, b2 = c.b2, p = -c.a1, q = -c.a2;
        h *= (b0 + b1 * z1 + b2 * z2) / (1.0L + p * z1 + q * z2);
    }
    return 20.0L * std::log10(std::abs(h));
}

// The largest difference in dB between the fast cascade and the exact yardstick;
// infinity when a point is finite in one and not in the other.
double WorstError(const Sections& sections, double fs) {
    const MagnitudeResponse fast = CascadeResponse(sections, fs);
    double worst = 0.0;
    for (int k = 0; k < static_cast<int>(fast.decibels.size()); ++k) {
        const long double exact = ExactDecibels(sections, fs, k);
        const double got = fast.decibels[static_cast<size_t>(k)];
        if (!std::isfinite(exact) || !std::isfinite(got)) {
            if (static_cast<double>(exact) != got) return HUGE_VAL;
            continue;
        }
        worst = std::max(worst, static_cast<double>(std::fabs(got - exact)));
    }
    return worst;
}

}  // namespace

TEST(BiquadResponse, PointCountIsHalfTheRateInWholeHertz) {
    const struct {
        double fs;
        int points;
    } cases[] = {{48000.0, 24000}, {44100.0, 22050}, {192000.0, 96000}, {176400.0, 88200},
                 {0.0, 0},         {-48000.0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::ResponsePointCount(c.fs), c.points) << c.fs;
        const MagnitudeResponse fast = CascadeResponse({kPassThrough}, c.fs);
        ASSERT_EQ(fast.frequencies.size(), static_cast<size_t>(c.points)) << c.fs;
        ASSERT_EQ(fast.decibels.size(), static_cast<size_t>(c.points)) << c.fs;
        if (c.points > 0) {
            EXPECT_EQ(fast.frequencies.front(), 1.0);
            EXPECT_EQ(fast.frequencies.back(), c.points);
        }
    }
}

TEST(BiquadResponse, AKeptResultIsRefilledWholly) {
    MagnitudeResponse kept;
    CascadeResponse({{1.0, 0.0, 0.0, 1.0, 0.0}}, 192000.0, kept);
    ASSERT_TRUE(kept.unstable);
    const Sections peak{Peaking(1000.0, 6.0, 1.0, 44100.0)};
    CascadeResponse(peak, 44100.0, kept);
    const MagnitudeResponse fresh = CascadeResponse(peak, 44100.0);
    EXPECT_FALSE(kept.unstable);
    EXPECT_EQ(kept.frequencies, fresh.frequencies);
    EXPECT_EQ(kept.decibels, fresh.decibels);
}

TEST(BiquadResponse, DirectEvaluationFillsEveryWholeFrequency) {
    std::vector<double> f;
    std::vector<std::complex<double>> h;
    EXPECT_FALSE(vqm::EvaluateBiquad(kPassThrough, 44100.0, 22050, f, h));
    ASSERT_EQ(f.size(), 22050u);
    ASSERT_EQ(h.size(), 22050u);
    EXPECT_EQ(f[0], 1.0);
    EXPECT_EQ(f[22049], 22050.0);
    // A pure delay b1 = 1: |H| = 1 and phase -w, so the sign convention of z^-1 shows.
    vqm::EvaluateBiquad({0.0, 1.0, 0.0, 0.0, 0.0}, 48000.0, 24000, f, h);
    EXPECT_NEAR(std::arg(h[11999]), -M_PI / 2.0, 1e-12);  // 12 kHz is a quarter turn
}

TEST(BiquadResponse, FlatGainsGiveFlatLevels) {
    const struct {
        double b0;
        double decibels;
    } cases[] = {{1.0, 0.0}, {0.5, -6.0206}, {2.0, 6.0206}, {-1.0, 0.0}};
    for (const auto& c : cases) {
        const Sections sections{{c.b0, 0.0, 0.0, 0.0, 0.0}};
        for (const MagnitudeResponse& r :
             {CascadeResponse(sections, 48000.0), CascadeResponseReference(sections, 48000.0)}) {
            EXPECT_FALSE(r.unstable);
            for (double d : r.decibels) ASSERT_NEAR(d, c.decibels, 5e-5) << c.b0;
        }
    }
}

TEST(BiquadResponse, PolesOnOrOutsideTheUnitCircleAreUnstable) {
    const struct {
        double a1;
        double a2;
        bool unstable;
        const char* poles;
    } cases[] = {
        {1.0, 0.0, true, "1 and 0"},
        {0.5, 0.0, false, "0.5 and 0"},
        {0.0, -1.0, true, "+j and -j"},
        {-1.0, 0.0, true, "-1 and 0"},
        {0.0, 1.0, true, "+1 and -1"},
        {1.5, -0.5, true, "1 and 0.5"},
        {-0.3, 1.2, true, "0.96 and -1.26"},
        {2.0 * std::cos(0.7), -1.0, true, "e^(+-0.7j)"},
        {2.0 * std::cos(2.9), -1.0, true, "e^(+-2.9j)"},
        {2.0 * std::cos(1.1), -1.0000001, true, "just outside"},
        {2.0 * 0.9999 * std::cos(0.3), -0.9999 * 0.9999, false, "radius 0.9999"},
        {1.9, -0.9025, false, "double pole at 0.95"},
        {2.0, -1.0, true, "double pole at 1"},
        {0.0, 0.0, false, "both at 0"},
    };
    for (const auto& c : cases) {
        const BiquadCoefficients bq{1.0, 0.0, 0.0, c.a1, c.a2};
        EXPECT_EQ(vqm::IsUnstableBiquad(bq), c.unstable) << c.poles;
        std::vector<double> f;
        std::vector<std::complex<double>> h;
        EXPECT_EQ(vqm::EvaluateBiquad(bq, 48000.0, 16, f, h), c.unstable) << c.poles;
        EXPECT_EQ(CascadeResponse({kPassThrough, bq, kPassThrough}, 48000.0).unstable, c.unstable)
            << c.poles;
    }
}

TEST(BiquadResponse, FastCascadeMatchesExactEvaluationWithin1e8Decibels) {
    const struct {
        const char* what;
        Sections sections;
        double fs;
    } cases[] = {
        {"peaking 1 kHz", {Peaking(1000.0, 6.0, 1.0, 48000.0)}, 48000.0},
        {"peaking 1 kHz at 44.1k", {Displayed(Peaking(1000.0, -9.0, 2.0, 44100.0))}, 44100.0},
        {"resonator r = 1 - 1e-5 at 3 kHz", {Resonator(1.0 - 1e-5, 3000.0, 48000.0)}, 48000.0},
        {"resonator r = 1 - 1e-5 at 21 kHz", {Resonator(1.0 - 1e-5, 21000.0, 48000.0)}, 48000.0},
        {"resonator r = 1 - 1e-6 at 47 Hz", {Resonator(1.0 - 1e-6, 47.3, 48000.0)}, 48000.0},
        // The tightest pole a 5.23 a2 allows: q = 1 - 2^-23.
        {"closest 5.23 pole", {{1e-4, 0.0, 0.0, AsDisplayed(1.2), AsDisplayed(-(1.0 - 1.0 / 8388608.0))}},
         48000.0},
        {"peaking 20 Hz at 192k", {Displayed(Peaking(20.0, 12.0, 4.0, 192000.0))}, 192000.0},
        {"low-pass 10 Hz at 192k", {LowPass(10.0, 0.707, 192000.0)}, 192000.0},
        {"low shelf 30 Hz at 192k", {LowShelf(30.0, -10.0, 192000.0)}, 192000.0},
        {"zeros on the circle", {{1.0, -2.0 * std::cos(0.5), 1.0, 0.0, 0.0}}, 48000.0},
        {"all-zero numerator", {{0.0, 0.0, 0.0, 0.5, -0.25}}, 48000.0},
        {"seven sections at 48k",
         {Peaking(60.0, 4.0, 0.8, 48000.0), Peaking(250.0, -3.0, 1.5, 48000.0),
          Peaking(1000.0, 2.0, 2.0, 48000.0), Peaking(3000.0, -6.0, 4.0, 48000.0),
          Peaking(8000.0, 5.0, 1.0, 48000.0), LowShelf(100.0, 6.0, 48000.0),
          Resonator(1.0 - 1e-4, 15000.0, 48000.0)},
         48000.0},
        {"seven sections at 192k",
         {Displayed(Peaking(20.0, 10.0, 3.0, 192000.0)), Displayed(LowPass(15.0, 2.0, 192000.0)),
          Displayed(Peaking(400.0, -12.0, 8.0, 192000.0)), Displayed(LowShelf(40.0, 6.0, 192000.0)),
          Displayed(Peaking(12000.0, 3.0, 1.0, 192000.0)),
          Displayed(Peaking(80000.0, -4.0, 2.0, 192000.0)),
          Displayed(Resonator(1.0 - 1e-4, 90000.0, 192000.0))},
         192000.0},
        {"seven sections, one all-zero", {Peaking(1000.0, 6.0, 1.0, 48000.0), {0.0, 0.0, 0.0, 0.0, 0.0},
          kPassThrough, kPassThrough, kPassThrough, kPassThrough, kPassThrough}, 48000.0},
    };
    for (const auto& c : cases) {
        EXPECT_LE(WorstError(c.sections, c.fs), 1e-8) << c.what;
    }
}

TEST(BiquadResponse, ZeroMagnitudeIsMinusInfinityAndLeftOffTheChart) {
    const Sections silent{{0.0, 0.0, 0.0, 0.0, 0.0}};
    for (const MagnitudeResponse& r :
         {CascadeResponse(silent, 48000.0), CascadeResponseReference(silent, 48000.0)}) {
        for (double d : r.decibels) ASSERT_EQ(d, -HUGE_VAL);
        EXPECT_TRUE(vqm::DecimateLogSeries(r.frequencies, r.decibels, 1.0, 24000.0, 500).empty());
    }
}

TEST(BiquadResponse, BoxesReadThroughTheirDisplayTextIgnoringTheTopNibble) {
    const auto boxes = [](const char* b0, const char* b1, const char* b2, const char* a1,
                          const char* a2) {
        BiquadBoxes out;
        const char* rows[] = {b0, b1, b2, a1, a2};
        for (size_t r = 0; r < 5; ++r) {
            for (size_t i = 0; i < 4; ++i) out[4 * r + i] = std::string(rows[r] + 3 * i, 2);
        }
        return out;
    };
    const struct {
        BiquadBoxes boxes;
        BiquadCoefficients expected;
        const char* a2Text;
    } cases[] = {
        // The start-up boxes: "f0" on top of every row reads as zero.
        {boxes("f0 00 00 00", "f0 00 00 00", "f0 00 00 00", "f0 00 00 00", "f0 00 00 00"),
         {0.0, 0.0, 0.0, 0.0, 0.0}, "0.00000000"},
        {boxes("00 40 00 00", "00 00 00 00", "00 00 00 00", "00 80 00 00", "ff 80 00 00"),
         {0.5, 0.0, 0.0, 1.0, -1.0}, "-1.00000000"},
        // 0.1 as a 5.23 word is 0.0999999; the display keeps eight decimals of it.
        {boxes("10 80 00 00", "00 0c cc cc", "ff f3 33 34", "07 ff ff ff", "08 00 00 00"),
         {1.0, 0.09999990, -0.09999990, 16.0, -16.0}, "-16.00000000"},
    };
    for (const auto& c : cases) {
        std::string dummy = "untouched";
        const BiquadCoefficients got = vqm::ReadBiquadBoxes(c.boxes, dummy);
        EXPECT_EQ(got.b0, c.expected.b0);
        EXPECT_EQ(got.b1, c.expected.b1);
        EXPECT_EQ(got.b2, c.expected.b2);
        EXPECT_EQ(got.a1, c.expected.a1);
        EXPECT_EQ(got.a2, c.expected.a2);
        EXPECT_EQ(dummy, c.a2Text);
    }
}

TEST(ChartDecimation, KeepsEachLogColumnsLowestAndHighestInOrder) {
    // Ten points over 1..10 in two columns split at sqrt(10) = 3.16: 1, 2, 3 | 4 .. 10.
    const std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> y{5, 9, 1, 0, HUGE_VAL, 7, -3, nan, 2, -HUGE_VAL};
    const auto got = vqm::DecimateLogSeries(x, y, 1.0, 10.0, 2);
    const std::vector<std::pair<double, double>> expected{{2, 9}, {3, 1}, {6, 7}, {7, -3}};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, expected[i].first) << i;
        EXPECT_EQ(got[i].y, expected[i].second) << i;
    }
}

TEST(ChartDecimation, AWholeResponseShrinksToTheColumnsAndKeepsItsExtremes) {
    const Sections sections{Peaking(1000.0, 12.0, 4.0, 192000.0),
                            Peaking(30000.0, -20.0, 2.0, 192000.0)};
    const MagnitudeResponse r = CascadeResponse(sections, 192000.0);
    const int columns = 700;
    const auto points = vqm::DecimateLogSeries(r.frequencies, r.decibels, 1.0, 96000.0, columns);
    ASSERT_LE(points.size(), 2u * columns);
    ASSERT_GE(points.size(), static_cast<size_t>(columns));  // the low columns are sparse
    double top = -HUGE_VAL, bottom = HUGE_VAL;
    for (double d : r.decibels) top = std::max(top, d), bottom = std::min(bottom, d);
    double keptTop = -HUGE_VAL, keptBottom = HUGE_VAL;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            ASSERT_GT(points[i].x, points[i - 1].x);
        }
        // Every kept point is a point of the curve.
        const size_t k = static_cast<size_t>(points[i].x) - 1;
        ASSERT_EQ(points[i].x, r.frequencies[k]);
        ASSERT_EQ(points[i].y, r.decibels[k]);
        keptTop = std::max(keptTop, points[i].y);
        keptBottom = std::min(keptBottom, points[i].y);
    }
    EXPECT_EQ(keptTop, top);
    EXPECT_EQ(keptBottom, bottom);
}

// The chart's cascade after a run of edits, kept from one edit to the next, against the
// whole cascade computed afresh: the same levels at every whole hertz and the same thinned
// curve, while a row dragged again and again costs one section.
TEST(CascadePowers, EditsGiveTheLevelsOfAFreshEvaluation) {
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    for (double fs : rates) {
        Sections sections{Displayed(Peaking(20.0, 10.0, 3.0, fs)),  Displayed(LowPass(15.0, 2.0, fs)),
                          Displayed(Peaking(400.0, -12.0, 8.0, fs)), Displayed(LowShelf(40.0, 6.0, fs)),
                          Displayed(Peaking(12000.0, 3.0, 1.0, fs)), kPassThrough,
                          Displayed(Resonator(1.0 - 1e-4, 0.45 * fs, fs))};
        // Each step: which rows change (the rest stay) and the sections evaluated for it.
        const struct {
            std::vector<int> rows;
            int evaluated;
        } steps[] = {
            {{}, 7},      // the first evaluation
            {{2}, 7},     // a new row is edited: the other six are kept as a product
            {{2}, 1},     // the same row again
            {{2}, 1},
            {{}, 0},      // nothing changed
            {{4}, 7},     // another row
            {{4}, 1},
            {{3, 4}, 7},  // a two-section filter
            {{3, 4}, 2},
            {{4}, 2},     // one of its two: both are evaluated against the kept five
            {{0, 6}, 7},
        };
        vqm::CascadePowers powers;
        int edit = 0;
        for (const auto& step : steps) {
            for (int row : step.rows) {
                ++edit;
                sections[static_cast<size_t>(row)] =
                    Displayed(Peaking(100.0 * (row + 1) * (1.0 + 0.01 * edit), 1.0 + 0.5 * edit, 1.0 + row, fs));
            }
            powers.Update(sections, fs);
            EXPECT_EQ(powers.SectionsEvaluated(), step.evaluated) << fs << " Hz, edit " << edit;
            const MagnitudeResponse fresh = CascadeResponse(sections, fs);
            ASSERT_EQ(powers.Numerator().size(), fresh.decibels.size());
            double worst = 0.0;
            for (size_t k = 0; k < fresh.decibels.size(); ++k) {
                const double db = 10.0 * std::log10(powers.Numerator()[k] / powers.Denominator()[k]);
                worst = std::max(worst, std::fabs(db - fresh.decibels[k]));
            }
            EXPECT_LE(worst, 1e-9) << fs << " Hz, edit " << edit;
            const auto expected = vqm::DecimateLogSeries(fresh.frequencies, fresh.decibels, 10.0, fs / 2.0, 832);
            const auto got = vqm::DecimateLogPowerSeries(powers.Numerator(), powers.Denominator(), 10.0, fs / 2.0, 832);
            ASSERT_EQ(got.size(), expected.size()) << fs << " Hz, edit " << edit;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].x, expected[i].x) << fs << " Hz, edit " << edit << ", point " << i;
                ASSERT_NEAR(got[i].y, expected[i].y, 1e-9) << fs << " Hz, edit " << edit << ", point " << i;
            }
        }
        // Another rate or another number of sections starts afresh.
        powers.Update(sections, fs * 2.0);
        EXPECT_EQ(powers.SectionsEvaluated(), 7);
        EXPECT_EQ(powers.Numerator().size(), static_cast<size_t>(fs));
        sections.pop_back();
        powers.Update(sections, fs * 2.0);
        EXPECT_EQ(powers.SectionsEvaluated(), 6);
    }
}

// Points without a finite level are left out of the power series as out of the decibels:
// a zero on the circle, an all-zero numerator, a pole on an evaluated frequency.
TEST(CascadePowers, PointsWithoutAFiniteLevelAreLeftOffAsBefore) {
    const Sections cases[] = {
        {{1.0, -2.0 * std::cos(2.0 * M_PI * 1000.0 / 48000.0), 1.0, 0.0, 0.0}},  // zero at 1 kHz
        {{0.0, 0.0, 0.0, 0.5, -0.25}},
        {{1.0, 0.0, 0.0, 2.0 * std::cos(2.0 * M_PI * 3000.0 / 48000.0), -1.0}},  // pole at 3 kHz
        {LowPass(2000.0, 0.7, 48000.0)},  // a double zero at fs/2
        {kPassThrough},
    };
    for (const Sections& sections : cases) {
        vqm::CascadePowers powers;
        powers.Update(sections, 48000.0);
        const MagnitudeResponse fresh = CascadeResponse(sections, 48000.0);
        EXPECT_EQ(powers.Unstable(), fresh.unstable);
        for (int columns : {1, 100, 832, 30000}) {
            const auto expected = vqm::DecimateLogSeries(fresh.frequencies, fresh.decibels, 10.0, 24000.0, columns);
            const auto got = vqm::DecimateLogPowerSeries(powers.Numerator(), powers.Denominator(), 10.0, 24000.0, columns);
            ASSERT_EQ(got.size(), expected.size()) << columns;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].x, expected[i].x);
                EXPECT_EQ(got[i].y, expected[i].y);  // the same figures in the same order
            }
        }
    }
}

// Points dropped from a wide line lie on the line that is drawn: each within the tolerance
// of the kept segment around it; corners, ends and anything further off stay.
TEST(ChartDecimation, PointsOnTheLineAreDroppedAndNothingElse) {
    const double tolerance = 1.0 / 128.0;
    auto polyline = [](int n, auto y) {
        std::vector<vqm::ChartPoint> p;
        for (int i = 0; i < n; ++i) p.push_back({44.0 + 0.7 * i, y(i)});
        return p;
    };
    const struct {
        const char* what;
        std::vector<vqm::ChartPoint> points;
        size_t most;   // at most this many points kept
        size_t least;  // at least
    } cases[] = {
        {"straight", polyline(1000, [](int i) { return 100.0 + 0.3 * i; }), 17, 2},
        {"flat, clamped", polyline(500, [](int) { return 338.0; }), 9, 2},
        {"gentle curve", polyline(800, [](int i) { return 150.0 + 40.0 * std::sin(i / 300.0); }), 400, 13},
        {"zigzag of two pixels", polyline(300, [](int i) { return 200.0 + 2.0 * (i % 2); }), 300, 300},
        {"a corner", {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}, 3, 3},
        {"two points", {{0, 0}, {5, 5}}, 2, 2},
        {"turning back", {{0, 0}, {4, 0}, {2, 0}, {6, 0}}, 4, 4},  // stays inside the segment only
    };
    for (const auto& c : cases) {
        const std::vector<vqm::ChartPoint> kept = vqm::DropPointsOnTheLine(c.points, tolerance);
        EXPECT_LE(kept.size(), c.most) << c.what;
        EXPECT_GE(kept.size(), c.least) << c.what;
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front().x, c.points.front().x) << c.what;
        EXPECT_EQ(kept.back().x, c.points.back().x) << c.what;
        // Walk the input: every point is a kept one or lies on the kept segment around it.
        size_t segment = 0;
        for (size_t i = 0; i < c.points.size(); ++i) {
            const vqm::ChartPoint& p = c.points[i];
            if (segment + 1 < kept.size() && p.x == kept[segment + 1].x && p.y == kept[segment + 1].y) {
                ++segment;
                continue;
            }
            if (p.x == kept[segment].x && p.y == kept[segment].y) continue;
            ASSERT_LT(segment + 1, kept.size()) << c.what;
            const vqm::ChartPoint& a = kept[segment];
            const vqm::ChartPoint& b = kept[segment + 1];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const double across = std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / length;
            EXPECT_LE(across, tolerance) << c.what << ", point " << i;
        }
    }
}
