#pragma once

#include <string>

#include "link/SimulatedDevice.h"

namespace vqm {

// The chip's register contents after reset, as the shipped data files describe them:
// sizes from the address map, bytes from the defaults configuration file. Registers the
// defaults file leaves out read as zeros.
DeviceRegisters LoadDeviceDefaults(const std::string& addressMapFile,
                                   const std::string& defaultsFile);

}  // namespace vqm
