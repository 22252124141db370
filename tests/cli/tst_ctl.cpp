// The command-line companion on the simulated device: each command, its output, and
// exit statuses that tell success from failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Ctl.h"
#include "TestSupport.h"
#include "link/SimulatedDevice.h"
#include "regimage/DeviceDefaults.h"

namespace {

// Hands the tool a device the test keeps, so the trace can be read after the run.
class Borrowed : public vqm::IPMBusTransport {
public:
    explicit Borrowed(vqm::SimulatedDevice& d) : d_(d) {}
    vqm::HResult GetConnectionState(int32_t& s) override { return d_.GetConnectionState(s); }
    vqm::HResult ResetPulse(std::string& t) override { return d_.ResetPulse(t); }
    vqm::HResult I2CWrite(uint8_t a, uint8_t s, int32_t n, const std::vector<uint8_t>& b,
                          int32_t& st) override {
        return d_.I2CWrite(a, s, n, b, st);
    }
    vqm::HResult I2CRead(uint8_t a, uint8_t s, int32_t n, std::vector<uint8_t>& b,
                         int32_t& st) override {
        return d_.I2CRead(a, s, n, b, st);
    }
    std::string Description() const override { return d_.Description(); }

private:
    vqm::SimulatedDevice& d_;
};

struct Result {
    int code;
    std::string out;
    std::string err;
};

class CtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"VQM7740.addr", "VQM7740Init.cfg"})
            std::filesystem::copy_file(std::string(VQM_DATA_DIR) + "/" + f, dir.File(f));
    }

    // Runs with a simulated device prepared by `prepare` (after its reset values).
    Result Run(std::vector<std::string> args,
               std::function<void(vqm::SimulatedDevice&)> prepare = nullptr) {
        vqmctl::Environment env;
        env.addressSetting = addressSetting;
        env.sysfsRoot = sysfsRoot;
        env.devRoot = devRoot;
        env.createTransport = [&](const std::string& link, const std::string&)
            -> std::unique_ptr<vqm::IPMBusTransport> {
            if (link == "none") return nullptr;
            owned = std::make_unique<vqm::SimulatedDevice>(vqm::LoadDeviceDefaults(
                dir.File("VQM7740.addr"), dir.File("VQM7740Init.cfg")));
            device = owned.get();
            if (prepare) prepare(*owned);
            return std::make_unique<Borrowed>(*owned);
        };
        args.insert(args.begin(), {"--dir", dir.Path(), "--link", "sim"});
        std::ostringstream out, err;
        int code = vqmctl::Run(args, out, err, env);
        return {code, out.str(), err.str()};
    }

    std::vector<std::string> WrittenSubaddresses() const {
        std::vector<std::string> subs;
        for (const auto& e : device->Trace()) {
            if (e.op != vqm::TraceEntry::Op::Write) continue;
            char b[4];
            std::snprintf(b, sizeof b, "%02x", e.subaddress);
            subs.push_back(b);
        }
        return subs;
    }

    vqmtest::TempDir dir;
    std::unique_ptr<vqm::SimulatedDevice> owned;
    vqm::SimulatedDevice* device = nullptr;
    std::string addressSetting;  // VQM7740_ADDRESS as the run sees it
    std::string sysfsRoot = "/nonexistent-sysfs";
    std::string devRoot = "/nonexistent-dev";
};

TEST_F(CtlTest, ReadWriteAndStateLastForTheRun) {
    Result r = Run({"read", "0xd9", "write", "d9", "00", "00", "00", "40", "read", "D9"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "00 00 00 48\n00 00 00 40\n");
    EXPECT_EQ(device->Register(0xD9), vqmtest::Bytes("00 00 00 40"));
}

// The options of the run and a command's own options, in any order and anywhere among
// the command's words; a word the command cannot take is named.
TEST_F(CtlTest, OptionsStandAnywhereInAnyOrder) {
    vqmtest::WriteFile(dir.File("a.cfg"), "Xd9 00 00 00 50\r\n");
    const std::vector<std::vector<std::string>> same = {
        {"--json", "load", dir.File("a.cfg"), "read", "d9"},
        {"load", dir.File("a.cfg"), "--json", "read", "d9"},
        {"load", "--json", dir.File("a.cfg"), "read", "d9"},
        {"read", "--json", "d9", "load", dir.File("a.cfg"), "read", "d9"},
        {"load", dir.File("a.cfg"), "read", "d9", "--json"},
        {"load", dir.File("a.cfg"), "read", "d9", "--js"},  // a unique beginning will do
    };
    for (const auto& args : same) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
        EXPECT_NE(r.out.find("\"bytes\":\"00 00 00 50\""), std::string::npos) << r.out;
    }
    // response's own options before, after and around its source.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"response", "--channel", "2", "--fs", "8000", "live"},
          {"response", "live", "--fs=8000", "--channel", "2"},
          {"response", "--fs", "8000", "live", "--json", "--channel=2"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("4000"), std::string::npos);
        EXPECT_EQ(r.out.find("4001"), std::string::npos);
    }
    struct Refused {
        std::vector<std::string> args;
        const char* message;
    };
    const Refused refused[] = {
        {{"read", "d9", "--range", "1:2"}, "unknown option: --range"},  // not an option of read
        {{"response", "live", "--frob", "1"}, "unknown option: --frob"},
        {{"export", "live", "--fo", "c"}, "ambiguous option --fo (--format, --force)"},
        {{"--force=yes", "read", "d9"}, "--force takes no value"},
        {{"response", "live", "--channel"}, "missing value of --channel"},
        {{"eq-import", "f.txt", "--out", "x"}, "eq-import needs --fs HZ and --out FILE"},
    };
    for (const Refused& c : refused) {
        device = nullptr;
        Result r = Run(c.args);
        EXPECT_EQ(r.code, vqmctl::kExitUsage) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(device, nullptr) << c.message;
    }
}

// "COMMAND --help" gives the command's usage and its options, and nothing runs: not the
// commands before it, not the adapter.
TEST_F(CtlTest, EveryCommandAnswersHelp) {
    vqmtest::WriteFile(dir.File("a.cfg"), "Xd9 00 00 00 50\r\n");
    for (const vqmctl::CommandNames& c : vqmctl::Commands()) {
        const std::string usage = "Usage: vqm7740ctl [OPTIONS] " + c.name;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.name, "--help"}, {"--help", c.name},
              {"load", dir.File("a.cfg"), c.name, "-h"}}) {
            device = nullptr;
            Result r = Run(args);
            EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
            EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
            for (const std::string& option : c.options)
                EXPECT_NE(r.out.find(" " + option + " ", r.out.find("\nOptions of " + c.name)),
                          std::string::npos)
                    << c.name << " " << option;
            EXPECT_EQ(device, nullptr) << c.name;
        }
    }
    // Also among a command's words, before what it still needs.
    Result partial = Run({"eq-fit", "m.txt", "--help", "--out"});
    EXPECT_EQ(partial.code, 0);
    EXPECT_NE(partial.out.find("--max-boost DB"), std::string::npos);
}

// The man page and the completion know every command and every option of each.
TEST_F(CtlTest, ManPageAndCompletionKnowEveryCommandAndOption) {
    std::string page = vqmtest::ReadFile(VQM_MAN_PAGE);
    for (size_t p; (p = page.find("\\-")) != std::string::npos;) page.replace(p, 2, "-");
    // The completion's words: its lists are words between blanks, quotes and bars.
    std::set<std::string> completion;
    {
        std::string text = vqmtest::ReadFile(VQM_COMPLETION);
        for (char& ch : text)
            if (ch == '"' || ch == '|' || ch == ')' || ch == '(') ch = ' ';
        std::istringstream words(text);
        for (std::string w; words >> w;) completion.insert(w);
    }
    for (const vqmctl::CommandNames& c : vqmctl::Commands()) {
        EXPECT_TRUE(page.find(".BI " + c.name) != std::string::npos ||
                    page.find(".BI \"" + c.name) != std::string::npos ||
                    page.find(".B " + c.name + "\n") != std::string::npos)
            << c.name;
        EXPECT_EQ(completion.count(c.name), 1u) << c.name;
        for (const std::string& option : c.options) {
            EXPECT_NE(page.find(option), std::string::npos) << c.name << " " << option;
            EXPECT_EQ(completion.count(option), 1u) << c.name << " " << option;
        }
    }
}

TEST_F(CtlTest, UsageErrorsStopBeforeAnyTransfer) {
    const std::vector<std::vector<std::string>> cases = {
        {"write", "d9", "00", "read", "0x41"},  // wrong byte count: nothing written or read after
        {"read"},
        {"read", "0x1ff"},
        {"frobnicate"},
        {"convert", "hex", "00", "01"},
        {"load", "missing.cfg"},
    };
    for (const auto& args : cases) {
        device = nullptr;
        Result r = Run(args);
        EXPECT_EQ(r.code, vqmctl::kExitUsage) << args[0] << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
        if (device) {
            for (const auto& e : device->Trace()) EXPECT_NE(e.op, vqm::TraceEntry::Op::Write);
        }
    }
}

// Exit status 2 says nothing was sent. What can be found wrong before the first transfer
// is; a usage error that only the run can find, after the chip was written, is exit 1.
TEST_F(CtlTest, UsageErrorsAfterAWriteAreNotExitTwo) {
    vqmtest::WriteFile(dir.File("a.cfg"), "Xd9 00 00 00 50\r\n");
    const std::string eq = std::string(VQM_DATA_DIR) + "/JAZZ48.EQ774X";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"load", dir.File("a.cfg"), "save", dir.File("missing/x.cfg")},
         2,
         "missing/x.cfg: No such file or directory"},
        {{"write", "0e", "07", "dump", "00", "10", dir.File("a.cfg")}, 2, "exists; use --force"},
        {{"write", "0e", "07", "read", "0x1ff"}, 2, "not a subaddress"},
        {{"load", dir.File("a.cfg"), "write", "d9", "00"}, 2, "has 4 bytes, 1 given"},
        {{"load", dir.File("a.cfg"), "eq-fit", "m.txt", "--fs", "48000", "--out",
          dir.File("a.cfg")},
         2,
         "exists; use --force"},
        // Only the run finds these: the file may be written by a command before.
        {{"write", "0e", "07", "load-channel", eq, "0x51"},
         1,
         "the chip was changed before this: 1 register write(s) by the commands before"},
        {{"load", dir.File("a.cfg"), "load", dir.File("nothing.cfg")},
         1,
         "the chip was changed before this: 3 register write(s)"},
    };
    for (const Case& c : cases) {
        device = nullptr;
        Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.code == vqmctl::kExitUsage && device) {
            for (const auto& e : device->Trace())
                EXPECT_NE(e.op, vqm::TraceEntry::Op::Write) << c.message;
        }
    }
}

TEST_F(CtlTest, DeviceFailureIsExitOneWithTheLinkText) {
    Result absent = Run({"read", "0x41"}, [](vqm::SimulatedDevice& d) { d.SetConnectionState(7); });
    EXPECT_EQ(absent.code, vqmctl::kExitDevice);
    EXPECT_NE(absent.err.find("USB error at subaddress 0x41"), std::string::npos) << absent.err;

    Result silent = Run({"read", "0x41"}, [](vqm::SimulatedDevice& d) { d.FailFromTransfer(1); });
    EXPECT_EQ(silent.code, vqmctl::kExitDevice);
    EXPECT_NE(silent.err.find("I2C Error at subaddress 0x41"), std::string::npos);
}

TEST_F(CtlTest, LoadStopsAtTheFirstFailureAndNamesWhatWasSent) {
    vqmtest::WriteFile(dir.File("a.cfg"),
                       "X0e 03 \r\nXd9 00 00 00 50 \r\nXd1 00 00 00 51 \r\nXd2 00 00 00 52 \r\n");
    // Transfer 1 mutes, 2 and 3 are the first records, 4 fails.
    Result r = Run({"load", dir.File("a.cfg")}, [](vqm::SimulatedDevice& d) { d.FailFromTransfer(4); });
    EXPECT_EQ(r.code, vqmctl::kExitDevice);
    EXPECT_NE(r.err.find("I2C Error at subaddress 0xd1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 record(s) sent before: 0x0e 0xd9"), std::string::npos) << r.err;

    // The unmute never went out: every channel stays muted, and the message says how to
    // give them back.
    EXPECT_NE(r.err.find("every channel is left muted (0x0f = ff): load the file again, or "
                         "unmute with \"vqm7740ctl write 0f 00\""),
              std::string::npos)
        << r.err;
    vqmtest::WriteFile(dir.File("own.cfg"), "Xd9 00 00 00 50 \r\nX0f 82 \r\nXd1 00 00 00 51 \r\n");
    Result own =
        Run({"load", dir.File("own.cfg")}, [](vqm::SimulatedDevice& d) { d.FailFromTransfer(3); });
    EXPECT_NE(own.err.find("unmute with \"vqm7740ctl write 0f 82\""), std::string::npos) << own.err;
    // Neither a failed mute nor a load without one leaves channels muted by the load.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"load", dir.File("a.cfg")},
          {"--no-mute", "load", dir.File("a.cfg")}}) {
        Result early = Run(args, [](vqm::SimulatedDevice& d) { d.FailFromTransfer(1); });
        EXPECT_EQ(early.code, vqmctl::kExitDevice);
        EXPECT_EQ(early.err.find("muted"), std::string::npos) << early.err;
    }

    Result ok = Run({"load", dir.File("a.cfg")});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(WrittenSubaddresses(), (std::vector<std::string>{"0f", "0e", "d9", "d1", "d2", "0f"}));
    Run({"--no-mute", "load", dir.File("a.cfg")});
    EXPECT_EQ(WrittenSubaddresses(), (std::vector<std::string>{"0e", "d9", "d1", "d2"}));
}

TEST_F(CtlTest, LoadChannelUsesTheBase) {
    std::string record = "Q1";
    for (int i = 0; i < 20; ++i) record += i == 1 ? " 80" : " 00";
    vqmtest::WriteFile(dir.File("ch3.eq"), record + "\r\n");
    Result r = Run({"load-channel", dir.File("ch3.eq"), "14", "read", "0x5f"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 11), "00 80 00 00");
}

// --channel and --drc place a file as the EQ and compression panels do; a BASE is the raw
// offset they stand for. A place where a record would leave its block (the first
// biquad's subaddress 0x51 taken for BASE puts Q1..Q7 on the DRC path gains) is refused
// before any transfer.
TEST_F(CtlTest, ChannelFilesLandInTheirBlockOrAreRefusedBeforeAnyTransfer) {
    const std::string eq = std::string(VQM_DATA_DIR) + "/JAZZ48.EQ774X";
    const std::string drc = std::string(VQM_DATA_DIR) + "/DRCGentle48.DRC774x";
    struct Placed {
        std::vector<std::string> args;
        std::vector<std::string> writes;  // between the mute and the unmute
    };
    const std::vector<std::string> channel3 = {"5f", "60", "61", "62", "63", "64", "65"};
    const std::vector<std::string> drc2 = {"9e", "9f", "a0", "98", "9c", "9d", "a1"};
    const Placed placed[] = {
        {{"load-channel", eq, "--channel", "3"}, channel3},
        {{"load-channel", "--channel=3", eq}, channel3},
        {{"load-channel", eq, "14"}, channel3},
        {{"load-channel", eq, "--channel", "8"}, {"82", "83", "84", "85", "86", "87", "88"}},
        {{"load-channel", drc, "--drc", "2"}, drc2},
        {{"load-channel", drc, "5"}, drc2},
    };
    for (const Placed& p : placed) {
        Result r = Run(p.args);
        ASSERT_EQ(r.code, 0) << p.args[2] << ": " << r.err;
        std::vector<std::string> writes = WrittenSubaddresses();
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(writes.begin() + 1, writes.end() - 1), p.writes)
            << p.args[2];
    }
    Result verified = Run({"load-channel", eq, "--channel", "2", "verify-channel", eq, "7"});
    EXPECT_EQ(verified.code, 0) << verified.err;
    EXPECT_NE(verified.out.find("all 7 register(s) match"), std::string::npos);

    struct Refused {
        std::vector<std::string> args;
        const char* message;
    };
    const Refused refused[] = {
        {{"load-channel", eq, "0x51"},
         "at BASE 0x51: its Q record 1 would land at 0xa2 (Ch1 DRC path gains (direct, "
         "compressed)), outside the biquads 0x51..0x88; BASE counts from the first biquad"},
        {{"load-channel", eq, "50"}, "its Q record 7 would land at 0x89 (Ch1 tone bypass"},
        {{"verify-channel", eq, "0x51"}, "its Q record 1 would land at 0xa2"},
        {{"load-channel", drc, "--channel", "2"},
         "its T record would land at 0xa0 (DRC2 O (offset)), not on a compressor's T (0x99 or "
         "0x9e)"},
        {{"load-channel", drc, "0x51"}, "its T record would land at 0xea"},
        {{"load-channel", eq, "7", "--channel", "2"}, "give one of --channel N, --drc N and BASE"},
        {{"load-channel", eq}, "needs --channel N, --drc N or a BASE"},
        {{"load-channel", eq, "--channel", "9"}, "--channel takes 1..8"},
        {{"verify-channel", drc, "--drc", "3"}, "--drc takes 1 or 2"},
    };
    for (const Refused& c : refused) {
        device = nullptr;
        Result r = Run(c.args);
        EXPECT_EQ(r.code, vqmctl::kExitUsage) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(device, nullptr) << c.message;  // no adapter was even opened
    }
}

TEST_F(CtlTest, VerifyFindsARegisterChangedBehindTheToolsBack) {
    Result same = Run({"verify", dir.File("VQM7740Init.cfg")});
    EXPECT_EQ(same.code, 0) << same.err;
    Result changed = Run({"verify", dir.File("VQM7740Init.cfg")}, [](vqm::SimulatedDevice& d) {
        d.SetRegisterBytes(0xD9, {0, 0, 0, 0x10});
    });
    EXPECT_EQ(changed.code, vqmctl::kExitDifferent);
    EXPECT_NE(changed.out.find("0xd9 Master volume: file 00 00 00 48, device 00 00 00 10"),
              std::string::npos)
        << changed.out;
}

TEST_F(CtlTest, DiffTwoFilesOrAFileAndTheChip) {
    vqmtest::WriteFile(dir.File("a.cfg"), "X0e 03\nXd9 00 00 00 50\n");
    vqmtest::WriteFile(dir.File("b.cfg"), "X0e 03\nXd9 00 00 00 51\nX0f ff\n");
    Result r = Run({"diff", dir.File("a.cfg"), dir.File("b.cfg")});
    EXPECT_EQ(r.code, vqmctl::kExitDifferent);
    EXPECT_NE(r.out.find("0x0f Channel mutes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("only in " + dir.File("b.cfg")), std::string::npos);
    EXPECT_NE(r.out.find("00 00 00 50, " + dir.File("b.cfg") + " 00 00 00 51"), std::string::npos);
    EXPECT_EQ(r.out.find("0x0e"), std::string::npos);

    EXPECT_EQ(Run({"diff", dir.File("VQM7740Init.cfg"), "live"}).code, 0);
    EXPECT_EQ(Run({"diff", "live", dir.File("a.cfg")}).code, vqmctl::kExitDifferent);
}

TEST_F(CtlTest, SaveAndDumpRefuseToReplaceWithoutForce) {
    std::string file = dir.File("state.cfg");
    vqmtest::WriteFile(file, "precious");
    EXPECT_EQ(Run({"save", file}).code, vqmctl::kExitUsage);
    EXPECT_EQ(vqmtest::ReadFile(file), "precious");
    EXPECT_EQ(Run({"dump", "0e", "0f", file}).code, vqmctl::kExitUsage);
    EXPECT_EQ(vqmtest::ReadFile(file), "precious");

    EXPECT_EQ(Run({"--force", "dump", "0e", "0f", file}).code, 0);
    EXPECT_EQ(vqmtest::ReadFile(file).substr(0, 9), "!Serial d");
    EXPECT_NE(vqmtest::ReadFile(file).find("X0e 05 \r\n"), std::string::npos);
    EXPECT_EQ(Run({"--force", "save", file, "verify", file}).code, 0);
    EXPECT_EQ(vqmtest::ReadFile(file).find("X00 "), std::string::npos);  // not a saved register
}

TEST_F(CtlTest, DumpAndSaveHoldOnlyTheRegistersTheyRead) {
    auto reads = [this] {
        std::vector<int> subs;
        for (const auto& e : device->Trace())
            if (e.op == vqm::TraceEntry::Op::Read) subs.push_back(e.subaddress);
        return subs;
    };
    auto records = [](const std::string& text) {
        size_t n = 0;
        for (size_t p = text.find("\r\nX"); p != std::string::npos; p = text.find("\r\nX", p + 1)) ++n;
        return n;
    };
    // 00..ff: the walk never reaches 0xFF from below, and neither does the dump.
    ASSERT_EQ(Run({"dump", "00", "ff", dir.File("all.cfg")}).code, 0);
    EXPECT_EQ(reads().size(), 255u);
    const std::string all = vqmtest::ReadFile(dir.File("all.cfg"));
    EXPECT_NE(all.find("\r\nXfe "), std::string::npos);
    EXPECT_EQ(all.find("\r\nXff "), std::string::npos);
    // A stop below the start reads and dumps the start register alone.
    ASSERT_EQ(Run({"dump", "21", "08", dir.File("one.cfg")}).code, 0);
    EXPECT_EQ(reads(), std::vector<int>{0x21});
    EXPECT_EQ(records(vqmtest::ReadFile(dir.File("one.cfg"))), 1u);
    EXPECT_EQ(vqmtest::ReadFile(dir.File("one.cfg")).find("X08"), std::string::npos);
    // save reads exactly the registers of a whole-configuration file.
    ASSERT_EQ(Run({"save", dir.File("saved.cfg")}).code, 0);
    EXPECT_EQ(reads().size(), 165u);
    EXPECT_EQ(records(vqmtest::ReadFile(dir.File("saved.cfg"))), 165u);
}

TEST_F(CtlTest, ConvertFollowsTheNumberFormatRules) {
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {{"5.23", "1"}, "00 80 00 00"},
        {{"5.23", "-0.1"}, "ff f3 33 34"},
        {{"5.23", "1e300"}, "07 ff ff ff"},
        {{"5.23", "0.0000001"}, "00 00 00 00"},
        {{"5.23", "1.5xyz"}, "00 c0 00 00"},
        {{"25.23", "-20"}, "ff ff ff ff f6 00 00 00"},
        {{"hex", "07", "ff", "ff", "ff"}, "16.00000000"},
        {{"hex", "10", "80", "00", "00"}, "1.00000000"},
        {{"hex", "00", "00", "7f", "ff", "ff", "ff", "ff", "ff"}, "16777216.00000000"},
        {{"db", "00", "00", "00", "00"}, "Negative Infinity"},
        {{"db", "07", "ff", "ff", "ff"}, "24.08239965"},
        {{"linear", "6"}, "1.99526231496888"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.expected) + "\n") << c.args[0] << " " << c.args[1];
    }
}

TEST_F(CtlTest, ResponseOfAChannelCascade) {
    // The defaults are pass-through: 0 dB at every whole frequency up to fs/2.
    Result flat = Run({"response", "--channel", "3", dir.File("VQM7740Init.cfg")});
    EXPECT_EQ(flat.code, 0) << flat.err;
    std::istringstream lines(flat.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "frequency_hz,gain_db");
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line, std::to_string(count) + ",0");
        if (line != std::to_string(count) + ",0") break;
    }
    EXPECT_EQ(count, 24000);  // the file's clock register says 48 kHz

    Result at441 = Run({"response", "--fs", "44100", "--channel", "1", "live"});
    EXPECT_EQ(at441.code, 0) << at441.err;
    EXPECT_NE(at441.out.find("\n22050,0\n"), std::string::npos);
    EXPECT_EQ(at441.out.find("\n22051,"), std::string::npos);

    // b0 = 0.5 in the first biquad of channel 2: -6.0206 dB everywhere.
    std::string half = "X58 00 40 00 00";
    for (int i = 0; i < 16; ++i) half += " 00";
    vqmtest::WriteFile(dir.File("half.cfg"), half + "\n");
    Result r = Run({"load", dir.File("half.cfg"), "response", "--channel", "2", "live"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\n1000,-6.020599913\n"), std::string::npos);
    // The signal path through the same biquad, read back from the chip: input B reaches
    // output T through DAP channel 2 on the defaults.
    Result path = Run({"load", dir.File("half.cfg"), "response", "live", "--input", "B", "--output",
                       "T", "--range", "1000:1001", "--per-octave", "1"});
    EXPECT_EQ(path.code, 0) << path.err;
    EXPECT_NE(path.out.find("\n1000,-6.020599913,0,0\n"), std::string::npos) << path.out;

    EXPECT_EQ(Run({"response", "--channel", "9", "live"}).code, vqmctl::kExitUsage);
    EXPECT_EQ(Run({"response", "live"}).code, vqmctl::kExitUsage);
    EXPECT_EQ(Run({"response", "--channel", "1", dir.File("half.cfg")}).code, vqmctl::kExitUsage);
}

TEST_F(CtlTest, JsonAndTraceOutput) {
    Result r = Run({"--json", "--trace", "read", "0e", "write", "0e", "07"});
    EXPECT_EQ(r.out,
              "{\"command\":\"read\",\"subaddress\":\"0x0e\",\"name\":\"Serial data format\","
              "\"bytes\":\"05\",\"values\":[5]}\n"
              "{\"command\":\"write\",\"subaddress\":\"0x0e\",\"bytes\":\"07\",\"values\":[7]}\n");
    // Each transfer is a JSON line with a monotonic timestamp in microseconds.
    std::istringstream lines(r.err);
    std::vector<nlohmann::json> trace;
    for (std::string line; std::getline(lines, line);) trace.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(trace.size(), 2u) << r.err;
    EXPECT_EQ(trace[0]["trace"], "read");
    EXPECT_EQ(trace[0]["subaddress"], "0x0e");
    EXPECT_EQ(trace[0]["values"], nlohmann::json::array({5}));
    EXPECT_EQ(trace[1]["trace"], "write");
    EXPECT_EQ(trace[1]["bytes"], "07");
    EXPECT_LE(trace[0]["t_us"].get<int64_t>(), trace[1]["t_us"].get<int64_t>());

    Result plain = Run({"--trace", "read", "0e"});
    EXPECT_NE(plain.err.find("R addr=0x1b sub=0x0e [05] status=0"), std::string::npos) << plain.err;
}

// A map line whose subaddress is no number once gave a second register 0x45 of no bytes:
// save wrote it twice without bytes and read said there was no such register.
TEST_F(CtlTest, AMapEntryThatDoesNotReadIsPassedOverWithAWarning) {
    std::string map = vqmtest::ReadFile(dir.File("VQM7740.addr"));
    const size_t at = map.find("#70  0x46 32");
    ASSERT_NE(at, std::string::npos);
    map.replace(at, map.find('\n', at) - at, "#70 l 0x46 32 !x");
    vqmtest::WriteFile(dir.File("VQM7740.addr"), map);
    Result r = Run({"read", "45", "save", "-"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning: " + dir.File("VQM7740.addr") +
                         " line 74: #70 l 0x46: the subaddress \"l\" is not a number; passed over"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.rfind("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("!x"), std::string::npos);
    size_t records = 0;
    for (size_t p = r.out.find("\nX45 "); p != std::string::npos; p = r.out.find("\nX45 ", p + 1)) {
        ++records;
        EXPECT_EQ(r.out.substr(p + 4, 3), " 00") << "a record without bytes";
    }
    EXPECT_EQ(records, 1u);
    EXPECT_EQ(r.out.find("\nX46 "), std::string::npos);  // the map has none now
    Result absent = Run({"read", "46"});
    EXPECT_EQ(absent.code, vqmctl::kExitUsage);
    EXPECT_NE(absent.err.find("no register at 0x46"), std::string::npos);
}

TEST_F(CtlTest, JsonIsValidUtf8AndAlwaysAnswers) {
    // A map written in another encoding: names with bytes that are no UTF-8.
    vqmtest::WriteFile(dir.File("VQM7740.addr"),
                       "#14 0e 1 !Gain \xb5 \xff\"quoted\"\r\n#217 d9 4 !Caf\xc3\xa9\r\n");
    Result r = Run({"--json", "read", "0e", "read", "d9"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    for (unsigned char c : line) EXPECT_LT(c, 0x80) << line;  // escaped, never raw
    EXPECT_EQ(nlohmann::json::parse(line)["name"], "Gain \xef\xbf\xbd \xef\xbf\xbd\"quoted\"");
    std::getline(lines, line);
    EXPECT_EQ(nlohmann::json::parse(line)["name"], "Caf\xc3\xa9");

    // diff --json gives its result also when nothing differs; verify and diff carry bytes
    // as numbers too.
    vqmtest::WriteFile(dir.File("a.cfg"), "X0e 03\r\n");
    Result same = Run({"--json", "diff", dir.File("a.cfg"), dir.File("a.cfg")});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(nlohmann::json::parse(same.out),
              nlohmann::json::parse("{\"command\":\"diff\",\"a\":\"" + dir.File("a.cfg") +
                                    "\",\"b\":\"" + dir.File("a.cfg") +
                                    "\",\"registers\":1,\"different\":0}"));
    Result differ = Run({"--json", "verify", dir.File("a.cfg")});
    EXPECT_EQ(differ.code, vqmctl::kExitDifferent);
    std::istringstream vl(differ.out);
    std::getline(vl, line);
    auto first = nlohmann::json::parse(line);
    EXPECT_EQ(first["file_values"], nlohmann::json::array({3}));
    EXPECT_EQ(first["device_values"], nlohmann::json::array({5}));
}

TEST_F(CtlTest, VerifyChannelChecksTheFileWhereLoadChannelPutsIt) {
    std::string record = "Q2";  // b0 = 0.5; the defaults pass through (b0 = 1)
    for (int i = 0; i < 20; ++i) record += i == 1 ? " 40" : " 00";
    vqmtest::WriteFile(dir.File("ch.EQ774X"), record + "\r\n");
    // Before loading, the channel-3 biquad 2 (base 14: 0x60) holds its default.
    Result before = Run({"verify-channel", dir.File("ch.EQ774X"), "14"});
    EXPECT_EQ(before.code, vqmctl::kExitDifferent) << before.err << before.out;
    EXPECT_NE(before.out.find("0x60 "), std::string::npos) << before.out;
    Result after = Run({"load-channel", dir.File("ch.EQ774X"), "14", "verify-channel",
                        dir.File("ch.EQ774X"), "14", "verify-channel", dir.File("ch.EQ774X"), "0"});
    EXPECT_EQ(after.code, vqmctl::kExitDifferent);
    EXPECT_NE(after.out.find("all 1 register(s) match"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("0x52 "), std::string::npos) << after.out;  // base 0: not loaded there
}

// The file's own channel mutes are not lost between the mute and the unmute of a load:
// they go last, in the unmute's place, so a load and a verify of the same file agree.
TEST_F(CtlTest, LoadKeepsTheFilesChannelMutes) {
    vqmtest::WriteFile(dir.File("muted.cfg"),
                       "!Channel mutes\r\nX0f 82 \r\n!Master\r\nXd9 00 00 00 50 \r\n");
    Result r = Run({"load", dir.File("muted.cfg"), "verify", dir.File("muted.cfg")});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("all 2 register(s) match"), std::string::npos) << r.out;
    std::vector<std::string> writes;
    for (const auto& e : device->Trace()) {
        if (e.op != vqm::TraceEntry::Op::Write) continue;
        char text[8];
        std::snprintf(text, sizeof text, "%02x:%02x", e.subaddress, e.bytes.empty() ? 0 : e.bytes.back());
        writes.push_back(text);
    }
    EXPECT_EQ(writes, (std::vector<std::string>{"0f:ff", "d9:50", "0f:82"}));
    EXPECT_EQ(device->Register(0x0F), vqmtest::Bytes("82"));

    // A channel file may carry the mutes too. With --no-mute there is no bracket, and the
    // records go out in file order.
    vqmtest::WriteFile(dir.File("ch.DRC774x"), "X0f 01\r\nXd9 00 00 00 51\r\n");
    Result channel = Run({"load-channel", dir.File("ch.DRC774x"), "0"});
    EXPECT_EQ(channel.code, 0) << channel.err;
    EXPECT_EQ(WrittenSubaddresses(), (std::vector<std::string>{"0f", "d9", "0f"}));
    EXPECT_EQ(device->Register(0x0F), vqmtest::Bytes("01"));
    Run({"--no-mute", "load", dir.File("muted.cfg")});
    EXPECT_EQ(WrittenSubaddresses(), (std::vector<std::string>{"0f", "d9"}));
}

// A chip strapped to another address: --address, else VQM7740_ADDRESS, else 0x1b.
TEST_F(CtlTest, AddressFromTheOptionOrTheEnvironment) {
    struct Case {
        const char* variable;
        std::vector<std::string> options;
        int address;  // -1: refused before any transfer
        const char* message;
    };
    const Case cases[] = {
        {"", {}, 0x1B, ""},
        {"", {"--address", "0x1c"}, 0x1C, ""},
        {"", {"--address=28"}, 0x1C, ""},
        {"0x3A", {}, 0x3A, ""},
        {"0x3a", {"--address", "0x1d"}, 0x1D, ""},  // the option wins
        {"", {"--address", "0x78"}, -1, "--address \"0x78\" is outside the 7-bit device addresses 0x03..0x77"},
        {"", {"--address", "0x02"}, -1, "outside the 7-bit device addresses"},
        {"", {"--address", "0x36"}, 0x36, ""},
        {"", {"--address", "0x6c"}, 0x6C, ""},
        {"", {"--address", "0xEE"}, -1, "halve it"},
        {"", {"--address", "1b"}, -1, "is not an address"},
        {"", {"--address", "0x"}, -1, "is not an address"},
        {"0x80", {}, -1, "VQM7740_ADDRESS: \"0x80\" is outside"},
        {"junk", {"--address", "0x1c"}, 0x1C, ""},  // a bad variable the option replaces
    };
    for (const Case& c : cases) {
        addressSetting = c.variable;
        device = nullptr;
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"read", "0xd9"});
        // The chip on this board is strapped where the run looks for it.
        Result r = Run(args, [&c](vqm::SimulatedDevice& d) {
            d.SetDeviceAddress7(static_cast<uint8_t>(c.address));
        });
        const std::string what = std::string(c.variable) + " " + (c.options.empty() ? "" : c.options.back());
        if (c.address < 0) {
            EXPECT_EQ(r.code, vqmctl::kExitUsage) << what;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
            EXPECT_EQ(device, nullptr) << what;  // no adapter was even opened
            continue;
        }
        EXPECT_EQ(r.code, 0) << what << ": " << r.err;
        ASSERT_NE(device, nullptr);
        bool read = false;
        for (const auto& e : device->Trace()) {
            if (e.op != vqm::TraceEntry::Op::Read) continue;
            EXPECT_EQ(e.addr7, c.address) << what;
            read = true;
        }
        EXPECT_TRUE(read) << what;
    }
}

// The buses as sysfs shows them: a CP2112 on USB with its serial, an MCP2221 without one,
// a bus of the graphics card, and a class entry whose device is gone.
TEST_F(CtlTest, AdaptersListsTheBusesWithTheirUsbParents) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(dir.Path()) / "sys";
    auto bus = [&root](int n, const std::string& parent, const std::string& name) {
        const std::string i2c = "i2c-" + std::to_string(n);
        const fs::path device = root / "devices" / parent / i2c;
        fs::create_directories(device / "i2c-dev" / i2c);
        vqmtest::WriteFile((device / "name").string(), name + "\n");
        vqmtest::WriteFile((device / "i2c-dev" / i2c / "name").string(), name + "\n");
        fs::create_directory_symlink("../..", device / "i2c-dev" / i2c / "device");
        fs::create_directories(root / "class" / "i2c-dev");
        fs::create_directory_symlink(fs::path("../../devices") / parent / i2c / "i2c-dev" / i2c,
                                     root / "class" / "i2c-dev" / i2c);
    };
    auto usbDevice = [&root](const std::string& path, const char* vendor, const char* product,
                             const char* serial) {
        const fs::path d = root / "devices" / path;
        fs::create_directories(d);
        vqmtest::WriteFile((d / "idVendor").string(), std::string(vendor) + "\n");
        vqmtest::WriteFile((d / "idProduct").string(), std::string(product) + "\n");
        if (serial) vqmtest::WriteFile((d / "serial").string(), std::string(serial) + "\n");
    };
    usbDevice("pci0000:00/0000:00:14.0/usb1/1-1/1-1.2", "10c4", "ea90", "0001A2B3");
    bus(12, "pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2:1.0/0003:10C4:EA90.0007",
        "CP2112 SMBus Bridge on hidraw3");
    usbDevice("pci0000:00/0000:00:14.0/usb1/1-3", "04d8", "00dd", nullptr);
    bus(9, "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.2/0003:04D8:00DD.0002",
        "MCP2221 usb-i2c bridge");
    bus(2, "pci0000:00/0000:00:02.0", "i915 gmbus dpb");
    fs::create_directories(root / "class" / "i2c-dev" / "i2c-5");
    sysfsRoot = root.string();
    devRoot = dir.File("dev");  // no nodes: nothing can be asked

    Result r = Run({"adapters"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              devRoot + "/i2c-2: \"i915 gmbus dpb\", not on USB; cannot tell whether a device "
                        "answers at 0x1b (No such file or directory)\n" +
              devRoot + "/i2c-5: \"\", not on USB; cannot tell whether a device answers at 0x1b "
                        "(No such file or directory)\n" +
              devRoot + "/i2c-9: \"MCP2221 usb-i2c bridge\", USB 1-3 (04d8:00dd); cannot tell "
                        "whether a device answers at 0x1b (No such file or directory)\n" +
              devRoot + "/i2c-12: \"CP2112 SMBus Bridge on hidraw3\", USB 1-1.2 (10c4:ea90, "
                        "serial 0001A2B3); cannot tell whether a device answers at 0x1b (No "
                        "such file or directory)\n"
                        "4 i2c-dev bus(es)\n");
    // No adapter is opened for the listing: the simulated link was never made.
    EXPECT_EQ(device, nullptr);

    Result json = Run({"--json", "--address", "0x1c", "adapters"});
    EXPECT_EQ(json.code, 0) << json.err;
    std::istringstream lines(json.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[3]["node"], devRoot + "/i2c-12");
    EXPECT_EQ(objects[3]["bus"], 12);
    EXPECT_EQ(objects[3]["usb"], nlohmann::json::parse(R"({"path":"1-1.2","vendor":"10c4","product":"ea90","serial":"0001A2B3"})"));
    EXPECT_EQ(objects[3]["address"], "0x1c");
    EXPECT_TRUE(objects[3]["answers"].is_null());
    EXPECT_TRUE(objects[2]["usb"]["serial"].is_null());
    EXPECT_TRUE(objects[0]["usb"].is_null());
    EXPECT_EQ(objects[4]["buses"], 4);

    sysfsRoot = dir.File("no-sys");
    Result none = Run({"adapters"});
    EXPECT_EQ(none.code, 0);
    EXPECT_NE(none.out.find("no i2c-dev buses"), std::string::npos);
}

}  // namespace
