#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "coeff/Conversions.h"

namespace {

// "00 80 00 00" <-> bytes, so expectations read like the register dumps they describe.
template <std::size_t N>
std::array<uint8_t, N> Word(const std::string& hex) {
    std::array<uint8_t, N> bytes{};
    std::size_t k = 0;
    for (std::size_t i = 0; i < hex.size() && k < N; i += 3) {
        bytes[k++] = static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

template <std::size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t k = 0; k < N; ++k) {
        if (k > 0) text += ' ';
        text += kDigits[bytes[k] >> 4];
        text += kDigits[bytes[k] & 0x0F];
    }
    return text;
}

// The shortest text that reads back as exactly this double: an exact way to type a value.
std::string Exact(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::array<uint8_t, 4> Word523Of(int64_t n) {
    const auto u = static_cast<uint32_t>(n);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
}

std::array<uint8_t, 8> Word2523Of(int64_t n) {
    const auto u = static_cast<uint64_t>(n);
    std::array<uint8_t, 8> bytes{};
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(u >> (56 - 8 * k));
    return bytes;
}

// Integers of a fixed-point field: every value near the ends, near zero and near the
// single-precision boundary, plus a coarse stride through the rest.
std::vector<int64_t> Sweep(int bits, int64_t stride) {
    const int64_t lo = -(int64_t{1} << (bits - 1));
    const int64_t hi = (int64_t{1} << (bits - 1)) - 1;
    std::vector<int64_t> values;
    for (int64_t v = lo; v <= hi; v += stride) values.push_back(v);
    for (int64_t d = 0; d < 300; ++d) {
        values.push_back(lo + d);
        values.push_back(hi - d);
        values.push_back(d);
        values.push_back(-d);
        values.push_back((int64_t{1} << 24) + d);
        values.push_back(-(int64_t{1} << 24) - d);
    }
    return values;
}

struct TextToWord4 {
    const char* text;
    const char* bytes;
};

TEST(FloatToHex523, ConvertsSaturatesAndTruncates) {
    const TextToWord4 cases[] = {
        {"1", "00 80 00 00"},
        {"-1", "FF 80 00 00"},
        {"0.5", "00 40 00 00"},
        {"0.1", "00 0C CC CC"},
        {"-0.1", "FF F3 33 34"},
        {"2.5", "01 40 00 00"},
        // saturation, also for texts whose number overflows a double
        {"16", "07 FF FF FF"},
        {"1e300", "07 FF FF FF"},
        {"1e400", "07 FF FF FF"},
        {"-16", "F8 00 00 00"},
        {"-20", "F8 00 00 00"},
        {"-1e400", "F8 00 00 00"},
        {"15.99999988", "07 FF FF FE"},
        // truncation toward zero, never rounding or flooring
        {"0.0000001", "00 00 00 00"},
        {"-0.0000001", "00 00 00 00"},
        {"0.0000002", "00 00 00 01"},
        {"-0.0000002", "FF FF FF FF"},
        // texts without a clean number
        {"abc", "00 00 00 00"},
        {"", "00 00 00 00"},
        {"1.5xyz", "00 C0 00 00"},
        {" 2", "01 00 00 00"},
        {"1,5", "00 80 00 00"},
        {"inf", "00 00 00 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(vqm::FloatToHex523(c.text)), c.bytes) << "text \"" << c.text << '"';
    }
}

struct TextToWord8 {
    const char* text;
    const char* bytes;
};

TEST(FloatToHex2523, ConvertsAndSaturatesIn48Bits) {
    const TextToWord8 cases[] = {
        {"1", "00 00 00 00 00 80 00 00"},          {"-1", "FF FF FF FF FF 80 00 00"},
        {"16", "00 00 00 00 08 00 00 00"},         {"-20", "FF FF FF FF F6 00 00 00"},
        {"1e300", "00 00 7F FF FF FF FF FF"},      {"-1e300", "FF FF 80 00 00 00 00 00"},
        {"-0.0000002", "FF FF FF FF FF FF FF FF"}, {"16777215.99999988", "00 00 7F FF FF FF FF FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(vqm::FloatToHex2523(c.text)), c.bytes) << "text \"" << c.text << '"';
    }
}

struct WordToText4 {
    const char* bytes;
    const char* text;
};

TEST(HexToFloat523, ShowsTheSinglePrecisionValueWithEightDecimals) {
    const WordToText4 cases[] = {
        {"00 80 00 00", "1.00000000"},
        {"FF 80 00 00", "-1.00000000"},
        {"0F 80 00 00", "-1.00000000"},
        {"10 80 00 00", "1.00000000"},
        {"08 00 00 00", "-16.00000000"},
        {"07 FF FF FF", "16.00000000"},
        {"00 00 00 01", "0.00000012"},
        {"0F FF FF FF", "-0.00000012"},
        {"00 CC CC CC", "1.59999990"},
        {"00 00 00 00", "0.00000000"},
        // above 2.0 the 24-bit significand rounds to nearest, ties to even
        {"01 00 00 01", "2.00000000"},
        {"01 00 00 03", "2.00000048"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::HexToFloat523(Word<4>(c.bytes)), c.text) << "word " << c.bytes;
    }
}

struct WordToText8 {
    const char* bytes;
    const char* text;
};

TEST(HexToFloat2523, ReadsBits47To0) {
    const WordToText8 cases[] = {
        {"00 00 00 00 00 80 00 00", "1.00000000"},
        {"00 00 80 00 00 00 00 00", "-16777216.00000000"},
        {"00 00 7F FF FF FF FF FF", "16777216.00000000"},
        {"00 00 00 00 C0 00 00 00", "384.00000000"},
        {"FF FF FF FF FF 80 00 00", "-1.00000000"},
        {"12 34 00 00 00 80 00 00", "1.00000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::HexToFloat2523(Word<8>(c.bytes)), c.text) << "word " << c.bytes;
    }
}

TEST(FixedToFloatText, ReadsAnyFieldWidthAndSkip) {
    const uint8_t bytes[] = {0xAB, 0xF8};
    // One byte's low nibble as a signed 4-bit integer: 0xB = -5.
    EXPECT_EQ(vqm::FixedToFloatText(bytes, 1, 4, 0, 1), "-5.00000000");
    // 0xF8 as 1.7: -8 / 128.
    EXPECT_EQ(vqm::FixedToFloatText(bytes + 1, 1, 1, 7, 0), "-0.06250000");
    EXPECT_EQ(vqm::FixedToFloatText(bytes, 2, 8, 0, 2), "-8.00000000");
}

TEST(DecibelText, UsesTheMagnitudeOfTheDisplayedValue) {
    const WordToText4 cases[] = {
        {"00 80 00 00", "0.00000000"},
        {"00 40 00 00", "-6.02059991"},
        {"FF 80 00 00", "0.00000000"},
        {"00 00 00 00", "Negative Infinity"},
        {"10 00 00 00", "Negative Infinity"},
        // from the displayed 16.0 and 0.00000012, not from the exact values
        {"07 FF FF FF", "24.08239965"},
        {"0F FF FF FF", "-138.41637508"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::DecibelText(Word<4>(c.bytes)), c.text) << "word " << c.bytes;
    }
}

TEST(Hex523ToDecibels, GivesTheMarkerOnlyForZero) {
    EXPECT_EQ(vqm::Hex523ToDecibels(Word<4>("00 00 00 00")), 67108864.0);
    EXPECT_EQ(vqm::Hex523ToDecibels(Word<4>("F0 00 00 00")), vqm::kZeroCoefficientMarker);
    EXPECT_LT(vqm::Hex523ToDecibels(Word<4>("00 00 00 01")), -100.0);
}

TEST(Word523Value, ReadsBits27To0ExactlyAndIgnoresTheTopNibble) {
    struct Case {
        const char* word;
        double value;
    };
    const Case cases[] = {
        {"00 80 00 00", 1.0},
        {"FF 80 00 00", -1.0},
        {"F8 00 00 00", -16.0},
        {"07 FF FF FF", 16.0 - std::ldexp(1.0, -23)},
        {"00 00 00 01", std::ldexp(1.0, -23)},
        {"0F FF FF FF", -std::ldexp(1.0, -23)},
        {"30 80 00 00", 1.0},
        {"7F 40 00 00", -1.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vqm::Word523Value(Word<4>(c.word).data()), c.value) << c.word;
}

TEST(DecibelsToLinear, GivesThePositiveCoefficient) {
    const struct {
        const char* decibels;
        const char* linear;
    } cases[] = {
        {"0", "1"},     {"-6", "0.501187233627272"}, {"6", "1.99526231496888"}, {"-20", "0.1"},
        {"20dB", "10"}, {"Negative Infinity", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::FormatGeneral(vqm::DecibelsToLinear(c.decibels)), c.linear)
            << "decibels \"" << c.decibels << '"';
    }
}

TEST(HexPairToByte, ReadsTheFirstTwoCharactersAnyNonHexAsZero) {
    const struct {
        const char* text;
        int byte;
    } cases[] = {
        {"5", 0x50},  {"g7", 0x07}, {"", 0x00},   {"1ff", 0x1F}, {"A0", 0xA0},
        {"a0", 0xA0}, {"fF", 0xFF}, {"-1", 0x01}, {" 9", 0x09},  {"9 ", 0x90},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::HexPairToByte(c.text), c.byte) << "text \"" << c.text << '"';
    }
}

TEST(HexDigitValue, RangeEdgesAndNeighbours) {
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15},   {'A', 10},   {'F', 15},
        {'/', 0}, {':', 0}, {'@', 0},  {'G', 0},    {'`', 0},    {'g', 0},
        {' ', 0}, {'-', 0}, {'\0', 0}, {'\x80', 0}, {'\xff', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::HexDigitValue(c.c), c.value) << "character code " << int(c.c);
    }
}

TEST(ByteToHexPair, EveryByteIsTwoLowerCaseDigitsThatReadBackInEitherCase) {
    EXPECT_EQ(vqm::ByteToHexPair(0x0A), "0a");
    EXPECT_EQ(vqm::ByteToHexPair(0x00), "00");
    EXPECT_EQ(vqm::ByteToHexPair(0xFF), "ff");
    for (int b = 0; b < 256; ++b) {
        const std::string pair = vqm::ByteToHexPair(static_cast<uint8_t>(b));
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair.find_first_of("ABCDEF"), std::string::npos) << pair;
        std::string upper = pair;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(vqm::HexPairToByte(pair), b);
        EXPECT_EQ(vqm::HexPairToByte(upper), b);
    }
}

TEST(ParseDecimal, CLibrarySyntaxWithDotAsDecimalPoint) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0.0},
        {"abc", 0.0},
        {"  2", 2.0},
        {"\t\n-3.5", -3.5},
        {"+4", 4.0},
        {"1.5xyz", 1.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"-.25", -0.25},
        {".", 0.0},
        {"-", 0.0},
        {"+.e3", 0.0},
        {"1e3", 1000.0},
        {"1E-3", 0.001},
        {"2.5e+2x", 250.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1e-x", 1.0},
        {"1,5", 1.0},
        {"1 5", 1.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"0x10", 0.0},
        {"- 1", 0.0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"100e307", inf},
        {"1e-400", 0.0},
        {"0.001e-321", 0.0},
        {"4e-320", 4e-320},
        {"1e99999999999999999999", inf},
        {"0.000000000000000000000000000001e31", 10.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::ParseDecimal(c.text), c.value) << "text \"" << c.text << '"';
    }
    EXPECT_TRUE(std::signbit(vqm::ParseDecimal("-1e-400")));
}

TEST(FormatGeneral, FifteenDigitsFixedOrExponentForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {-0.25, "-0.25"},
        {0.501187233627272, "0.501187233627272"},
        {1e-7, "1E-7"},
        {1.5e20, "1.5E20"},
        {-2.5e-6, "-2.5E-6"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.000001, "1E-6"},
        {18.0, "18"},
        {17.75, "17.75"},
        {-127.0, "-127"},
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {-2.0 / 3.0, "-0.666666666666667"},
        {1e14, "100000000000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1e-300, "1E-300"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::FormatGeneral(c.value), c.text) << "value " << Exact(c.value);
    }
}

TEST(ByteBoxes, DecimalToBoxesWritesLowerCasePairs) {
    std::array<std::string, 4> boxes{"x", "x", "x", "x"};
    const auto bytes = vqm::FloatToHexBoxes523("-0.1", boxes);
    EXPECT_EQ(boxes, (std::array<std::string, 4>{"ff", "f3", "33", "34"}));
    EXPECT_EQ(Hex(bytes), "FF F3 33 34");

    std::array<std::string, 8> rows;
    const auto wide = vqm::FloatToHexBoxes2523("-1", rows);
    EXPECT_EQ(rows, (std::array<std::string, 8>{"ff", "ff", "ff", "ff", "ff", "80", "00", "00"}));
    EXPECT_EQ(Hex(wide), "FF FF FF FF FF 80 00 00");
}

TEST(ByteBoxes, BoxesToDecimalReadsLenientlyAndDropsBits31To28) {
    const struct {
        std::array<std::string, 4> boxes;
        const char* bytes;
        const char* decimal;
    } cases[] = {
        {{"5", "g7", "", "1ff"}, "00 07 00 1F", "0.05469120"},
        {{"F0", "80", "00", "00"}, "00 80 00 00", "1.00000000"},
        {{"ff", "80", "00", "00"}, "0F 80 00 00", "-1.00000000"},
        {{"", "", "", ""}, "00 00 00 00", "0.00000000"},
    };
    for (const auto& c : cases) {
        std::string decimal = "unchanged";
        EXPECT_EQ(Hex(vqm::HexBoxesToFloat523(c.boxes, decimal)), c.bytes);
        EXPECT_EQ(decimal, c.decimal);
    }

    std::array<std::string, 8> rows{"ff", "ff", "80", "00", "00", "00", "00", "00"};
    std::string decimal;
    EXPECT_EQ(Hex(vqm::HexBoxesToFloat2523(rows, decimal)), "0F FF 80 00 00 00 00 00");
    EXPECT_EQ(decimal, "-16777216.00000000");
}

// Restores the C locale however the test ends.
class LocaleGuard {
  public:
    ~LocaleGuard() { std::setlocale(LC_ALL, "C"); }
};

TEST(Locale, ResultsDoNotDependOnTheProcessLocale) {
    LocaleGuard guard;
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    EXPECT_EQ(vqm::ParseDecimal("1.5"), 1.5);
    EXPECT_EQ(vqm::ParseDecimal("1,5"), 1.0);
    EXPECT_EQ(Hex(vqm::FloatToHex523("0.5")), "00 40 00 00");
    EXPECT_EQ(Hex(vqm::FloatToHex2523("-1")), "FF FF FF FF FF 80 00 00");
    EXPECT_EQ(vqm::HexToFloat523(Word<4>("00 CC CC CC")), "1.59999990");
    EXPECT_EQ(vqm::DecibelText(Word<4>("00 40 00 00")), "-6.02059991");
    EXPECT_EQ(vqm::FormatCoefficient(-1234.5), "-1234.50000000");
    EXPECT_EQ(vqm::FormatGeneral(-0.25), "-0.25");
    EXPECT_EQ(vqm::FormatGeneral(1.5e20), "1.5E20");
    EXPECT_EQ(vqm::FormatGeneral(vqm::DecibelsToLinear("-6")), "0.501187233627272");
}

// Every 5.23 value typed exactly gives its word; typed with up to a step's fraction more
// magnitude it still gives that word, because the conversion truncates toward zero.
TEST(RoundTrip, ExactDecimalOf523ValueGivesItsWord) {
    for (const int64_t v : Sweep(28, 9973)) {
        const double value = std::ldexp(static_cast<double>(v), -23);
        const auto word = Word523Of(v);
        ASSERT_EQ(Hex(vqm::FloatToHex523(Exact(value))), Hex(word)) << "integer " << v;
        const double away = v < 0 ? -0.999 : 0.999;
        ASSERT_EQ(Hex(vqm::FloatToHex523(Exact(std::ldexp(v + away, -23)))), Hex(word))
            << "integer " << v;
    }
}

TEST(RoundTrip, ExactDecimalOf2523ValueGivesItsWord) {
    for (const int64_t v : Sweep(48, 9973LL * 104729LL)) {
        const double value = std::ldexp(static_cast<double>(v), -23);
        ASSERT_EQ(Hex(vqm::FloatToHex2523(Exact(value))), Hex(Word2523Of(v))) << "integer " << v;
    }
}

// The display text is the single-precision value correctly rounded to eight decimals,
// whatever bits 31-28 hold.
TEST(RoundTrip, DisplayTextIsTheRoundedValue) {
    for (const int64_t v : Sweep(28, 9973)) {
        auto word = Word523Of(v);
        const std::string text = vqm::HexToFloat523(word);
        const double single = static_cast<float>(std::ldexp(static_cast<double>(v), -23));
        ASSERT_LE(std::fabs(vqm::ParseDecimal(text) - single), 0.5e-8 + 1e-15)
            << "integer " << v << " shown as " << text;
        for (int top = 0; top < 16; ++top) {
            word[0] = static_cast<uint8_t>((top << 4) | (word[0] & 0x0F));
            ASSERT_EQ(vqm::HexToFloat523(word), text) << "integer " << v << " top " << top;
        }
    }
}

// Going through the decimal display and back (what the gain and loudness windows do) may
// lose the last step of a value below 2.0, but only toward zero and never more than one.
TEST(RoundTrip, DisplayAndBackMovesAtMostOneStepTowardZero) {
    int changed = 0;
    for (const int64_t v : Sweep(28, 9973)) {
        if (std::llabs(v) >= (int64_t{1} << 24)) continue;
        const auto back = vqm::FloatToHex523(vqm::HexToFloat523(Word523Of(v)));
        const int64_t towardZero = v > 0 ? v - 1 : (v < 0 ? v + 1 : v);
        const std::string got = Hex(back);
        ASSERT_TRUE(got == Hex(Word523Of(v)) || got == Hex(Word523Of(towardZero)))
            << "integer " << v << " came back as " << got;
        if (got != Hex(Word523Of(v))) ++changed;
    }
    EXPECT_GT(changed, 0);
}

}  // namespace
