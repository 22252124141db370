#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vqm {

// Register contents of a whole device, by subaddress; an empty vector means the
// subaddress carries no register.
using DeviceRegisters = std::array<std::vector<uint8_t>, 256>;

// The chip's register contents after reset, as the shipped data files describe them:
// sizes from the address map, bytes from the defaults configuration file. Registers the
// defaults file leaves out read as zeros.
DeviceRegisters LoadDeviceDefaults(const std::string& addressMapFile,
                                   const std::string& defaultsFile);

}  // namespace vqm
