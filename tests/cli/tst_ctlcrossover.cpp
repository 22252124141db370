// The crossover command: ways designed into a configuration file that sums as designed
// through the signal path, channel files and filter text, and refusals that write nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "TestSupport.h"
#include "ops/SignalPath.h"
#include "regimage/ConfigDiff.h"
#include "regimage/Configdataunit.h"
#include "regimage/DesignerFile.h"

namespace {

// Runs the crossover command in-process and judges it by exit code, captured output and the files
// it leaves. The fixture lays out a directory with the address map and a base configuration, and
// puts that directory in front of each command line. Accepted designs are read back by other
// means: the signal path is computed from the written configuration, and channel files go through
// their reader and the response command. Refused ones are matched by a piece of their message and
// by the output file that must not appear.
struct Result {
    int code;
    std::string out;
    std::string err;
};

class CtlCrossoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The map keeps its name because Load reads it from this directory by that name.
        std::filesystem::copy_file(std::string(VQM_DATA_DIR) + "/VQM7740.addr",
                                   dir.File("VQM7740.addr"));
        // The tests work on this copy, so a command that wrote over its input would not touch the
        // shared data directory.
        std::filesystem::copy_file(std::string(VQM_DATA_DIR) + "/VQM7740Init.cfg",
                                   dir.File("base.cfg"));
    }
    Result Run(std::vector<std::string> args) {
        // Goes in front of whatever the test passes, so a command line may begin with --force or
        // with the command itself. The vector is a copy, which leaves the const argument lists of
        // the case table as they are.
        args.insert(args.begin(), {"--dir", dir.Path()});
        std::ostringstream out, err;
        vqmctl::Environment env;  // nothing here may need a device
        const int code = vqmctl::Run(args, out, err, env);
        return {code, out.str(), err.str()};
    }
    // The configuration file loaded as the GUI would load it.
    std::unique_ptr<vqm::TConfigDataUnit> Load(const std::string& file) {
        // The map is taken from the test directory, while the file argument is a full path.
        auto image = std::make_unique<vqm::TConfigDataUnit>(nullptr);
        image->LoadAddressMapText(vqmtest::ReadFile(dir.File("VQM7740.addr")));
        image->LoadConfigText(vqmtest::ReadFile(file));
        return image;
    }
    // gtest builds a new fixture object for each test, so file names may repeat from test to test.
    vqmtest::TempDir dir;
};

TEST_F(CtlCrossoverTest, TwoWaysIntoAConfigurationThatSumsFlat) {
    const std::string before = vqmtest::ReadFile(dir.File("base.cfg"));
    const std::string out = dir.File("speaker.cfg");
    for (const char* fs : {"48000", "96000"}) {
        // --force is there for the second round, which writes the same speaker.cfg again at 96
        // kHz.
        const Result r =
            Run({"--force", "crossover", dir.File("base.cfg"), "--fs", fs, "--way",
                 "S:1:lp:lr4:2000", "--way", "T:ch2:hp:lr4:2000:level=-1.5", "--out", out});
        ASSERT_EQ(r.code, 0) << r.err;
        // An LR4 pass takes two of the channel's seven biquads, from the top: 6 and 7, which
        // leaves 1 to 5.
        EXPECT_NE(r.out.find("way S: DAP Ch1, LR4 low pass 2000 Hz in biquads 6-7; left for EQ: "
                             "1-5; level +0.00 dB; output S from DAP Ch1"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("wrote " + out), std::string::npos);
        // The source's clock register says 48 kHz.
        EXPECT_EQ(r.err.find("note: designed for"),
                  std::string(fs) == "48000" ? std::string::npos : 0u)
            << r.err;
        EXPECT_EQ(vqmtest::ReadFile(dir.File("base.cfg")), before);  // the source stays

        // Every register of the source is in the result, and the ways sum as an LR4 pair
        // (the high way 1.5 dB down: flat where the low way rules, -1.5 dB above).
        const auto image = Load(out);
        // This unit gets the address map but no configuration; it serves to interpret the
        // registers in both texts. Their numbers are compared and not their values, since the
        // design changes coefficients.
        vqm::TConfigDataUnit source(nullptr);
        source.LoadAddressMapText(vqmtest::ReadFile(dir.File("VQM7740.addr")));
        EXPECT_EQ(vqm::LoadedRegisters(vqmtest::ReadFile(out), source, false, 0).size(),
                  vqm::LoadedRegisters(before, source, false, 0).size());
        const double rate = std::stod(fs);
        // One frequency far below the crossover, one on it and one far above, read below as
        // response[0], [1] and [2]. 15 kHz also lies under half of the lower rate, 24 kHz.
        const vqm::SignalPath path(*image, rate, {100.0, 2000.0, 15000.0});
        const auto low = path.Response('A', 'S'), high = path.Response('A', 'T');
        EXPECT_NEAR(20 * std::log10(std::abs(low.response[0])), 0.0, 0.01);
        // At 7.5 times its corner an analog LR4 high pass is down by less than 0.003 dB, so the
        // 0.01 dB tolerance leaves the way's own level of -1.5 dB to be seen.
        EXPECT_NEAR(20 * std::log10(std::abs(high.response[2])), -1.5, 0.01);
        // Each LR4 half has amplitude 0.5 at the crossover: 20*log10(0.5) = -6.02 dB. Two such
        // halves in phase add up to 1, which is why the phase is checked as well.
        EXPECT_NEAR(20 * std::log10(std::abs(low.response[1])), -6.02, 0.01);
        // In phase at the crossover.
        EXPECT_NEAR(std::arg(low.response[1] / high.response[1]), 0.0, 1e-3);
    }
}

TEST_F(CtlCrossoverTest, ChannelFilesAndFilterTextPerWay) {
    const std::string prefix = dir.File("spk");
    // A "-" stands where the output letter would be, and no --out is given: these ways go to
    // channel files and filter text. Both options share one prefix, since the names differ in
    // their endings, as in spk-ch1.EQ774X and spk-ch1.txt.
    const Result r = Run({"crossover", dir.File("base.cfg"), "--way",
                          "-:1:bp:bw2:300:3000:ap1=1000", "--way", "-:2:hp:bessel3-mag:3000:invert",
                          "--channel-files", prefix, "--eq-text", prefix, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    // One JSON line per way.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    // The band pass takes one biquad for each second-order side and the all-pass takes a third: 7
    // - 3 leaves 1 to 4.
    EXPECT_NE(r.out.find("\"free_biquads\":[1,2,3,4]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"inverted\":true"), std::string::npos) << r.out;
    // Notes go to the error stream, which keeps standard output at one JSON line per way.
    EXPECT_NE(r.err.find("holds the biquads only"), std::string::npos) << r.err;
    for (int channel : {1, 2}) {
        const std::string file = prefix + "-ch" + std::to_string(channel) + ".EQ774X";
        const vqm::DesignerFileRead read = vqm::ReadDesignerFile(vqmtest::ReadFile(file), 0.0);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.sampleRateHz, 48000.0);
        // The first-order all-pass comes back as its filter type, not as raw bytes.
        if (channel == 1) {
            // Rows count from 0, so rows[6] is biquad 7, the last of the channel.
            EXPECT_EQ(read.design.rows[6].type, vqm::FilterType::AllPass1);
        }
        // Loaded on its channel by load-channel's placement, then read by `response`.
        const Result resp = Run({"response", file, "--channel", std::to_string(channel)});
        ASSERT_EQ(resp.code, 0) << resp.err;
        const std::string text =
            vqmtest::ReadFile(prefix + "-ch" + std::to_string(channel) + ".txt");
        EXPECT_NE(text.find(channel == 1 ? "LPQ Fc 3000" : "HPQ Fc"), std::string::npos) << text;
    }
    // The first-order all-pass has no filter line: a note says so.
    EXPECT_NE(r.err.find("note: way DAP Ch1 filter text"), std::string::npos) << r.err;
}

TEST_F(CtlCrossoverTest, RefusalsWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string base = dir.File("base.cfg");
    const std::string out = dir.File("never.cfg");
    vqmtest::WriteFile(dir.File("notes.txt"), "a note\n");
    // A configuration without the last biquad of channel 1.
    std::string part = vqmtest::ReadFile(base);
    // The newline in front ties the match to the start of a line. Erasing from it up to the next
    // newline takes out one whole record and leaves no blank line.
    const std::size_t q7 = part.find("\nX57 ");
    ASSERT_NE(q7, std::string::npos);
    part.erase(q7, part.find('\n', q7 + 1) - q7);
    vqmtest::WriteFile(dir.File("part.cfg"), part);
    // The messages are fragments, matched anywhere in the error text. All cases name the same
    // output, which must still be missing after each of them.
    const Case cases[] = {
        {{"crossover", base, "--out", out}, "crossover needs --way WAY"},
        {{"crossover", base, "--way", "S:9:lp:lr4:2000", "--out", out}, "DAP channel \"9\""},
        {{"crossover", base, "--way", "S:1:xp:lr4:2000", "--out", out}, "pass \"xp\""},
        {{"crossover", base, "--way", "S:1:lp:lr3:2000", "--out", out}, "orders 2, 4 and 8"},
        {{"crossover", base, "--way", "S:1:lp:bessel4-foo:2000", "--out", out}, "is none of lr2"},
        {{"crossover", base, "--way", "S:1:bp:lr4:300", "--out", out}, "two frequencies"},
        {{"crossover", base, "--way", "S:1:lp:lr4:2000:loud", "--out", out}, "\"loud\" is none"},
        {{"crossover", base, "--way", "Q:1:lp:lr4:2000", "--out", out}, "output \"Q\""},
        {{"crossover", base, "--way", "S:1:lp:lr4", "--out", out}, "needs OUT:CH:PASS"},
        {{"crossover", base, "--way", "S:1:lp:lr4:2000", "--input", "K", "--out", out},
         "--input takes one of A to H"},
        {{"crossover", base, "--way", "S:1:bp:lr8:200:2000", "--out", out},
         "needs 8 biquads (LR8 high pass 4, LR8 low pass 4); a channel has 7; nothing written"},
        {{"crossover", base, "--way", "S:1:lp:lr4:2000", "--way", "T:1:hp:lr4:2000", "--out", out},
         "already takes this channel"},
        {{"crossover", base, "--way", "S:3:lp:lr4:2000", "--fs", "192000", "--out", out},
         "DAP channels 1, 2 and 8 only"},
        {{"crossover", dir.File("notes.txt"), "--way", "S:1:lp:lr4:2000", "--out", out},
         "holds no register records"},
        {{"crossover", dir.File("part.cfg"), "--way", "S:1:lp:lr4:2000", "--out", out},
         "has no record of 0x57 (DAP Ch1); crossover starts from a whole configuration"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, vqmctl::kExitUsage) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
        EXPECT_FALSE(vqmtest::FileExists(out)) << c.message;
    }
    // An existing file is not replaced without --force, and nothing else is written either.
    vqmtest::WriteFile(out, "keep");
    // The filter text would go to a new file, so its absence shows that the existing output stops
    // the command before it writes anything.
    const Result r = Run(
        {"crossover", base, "--way", "S:1:lp:lr4:2000", "--out", out, "--eq-text", dir.File("t")});
    EXPECT_EQ(r.code, vqmctl::kExitUsage);
    EXPECT_EQ(vqmtest::ReadFile(out), "keep");
    EXPECT_FALSE(vqmtest::FileExists(dir.File("t-ch1.txt")));
}

}  // namespace
