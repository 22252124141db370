#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "regimage/Configdataunit.h"

namespace vqm {

// --- the device address -------------------------------------------------------------

inline constexpr const char* kAddressEnvironmentVariable = "VQM7740_ADDRESS";
// The chip's own address without the read/write bit.
inline constexpr uint8_t kDefaultDeviceAddress7 = kDefaultDeviceAddress >> 1;
// The 7-bit addresses a device may have: the rest are reserved by the I2C-bus standard.
inline constexpr int kFirstDeviceAddress7 = 0x03;
inline constexpr int kLastDeviceAddress7 = 0x77;

// The VQM7740_ADDRESS setting, or "" when it is not set.
std::string AddressSettingFromEnvironment();

// A 7-bit device address as typed: "0x1c" (hexadecimal) or "28" (decimal). False, with
// error saying why, for anything else or an address outside 0x03..0x77.
bool ParseDeviceAddress(const std::string& text, uint8_t& address7, std::string& error);

// "0x1b".
std::string AddressText(uint8_t address7);

// --- the i2c-dev buses of this machine ------------------------------------------------

// One i2c-dev bus as sysfs describes it.
struct I2cAdapterInfo {
    int bus = -1;
    std::string node;  // "/dev/i2c-7" (devRoot + "/i2c-" + bus)
    std::string name;  // the adapter's name, "CP2112 SMBus Bridge on hidraw3"
    // The USB device the adapter sits on; usbPath empty when it is not on USB.
    std::string usbPath;  // the device's sysfs name: "1-1.2" (bus 1, port 1, then port 2)
    std::string vendorId;   // "10c4"
    std::string productId;  // "ea90"
    std::string serial;     // "" when the device reports none
};

// Every bus of <sysfsRoot>/class/i2c-dev, in bus-number order; sysfsRoot is "/sys" and
// devRoot "/dev" except in tests.
std::vector<I2cAdapterInfo> ListI2cAdapters(const std::string& sysfsRoot,
                                            const std::string& devRoot = "/dev");

// One bus by its entry name under <sysfsRoot>/class/i2c-dev ("i2c-7"); bus -1 when sysfs
// does not know it.
I2cAdapterInfo ReadI2cAdapter(const std::string& sysfsRoot, const std::string& busName,
                              const std::string& devRoot = "/dev");

// Whether a device acknowledges its address on a bus. Asked with a one-byte read, never a
// write: a write, even of a subaddress alone, could change a device that is not ours.
struct AddressProbe {
    enum class Answer { Answers, Silent, Unknown };
    Answer answer = Answer::Unknown;
    std::string detail;  // why Silent or Unknown, in the system's words
};

AddressProbe ProbeAddress(const std::string& node, uint8_t address7);

}  // namespace vqm
