#pragma once

#include <string>

namespace vqm {

// Who an i2c-dev adapter is, as sysfs tells it: enough to know the adapter again when it
// comes back after an unplug, possibly as another bus number.
struct AdapterIdentity {
    std::string name;     // the adapter's name ("CP2112 SMBus Bridge on hidraw3")
    std::string usbPath;  // its USB device's port path ("1-3"); "" for an adapter off USB
    std::string serial;   // that USB device's serial number; "" when it has none
    std::string vendorId;   // that USB device's ids as sysfs writes them ("10c4", "ea90"),
    std::string productId;  // which tell what kind of bridge it is

    bool Known() const { return !name.empty() || !usbPath.empty(); }
    // The same adapter: the same serial number where the device has one, else the same
    // name in the same USB port.
    bool SameAdapter(const AdapterIdentity& other) const;
    // "CP2112 SMBus Bridge on hidraw3, USB 1-3, serial 00A1B2C3" (what is known of it).
    std::string Text() const;
};

// The identity of the adapter behind an i2c-dev node ("/dev/i2c-7"); sysfsRoot is "/sys"
// except in tests. Empty when sysfs does not know the bus.
AdapterIdentity ReadAdapterIdentity(const std::string& sysfsRoot, const std::string& nodePath);

// The node of the i2c-dev bus whose adapter has that identity; "" when none has.
std::string FindAdapterNode(const std::string& sysfsRoot, const AdapterIdentity& identity);

}  // namespace vqm
