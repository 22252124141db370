// The parametric-EQ commands of the command-line tool: filter text to a channel file and
// back, refusals that write nothing, and the response of a channel file.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "TestSupport.h"

namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

class CtlEqTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(VQM_DATA_DIR) + "/VQM7740.addr", dir.File("VQM7740.addr"));
    }
    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", dir.Path()});
        std::ostringstream out, err;
        vqmctl::Environment env;  // no command here may need a device
        int code = vqmctl::Run(args, out, err, env);
        return {code, out.str(), err.str()};
    }
    vqmtest::TempDir dir;
};

const char* kRew =
    "Filter Settings file\r\nRoom EQ V5.19\r\nPreamp: -1.7 dB\r\n"
    "Filter  1: ON  PK       Fc   1000 Hz  Gain  -6.0 dB  Q 2.000\r\n"
    "Filter  2: ON  HP       Fc     30 Hz\r\n";

TEST_F(CtlEqTest, ImportWritesALoadableChannelFileAndExportGivesTheFiltersBack) {
    vqmtest::WriteFile(dir.File("rew.txt"), kRew);
    const std::string out = dir.File("L.EQ774X");
    Result r = Run({"eq-import", dir.File("rew.txt"), "--fs", "96000", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Q1 Peak: largest deviation"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Preamp -1.7 dB is not applied"), std::string::npos);
    const std::string file = vqmtest::ReadFile(out);
    EXPECT_NE(file.find("!PEQ FS 96000\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nQ7 00 80 00 00"), std::string::npos);  // unused biquads pass through

    Result e = Run({"eq-export", out});
    ASSERT_EQ(e.code, 0) << e.err;
    EXPECT_NE(e.out.find("Filter 1: ON PK Fc 1000 Hz Gain -6 dB Q 2\n"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("Filter 2: ON HP Fc 30 Hz\n"), std::string::npos) << e.out;  // as it was read

    // The response of the file, at the rate it was made for: -6 dB at 1 kHz.
    Result resp = Run({"response", "--channel", "4", out});
    ASSERT_EQ(resp.code, 0) << resp.err;
    const std::size_t at = resp.out.find("\n1000,");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(resp.out.substr(at + 6)), -6.0, 0.01);
    EXPECT_NE(resp.out.find("\n48000,"), std::string::npos);  // fs/2 of 96 kHz
}

TEST_F(CtlEqTest, RefusalsWriteNothing) {
    vqmtest::WriteFile(dir.File("bad.txt"), "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON XX Fc 1 Hz\n");
    vqmtest::WriteFile(dir.File("rew.txt"), kRew);
    vqmtest::WriteFile(dir.File("empty.txt"), "Filter Settings file\r\nRoom EQ V5.31\r\nEqualiser: Generic\r\n"
                                              "RMS Average 1\r\nFilter  1: ON  None\r\n");
    vqmtest::WriteFile(dir.File("graphic.txt"), "GraphicEQ: 20 -0.2; 21 -0.2; 22 -0.3\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"eq-import", dir.File("bad.txt"), "--fs", "48000", "--out", dir.File("a.EQ774X")},
         "line 2: unknown filter type \"XX\""},
        {{"eq-import", dir.File("rew.txt"), "--fs", "1500", "--out", dir.File("a.EQ774X")},
         "Q1: the frequency 1000 Hz is not between 0 and half the sample rate"},
        {{"eq-import", dir.File("rew.txt"), "--out", dir.File("a.EQ774X")}, "eq-import needs --fs HZ and --out FILE"},
        {{"eq-import", dir.File("missing.txt"), "--fs", "48000", "--out", dir.File("a.EQ774X")}, "cannot read"},
        {{"eq-import", dir.File("empty.txt"), "--fs", "48000", "--out", dir.File("a.EQ774X")}, "no filter in the text"},
        {{"eq-import", dir.File("graphic.txt"), "--fs", "48000", "--out", dir.File("a.EQ774X")},
         "line 1: this is graphic EQ text"},
        {{"eq-export", std::string(VQM_DATA_DIR) + "/JAZZ48.EQ774X"}, "carries no designer parameters"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.code, vqmctl::kExitUsage) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(vqmtest::FileExists(dir.File("a.EQ774X")));
    // An existing file is replaced only with --force.
    vqmtest::WriteFile(dir.File("a.EQ774X"), "keep");
    EXPECT_EQ(Run({"eq-import", dir.File("rew.txt"), "--fs", "48000", "--out", dir.File("a.EQ774X")}).code,
              vqmctl::kExitUsage);
    EXPECT_EQ(vqmtest::ReadFile(dir.File("a.EQ774X")), "keep");
    EXPECT_EQ(Run({"--force", "eq-import", dir.File("rew.txt"), "--fs", "48000", "--out", dir.File("a.EQ774X")}).code, 0);
}

// A plain EQ file (no parameter lines) is a channel file for response too.
TEST_F(CtlEqTest, ResponseAcceptsShippedEqFiles) {
    Result r = Run({"response", "--channel", "1", std::string(VQM_DATA_DIR) + "/JAZZ48.EQ774X"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\n24000,"), std::string::npos);
}

}  // namespace
