// The parametric-EQ commands of the command-line tool: filter text to a channel file and
// back, refusals that write nothing, and the response of a channel file.

#include <gtest/gtest.h>

#include <cmath>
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

namespace {

// A measurement as a CSV with a header (as AutoEq and spreadsheets write): flat at 85 dB
// but for a room mode at 60 Hz and a dip at 2 kHz.
std::string MeasurementCsv() {
    std::string text = "frequency,raw\n";
    for (double f = 10.0; f < 24000.0; f *= std::pow(2.0, 1.0 / 24.0)) {
        const double mode = 9.0 / (1.0 + std::pow(std::log2(f / 60.0) / 0.15, 2.0));
        const double dip = -5.0 / (1.0 + std::pow(std::log2(f / 2000.0) / 0.4, 2.0));
        text += std::to_string(f) + "," + std::to_string(85.0 + mode + dip) + "\n";
    }
    return text;
}

TEST_F(CtlEqTest, FitWritesAChannelFileAndPrintsTheDeviationBeforeAndAfter) {
    vqmtest::WriteFile(dir.File("m.csv"), MeasurementCsv());
    const std::string out = dir.File("fit.EQ774X");
    Result r = Run({"--json", "eq-fit", dir.File("m.csv"), "--fs", "96000", "--out", out, "--filters", "3",
                    "--range", "30:16000", "--max-boost", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"command\":\"eq-fit\""), std::string::npos) << r.out;
    const auto number = [&r](const std::string& key, std::size_t from = 0) {
        const std::size_t at = r.out.find("\"" + key + "\":", from);
        EXPECT_NE(at, std::string::npos) << key;
        return std::stod(r.out.substr(at + key.size() + 3));
    };
    const std::size_t after = r.out.find("\"after\"");
    EXPECT_GT(number("rms_db"), 1.5);
    EXPECT_LT(number("rms_db", after), 0.5);
    EXPECT_LE(number("boost_db"), 3.02);
    // The file opens with its parameters, and they are three peaks.
    Result e = Run({"eq-export", out});
    ASSERT_EQ(e.code, 0) << e.err;
    std::size_t peaks = 0;
    for (std::size_t at = e.out.find(" PK "); at != std::string::npos; at = e.out.find(" PK ", at + 1)) ++peaks;
    EXPECT_EQ(peaks, 3u) << e.out;

    Result text = Run({"--force", "eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--target", "tilt:-0.5"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("RMS "), std::string::npos);
    EXPECT_NE(text.out.find(" dB before, "), std::string::npos);
    EXPECT_NE(text.out.find("wrote " + out), std::string::npos);

    // A house curve from a file in the measurement formats (REW's text export here).
    vqmtest::WriteFile(dir.File("house.txt"), "* house curve\n20 4.0\n200 2.0\n1000 0\n20000 -3.0\n");
    Result house = Run({"--force", "eq-fit", dir.File("m.csv"), "--fs", "44100", "--out", out, "--target",
                        dir.File("house.txt"), "--filters", "4"});
    ASSERT_EQ(house.code, 0) << house.err;
    EXPECT_NE(house.out.find("4 peaking filter(s) at 44100 Hz"), std::string::npos) << house.out;
}

// The window's limits from the command line: no filter above --max-freq, the level within
// --max-loss, and the switch that lets the cascade rise below the roll-off.
TEST_F(CtlEqTest, FitTakesTheWindowsLimits) {
    std::string text = "frequency,raw\n";
    for (double f = 10.0; f < 24000.0; f *= std::pow(2.0, 1.0 / 24.0)) {
        const double rollOff = -10.0 * std::log10(1.0 + std::pow(50.0 / f, 4.0));
        const double notch = -8.0 / (1.0 + std::pow(std::log2(f / 6000.0) / 0.2, 2.0));
        text += std::to_string(f) + "," + std::to_string(85.0 + rollOff + notch) + "\n";
    }
    vqmtest::WriteFile(dir.File("m.csv"), text);
    const std::string out = dir.File("fit.EQ774X");
    Result r = Run({"--json", "eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--max-freq", "4000",
                    "--max-loss", "0.5", "--smoothing", "1/6"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (std::size_t at = r.out.find("\"frequency_hz\":"); at != std::string::npos;
         at = r.out.find("\"frequency_hz\":", at + 1))
        EXPECT_LE(std::stod(r.out.substr(at + 15)), 4000.0 * (1 + 1e-9)) << r.out;
    const std::size_t level = r.out.find("\"level_db\":");
    ASSERT_NE(level, std::string::npos) << r.out;
    EXPECT_LE(std::fabs(std::stod(r.out.substr(level + 11))), 0.55) << r.out;
    EXPECT_NE(r.out.find("\"smoothing\":6"), std::string::npos) << r.out;
    const std::size_t rollOff = r.out.find("\"roll_off_hz\":");
    ASSERT_NE(rollOff, std::string::npos) << r.out;
    EXPECT_GT(std::stod(r.out.substr(rollOff + 14)), 30.0) << r.out;

    Result boosted = Run({"--json", "--force", "eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out,
                          "--boost-below-roll-off", "--range", "20:2000"});
    ASSERT_EQ(boosted.code, 0) << boosted.err;
    EXPECT_NE(boosted.out.find("\"gain_db\":"), std::string::npos) << boosted.out;
}

// An Audio Precision export holds the left and the right channel: the fit takes the one
// named by --column, by name or number, and without it refuses with the list.
TEST_F(CtlEqTest, FitTakesTheNamedColumnOfATwoChannelExport) {
    const std::string apx =
        std::string(VQM_FIXTURE_DIR) + "/measurement/apx-asr-bowers-wilkins-p7-left-right.csv";
    const std::string out = dir.File("right.EQ774X");
    Result refused = Run({"eq-fit", apx, "--fs", "48000", "--out", out});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("2 \"Left (94 dB)\", 4 \"Right\""), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--column NAME|N"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    Result right =
        Run({"--json", "eq-fit", apx, "--column", "right", "--fs", "48000", "--out", out});
    ASSERT_EQ(right.code, 0) << right.err;
    EXPECT_NE(right.err.find("level taken from the column \"Right\""), std::string::npos)
        << right.err;
    Result byNumber =
        Run({"--json", "--force", "eq-fit", apx, "--fs", "48000", "--out", out, "--column", "4"});
    ASSERT_EQ(byNumber.code, 0) << byNumber.err;
    EXPECT_EQ(byNumber.out, right.out);
    Result left =
        Run({"--json", "--force", "eq-fit", apx, "--fs", "48000", "--out", out, "--column", "2"});
    ASSERT_EQ(left.code, 0) << left.err;
    EXPECT_NE(left.out, right.out);

    // --column is the measurement's; a house curve must have one level column.
    vqmtest::WriteFile(dir.File("m.csv"), MeasurementCsv());
    Result target = Run({"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out",
                         dir.File("x.EQ774X"), "--target", apx});
    EXPECT_EQ(target.code, 2);
    EXPECT_NE(target.err.find("a house curve for --target needs a file with one level column"),
              std::string::npos)
        << target.err;

    Result missing = Run({"--force", "eq-fit", apx, "--fs", "48000", "--out", dir.File("x.EQ774X"),
                          "--column", "Centre"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("no level column is called \"Centre\""), std::string::npos)
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.EQ774X")));
}

// Where --force or the file stands among the options decides nothing.
TEST_F(CtlEqTest, FitOptionsInAnyOrder) {
    vqmtest::WriteFile(dir.File("m.csv"), MeasurementCsv());
    const std::string m = dir.File("m.csv");
    const std::string out = dir.File("fit.EQ774X");
    const std::vector<std::vector<std::string>> orders = {
        {"eq-fit", m, "--out", out, "--force", "--range", "60:16000", "--fs", "48000", "--filters", "3"},
        {"--force", "eq-fit", m, "--fs", "48000", "--range", "60:16000", "--out", out, "--filters", "3"},
        {"eq-fit", "--filters=3", "--range", "60:16000", "--force", "--out", out, m, "--fs", "48000"},
    };
    std::string first;
    for (const auto& args : orders) {
        Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("over 60 .. 16000 Hz"), std::string::npos) << r.out;
        const std::string file = vqmtest::ReadFile(out);
        if (first.empty()) first = file;
        EXPECT_EQ(file, first);
    }
}

TEST_F(CtlEqTest, FitRefusalsWriteNothing) {
    vqmtest::WriteFile(dir.File("m.csv"), MeasurementCsv());
    vqmtest::WriteFile(dir.File("bad.csv"), "frequency,raw\n100,80\n90,81\n");
    const std::string out = dir.File("none.EQ774X");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"eq-fit", dir.File("bad.csv"), "--fs", "48000", "--out", out}, "line 3"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--range", "500:100"}, "--range"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--filters", "8"}, "--filters"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--target", "tilt:x"}, "tilt"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--target", dir.File("missing")}, "cannot read"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--range", "30000:40000"}, "no measurement"},
        {{"eq-fit", dir.File("m.csv"), "--out", out}, "--fs"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--smoothing", "1/2"}, "--smoothing"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--smoothing", "1/x"}, "--smoothing"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--max-loss", "-1"}, "--max-loss"},
        {{"eq-fit", dir.File("m.csv"), "--fs", "48000", "--out", out, "--max-freq", "0"}, "--max-freq"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.message << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
}

// AutoEq's ten filters: refused with the filters that would go and how to take fewer;
// --first N takes the first N and names the rest; a wrong N is a usage error.
TEST_F(CtlEqTest, FirstTakesOnlyTheFirstFilters) {
    const std::string autoeq = std::string(VQM_FIXTURE_DIR) + "/eqtext/autoeq-hd650-parametric.txt";
    const std::string out = dir.File("hd650.EQ774X");
    Result refused = Run({"eq-import", autoeq, "--fs", "48000", "--out", out});
    EXPECT_EQ(refused.code, vqmctl::kExitUsage);
    EXPECT_NE(refused.err.find("line 9: more than 7 active filters (10 in the text)"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("Filter 8 .. Filter 10 (lines 9-11)"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--first N"), std::string::npos) << refused.err;
    EXPECT_FALSE(vqmtest::FileExists(out));

    Result r = Run({"--json", "eq-import", autoeq, "--first", "7", "--fs", "48000", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"active\":7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"active_in_text\":10"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("note: left out 3 active filter(s) after the first 7: Filter 8 .. Filter "
                         "10 (lines 9-11)"),
              std::string::npos)
        << r.err;
    // AutoEq's LSC at 105 Hz comes out as the centre shelf it is, with a Preamp line.
    Result e = Run({"eq-export", out});
    ASSERT_EQ(e.code, 0) << e.err;
    EXPECT_NE(e.out.find("Filter 1: ON LSC Fc 105 Hz Gain 6.4 dB Q 0.7\n"), std::string::npos)
        << e.out;
    EXPECT_NE(e.out.find("\nPreamp: -6.41 dB\n"), std::string::npos) << e.out;

    for (const char* n : {"0", "8", "x", "3.5", "-2"}) {
        Result bad = Run(
            {"eq-import", autoeq, "--fs", "48000", "--out", dir.File("b.EQ774X"), "--first", n});
        EXPECT_EQ(bad.code, vqmctl::kExitUsage) << n;
        EXPECT_NE(bad.err.find("--first takes a number of filters from 1 to 7"), std::string::npos)
            << n << bad.err;
    }
    EXPECT_FALSE(vqmtest::FileExists(dir.File("b.EQ774X")));
}

}  // namespace
