#include "link/AdapterIdentity.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace vqm {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNodePrefix = "/dev/";

// A sysfs attribute's first line, without its line end; "" when it cannot be read.
std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

AdapterIdentity IdentityOfBus(const fs::path& classEntry) {
    AdapterIdentity id;
    id.name = Attribute(classEntry / "name");
    std::error_code ec;
    fs::path device = fs::canonical(classEntry / "device", ec);
    if (ec) return id;
    if (id.name.empty()) id.name = Attribute(device / "name");
    // The USB device is the nearest ancestor that carries idVendor: a bridge's adapter
    // hangs below its interface (and, for HID bridges, the HID device).
    for (fs::path p = device; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (fs::exists(p / "idVendor", ec)) {
            id.usbPath = p.filename().string();
            id.serial = Attribute(p / "serial");
            break;
        }
    }
    return id;
}

}  // namespace

bool AdapterIdentity::SameAdapter(const AdapterIdentity& other) const {
    if (!Known() || !other.Known()) return false;
    if (!serial.empty() || !other.serial.empty()) return serial == other.serial;
    return name == other.name && usbPath == other.usbPath;
}

std::string AdapterIdentity::Text() const {
    std::string text = name;
    auto add = [&text](const std::string& part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    if (!usbPath.empty()) add("USB " + usbPath);
    if (!serial.empty()) add("serial " + serial);
    return text;
}

AdapterIdentity ReadAdapterIdentity(const std::string& sysfsRoot, const std::string& nodePath) {
    const std::string prefix = kNodePrefix;
    if (nodePath.compare(0, prefix.size(), prefix) != 0) return {};
    const std::string bus = nodePath.substr(prefix.size());
    if (bus.find('/') != std::string::npos || bus.rfind("i2c-", 0) != 0) return {};
    return IdentityOfBus(fs::path(sysfsRoot) / "class" / "i2c-dev" / bus);
}

std::string FindAdapterNode(const std::string& sysfsRoot, const AdapterIdentity& identity) {
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(sysfsRoot) / "class" / "i2c-dev", ec), end;
         !ec && it != end; it.increment(ec)) {
        if (identity.SameAdapter(IdentityOfBus(it->path())))
            return kNodePrefix + it->path().filename().string();
    }
    return std::string();
}

}  // namespace vqm
