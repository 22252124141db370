// vqm7740ctl export: the three forms on standard output or into a file, from a file or
// the chip, and the failures a script must be able to tell apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Ctl.h"
#include "TestSupport.h"
#include "regimage/Configdataunit.h"

namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

class CtlExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"VQM7740.addr", "VQM7740Init.cfg"})
            std::filesystem::copy_file(std::string(VQM_DATA_DIR) + "/" + f, dir.File(f));
    }

    // With the production adapters: "sim" is the simulated device of --dir.
    Result Run(const std::string& link, std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", dir.Path(), "--link", link});
        std::ostringstream out, err;
        const int code = vqmctl::Run(args, out, err, vqmctl::Environment{});
        return {code, out.str(), err.str()};
    }

    vqmtest::TempDir dir;
};

TEST_F(CtlExportTest, FileAndChipAsJson) {
    const Result file = Run("sim", {"export", "--format", "json", dir.File("VQM7740Init.cfg")});
    ASSERT_EQ(file.code, 0) << file.err;
    const nlohmann::json writes = nlohmann::json::parse(file.out);
    ASSERT_GT(writes.size(), 100u);
    EXPECT_EQ(writes.front()["subaddress"], "0x0f");
    EXPECT_EQ(writes.front()["bytes"], "ff");
    EXPECT_EQ(writes.back()["subaddress"], "0x0f");
    EXPECT_EQ(writes.back()["bytes"], "00");

    // The chip read back: the mute, the saved registers, and last the chip's own channel
    // mutes (a saved register too) in the unmute's place.
    const Result live = Run("sim", {"export", "--format", "json", "live"});
    ASSERT_EQ(live.code, 0) << live.err;
    const nlohmann::json chip = nlohmann::json::parse(live.out);
    int saved = 0;
    for (int sub = 0; sub < 256; ++sub) saved += vqm::TConfigDataUnit::IsSavedRegister(sub);
    EXPECT_EQ(chip.size(), static_cast<size_t>(saved) + 1);
    EXPECT_EQ(chip.front()["bytes"], "ff");
    EXPECT_EQ(chip.back()["subaddress"], "0x0f");
}

TEST_F(CtlExportTest, OutputFileIsReplacedOnlyWithForce) {
    const std::string out = dir.File("tuning.h");
    vqmtest::WriteFile(out, "keep");
    const Result refused = Run("sim", {"export", "--format", "c", "--output", out, "live"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(vqmtest::ReadFile(out), "keep");
    const Result forced =
        Run("sim", {"--force", "export", "--format", "c", "--output", out, "live"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_TRUE(forced.out.empty());
    EXPECT_NE(vqmtest::ReadFile(out).find("vqm7740_config_writes"), std::string::npos);

    const std::string script = dir.File("tuning.sh");
    ASSERT_EQ(Run("sim", {"export", "--format", "i2ctransfer", "-o", script,
                          dir.File("VQM7740Init.cfg")}).code, 0);
    EXPECT_NE(std::filesystem::status(script).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
}

TEST_F(CtlExportTest, Failures) {
    struct Case {
        const char* link;
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"sim", {"export", "live"}, 2, "needs --format"},
        {"sim", {"export", "--format", "xml", "live"}, 2, "unknown format xml"},
        {"sim", {"export", "--format", "json"}, 2, "missing source"},
        {"sim", {"export", "--format", "json", "/nonexistent/a.cfg"}, 2, "cannot read"},
        // Nothing reached a device: no text on standard output, exit 1.
        {"none", {"export", "--format", "c", "live"}, 1, "USB error"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.link, c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_TRUE(r.out.empty()) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
