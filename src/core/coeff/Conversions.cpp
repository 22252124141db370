#include "coeff/Conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vqm {

namespace {

constexpr double kScale = 8388608.0;  // 2^23: both formats carry 23 fraction bits

constexpr double kMax523 = 134217727.0;   // 2^27 - 1
constexpr double kMin523 = -134217728.0;  // -2^27

constexpr double kMax2523 = 140737488355327.0;   // 2^47 - 1, exact in a double
constexpr double kMin2523 = -140737488355328.0;  // -2^47

// Exponents this large already put any mantissa far outside a double; capping keeps the
// accumulation from overflowing on absurd texts.
constexpr long long kExponentCap = 1000000000LL;

// isspace() of the "C" locale, spelled out so the process locale cannot widen it.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <std::size_t N>
std::array<uint8_t, N> BigEndianBytes(uint64_t value) {
    std::array<uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        bytes[N - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

uint8_t HexPairToByte(const std::string& text) {
    const int high = text.size() > 0 ? HexDigitValue(text[0]) : 0;
    const int low = text.size() > 1 ? HexDigitValue(text[1]) : 0;
    return static_cast<uint8_t>(16 * high + low);
}

std::string ByteToHexPair(uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

double ParseDecimal(const std::string& text) {
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p < end && IsCSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // The extent of the number is found here rather than by from_chars, which would also
    // take "inf" and "nan" and would refuse the leading blanks and '+' allowed above.
    const char* const mantissa = p;
    long long digitCount = 0;
    long long integerDigits = 0;
    long long firstNonZero = -1;
    auto takeDigits = [&]() {
        while (p < end && IsDigit(*p)) {
            if (*p != '0' && firstNonZero < 0) firstNonZero = digitCount;
            ++digitCount;
            ++p;
        }
    };
    takeDigits();
    integerDigits = digitCount;
    if (p < end && *p == '.') {
        ++p;
        takeDigits();
    }
    if (digitCount == 0) return 0.0;

    const char* numberEnd = p;
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) {
            negativeExponent = *q == '-';
            ++q;
        }
        if (q < end && IsDigit(*q)) {
            while (q < end && IsDigit(*q)) {
                exponent = std::min(exponent * 10 + (*q - '0'), kExponentCap);
                ++q;
            }
            if (negativeExponent) exponent = -exponent;
            numberEnd = q;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(mantissa, numberEnd, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; the C library gives infinity for an
        // overflow and zero for an underflow, told apart by the leading digit's exponent.
        const long long leadingExponent = exponent + integerDigits - firstNonZero - 1;
        value = (firstNonZero >= 0 && leadingExponent > 0) ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::array<uint8_t, 4> FloatToHex523(const std::string& text) {
    double y = ParseDecimal(text) * kScale;
    // Written so that a NaN fails the first test and lands on the maximum.
    if (!(y <= kMax523)) y = kMax523;
    if (y < kMin523) y = kMin523;
    // Truncation, not rounding: the device word is what a cast toward zero gives.
    const auto n = static_cast<int32_t>(y);
    return BigEndianBytes<4>(static_cast<uint32_t>(n));
}

std::array<uint8_t, 8> FloatToHex2523(const std::string& text) {
    double y = ParseDecimal(text) * kScale;
    if (y > kMax2523) y = kMax2523;
    if (!(y >= kMin2523)) y = kMin2523;
    const auto n = static_cast<int64_t>(y);
    return BigEndianBytes<8>(static_cast<uint64_t>(n));
}

std::string FixedToFloatText(const uint8_t* bytes, std::size_t byteCount, int integerBits,
                             int fractionBits, int skipNibbles) {
    int totalBits = integerBits + fractionBits;
    if (totalBits > 64) totalBits = 64;

    int64_t value = 0;
    if (bytes != nullptr && totalBits > 0) {
        // Nibbles beyond the last 64 bits shift out; bits above the field are masked below.
        uint64_t raw = 0;
        const std::size_t nibbleCount = 2 * byteCount;
        const std::size_t first = skipNibbles > 0 ? static_cast<std::size_t>(skipNibbles) : 0;
        for (std::size_t i = first; i < nibbleCount; ++i) {
            const uint8_t byte = bytes[i / 2];
            const unsigned nibble = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
            raw = (raw << 4) | nibble;
        }
        const uint64_t mask = totalBits == 64 ? ~uint64_t{0} : ((uint64_t{1} << totalBits) - 1);
        raw &= mask;
        const bool signBit = ((raw >> (totalBits - 1)) & 1U) != 0;
        // Two's complement by arithmetic so that no out-of-range unsigned-to-signed
        // conversion is involved: a negative v equals -(~v within the field) - 1.
        value = signBit ? -static_cast<int64_t>(~raw & mask) - 1 : static_cast<int64_t>(raw);
    }

    // One rounding, integer to single precision; scaling by a power of two is then exact.
    const float quotient = std::ldexp(static_cast<float>(value), -fractionBits);
    return FormatCoefficient(static_cast<double>(quotient));
}

std::string HexToFloat523(const std::array<uint8_t, 4>& bytes) {
    return FixedToFloatText(bytes.data(), bytes.size(), 5, 23, 1);
}

std::string HexToFloat2523(const std::array<uint8_t, 8>& bytes) {
    return FixedToFloatText(bytes.data(), bytes.size(), 25, 23, 4);
}

std::array<uint8_t, 4> FloatToHexBoxes523(const std::string& text,
                                          std::array<std::string, 4>& boxes) {
    const auto bytes = FloatToHex523(text);
    for (std::size_t k = 0; k < boxes.size(); ++k) boxes[k] = ByteToHexPair(bytes[k]);
    return bytes;
}

std::array<uint8_t, 4> HexBoxesToFloat523(const std::array<std::string, 4>& boxes,
                                          std::string& decimalBox) {
    std::array<uint8_t, 4> bytes{};
    for (std::size_t k = 0; k < boxes.size(); ++k) bytes[k] = HexPairToByte(boxes[k]);
    // Bits 31-28 may carry a word selector typed along with the value; it is not the value's.
    bytes[0] &= 0x0F;
    decimalBox = HexToFloat523(bytes);
    return bytes;
}

std::array<uint8_t, 8> FloatToHexBoxes2523(const std::string& text,
                                           std::array<std::string, 8>& boxes) {
    const auto bytes = FloatToHex2523(text);
    for (std::size_t k = 0; k < boxes.size(); ++k) boxes[k] = ByteToHexPair(bytes[k]);
    return bytes;
}

std::array<uint8_t, 8> HexBoxesToFloat2523(const std::array<std::string, 8>& boxes,
                                           std::string& decimalBox) {
    std::array<uint8_t, 8> bytes{};
    for (std::size_t k = 0; k < boxes.size(); ++k) bytes[k] = HexPairToByte(boxes[k]);
    bytes[0] &= 0x0F;
    decimalBox = HexToFloat2523(bytes);
    return bytes;
}

double Hex523ToDecibels(const std::array<uint8_t, 4>& bytes) {
    // The level belongs to the value the user sees, so it goes through the display text;
    // that is why the largest word reads as 16.0 and gives 24.08239965 dB.
    const double x = std::fabs(ParseDecimal(HexToFloat523(bytes)));
    if (x != 0.0) return 20.0 * std::log10(x);
    return kZeroCoefficientMarker;
}

Word523 Word523Integer(const uint8_t* bytes) {
    const uint32_t word = (static_cast<uint32_t>(bytes[0] & 0x0F) << 24) |
                          (static_cast<uint32_t>(bytes[1]) << 16) |
                          (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    // Bit 27 is the sign of the 28-bit integer.
    return (word & 0x08000000u)
               ? static_cast<Word523>(static_cast<int64_t>(word) - (int64_t{1} << 28))
               : static_cast<Word523>(word);
}

double Word523Value(const uint8_t* bytes) { return Word523ToValue(Word523Integer(bytes)); }

Word523 Word523Nearest(double value) {
    if (std::isnan(value)) return 0;
    const double scaled = std::round(std::ldexp(value, kWord523FractionBits));
    if (scaled >= static_cast<double>(kWord523Max)) return kWord523Max;
    if (scaled <= static_cast<double>(kWord523Min)) return kWord523Min;
    return static_cast<Word523>(scaled);
}

std::string DecibelText(const std::array<uint8_t, 4>& bytes) {
    const double d = Hex523ToDecibels(bytes);
    if (d == kZeroCoefficientMarker) return kNegativeInfinityText;
    return FormatCoefficient(d);
}

double DecibelsToLinear(const std::string& text) {
    return std::pow(10.0, ParseDecimal(text) * 0.05);
}

std::string FormatCoefficient(double value) {
    // The widest fixed form of a double: 309 integer digits, sign, point, 8 decimals.
    char buffer[340];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 8);
    std::string text(buffer, result.ptr);
    if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
    return text;
}

std::string FormatGeneral(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0.0) return "0";

    // 15 significant digits, already rounded; the notation is chosen from the exponent of
    // the rounded value so that 999999999999999.9 becomes 1E15, not 1000000000000000.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string scientific(buffer, result.ptr);

    const bool negative = scientific[0] == '-';
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
        if (IsDigit(scientific[i])) digits += scientific[i];
    }
    int exponent = 0;
    const char* exponentText = scientific.c_str() + ePos + 1;
    if (*exponentText == '+') ++exponentText;
    std::from_chars(exponentText, scientific.c_str() + scientific.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = negative ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1, std::string::npos);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            text += digits;
            text.append(integerDigits - digits.size(), '0');
        } else {
            text.append(digits, 0, integerDigits);
            text += '.';
            text.append(digits, integerDigits, std::string::npos);
        }
    }
    return text;
}

}  // namespace vqm
