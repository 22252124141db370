// Knowing an adapter again after an unplug: its sysfs identity (name, USB port, serial),
// read from a tree shaped like the kernel's, and the desktop program's link following it
// to another bus number while a script's link never moves.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/AdapterIdentity.h"
#include "link/LinuxI2cTransport.h"

namespace fs = std::filesystem;

namespace {

// /sys/class/i2c-dev/i2c-N links to the i2c-dev class device below the adapter, whose
// "device" link points at the adapter; a USB bridge's adapter sits below its interface
// (and, for HID bridges, the HID device) below the USB device with idVendor, idProduct and serial.
void AddBus(const std::string& root, int bus, const std::string& name, const std::string& usbPort,
            const std::string& serial, const std::string& vendor = "10c4",
            const std::string& product = "ea90") {
    const std::string busName = "i2c-" + std::to_string(bus);
    fs::path adapter;
    if (usbPort.empty()) {
        adapter = fs::path(root) / "devices/pci0000:00/0000:00:1f.4" / busName;
    } else {
        const fs::path usb = fs::path(root) / "devices/pci0000:00/0000:00:14.0/usb1" / usbPort;
        fs::create_directories(usb);
        vqmtest::WriteFile((usb / "idVendor").string(), vendor + "\n");
        vqmtest::WriteFile((usb / "idProduct").string(), product + "\n");
        if (!serial.empty()) vqmtest::WriteFile((usb / "serial").string(), serial + "\n");
        adapter = usb / (usbPort + ":1.0") / "0003:10C4:EA90.0001" / busName;
    }
    const fs::path classDevice = adapter / "i2c-dev" / busName;
    fs::create_directories(classDevice);
    vqmtest::WriteFile((adapter / "name").string(), name + "\n");
    vqmtest::WriteFile((classDevice / "name").string(), name + "\n");
    fs::create_directory_symlink(adapter, classDevice / "device");
    fs::create_directories(fs::path(root) / "class/i2c-dev");
    fs::remove(fs::path(root) / "class/i2c-dev" / busName);
    fs::create_directory_symlink(classDevice, fs::path(root) / "class/i2c-dev" / busName);
}

void RemoveAll(const std::string& root) {
    fs::remove_all(fs::path(root) / "class");
    fs::remove_all(fs::path(root) / "devices");
}

class AlwaysThere : public vqm::II2cDevNode {
public:
    int Open(const std::string& path) override {
        opened.push_back(path);
        return 3;
    }
    int Functionality(int, unsigned long& f) override {
        f = vqm::kI2cFunctionPlain;
        return 0;
    }
    int Transfer(int, std::vector<vqm::I2cMessage>& m) override {
        transfers.push_back(m.size());
        if (!errors.empty()) {
            errno = errors.front();
            errors.erase(errors.begin());
            return -1;
        }
        return static_cast<int>(m.size());
    }
    void Close(int) override {}
    std::vector<std::string> opened;
    std::vector<int> errors;      // the errnos of the next transfers
    std::vector<size_t> transfers;  // how many messages each had
};

}  // namespace

TEST(AdapterIdentity, ReadFromSysfs) {
    vqmtest::TempDir sys;
    AddBus(sys.Path(), 7, "CP2112 SMBus Bridge on hidraw3", "1-3", "00A1");
    AddBus(sys.Path(), 0, "SMBus I801 adapter at efa0", "", "");
    const vqm::AdapterIdentity bridge = vqm::ReadAdapterIdentity(sys.Path(), "/dev/i2c-7");
    EXPECT_EQ(bridge.name, "CP2112 SMBus Bridge on hidraw3");
    EXPECT_EQ(bridge.usbPath, "1-3");
    EXPECT_EQ(bridge.serial, "00A1");
    EXPECT_EQ(bridge.Text(), "CP2112 SMBus Bridge on hidraw3, USB 1-3, serial 00A1");
    EXPECT_EQ(bridge.vendorId + ":" + bridge.productId, "10c4:ea90");
    const vqm::AdapterIdentity onBoard = vqm::ReadAdapterIdentity(sys.Path(), "/dev/i2c-0");
    EXPECT_EQ(onBoard.name, "SMBus I801 adapter at efa0");
    EXPECT_EQ(onBoard.usbPath, "");
    EXPECT_FALSE(vqm::ReadAdapterIdentity(sys.Path(), "/dev/i2c-5").Known());
    EXPECT_FALSE(vqm::ReadAdapterIdentity(sys.Path(), "/dev/../etc/i2c-7").Known());
}

TEST(AdapterIdentity, TheSameAdapterIsFoundOnAnotherBus) {
    struct Case {
        const char* what;
        std::string serialBefore, portBefore, serialAfter, portAfter;
        bool found;
    };
    const Case cases[] = {
        {"same serial, other port", "00A1", "1-3", "00A1", "1-4", true},
        {"other serial, same port", "00A1", "1-3", "00B2", "1-3", false},
        {"no serial, same port", "", "1-3", "", "1-3", true},
        {"no serial, other port", "", "1-3", "", "1-4", false},
    };
    for (const Case& c : cases) {
        vqmtest::TempDir sys;
        AddBus(sys.Path(), 7, "CP2112 SMBus Bridge on hidraw3", c.portBefore, c.serialBefore);
        const vqm::AdapterIdentity before = vqm::ReadAdapterIdentity(sys.Path(), "/dev/i2c-7");
        RemoveAll(sys.Path());
        AddBus(sys.Path(), 9, "CP2112 SMBus Bridge on hidraw3", c.portAfter, c.serialAfter);
        EXPECT_EQ(vqm::FindAdapterNode(sys.Path(), before), c.found ? "/dev/i2c-9" : "") << c.what;
    }
}

// Another bridge took the bus number ours had: the desktop program's link goes where its
// own adapter is now and says so; a script's link stays on the node it was given.
TEST(AdapterIdentity, TheDesktopLinkFollowsItsAdapterAScriptsDoesNot) {
    for (bool follow : {true, false}) {
        vqmtest::TempDir sys;
        AddBus(sys.Path(), 7, "CP2112 SMBus Bridge on hidraw3", "1-3", "00A1");
        auto* node = new AlwaysThere;
        vqm::LinuxI2cTransport link("/dev/i2c-7", std::unique_ptr<vqm::II2cDevNode>(node), sys.Path());
        link.FollowAdapter(follow);
        int32_t state = -1;
        link.GetConnectionState(state);
        EXPECT_EQ(state, vqm::kStateConnected);
        EXPECT_EQ(link.TakeNotice(), "");

        RemoveAll(sys.Path());
        AddBus(sys.Path(), 7, "CP2112 SMBus Bridge on hidraw4", "1-4", "00B2");
        AddBus(sys.Path(), 9, "CP2112 SMBus Bridge on hidraw3", "1-3", "00A1");
        link.GetConnectionState(state);
        EXPECT_EQ(state, vqm::kStateConnected);
        EXPECT_EQ(link.NodePath(), follow ? "/dev/i2c-9" : "/dev/i2c-7");
        EXPECT_EQ(link.TakeNotice(),
                  follow ? "The adapter is back as /dev/i2c-9 (it was /dev/i2c-7): CP2112 SMBus "
                           "Bridge on hidraw3, USB 1-3, serial 00A1."
                         : "");
        EXPECT_EQ(link.TakeNotice(), "");
    }
}

// What kind of bridge the adapter is (by its USB ids, else its name) decides how a
// failure reads: its own errno of a missing acknowledge explained, and a refusal its
// message limits explain named as such, never taken for a bridge without repeated start.
TEST(AdapterIdentity, TheBridgesKindExplainsItsFailures) {
    struct Case {
        const char* what;
        const char* name;
        const char* vendor;
        const char* product;
        bool write;
        int count;
        int error;
        size_t transfers;  // messages of each transfer, in order: the read split or not
        bool split;
        const char* message;
    };
    const Case cases[] = {
        {"DLN-2, long read", "dln2-i2c-1-3:1.0-0", "a257", "2013", false, 300, EOPNOTSUPP, 1,
         false,
         "the adapter of /dev/i2c-7 refused the transfer to the device at 0x1B (Operation not "
         "supported: DLN-2 bridges take read messages of at most 256 bytes)"},
        {"CP2112, long write", "CP2112 SMBus Bridge on hidraw3", "10c4", "ea90", true, 70, EINVAL,
         1, false,
         "the adapter of /dev/i2c-7 refused the transfer to the device at 0x1B (Invalid "
         "argument: CP2112 bridges take write messages of at most 61 bytes)"},
        // Within its limits: the first revision's refusal of a repeated start.
        {"CP2112, short read", "CP2112 SMBus Bridge on hidraw3", "10c4", "ea90", false, 2,
         EOPNOTSUPP, 3, true, ""},
        // Known by its ids: the CP2615 names its adapter after its serial number.
        {"CP2615, long write", "0001A2B3", "10c4", "eac1", true, 60, EOPNOTSUPP, 1, false,
         "the adapter of /dev/i2c-7 refused the transfer to the device at 0x1B (Operation not "
         "supported: CP2615 bridges take write messages of at most 54 bytes)"},
        {"OSIF, no acknowledge", "OSIF at bus 001 device 004", "1964", "0001", true, 1,
         EREMOTEIO, 1, false,
         "the device at 0x1B on /dev/i2c-7 did not acknowledge (Remote I/O error: OSIF adapters "
         "report any failed transfer as a remote I/O error)"},
        {"unknown bridge, long write", "some bridge", "1234", "5678", true, 70, EINVAL, 1, false,
         "the transfer to the device at 0x1B on /dev/i2c-7 failed (Invalid argument)"},
    };
    for (const Case& c : cases) {
        vqmtest::TempDir sys;
        AddBus(sys.Path(), 7, c.name, "1-3", "", c.vendor, c.product);
        auto* node = new AlwaysThere;
        node->errors = {c.error};
        vqm::LinuxI2cTransport bus("/dev/i2c-7", std::unique_ptr<vqm::II2cDevNode>(node),
                                   sys.Path());
        int32_t status = -1;
        std::vector<uint8_t> bytes(static_cast<size_t>(c.count), 0);
        if (c.write)
            bus.I2CWrite(0x1B, 0x51, c.count, bytes, status);
        else
            bus.I2CRead(0x1B, 0x51, c.count, bytes, status);
        EXPECT_EQ(node->transfers.size(), c.transfers) << c.what;
        EXPECT_EQ(bus.SplitReads(), c.split) << c.what;
        EXPECT_EQ(status, c.split ? 0 : 1) << c.what;
        EXPECT_EQ(bus.LastError(), c.message) << c.what;
    }
}
