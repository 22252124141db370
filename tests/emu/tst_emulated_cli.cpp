// vqm7740ctl on an emulated i2c-dev node: the program's own open/ioctl/close reach an
// adapter model (libvqm_i2cemu, LD_PRELOAD) with the chip behind it. Every command per
// adapter profile, then the faults an adapter in the field shows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "link/AdapterKinds.h"

namespace {

constexpr const char* kNode = "/dev/i2c-77";

using Result = vqmtest::ProgramRun;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One chip and its adapter for a test: the chip's registers live in a state file, so a
// command run after another sees what the first one wrote, as on real hardware.
class EmulatedBus {
public:
    explicit EmulatedBus(std::string profile) : profile_(std::move(profile)) {}

    Result Run(const std::vector<std::string>& args,
               const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> env = {
            {"LD_PRELOAD", VQM_I2CEMU_PRELOAD},
            {"I2CEMU_PROFILE", profile_},
            {"I2CEMU_NODE", kNode},
            {"I2CEMU_STATE", dir.File("chip.state")},
            {"I2CEMU_LOG", dir.File("bus.log")},
            {"I2CEMU_SYSFS", dir.File("sys")},
            {"VQM7740_SYSFS_ROOT", dir.File("sys")},
            {"PATH", "/usr/bin:/bin"},
        };
        for (const auto& [k, v] : extra) env[k] = v;
        std::vector<std::string> words{VQM_CTL_BINARY, "--dir", VQM_DATA_DIR, "--link",
                                       std::string("i2c:") + kNode};
        words.insert(words.end(), args.begin(), args.end());
        return Execute(words, env);
    }

    std::string Log() const { return vqmtest::ReadFile(dir.File("bus.log")); }
    void ClearLog() const { vqmtest::WriteFile(dir.File("bus.log"), ""); }

    vqmtest::TempDir dir;

private:
    Result Execute(const std::vector<std::string>& words, const std::map<std::string, std::string>& env) {
        return vqmtest::RunProgram(words, env, dir.Path());
    }

    std::string profile_;
};

std::string Data(const std::string& name) { return std::string(VQM_DATA_DIR) + "/" + name; }

// The adapters as their mainline drivers make them answer (tests/emu/README.md).
struct ProfileCase {
    const char* profile;
    const char* noAck;  // what a missing acknowledge reads as
    bool splitReads;    // no repeated start: reads go as a write, then a separate read
};

const ProfileCase kProfiles[] = {
    {"cp2112",
     "did not acknowledge (Connection timed out: CP2112 bridges report a missing acknowledge "
     "as a timeout)",
     false},
    {"cp2112-rev1",
     "did not acknowledge (Connection timed out: CP2112 bridges report a missing acknowledge "
     "as a timeout)",
     true},
    {"mcp2221", "did not acknowledge (No such device or address)", false},
    {"ft260",
     "did not acknowledge (Input/output error: FT260 bridges report any missing acknowledge "
     "as an I/O error)",
     false},
    {"tiny-usb", "did not acknowledge (No such device or address)", false},
    {"dln2",
     "did not acknowledge (Remote I/O error: DLN-2 adapters report a missing acknowledge as a "
     "remote I/O error)",
     false},
    // Known by its USB ids alone: its adapter's name is the serial number.
    {"cp2615", "did not acknowledge (No such device or address)", false},
    {"u2c-12", "did not acknowledge (No such device or address)", false},
    {"osif",
     "did not acknowledge (Remote I/O error: OSIF adapters report any failed transfer as a "
     "remote I/O error)",
     false},
};

TEST(EmulatedCli, EveryCommandOnEveryAdapter) {
    for (const vqm::AdapterKind& kind : vqm::AdapterKinds()) {
        bool listed = false;
        for (const ProfileCase& p : kProfiles) listed = listed || kind.key == std::string(p.profile);
        EXPECT_TRUE(listed) << "no case for the bridge " << kind.key;
    }
    for (const ProfileCase& p : kProfiles) {
        SCOPED_TRACE(p.profile);
        EmulatedBus bus(p.profile);
        const std::string config = Data("VQM7740BassManOne.cfg");
        const std::string eq = Data("JAZZ48.EQ774X");
        Result r = bus.Run({"write", "0e", "07", "read", "0e", "load", config, "verify", config,
                            "load-channel", eq, "--channel", "3", "verify-channel", eq,
                            "--channel", "3", "save", "saved.cfg", "dump", "00", "10",
                            "dump.cfg", "diff", config, "live", "export", "--format", "json",
                            "--output", "live.json", "live"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "07\n")) << r.out;
        EXPECT_TRUE(Contains(r.out, "all 16 register(s) match")) << r.out;
        EXPECT_TRUE(Contains(r.out, "all 7 register(s) match")) << r.out;
        EXPECT_TRUE(Contains(r.out, "no differences")) << r.out;
        // What the chip holds outlives the process: a new run verifies what was saved.
        Result again = bus.Run({"verify", bus.dir.File("saved.cfg")});
        EXPECT_EQ(again.code, 0) << again.out << again.err;
        EXPECT_TRUE(vqmtest::FileExists(bus.dir.File("live.json")));
        EXPECT_TRUE(vqmtest::FileExists(bus.dir.File("dump.cfg")));

        // How a read reached the chip.
        bus.ClearLog();
        r = bus.Run({"read", "0e"});
        EXPECT_EQ(r.out, "07\n") << r.err;
        if (p.splitReads) {
            EXPECT_TRUE(Contains(bus.Log(), "W 1b [0e] R 1b 1 -> EOPNOTSUPP\n")) << bus.Log();
            EXPECT_TRUE(Contains(bus.Log(), "W 1b [0e] -> 1\nrdwr #3 R 1b 1 -> 1\n")) << bus.Log();
        } else {
            EXPECT_TRUE(Contains(bus.Log(), "W 1b [0e] R 1b 1 -> 2\n")) << bus.Log();
        }

        // A chip that does not answer, in the adapter's own words.
        r = bus.Run({"read", "0e"}, {{"I2CEMU_ADDRESS", "0x1c"}});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Contains(r.err, std::string("the device at 0x1B on ") + kNode + " " + p.noAck))
            << r.err;
    }
}

// The adapter misbehaves at its K-th transfer (counted in I2C_RDWR calls).
struct FaultCase {
    const char* what;
    const char* profile;
    const char* fault;
    std::vector<std::string> args;
    int code;
    const char* message;  // on standard error ("" for none)
    const char* out;      // standard output, exactly
};

TEST(EmulatedCli, FaultsAreReportedAndNothingIsWrittenFromThem) {
    const std::string config = Data("VQM7740BassManOne.cfg");
    const std::vector<FaultCase> cases = {
        {"no acknowledge mid-save", "mcp2221", "nack@5", {"save", "s.cfg"}, 1,
         "did not acknowledge (No such device or address); 4 of 165 register(s) read, nothing "
         "written to s.cfg",
         ""},
        {"timeout", "tiny-usb", "timeout@1", {"read", "0e"}, 1,
         "the device at 0x1B on /dev/i2c-77 did not answer in time (Connection timed out)", ""},
        {"busy twice, then through", "mcp2221", "busy@1x2", {"read", "0e"}, 0, "", "05\n"},
        {"busy for good", "mcp2221", "busy@1x0", {"read", "0e"}, 1,
         "the adapter of /dev/i2c-77 stayed busy (Resource temporarily unavailable, 4 attempts)",
         ""},
        {"partial read", "cp2112", "partial@1", {"read", "0e"}, 1,
         "the adapter of /dev/i2c-77 completed only 1 of the 2 message(s) of the read from the "
         "device at 0x1B",
         ""},
        {"partial read mid-save", "cp2112", "partial@7", {"save", "s.cfg"}, 1,
         "completed only 1 of the 2 message(s) of the read from the device at 0x1B; 6 of 165 "
         "register(s) read, nothing written to s.cfg",
         ""},
        {"partial write", "dln2", "partial@2", {"load", config}, 1,
         "completed only 0 of the 1 message(s) of the write to the device at 0x1B", ""},
        {"unplugged mid-verify", "ft260", "unplug@3", {"verify", config}, 1,
         "the adapter of /dev/i2c-77 is gone (No such device); 2 of 16 register(s) compared "
         "before",
         ""},
        {"SMBus-only adapter", "smbus", "", {"read", "0e"}, 1,
         "vqm7740ctl: the adapter at /dev/i2c-77 (SMBus I801 adapter at efa0) offers SMBus "
         "transfers only, not the plain I2C transfers the device's registers need\n",
         ""},
        {"no adapter", "none", "", {"write", "0e", "01"}, 1,
         "vqm7740ctl: /dev/i2c-77 is not an I2C adapter (Inappropriate ioctl for device)\n", ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedBus bus(c.profile);
        Result r = bus.Run(c.args, {{"I2CEMU_FAULT", c.fault}});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(vqmtest::FileExists(bus.dir.File("s.cfg")));
    }
}

// Only a busy adapter is tried again, a few times with a pause; --trace shows the retries.
// Anything else reaches the bus once.
TEST(EmulatedCli, OnlyABusyAdapterIsTriedAgainAndTheTraceSaysSo) {
    EmulatedBus busy("mcp2221");
    Result r = busy.Run({"--trace", "read", "0e"}, {{"I2CEMU_FAULT", "busy@1x2"}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "R addr=0x1b sub=0x0e [05] status=0 retries=2")) << r.err;
    EXPECT_EQ(Count(busy.Log(), "rdwr #"), 3u) << busy.Log();

    r = busy.Run({"--trace", "--json", "read", "0e"}, {{"I2CEMU_FAULT", "busy@1x1"}});
    EXPECT_TRUE(Contains(r.err, "\"retries\":1")) << r.err;

    for (const char* fault : {"nack@1", "timeout@1", "unplug@1", "partial@1"}) {
        EmulatedBus bus("mcp2221");
        bus.Run({"read", "0e"}, {{"I2CEMU_FAULT", fault}});
        EXPECT_EQ(Count(bus.Log(), "rdwr #"), 1u) << fault << "\n" << bus.Log();
    }
}

// The node is let go at the first ENODEV, EIO or ETIMEDOUT, and a command never opens it
// again on its own after that.
TEST(EmulatedCli, TheNodeIsClosedAtTheFirstFailureAndNotReopenedMidCommand) {
    for (const char* profile : {"ft260", "cp2112", "mcp2221"}) {
        for (const char* fault : {"unplug@2", "nack@2", "timeout@2"}) {
            SCOPED_TRACE(std::string(profile) + " " + fault);
            EmulatedBus bus(profile);
            Result r = bus.Run({"read", "0e", "read", "0f", "read", "40"}, {{"I2CEMU_FAULT", fault}});
            EXPECT_EQ(r.code, 1);
            const std::string log = bus.Log();
            const size_t failed = log.find("rdwr #2");
            ASSERT_NE(failed, std::string::npos) << log;
            const std::string after = log.substr(log.find('\n', failed) + 1);
            EXPECT_EQ(after.rfind("close fd=", 0), 0u) << log;
            EXPECT_EQ(Count(log, "open "), 1u) << log;
            EXPECT_EQ(Count(log, "rdwr #"), 2u) << log;
        }
    }
}

// Exit status 2 is a promise that the bus saw nothing; once the chip was written, a later
// refusal is exit 1. A load that stops after its mute leaves the chip muted, as it says.
TEST(EmulatedCli, ExitTwoMeansTheBusSawNothing) {
    const std::string config = Data("VQM7740BassManOne.cfg");
    EmulatedBus bus("cp2112");
    Result r = bus.Run({"load", config, "save", bus.dir.File("nowhere/x.cfg")});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(Count(bus.Log(), "rdwr #"), 0u) << bus.Log();

    r = bus.Run({"load", config, "load-channel", Data("JAZZ48.EQ774X"), "0x51"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "would land at 0xa2")) << r.err;
    EXPECT_TRUE(Contains(r.err, "the chip was changed before this: 18 register write(s)")) << r.err;

    bus.ClearLog();
    r = bus.Run({"load", config}, {{"I2CEMU_FAULT", "nack@5"}});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "every channel is left muted (0x0f = ff)")) << r.err;
    EXPECT_EQ(bus.Run({"read", "0f"}).out, "ff\n");
}

TEST(EmulatedCli, AMissingNodeIsNoErrorAtARegister) {
    EmulatedBus bus("cp2112");
    Result r = bus.Run({"read", "0e"}, {{"I2CEMU_NODE", "/dev/i2c-78"}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vqm7740ctl: no adapter at /dev/i2c-77 (No such file or directory)\n");
}

}  // namespace
