#include "link/TransportFactory.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "link/LinuxI2cTransport.h"
#include "link/SimulatedDevice.h"
#include "regimage/DeviceDefaults.h"

namespace vqm {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingSim = "sim";
constexpr const char* kSettingNone = "none";
constexpr const char* kSettingAuto = "auto";
constexpr const char* kSettingBusPrefix = "i2c:";
constexpr const char* kBusEntryPrefix = "i2c-";
constexpr const char* kAddressMapFile = "VQM7740.addr";
constexpr const char* kDefaultsFile = "VQM7740Init.cfg";

// A bridge on USB has a root hub "usbN" among the ancestors of its sysfs device; other
// names that merely begin with "usb" (a PHY, say) do not count.
bool IsUsbRootHub(const std::string& element) {
    const std::string prefix = "usb";
    if (element.size() <= prefix.size() || element.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(element.begin() + static_cast<std::ptrdiff_t>(prefix.size()), element.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool SitsOnUsb(const fs::path& deviceBelowRoot) {
    for (const fs::path& element : deviceBelowRoot) {
        if (IsUsbRootHub(element.string())) return true;
    }
    return false;
}

constexpr const char* kSimOptionFailAt = "fail-at=";
constexpr const char* kSettingsHelp = "use sim, none, auto or i2c:/dev/i2c-N";

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::unique_ptr<IPMBusTransport> MakeSimulatedDevice(const std::string& startDirectory,
                                                     int failAt) {
    auto device = std::make_unique<SimulatedDevice>(LoadDeviceDefaults(
        startDirectory + "/" + kAddressMapFile, startDirectory + "/" + kDefaultsFile));
    device->FailFromTransfer(failAt);
    return device;
}

// "fail-at=K" with K a positive decimal number of at most six digits; 0 otherwise.
int ParseFailAt(const std::string& option) {
    if (!StartsWith(option, kSimOptionFailAt)) return 0;
    const std::string digits = option.substr(std::string(kSimOptionFailAt).size());
    if (digits.empty() || digits.size() > 6) return 0;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string LinkSettingFromEnvironment() {
    const char* value = std::getenv(kLinkEnvironmentVariable);
    return value ? std::string(value) : std::string();
}

int I2cDevBusNumber(const std::string& entryName) {
    const std::string prefix = kBusEntryPrefix;
    if (entryName.size() <= prefix.size() || entryName.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int number = 0;
    for (size_t i = prefix.size(); i < entryName.size(); ++i) {
        const char c = entryName[i];
        if (c < '0' || c > '9' || number > 100000) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string SysfsRootFromEnvironment() {
    const char* value = std::getenv(kSysfsRootEnvironmentVariable);
    return value && *value ? std::string(value) : std::string("/sys");
}

std::vector<std::string> FindUsbI2cBuses(const std::string& sysfsRoot) {
    std::error_code ec;
    const fs::path root = fs::canonical(sysfsRoot, ec);
    if (ec) return {};
    std::vector<int> buses;
    for (fs::directory_iterator it(root / "class" / "i2c-dev", ec), end; !ec && it != end;
         it.increment(ec)) {
        const int number = I2cDevBusNumber(it->path().filename().string());
        if (number < 0) continue;
        std::error_code linkError;
        const fs::path device = fs::canonical(it->path() / "device", linkError);
        if (linkError) continue;
        // Only the part below the root counts: the root's own path says nothing.
        if (SitsOnUsb(device.lexically_relative(root))) buses.push_back(number);
    }
    std::sort(buses.begin(), buses.end());
    std::vector<std::string> nodes;
    for (int number : buses) nodes.push_back("/dev/i2c-" + std::to_string(number));
    return nodes;
}

LinkChoice ParseLinkSetting(const std::string& setting) {
    LinkChoice choice;
    const std::string simPrefix = std::string(kSettingSim) + ":";
    if (setting.empty() || setting == kSettingAuto) {
        choice.kind = LinkChoice::Kind::Auto;
    } else if (setting == kSettingSim) {
        choice.kind = LinkChoice::Kind::Simulated;
    } else if (StartsWith(setting, simPrefix)) {
        choice.failAt = ParseFailAt(setting.substr(simPrefix.size()));
        choice.kind = choice.failAt > 0 ? LinkChoice::Kind::Simulated : LinkChoice::Kind::Invalid;
        if (choice.failAt == 0)
            choice.error = "\"" + setting + "\": the simulated device takes fail-at=K (K >= 1)";
    } else if (setting == kSettingNone) {
        choice.kind = LinkChoice::Kind::None;
    } else if (StartsWith(setting, kSettingBusPrefix) &&
               setting.size() > std::string(kSettingBusPrefix).size()) {
        choice.kind = LinkChoice::Kind::Bus;
        choice.node = setting.substr(std::string(kSettingBusPrefix).size());
    } else {
        choice.kind = LinkChoice::Kind::Invalid;
        choice.error = "\"" + setting + "\" is not understood (" + kSettingsHelp + ")";
    }
    return choice;
}

std::unique_ptr<IPMBusTransport> CreateRequestedTransport(const LinkChoice& choice,
                                                          const std::string& startDirectory,
                                                          const std::string& sysfsRoot,
                                                          std::string& error) {
    error.clear();
    switch (choice.kind) {
        case LinkChoice::Kind::Simulated:
            return MakeSimulatedDevice(startDirectory, choice.failAt);
        case LinkChoice::Kind::None:
            return nullptr;
        case LinkChoice::Kind::Bus:
            return std::make_unique<LinuxI2cTransport>(choice.node, MakeSystemI2cDevNode(),
                                                       sysfsRoot);
        case LinkChoice::Kind::Invalid:
            error = choice.error;
            return nullptr;
        case LinkChoice::Kind::Auto:
            break;
    }
    const std::vector<std::string> buses = FindUsbI2cBuses(sysfsRoot);
    if (!buses.empty())
        return std::make_unique<LinuxI2cTransport>(buses.front(), MakeSystemI2cDevNode(), sysfsRoot);
    error = "no USB I2C adapter found (searched " + sysfsRoot +
            "/class/i2c-dev for an i2c-dev bus on USB); name one with i2c:/dev/i2c-N, "
            "or ask for the simulated device with sim";
    return nullptr;
}

std::unique_ptr<IPMBusTransport> CreateTransport(const std::string& linkSetting,
                                                 const std::string& startDirectory,
                                                 std::string& note) {
    return CreateTransport(linkSetting, startDirectory, note, SysfsRootFromEnvironment());
}

std::unique_ptr<IPMBusTransport> CreateTransport(const std::string& linkSetting,
                                                 const std::string& startDirectory,
                                                 std::string& note, const std::string& sysfsRoot) {
    note.clear();
    const LinkChoice choice = ParseLinkSetting(linkSetting);
    if (choice.kind == LinkChoice::Kind::Invalid) {
        note = std::string(kLinkEnvironmentVariable) + "=" + choice.error +
               "; choosing the adapter automatically.";
    } else if (choice.kind != LinkChoice::Kind::Auto) {
        std::string unused;
        return CreateRequestedTransport(choice, startDirectory, sysfsRoot, unused);
    }
    // The desktop program falls back to the simulated device and says so in its title.
    const std::vector<std::string> buses = FindUsbI2cBuses(sysfsRoot);
    if (!buses.empty())
        return std::make_unique<LinuxI2cTransport>(buses.front(), MakeSystemI2cDevNode(), sysfsRoot);
    if (!note.empty()) note += ' ';
    note += "No USB I2C adapter found: using the simulated device.";
    return MakeSimulatedDevice(startDirectory, 0);
}

}  // namespace vqm
