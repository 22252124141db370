#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/IPMBusTransport.h"

namespace vqm {

inline constexpr const char* kLinkEnvironmentVariable = "VQM7740_LINK";

// The VQM7740_LINK setting, or "" when it is not set.
std::string LinkSettingFromEnvironment();

// The i2c-dev nodes ("/dev/i2c-N") whose adapter sits on USB, by bus number; sysfsRoot
// is "/sys" except in tests.
std::vector<std::string> FindUsbI2cBuses(const std::string& sysfsRoot);

// The adapter the program talks to:
//   "sim"             the simulated device, reset values from the start directory's
//                     address map and defaults file;
//   "i2c:<node>"      that i2c-dev node;
//   "none"            no adapter at all (null: the link's missing-component path);
//   "auto" or ""      the first i2c-dev bus on USB, else the simulated device.
// An unknown setting is treated as "auto". note receives what the user should be told
// about the choice ("" when there is nothing to say).
std::unique_ptr<IPMBusTransport> CreateTransport(const std::string& linkSetting,
                                                 const std::string& startDirectory,
                                                 std::string& note);
std::unique_ptr<IPMBusTransport> CreateTransport(const std::string& linkSetting,
                                                 const std::string& startDirectory,
                                                 std::string& note, const std::string& sysfsRoot);

}  // namespace vqm
