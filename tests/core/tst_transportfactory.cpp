// Choosing the adapter at start: the link setting, USB buses found in sysfs, and the
// simulated device fed from the start directory's data files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/SimulatedDevice.h"
#include "link/TransportFactory.h"

namespace fs = std::filesystem;
using vqmtest::Hex;

namespace {

constexpr const char* kSimulated = "Simulated device";

// A sysfs tree in a temporary directory. Its root lies below a directory whose name
// begins with "usb", which must not make every bus look like a USB one.
class FakeSysfs {
public:
    FakeSysfs() : root_(fs::path(dir_.Path()) / "usb-home" / "sys") {
        fs::create_directories(root_ / "class" / "i2c-dev");
    }

    // A bus whose adapter device sits at devicePath (relative to the root).
    void AddBus(int number, const std::string& devicePath) {
        const std::string name = "i2c-" + std::to_string(number);
        const fs::path device = root_ / devicePath / name;
        fs::create_directories(device);
        const fs::path entry = root_ / "class" / "i2c-dev" / name;
        fs::create_directories(entry);
        fs::create_directory_symlink(fs::path("../../..") / devicePath / name, entry / "device");
    }

    // The way real sysfs lays it out: the class entry is itself a link into the device tree.
    void AddLinkedBus(int number, const std::string& devicePath) {
        const std::string name = "i2c-" + std::to_string(number);
        const fs::path device = root_ / devicePath / name;
        const fs::path classDir = device / "i2c-dev" / name;
        fs::create_directories(classDir);
        fs::create_directory_symlink("../..", classDir / "device");
        fs::create_directory_symlink(fs::path("../..") / devicePath / name / "i2c-dev" / name,
                                     root_ / "class" / "i2c-dev" / name);
    }

    fs::path Root() const { return root_; }
    fs::path ClassDir() const { return root_ / "class" / "i2c-dev"; }

private:
    vqmtest::TempDir dir_;
    fs::path root_;
};

// Two USB bridges (numbered so that text order differs from number order), on-board
// buses, and entries that lead nowhere.
void FillTypicalMachine(FakeSysfs& sysfs) {
    sysfs.AddBus(12, "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
    sysfs.AddLinkedBus(3, "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0");
    sysfs.AddBus(0, "devices/pci0000:00/0000:00:02.0");
    sysfs.AddLinkedBus(1, "devices/platform/i2c_designware.0");
    sysfs.AddBus(4, "devices/platform/usbphy-ctrl");
    fs::create_directories(sysfs.ClassDir() / "i2c-5");
    fs::create_directory_symlink("../../../devices/gone", sysfs.ClassDir() / "i2c-5" / "device");
    fs::create_directories(sysfs.ClassDir() / "i2c-6");
    fs::create_directories(sysfs.ClassDir() / "not-a-bus");
}

TEST(TransportFactory, FindsUsbBusesInNumberOrder) {
    FakeSysfs sysfs;
    FillTypicalMachine(sysfs);
    const std::vector<std::string> expected = {"/dev/i2c-3", "/dev/i2c-12"};
    EXPECT_EQ(vqm::FindUsbI2cBuses(sysfs.Root().string()), expected);
}

TEST(TransportFactory, NoBusesWithoutSysfs) {
    vqmtest::TempDir dir;
    EXPECT_TRUE(vqm::FindUsbI2cBuses(dir.File("nothing")).empty());
    EXPECT_TRUE(vqm::FindUsbI2cBuses(dir.Path()).empty());
}

TEST(TransportFactory, SettingChoosesTheLink) {
    FakeSysfs usbMachine;
    FillTypicalMachine(usbMachine);
    FakeSysfs bareMachine;
    bareMachine.AddBus(0, "devices/pci0000:00/0000:00:02.0");
    vqmtest::TempDir start;

    struct Case {
        const char* setting;
        const FakeSysfs* sysfs;
        const char* description;  // nullptr: no transport
        bool noteExpected;
    };
    const Case cases[] = {
        {"none", &usbMachine, nullptr, false},
        {"sim", &usbMachine, kSimulated, false},
        {"i2c:/dev/i2c-9", &usbMachine, "/dev/i2c-9", false},
        {"auto", &usbMachine, "/dev/i2c-3", false},
        {"", &usbMachine, "/dev/i2c-3", false},
        {"auto", &bareMachine, kSimulated, true},
        {"", &bareMachine, kSimulated, true},
        {"usb", &usbMachine, "/dev/i2c-3", true},
        {"i2c:", &bareMachine, kSimulated, true},
        {"SIM", &bareMachine, kSimulated, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.setting + "\"");
        std::string note = "stale";
        std::unique_ptr<vqm::IPMBusTransport> transport =
            vqm::CreateTransport(c.setting, start.Path(), note, c.sysfs->Root().string());
        if (c.description == nullptr) {
            EXPECT_EQ(transport, nullptr);
        } else {
            ASSERT_NE(transport, nullptr);
            EXPECT_EQ(transport->Description(), c.description);
        }
        EXPECT_EQ(!note.empty(), c.noteExpected) << note;
    }
}

TEST(TransportFactory, UnknownSettingIsNamedInTheNote) {
    FakeSysfs sysfs;
    vqmtest::TempDir start;
    std::string note;
    vqm::CreateTransport("usb", start.Path(), note, sysfs.Root().string());
    EXPECT_NE(note.find("\"usb\""), std::string::npos) << note;
}

TEST(TransportFactory, SimulatedDeviceStartsFromTheDataFiles) {
    vqmtest::TempDir start;
    vqmtest::WriteFile(start.File("VQM7740.addr"),
                       "#0 00 2 !Clock control\r\n#1 0e 1 !Serial format\r\n#2 40 4 !Bank\r\n");
    vqmtest::WriteFile(start.File("VQM7740Init.cfg"),
                       "!Clock control\r\nX00 cf 11 \r\n!Bank\r\nX40 12 34 56 78 \r\n");
    std::string note;
    std::unique_ptr<vqm::IPMBusTransport> transport =
        vqm::CreateTransport("sim", start.Path(), note);
    auto* device = dynamic_cast<vqm::SimulatedDevice*>(transport.get());
    ASSERT_NE(device, nullptr);

    EXPECT_EQ(Hex(device->Register(0x00)), "cf 11");
    EXPECT_EQ(Hex(device->Register(0x0E)), "00");
    EXPECT_EQ(Hex(device->Register(0x40)), "12 34 56 78");
    EXPECT_EQ(Hex(device->Register(0x41)), "");

    // The clock codes come from the defaults too, and a reset pulse keeps them.
    std::string text;
    device->ResetPulse(text);
    std::vector<uint8_t> bytes(1, 0);
    int32_t status = -1;
    device->I2CRead(0x1B, 0x00, 1, bytes, status);
    EXPECT_EQ(Hex(bytes), "cf");
}

TEST(TransportFactory, SettingFromTheEnvironment) {
    ::setenv(vqm::kLinkEnvironmentVariable, "i2c:/dev/i2c-4", 1);
    EXPECT_EQ(vqm::LinkSettingFromEnvironment(), "i2c:/dev/i2c-4");
    ::unsetenv(vqm::kLinkEnvironmentVariable);
    EXPECT_EQ(vqm::LinkSettingFromEnvironment(), "");
}

}  // namespace

namespace {

TEST(TransportFactory, RequestedTransportNeverFallsBackToTheSimulator) {
    FakeSysfs bareMachine;
    bareMachine.AddBus(0, "devices/pci0000:00/0000:00:02.0");
    FakeSysfs usbMachine;
    usbMachine.AddBus(3, "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/i2c-3");
    vqmtest::TempDir start;

    struct Case {
        const char* setting;
        const FakeSysfs* sysfs;
        const char* description;  // nullptr: no transport
        const char* errorPart;    // nullptr: no error
        int failAt;
    };
    const Case cases[] = {
        {"", &bareMachine, nullptr, "no USB I2C adapter found", 0},
        {"auto", &bareMachine, nullptr, "/class/i2c-dev", 0},
        {"auto", &usbMachine, "/dev/i2c-3", nullptr, 0},
        {"sim", &bareMachine, kSimulated, nullptr, 0},
        {"sim:fail-at=3", &bareMachine, kSimulated, nullptr, 3},
        {"sim:fail-at=0", &bareMachine, nullptr, "fail-at=K", 0},
        {"sim:fail-at=", &bareMachine, nullptr, "fail-at=K", 0},
        {"sim:fail-at=1x", &bareMachine, nullptr, "fail-at=K", 0},
        {"sim:slow", &bareMachine, nullptr, "fail-at=K", 0},
        {"none", &bareMachine, nullptr, nullptr, 0},
        {"i2c:/dev/i2c-9", &bareMachine, "/dev/i2c-9", nullptr, 0},
        {"i2c:", &usbMachine, nullptr, "\"i2c:\" is not understood", 0},
        {"usb", &usbMachine, nullptr, "\"usb\" is not understood", 0},
        {"SIM", &usbMachine, nullptr, "not understood", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.setting + "\"");
        std::string error = "stale";
        std::unique_ptr<vqm::IPMBusTransport> transport = vqm::CreateRequestedTransport(
            vqm::ParseLinkSetting(c.setting), start.Path(), c.sysfs->Root().string(), error);
        if (c.description == nullptr) {
            EXPECT_EQ(transport, nullptr);
        } else {
            ASSERT_NE(transport, nullptr);
            EXPECT_EQ(transport->Description(), c.description);
        }
        if (c.errorPart == nullptr)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        if (c.failAt > 0) {
            // Transfers before K go through, K and later fail.
            std::vector<uint8_t> bytes(1, 0);
            int32_t status = -1;
            for (int k = 1; k <= c.failAt; ++k) {
                transport->I2CRead(0x1B, 0x0E, 1, bytes, status);
                EXPECT_EQ(status != 0, k >= c.failAt) << k;
            }
        }
    }
}

}  // namespace
