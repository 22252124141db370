#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coeff/Conversions.h"
#include "regimage/Configdataunit.h"

namespace vqm {

// The bytes a row of hexadecimal boxes gives, each box read as a pair of digits.
template <std::size_t N>
std::vector<uint8_t> BoxBytes(const std::array<std::string, N>& boxes) {
    std::vector<uint8_t> bytes;
    bytes.reserve(N);
    for (const std::string& box : boxes) bytes.push_back(HexPairToByte(box));
    return bytes;
}

// The first N bytes of a register as box texts.
template <std::size_t N>
std::array<std::string, N> ImageBoxes(const TConfigDataUnit& image, int subaddress) {
    const RegisterBytes bytes = image.GetRegister(subaddress);
    std::array<std::string, N> boxes;
    for (std::size_t k = 0; k < N; ++k) boxes[k] = ByteToHexPair(bytes[k]);
    return boxes;
}

}  // namespace vqm
