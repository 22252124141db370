#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/IPMBusTransport.h"

namespace vqm {

inline constexpr const char* kLinkEnvironmentVariable = "VQM7740_LINK";

// The VQM7740_LINK setting, or "" when it is not set.
std::string LinkSettingFromEnvironment();

// Where sysfs is read: "/sys", unless VQM7740_SYSFS_ROOT names another tree (the tests'
// emulated adapter keeps one of its own).
inline constexpr const char* kSysfsRootEnvironmentVariable = "VQM7740_SYSFS_ROOT";
std::string SysfsRootFromEnvironment();

// The bus number of an entry of /sys/class/i2c-dev: "i2c-12" -> 12; -1 for anything else.
int I2cDevBusNumber(const std::string& entryName);

// The i2c-dev nodes ("/dev/i2c-N") whose adapter sits on USB, by bus number; sysfsRoot
// is "/sys" except in tests.
std::vector<std::string> FindUsbI2cBuses(const std::string& sysfsRoot);

// A link setting taken apart. "sim" may carry options after a colon; "sim:fail-at=K"
// makes transfer K (1-based, reads and writes together) and every later one fail, so that
// scripts and tests can see how a failure mid-way is reported.
struct LinkChoice {
    enum class Kind { Auto, Simulated, None, Bus, Invalid };
    Kind kind = Kind::Auto;
    std::string node;   // Bus: the i2c-dev node
    int failAt = 0;     // Simulated: 0 = never
    std::string error;  // Invalid: what is wrong with the setting
};

LinkChoice ParseLinkSetting(const std::string& setting);

// The adapter exactly as asked for, without falling back to the simulated device: "auto"
// and "" take the first i2c-dev bus on USB and fail when there is none. Null with error
// set when no adapter can be made; null with error empty for "none".
std::unique_ptr<IPMBusTransport> CreateRequestedTransport(const LinkChoice& choice,
                                                          const std::string& startDirectory,
                                                          const std::string& sysfsRoot,
                                                          std::string& error);

// The adapter the program talks to:
//   "sim[:fail-at=K]" the simulated device, reset values from the start directory's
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
