// vqm7740ctl adapters on an emulated i2c-dev node: the bus as sysfs describes it (name,
// USB device, serial) and whether the chip answers at the address, asked through the
// program's own open/ioctl on the node with a read, never a write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/AdapterKinds.h"

namespace {

constexpr const char* kNode = "/dev/i2c-77";

using Result = vqmtest::ProgramRun;

const vqm::AdapterKind* KindByKey(const std::string& key) {
    for (const vqm::AdapterKind& kind : vqm::AdapterKinds())
        if (key == kind.key) return &kind;
    return nullptr;
}

// Runs vqm7740ctl with exactly these arguments and environment (no shell in between).
Result Execute(const vqmtest::TempDir& dir, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env) {
    std::vector<std::string> words{VQM_CTL_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    return vqmtest::RunProgram(words, env, dir.Path());
}

TEST(EmulatedAdapters, EachProfileIsListedAndAskedWithARead) {
    struct Case {
        const char* profile;
        const char* name;
        bool onUsb;
        const char* answersAt1b;  // "true", "false" or "null" (cannot tell)
        const char* silentDetail;  // the profile's words for no acknowledge at 0x1c
    };
    const Case cases[] = {
        {"cp2112", "CP2112 SMBus Bridge on hidraw0", true, "true", "Connection timed out"},
        {"mcp2221", "MCP2221 usb-i2c bridge", true, "true", "No such device or address"},
        {"ft260", "FT260 usb-i2c bridge on hidraw0", true, "true", "Input/output error"},
        {"tiny-usb", "i2c-tiny-usb at bus 001 device 004", true, "true",
         "No such device or address"},
        {"dln2", "dln2-i2c-1-3:1.0-0", true, "true", "Remote I/O error"},
        // Its driver names the adapter after the USB serial number.
        {"cp2615", "00A1B2C3", true, "true", "No such device or address"},
        {"u2c-12", "i2c-diolan-u2c at bus 001 device 004", true, "true",
         "No such device or address"},
        {"osif", "OSIF at bus 001 device 004", true, "true", "Remote I/O error"},
        // No plain I2C: asked with an SMBus receive byte.
        {"smbus", "SMBus I801 adapter at efa0", false, "true", "No such device or address"},
    };
    for (const Case& c : cases) {
        vqmtest::TempDir dir;
        const std::map<std::string, std::string> env = {
            {"LD_PRELOAD", VQM_I2CEMU_PRELOAD},
            {"I2CEMU_PROFILE", c.profile},
            {"I2CEMU_NODE", kNode},
            {"I2CEMU_LOG", dir.File("bus.log")},
            {"I2CEMU_SYSFS", dir.File("sys")},
            {"I2CEMU_SERIAL", "00A1B2C3"},
            {"VQM7740_SYSFS_ROOT", dir.File("sys")},
            {"PATH", "/usr/bin:/bin"},
        };
        for (const char* address : {"0x1b", "0x1c"}) {
            const Result r = Execute(dir, {"--json", "--address", address, "adapters"}, env);
            ASSERT_EQ(r.code, 0) << c.profile << ": " << r.err;
            std::istringstream lines(r.out);
            std::string line;
            ASSERT_TRUE(std::getline(lines, line)) << c.profile;
            const nlohmann::json bus = nlohmann::json::parse(line);
            EXPECT_EQ(bus["node"], kNode) << c.profile;
            EXPECT_EQ(bus["bus"], 77);
            EXPECT_EQ(bus["name"], c.name);
            if (c.onUsb) {
                // Each bridge on its own USB ids, the ones the udev rule opens.
                const vqm::AdapterKind* kind = KindByKey(c.profile);
                ASSERT_NE(kind, nullptr) << c.profile;
                EXPECT_EQ(bus["usb"]["path"], "1-3") << c.profile;
                EXPECT_EQ(bus["usb"]["vendor"].get<std::string>() + ":" +
                              bus["usb"]["product"].get<std::string>(),
                          vqm::UsbIdText(kind->usbIds.front()))
                    << c.profile;
                EXPECT_EQ(bus["usb"]["serial"], "00A1B2C3");
            } else {
                EXPECT_TRUE(bus["usb"].is_null()) << c.profile;
            }
            EXPECT_EQ(bus["address"], address);
            const std::string expected =
                std::string(address) == "0x1b" || std::string(c.answersAt1b) == "null"
                    ? c.answersAt1b
                    : "false";
            EXPECT_EQ(bus["answers"].dump(), expected) << c.profile << " at " << address;
            if (expected == "false") {
                EXPECT_EQ(bus["detail"], c.silentDetail) << c.profile;
            }
        }
        // Never a write on the bus: every message the node saw was a read.
        const std::string log = vqmtest::ReadFile(dir.File("bus.log"));
        EXPECT_EQ(log.find(" W "), std::string::npos) << c.profile << ":\n" << log;
    }
}

}  // namespace
