// The number formats and the box-text rules on arbitrary text: decimal to 5.23 and 25.23,
// the byte boxes both ways, decibels, and the display formats.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "coeff/BiquadResponse.h"
#include "coeff/Conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Decimal text in.
    const double value = vqm::ParseDecimal(text);
    (void)vqm::FormatGeneral(value);
    (void)vqm::FormatCoefficient(value);
    (void)vqm::DecibelsToLinear(text);
    std::array<std::string, 4> boxes4;
    const std::array<uint8_t, 4> word = vqm::FloatToHexBoxes523(text, boxes4);
    if (word != vqm::FloatToHex523(text)) __builtin_trap();
    for (const std::string& b : boxes4)
        if (b.size() != 2) __builtin_trap();
    std::array<std::string, 8> boxes8;
    const std::array<uint8_t, 8> wide = vqm::FloatToHexBoxes2523(text, boxes8);
    if (wide != vqm::FloatToHex2523(text)) __builtin_trap();

    // Box texts in: the input cut into pieces of up to three characters.
    std::array<std::string, 8> pieces8;
    for (size_t i = 0; i < pieces8.size() && 3 * i < text.size(); ++i) pieces8[i] = text.substr(3 * i, 3);
    std::array<std::string, 4> pieces4{pieces8[0], pieces8[1], pieces8[2], pieces8[3]};
    std::string decimal;
    const std::array<uint8_t, 4> read4 = vqm::HexBoxesToFloat523(pieces4, decimal);
    if ((read4[0] & 0xF0) != 0) __builtin_trap();
    (void)vqm::HexBoxesToFloat2523(pieces8, decimal);
    (void)vqm::HexPairToByte(text);

    // Raw bytes in.
    std::array<uint8_t, 8> raw{};
    for (size_t i = 0; i < raw.size() && i < size; ++i) raw[i] = data[i];
    const std::array<uint8_t, 4> raw4{raw[0], raw[1], raw[2], raw[3]};
    (void)vqm::HexToFloat523(raw4);
    (void)vqm::HexToFloat2523(raw);
    (void)vqm::DecibelText(raw4);
    (void)vqm::Hex523ToDecibels(raw4);

    vqm::BiquadBoxes biquad;
    for (size_t i = 0; i < biquad.size() && 2 * i < text.size(); ++i) biquad[i] = text.substr(2 * i, 2);
    (void)vqm::ReadBiquadBoxes(biquad, decimal);
    return 0;
}
