#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vqm {

// Room of one register's data; the longest register of the chip fits.
constexpr uint32_t kMaxRegisterBytes = 52;

// One register slot of the image.
class CElements {
public:
    int32_t Subaddress = -1;   // -1: the slot carries no register
    uint32_t ByteCount = 0;    // at most kMaxRegisterBytes
    std::array<uint8_t, kMaxRegisterBytes> Data{};
    std::string Name;          // from the address map, '!' included
};

}  // namespace vqm
