#include "link/AdapterIdentity.h"

#include "link/AdapterList.h"

namespace vqm {

namespace {

constexpr const char* kDevRoot = "/dev";

AdapterIdentity IdentityOf(const I2cAdapterInfo& info) {
    AdapterIdentity id;
    id.name = info.name;
    id.usbPath = info.usbPath;
    id.serial = info.serial;
    id.vendorId = info.vendorId;
    id.productId = info.productId;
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
    const std::string prefix = std::string(kDevRoot) + "/";
    if (nodePath.compare(0, prefix.size(), prefix) != 0) return {};
    const I2cAdapterInfo info = ReadI2cAdapter(sysfsRoot, nodePath.substr(prefix.size()), kDevRoot);
    return info.bus < 0 ? AdapterIdentity{} : IdentityOf(info);
}

std::string FindAdapterNode(const std::string& sysfsRoot, const AdapterIdentity& identity) {
    for (const I2cAdapterInfo& info : ListI2cAdapters(sysfsRoot, kDevRoot))
        if (identity.SameAdapter(IdentityOf(info))) return info.node;
    return std::string();
}

}  // namespace vqm
