#include "link/AdapterList.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "link/TransportFactory.h"

namespace vqm {

namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute, without its line end; "" when there is none.
std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::string();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The USB device among the ancestors of the adapter: the first directory with a vendor and
// a product id (the interface directories below it have neither).
void FindUsbParent(const fs::path& root, const fs::path& device, I2cAdapterInfo& info) {
    for (fs::path dir = device; !dir.empty() && dir != root && dir != dir.parent_path();
         dir = dir.parent_path()) {
        if (dir.lexically_relative(root).empty()) break;
        if (IsFile(dir / "idVendor") && IsFile(dir / "idProduct")) {
            info.usbPath = dir.filename().string();
            info.vendorId = Attribute(dir / "idVendor");
            info.productId = Attribute(dir / "idProduct");
            info.serial = Attribute(dir / "serial");
            return;
        }
    }
}

std::string SystemText(int error) { return std::strerror(error); }

// A missing acknowledge, as the bridge drivers report it.
bool IsNoAcknowledge(int error) {
    return error == ENXIO || error == EREMOTEIO || error == ETIMEDOUT || error == EIO;
}

AddressProbe Answered(int result, int error) {
    AddressProbe p;
    if (result >= 0) {
        p.answer = AddressProbe::Answer::Answers;
    } else if (IsNoAcknowledge(error)) {
        p.answer = AddressProbe::Answer::Silent;
        p.detail = SystemText(error);
    } else {
        p.detail = SystemText(error);
    }
    return p;
}

}  // namespace

std::string AddressSettingFromEnvironment() {
    const char* value = std::getenv(kAddressEnvironmentVariable);
    return value ? std::string(value) : std::string();
}

bool ParseDeviceAddress(const std::string& text, uint8_t& address7, std::string& error) {
    error.clear();
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    bool ok = !digits.empty() && digits.size() <= 6;
    long value = 0;
    for (char c : digits) {
        if (!ok) break;
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) ok = false;
        else value = value * base + d;
    }
    if (!ok) {
        error = "\"" + text + "\" is not an address (write it as 0x1b or 27)";
        return false;
    }
    if (value < kFirstDeviceAddress7 || value > kLastDeviceAddress7) {
        error = "\"" + text + "\" is outside the 7-bit device addresses " +
                AddressText(kFirstDeviceAddress7) + ".." + AddressText(kLastDeviceAddress7) +
                (value > kLastDeviceAddress7 && value <= 0xEF
                     ? " (an 8-bit address with the read/write bit? halve it)"
                     : "");
        return false;
    }
    address7 = static_cast<uint8_t>(value);
    return true;
}

std::string AddressText(uint8_t address7) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", address7);
    return text;
}

namespace {

// The bus behind one entry of <root>/class/i2c-dev; bus -1 when the name is not an i2c-dev
// bus. root is the canonical sysfs root: the walk to the USB device stops there.
I2cAdapterInfo DescribeBus(const fs::path& root, const fs::path& entry, const std::string& devRoot) {
    I2cAdapterInfo info;
    info.bus = I2cDevBusNumber(entry.filename().string());
    if (info.bus < 0) return info;
    info.node = devRoot + "/i2c-" + std::to_string(info.bus);
    info.name = Attribute(entry / "name");
    std::error_code linkError;
    const fs::path device = fs::canonical(entry / "device", linkError);
    if (!linkError) {
        if (info.name.empty()) info.name = Attribute(device / "name");
        FindUsbParent(root, device, info);
    }
    return info;
}

}  // namespace

I2cAdapterInfo ReadI2cAdapter(const std::string& sysfsRoot, const std::string& busName,
                              const std::string& devRoot) {
    std::error_code ec;
    const fs::path root = fs::canonical(sysfsRoot, ec);
    const fs::path entry = root / "class" / "i2c-dev" / busName;
    if (ec || busName.find('/') != std::string::npos || !fs::exists(entry, ec)) return {};
    return DescribeBus(root, entry, devRoot);
}

std::vector<I2cAdapterInfo> ListI2cAdapters(const std::string& sysfsRoot,
                                            const std::string& devRoot) {
    std::error_code ec;
    const fs::path root = fs::canonical(sysfsRoot, ec);
    if (ec) return {};
    std::vector<I2cAdapterInfo> adapters;
    const fs::path classDir = root / "class" / "i2c-dev";
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        I2cAdapterInfo info = DescribeBus(root, it->path(), devRoot);
        if (info.bus >= 0) adapters.push_back(std::move(info));
    }
    std::sort(adapters.begin(), adapters.end(),
              [](const I2cAdapterInfo& a, const I2cAdapterInfo& b) { return a.bus < b.bus; });
    return adapters;
}

AddressProbe ProbeAddress(const std::string& node, uint8_t address7) {
    AddressProbe probe;
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        probe.detail = SystemText(errno);
        return probe;
    }
    unsigned long functions = 0;
    if (::ioctl(fd, I2C_FUNCS, &functions) < 0) {
        probe.detail = "not an I2C adapter (" + SystemText(errno) + ")";
        ::close(fd);
        return probe;
    }
    uint8_t byte = 0;
    if (functions & I2C_FUNC_I2C) {
        i2c_msg message{};
        message.addr = address7;
        message.flags = I2C_M_RD;
        message.len = 1;
        message.buf = &byte;
        i2c_rdwr_ioctl_data transfer{&message, 1};
        const int result = ::ioctl(fd, I2C_RDWR, &transfer);
        const int error = errno;
        if (result == 0) {
            probe.detail = "the adapter completed no message";
        } else {
            probe = Answered(result, error);
        }
    } else if (functions & I2C_FUNC_SMBUS_READ_BYTE) {
        if (::ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(address7)) < 0) {
            // EBUSY: a kernel driver holds the address, so something is there.
            probe.detail = errno == EBUSY ? "the address is in use by a kernel driver"
                                          : SystemText(errno);
        } else {
            i2c_smbus_data data{};
            i2c_smbus_ioctl_data smbus{};
            smbus.read_write = I2C_SMBUS_READ;
            smbus.command = 0;
            smbus.size = I2C_SMBUS_BYTE;
            smbus.data = &data;
            const int result = ::ioctl(fd, I2C_SMBUS, &smbus);
            probe = Answered(result, errno);
        }
    } else {
        probe.detail = "the adapter offers no plain read to ask with";
    }
    ::close(fd);
    return probe;
}

}  // namespace vqm
