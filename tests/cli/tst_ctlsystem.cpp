// The signal-path commands of the command-line tool: response from a serial input to
// PWM outputs with their sums, the blocks it cannot model, measured drivers, the
// alignment of two ways into a configuration, and the refusals that write nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "TestSupport.h"
#include "coeff/FilterDesign.h"

namespace {

// What one run of the tool left behind. The two streams stay apart, so a test can require that
// notes went to err and results to out.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Puts a space before every byte, so the result can follow a record's "Xnn" directly: {0x00, 0x80}
// gives " 00 80". The four characters of buf hold the space, two digits and the terminating null.
std::string Bytes(const std::vector<uint8_t>& b) {
    std::string s;
    char buf[4];
    for (uint8_t v : b) {
        std::snprintf(buf, sizeof buf, " %02x", v);
        s += buf;
    }
    return s;
}

// A word of 5.23 with a channel selector in its top nibble (output mapping) or none.
std::vector<uint8_t> Word(double value, int selector = -1) {
    // Going through int32_t gives a negative value its two's complement form before the shifts:
    // 1.0 becomes 0x00800000, or bytes 00 80 00 00, and -1.0 becomes 0xFF800000, or ff 80 00 00.
    auto raw = static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 8388608.0)));
    // The selector replaces the sign's extension in the top nibble and leaves the other 28 bits
    // alone: 1.0 with selector 1 is 10 80 00 00, and -1.0 with the same selector is 1f 80 00 00.
    if (selector >= 0) raw = (raw & 0x0FFFFFFFu) | (static_cast<uint32_t>(selector) << 28);
    return {static_cast<uint8_t>(raw >> 24), static_cast<uint8_t>(raw >> 16),
            static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
}

// Joins the words and fills up to the register's size in bytes with zeros, which are words of gain
// 0.0. A single 1.0 in a 32-byte mixer register is thus 00 80 00 00 followed by 28 zero bytes.
// Words beyond size would be cut off, so size has to cover them all.
std::vector<uint8_t> Words(const std::vector<std::vector<uint8_t>>& words, std::size_t size) {
    std::vector<uint8_t> out;
    for (const auto& w : words) out.insert(out.end(), w.begin(), w.end());
    out.resize(size, 0);
    return out;
}

// GoogleTest builds a new fixture for each test, so each one has its own directory, and the
// configurations, driver files and results of one test cannot be seen by another.
class CtlSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Run points --dir at this directory, so the address map and the defaults are copied there
        // first. A missing source file makes copy_file throw, which fails the test before its body
        // starts.
        for (const char* f : {"VQM7740.addr", "VQM7740Init.cfg"})
            std::filesystem::copy_file(std::string(VQM_DATA_DIR) + "/" + f, dir.File(f));
    }
    Result Run(std::vector<std::string> args) {
        // The directory option goes in front of whatever the test passes, so it precedes the
        // command word, as the tests' own --json does.
        args.insert(args.begin(), {"--dir", dir.Path()});
        std::ostringstream out, err;
        vqmctl::Environment env;  // no command here may need a device
        int code = vqmctl::Run(args, out, err, env);
        return {code, out.str(), err.str()};
    }
    // Input A into DAP channels 1 (output S) and 2 (output T) with a Linkwitz-Riley
    // 4th-order crossover at 2 kHz, at 48 kHz; `more` is added as it is.
    std::string TwoWay(const std::string& more = std::string()) {
        std::string text = "X00 60\r\n";  // the clock register: 48 kHz
        // The first of the eight words in an input mixer register belongs to input A. Both
        // channels take it at gain 1.0, so the two ways differ only in their filters.
        text += "X41" + Bytes(Words({Word(1.0)}, 32)) + "\r\n";
        text += "X42" + Bytes(Words({Word(1.0)}, 32)) + "\r\n";
        // Selector 0 picks DAP channel 1 for output S and selector 1 picks channel 2 for output T.
        // The first words are 00 80 00 00 and 10 80 00 00; the two words left in each register
        // stay at zero gain.
        text += "Xaa" + Bytes(Words({Word(1.0, 0)}, 12)) + "\r\n";
        text += "Xab" + Bytes(Words({Word(1.0, 1)}, 12)) + "\r\n";
        // Subaddress of the first biquad of the channel being filled. Each channel has seven in a
        // row, so the low-pass goes to 0x51 to 0x57 and the high-pass to 0x58 to 0x5e.
        int sub = 0x51;
        for (vqm::FilterType type :
             {vqm::FilterType::LinkwitzRileyLowPass, vqm::FilterType::LinkwitzRileyHighPass}) {
            vqm::FilterParams p;
            p.type = type;
            p.frequencyHz = 2000.0;
            std::vector<vqm::BiquadCoefficients> sections;
            std::string error;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
            // cannot stand in a function that returns a string.
            EXPECT_TRUE(vqm::DesignFilter(p, 48000.0, sections, error)) << error;
            // Writes all seven biquads of the channel. Those past the designed sections get
            // pass-through coefficients, so the crossover is the only filtering these records ask
            // for.
            for (std::size_t q = 0; q < 7; ++q) {
                vqm::SectionBytes bytes = vqm::PassThroughBytes();
                if (q < sections.size()) {
                    vqm::QuantisedSection out;
                    EXPECT_TRUE(vqm::QuantiseSection(sections[q], 48000.0, out, error)) << error;
                    bytes = out.bytes;
                }
                char head[16];
                std::snprintf(head, sizeof head, "X%02x", sub + static_cast<int>(q));
                text += head + Bytes(std::vector<uint8_t>(bytes.begin(), bytes.end())) + "\r\n";
            }
            sub += 7;
        }
        const std::string file = dir.File("two-way.cfg");
        // The extra text follows the last biquad record without a separator being added, so it has
        // to be whole lines with their own line ends.
        vqmtest::WriteFile(file, text + more);
        return file;
    }
    // A flat driver 20 Hz .. 20 kHz as an .frd, its phase turned by turnDeg.
    std::string Driver(const std::string& name, double turnDeg) {
        std::string text = "* a driver\n";
        // Steps of 1/24 octave from 20 Hz. The last point is the 240th, 20 * 2^(239/24), about
        // 19.9 kHz, since the next step would pass the limit.
        for (double f = 20.0; f <= 20000.0; f *= std::pow(2.0, 1.0 / 24)) {
            char line[64];
            std::snprintf(line, sizeof line, "%.4f %.3f %.3f\n", f, 90.0, turnDeg);
            text += line;
        }
        vqmtest::WriteFile(dir.File(name), text);
        return dir.File(name);
    }
    vqmtest::TempDir dir;
};

// Splits CSV text into rows of cells, with the header as row 0. Empty cells are kept, so column
// numbers hold for every row: "a,,b" gives three cells. Quotes get no special treatment, which
// means a quoted comma would split its cell.
std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;
             start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        // What follows the last comma, or the whole line if it has none. The loop above stores
        // only cells that end in a comma.
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(CtlSystemTest, ResponseOfTwoWaysAndTheirSums) {
    const std::string config = TwoWay();
    Result r = Run({"response", config, "--input", "A", "--output", "S,T", "--sum", "--range",
                    "125:8000", "--per-octave", "12"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;  // nothing on the path is unmodelled
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 1u + 6 * 12 + 1);  // 125 Hz * 2^(k/12) up to 8 kHz
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"frequency_hz", "S_db", "S_phase_deg", "S_group_delay_s",
                                        "T_db", "T_phase_deg", "T_group_delay_s", "sum_db",
                                        "sum_phase_deg", "sum_group_delay_s", "power_sum_db"}));
    bool sawCrossover = false;
    // Row 0 is the header. In the others, cells 1 to 3 are S, 4 to 6 are T, 7 to 9 are the sum and
    // 10 is the power sum.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 11u);
        const double f = std::stod(rows[i][0]);
        EXPECT_NEAR(std::stod(rows[i][7]), 0.0, 0.05) << f;  // LR4 sums flat
        EXPECT_GT(std::stod(rows[i][9]), 0.0) << f;          // and delays
        // 2000 Hz is 125 * 2^(48/12), so the grid meets the crossover frequency; the margin of 1
        // Hz absorbs rounding. There each way has half the amplitude, -6.02 dB, and both are in
        // phase, so they add to 1. Their powers add to 0.25 + 0.25 = 0.5, which is -3.01 dB.
        if (std::fabs(f - 2000.0) < 1.0) {
            sawCrossover = true;
            EXPECT_NEAR(std::stod(rows[i][1]), -6.02, 0.05);
            EXPECT_NEAR(std::stod(rows[i][4]), -6.02, 0.05);
            EXPECT_NEAR(std::stod(rows[i][10]), -3.01, 0.05);  // the power sum dips
        }
    }
    // Without this the crossover checks would pass unnoticed if no row came near 2000 Hz.
    EXPECT_TRUE(sawCrossover);

    // The input and output are in lower case here, yet the JSON has to name the output "T".
    Result j = Run({"--json", "response", config, "--input", "a", "--output", "t", "--range",
                    "1000:2000", "--per-octave", "1"});
    ASSERT_EQ(j.code, 0) << j.err;
    EXPECT_NE(j.out.find("{\"frequency_hz\":1000.0,\"T\":{\"db\":"), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"not_modelled\":[]"), std::string::npos) << j.out;
    // Searches the whole output, so no key or text with "sum" in it may appear when --sum was not
    // given.
    EXPECT_EQ(j.out.find("sum"), std::string::npos);

    // A driver without phase: its minimum phase, and a note that says so.
    vqmtest::WriteFile(dir.File("level-only.frd"), "20 80\n20000 80\n");
    Result m =
        Run({"response", config, "--input", "A", "--output", "S", "--measured",
             "S=" + dir.File("level-only.frd"), "--range", "1000:2000", "--per-octave", "1"});
    ASSERT_EQ(m.code, 0) << m.err;
    EXPECT_NE(m.err.find("minimum phase, computed from the magnitude"), std::string::npos) << m.err;
    // The line break ties 2000 to the frequency cell at the start of a row. The level is 80 -
    // 6.0206 = 73.979 dB.
    EXPECT_NE(m.out.find("\n2000,73.979"), std::string::npos) << m.out;  // 80 dB, LR4 at fc
}

// A block without a model is a note and not a failure: the run still ends with 0 and gives its
// response, and the same label has to appear in both forms of output.
TEST_F(CtlSystemTest, BlocksNotModelledAreNamed) {
    // The tone of channel 1 in line: named on stderr, and in the JSON summary.
    const std::string config = TwoWay("X89 00 00 00 00 00 80 00 00\r\n");
    Result r = Run({"response", config, "--input", "A", "--output", "S", "--range", "1000:2000",
                    "--per-octave", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(
        r.err.find("not modelled (counted as passing at its path gains): DAP Ch1 tone (0x89)"),
        std::string::npos)
        << r.err;
    Result j = Run({"--json", "response", config, "--input", "A", "--output", "S", "--range",
                    "1000:2000", "--per-octave", "1"});
    EXPECT_NE(j.out.find("\"not_modelled\":[\"DAP Ch1 tone (0x89)\"]"), std::string::npos) << j.out;
}

// The two ways of the crossover are in phase, so a tweeter turned by 180 degrees cancels the
// woofer at 2 kHz. Align has to find this, invert T and write a configuration that sums flat,
// which a second run of response then confirms.
TEST_F(CtlSystemTest, AlignFlipsABackwardsTweeterIntoTheConfiguration) {
    const std::string config = TwoWay();
    const std::string woofer = Driver("woofer.frd", 0.0);
    const std::string tweeter = Driver("tweeter.frd", 180.0);
    const std::string out = dir.File("aligned.cfg");
    Result r = Run(
        {"align", config, "--input", "A", "--output", "S=" + woofer + ",T=" + tweeter, "-o", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("polarity: output T inverted"), std::string::npos) << r.out;
    // The inversion sits in the mixer of channel 2, which feeds T: its word for input A goes from
    // 1.0 to -1.0, or ff 80 00 00.
    EXPECT_NE(r.out.find("write 0x42 ff 80 00 00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote " + out), std::string::npos) << r.out;
    // Both files carry their phase: no minimum phase is computed.
    EXPECT_EQ(r.err.find("minimum phase"), std::string::npos) << r.err;

    // The written configuration, heard through the same drivers: flat.
    Result sum = Run({"response", out, "--input", "A", "--output", "S,T", "--sum", "--measured",
                      "S=" + woofer + ",T=" + tweeter, "--range", "500:8000", "--per-octave", "6"});
    ASSERT_EQ(sum.code, 0) << sum.err;
    const auto rows = Rows(sum.out);
    // Makes sure there are rows to check, as the loop below would pass on a header alone.
    ASSERT_GT(rows.size(), 2u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(std::stod(rows[i][7]) - 90.0, 0.0, 0.05) << rows[i][0];
    // Through the original, the null.
    Result before =
        Run({"response", config, "--input", "A", "--output", "S,T", "--sum", "--measured",
             "S=" + woofer + ",T=" + tweeter, "--range", "2000:2001", "--per-octave", "1"});
    ASSERT_EQ(before.code, 0) << before.err;
    // The range 2000:2001 at one point per octave leaves a single row, at the crossover. The sum
    // there must lie more than 40 dB under the drivers' 90 dB.
    EXPECT_LT(std::stod(Rows(before.out).at(1).at(7)) - 90.0, -40.0) << before.out;

    // Again into the same file: refused without --force, nothing computed or written.
    const std::string written = vqmtest::ReadFile(out);
    // Uses the long form --out, where the first run used -o. Comparing the content before and
    // after shows that the refusal came before the file was touched.
    Result again = Run({"align", config, "--input", "A", "--output",
                        "S=" + woofer + ",T=" + tweeter, "--out", out});
    EXPECT_EQ(again.code, vqmctl::kExitUsage);
    EXPECT_NE(again.err.find("exists; use --force"), std::string::npos) << again.err;
    EXPECT_EQ(vqmtest::ReadFile(out), written);
}

// With --sections 0 the list of sections must be empty, and without -o the "out" entry must be
// null. The keys are looked for one by one, so their order is not fixed here.
TEST_F(CtlSystemTest, AlignReportsInJson) {
    const std::string config = TwoWay();
    Result r =
        Run({"--json", "align", config, "--input", "A", "--output",
             "S=" + Driver("w.frd", 0.0) + ",T=" + Driver("t.frd", 180.0), "--sections", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* key : {"\"command\":\"align\"", "\"inverted_output\":\"T\"", "\"sections\":[]",
                            "\"subaddress\":\"0x42\"", "\"before_db\":[", "\"after_db\":[",
                            "\"power_sum_db\":[", "\"out\":null"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << "\n" << r.out;
}

TEST_F(CtlSystemTest, RefusalsWriteNothing) {
    const std::string config = TwoWay();
    const std::string w = Driver("w.frd", 0.0);
    const std::string t = Driver("t.frd", 0.0);
    // The first line is a valid point, so the refusal has to come from the second.
    vqmtest::WriteFile(dir.File("text.frd"), "20 90\nhello there\n");
    const std::string out = dir.File("never.cfg");
    // A command line with one thing wrong, and a part of the message that has to name it on
    // stderr.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"response", config, "--input", "I", "--output", "S"},
         "--input takes one serial input, A to H"},
        {{"response", config, "--input", "AB", "--output", "S"}, "--input takes one serial input"},
        {{"response", config, "--input", "A", "--output", "S,R"}, "(not \"R\")"},
        {{"response", config, "--input", "A", "--output", "S,,T"}, "(not \"\")"},
        {{"response", config, "--input", "A", "--output", "S", "--sum"}, "--sum needs two outputs"},
        {{"response", config, "--output", "S"}, "--output needs --input"},
        {{"response", config, "--channel", "1", "--input", "A", "--output", "S"}, "not both"},
        {{"response", config, "--channel", "1", "--sum"}, "go with --output"},
        {{"response", config, "--input", "A", "--output", "S", "--per-octave", "0"},
         "--per-octave takes"},
        {{"response", config, "--input", "A", "--output", "S", "--range", "9:3"},
         "--range takes LO:HI"},
        {{"response", config, "--input", "A", "--output", "S", "--measured", "T=" + t},
         "--measured names T, which --output does not"},
        {{"response", config, "--input", "A", "--output", "S", "--measured",
          "S=" + dir.File("no.frd")},
         "cannot read"},
        {{"response", dir.File("no.cfg"), "--input", "A", "--output", "S"}, "cannot read"},
        {{"response", w, "--input", "A", "--output", "S"}, "holds no register records"},
        {{"align", config, "--input", "A", "--output", "S=" + w, "-o", out}, "exactly two ways"},
        {{"align", config, "--input", "A", "--output", "S=" + w + ",Q=" + t, "-o", out},
         "\"Q\" is no PWM output"},
        {{"align", config, "--input", "A", "--output", "S=" + w + ",S=" + t, "-o", out},
         "names S twice"},
        {{"align", config, "--input", "A", "--output", "S" + w, "-o", out}, "OUTPUT=FILE pairs"},
        {{"align", config, "--input", "A", "--output", "S=" + w + ",T=" + dir.File("text.frd"),
          "-o", out},
         "output T, "},
        {{"align", config, "--input", "A", "--output", "S=" + w + ",U=" + t, "-o", out},
         "no signal reaches output U from input A"},
        {{"align", config, "--input", "A", "--output", "S=" + w + ",T=" + t, "--sections", "4",
          "-o", out},
         "--sections takes 0 to 3"},
        {{"align", config, "--output", "S=" + w + ",T=" + t}, "align needs --input"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.code, vqmctl::kExitUsage) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
        // The path is the same for all cases, so a file written by one of the align runs would
        // fail that case and those after it.
        EXPECT_FALSE(vqmtest::FileExists(out)) << c.message;
    }
}

}  // namespace
