#pragma once

// The chip's fixed-point coefficient formats and their text forms.
//
// 5.23: one 32-bit word, the value being the signed 28-bit integer in bits 27-0 times 2^-23
// (1.0 = 0x00800000). 25.23: one 64-bit value, the signed 48-bit integer in bits 47-0 times
// 2^-23 (loudness offsets only). Words are held most significant byte first, as the register
// image and the device hold them.
//
// Every function is stateless, reports no error and is independent of the process locale:
// '.' is always the decimal point. "Box" functions take and give the texts of edit boxes so
// the GUI only moves strings between widgets and these functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vqm {

// Hex523ToDecibels gives this instead of a decibel value for a zero coefficient. Far above
// any real level of a 5.23 word (at most about 24.08 dB), so it cannot be mistaken for one.
constexpr double kZeroCoefficientMarker = 67108864.0;  // 2^26

// Shown in a decibel box for a zero coefficient.
constexpr const char* kNegativeInfinityText = "Negative Infinity";

// 0-15 for '0'-'9', 'a'-'f', 'A'-'F'; 0 for any other character.
int HexDigitValue(char c);

// The byte written by the first two characters; a missing or non-hex character counts as 0
// ("5" -> 0x50, "" -> 0x00, "123" -> 0x12).
uint8_t HexPairToByte(const std::string& text);

// Two lower-case hex digits, with a leading zero ("0a").
std::string ByteToHexPair(uint8_t byte);

// C-library decimal syntax read from the start of the text: leading white space, sign,
// digits with an optional '.', optional exponent. Stops at the first character that does not
// fit; no leading number gives 0; out-of-range magnitudes become +-infinity or 0.
double ParseDecimal(const std::string& text);

// Decimal text -> 5.23 word, saturated to the format's range and truncated toward zero.
std::array<uint8_t, 4> FloatToHex523(const std::string& text);

// Decimal text -> 25.23 value (8 bytes), saturated and truncated toward zero.
std::array<uint8_t, 8> FloatToHex2523(const std::string& text);

// Display text ("%2.8f") of a signed fixed-point number of integerBits + fractionBits bits
// (at most 64) read from the nibbles of `bytes` after skipping `skipNibbles` leading ones.
// The value is rounded to single precision first: that rounding is part of what the user
// sees (0x07FFFFFF as 5.23 shows 16.00000000).
std::string FixedToFloatText(const uint8_t* bytes, std::size_t byteCount, int integerBits,
                             int fractionBits, int skipNibbles);

// Display text of a 5.23 word; bits 31-28 are ignored.
std::string HexToFloat523(const std::array<uint8_t, 4>& bytes);

// Display text of a 25.23 value; bits 63-48 are ignored.
std::string HexToFloat2523(const std::array<uint8_t, 8>& bytes);

// Fills the four byte boxes ("31:24" .. "7:0") from a decimal text; gives the word.
std::array<uint8_t, 4> FloatToHexBoxes523(const std::string& text,
                                          std::array<std::string, 4>& boxes);

// Reads the four byte boxes (bits 31-28 cleared) and fills the decimal box; gives the word
// as read, with those bits cleared.
std::array<uint8_t, 4> HexBoxesToFloat523(const std::array<std::string, 4>& boxes,
                                          std::string& decimalBox);

// As FloatToHexBoxes523 for a 25.23 value: boxes 0-3 are bits 63-32, boxes 4-7 bits 31-0.
std::array<uint8_t, 8> FloatToHexBoxes2523(const std::string& text,
                                           std::array<std::string, 8>& boxes);

// As HexBoxesToFloat523 for a 25.23 value (bits 63-60 cleared).
std::array<uint8_t, 8> HexBoxesToFloat2523(const std::array<std::string, 8>& boxes,
                                           std::string& decimalBox);

// 20 * log10(|x|) of the word's value as displayed (eight decimals), or
// kZeroCoefficientMarker when that value is zero.
double Hex523ToDecibels(const std::array<uint8_t, 4>& bytes);

// The exact value of a 5.23 word (four bytes, most significant first): bits 27-0 as a
// signed integer times 2^-23; bits 31-28 are ignored, as the chip ignores them on reading.
// Unlike Hex523ToDecibels this does not go through the display text.
double Word523Value(const uint8_t* bytes);

// A 5.23 word as the chip computes with it: the signed 28-bit integer of bits 27-0, whose
// value is the integer times 2^-23.
using Word523 = int32_t;
constexpr int kWord523FractionBits = 23;
constexpr Word523 kWord523One = Word523{1} << kWord523FractionBits;
constexpr Word523 kWord523Max = (Word523{1} << 27) - 1;
constexpr Word523 kWord523Min = -(Word523{1} << 27);
constexpr double Word523ToValue(Word523 word) {
    return static_cast<double>(word) / static_cast<double>(kWord523One);
}

// The integer of a 5.23 word (four bytes, most significant first; bits 31-28 ignored).
Word523 Word523Integer(const uint8_t* bytes);

// The word nearest to a value (halves away from zero), saturated to the format's range;
// NaN gives 0. A value read from a word gives that word back exactly.
Word523 Word523Nearest(double value);

// The decibel box text of a 5.23 word: "%2.8f" of its level, or "Negative Infinity".
std::string DecibelText(const std::array<uint8_t, 4>& bytes);

// 10^(0.05 * d) for the decibel value d read by ParseDecimal; always positive.
double DecibelsToLinear(const std::string& text);

// "%2.8f": at least two characters, eight decimals ("1.00000000", "-0.50000000").
std::string FormatCoefficient(double value);

// General number format: at most 15 significant digits without trailing zeros, fixed
// notation for decimal exponents -5 .. 14 and exponent form otherwise ("1", "-0.25",
// "0.00001", "1E-7", "1.5E20", "-2.5E-6"). Infinities and NaN give "INF", "-INF", "NAN".
std::string FormatGeneral(double value);

}  // namespace vqm
