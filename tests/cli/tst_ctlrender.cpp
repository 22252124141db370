// vqm7740ctl render: WAV files in and out, read and checked here with a RIFF reader of
// our own rather than the library the tool uses, the rate rules, the report, and every
// input or output that must end the command with nothing written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "TestSupport.h"
#include "link/SimulatedDevice.h"
#include "regimage/DeviceDefaults.h"

namespace fs = std::filesystem;

namespace {

void Put(std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A WAV file of 16- or 24-bit PCM or 32-bit float; `samples` interleaved, in full-scale
// fractions (PCM: rounded to the word).
std::string WavFile(int channels, int rate, int bits, bool isFloat,
                    const std::vector<double>& samples) {
    std::string data;
    for (double v : samples) {
        if (isFloat) {
            float f = static_cast<float>(v);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Put(data, u, 4);
        } else {
            const double scale = std::ldexp(1.0, bits - 1);
            const auto n = static_cast<int64_t>(std::lround(v * scale));
            Put(data, static_cast<uint64_t>(n), bits / 8);
        }
    }
    std::string s = "RIFF";
    Put(s, 36 + data.size(), 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, isFloat ? 3 : 1, 2);
    Put(s, static_cast<uint64_t>(channels), 2);
    Put(s, static_cast<uint64_t>(rate), 4);
    Put(s, static_cast<uint64_t>(rate * channels * bits / 8), 4);
    Put(s, static_cast<uint64_t>(channels * bits / 8), 2);
    Put(s, static_cast<uint64_t>(bits), 2);
    s += "data";
    Put(s, data.size(), 4);
    return s + data;
}

uint64_t Get(const std::string& s, std::size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

struct Wav {
    int tag = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int32_t> words;  // 24-bit words (float samples times 2^23)
};

Wav ReadWav(const std::string& path) {
    const std::string s = vqmtest::ReadFile(path);
    Wav w;
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return w;
    for (std::size_t at = 12; at + 8 <= s.size();) {
        const auto size = static_cast<std::size_t>(Get(s, at + 4, 4));
        if (s.compare(at, 4, "fmt ") == 0) {
            w.tag = static_cast<int>(Get(s, at + 8, 2));
            w.channels = static_cast<int>(Get(s, at + 10, 2));
            w.rate = static_cast<int>(Get(s, at + 12, 4));
            w.bits = static_cast<int>(Get(s, at + 22, 2));
        } else if (s.compare(at, 4, "data") == 0) {
            const std::size_t width = static_cast<std::size_t>(w.bits / 8);
            for (std::size_t i = at + 8; i + width <= at + 8 + size && i + width <= s.size();
                 i += width) {
                if (w.tag == 3) {
                    const auto u = static_cast<uint32_t>(Get(s, i, 4));
                    float f;
                    std::memcpy(&f, &u, 4);
                    w.words.push_back(static_cast<int32_t>(std::lround(f * 8388608.0)));
                } else {
                    auto u = static_cast<uint32_t>(Get(s, i, 3));
                    if (u & 0x800000u) u |= 0xFF000000u;
                    w.words.push_back(static_cast<int32_t>(u));
                }
            }
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

struct Result {
    int code;
    std::string out;
    std::string err;
};

class CtlRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"VQM7740.addr", "VQM7740Init.cfg"})
            fs::copy_file(std::string(VQM_DATA_DIR) + "/" + f, dir.File(f));
        // Input A inverted into DAP Ch1, the rest as the defaults leave it (each input to
        // its own channel and output).
        vqmtest::WriteFile(dir.File("invert.cfg"),
                           "X41 0f 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                           "00 00 00 00 00 00 00 00 00 00 00\r\n");
    }

    Result Run(std::vector<std::string> args,
               const std::function<void(vqm::SimulatedDevice&)>& prepare = nullptr) {
        vqmctl::Environment env;
        env.createTransport = [&](const std::string&,
                                  const std::string&) -> std::unique_ptr<vqm::IPMBusTransport> {
            auto d = std::make_unique<vqm::SimulatedDevice>(
                vqm::LoadDeviceDefaults(dir.File("VQM7740.addr"), dir.File("VQM7740Init.cfg")));
            if (prepare) prepare(*d);
            return d;
        };
        args.insert(args.begin(), {"--dir", dir.Path(), "--link", "sim"});
        std::ostringstream out, err;
        const int code = vqmctl::Run(args, out, err, env);
        return {code, out.str(), err.str()};
    }

    nlohmann::json JsonOf(const Result& r) {
        EXPECT_EQ(r.code, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false);
    }

    // A short stereo signal: ramps of both signs, and full scale.
    std::vector<double> Stereo(std::size_t frames) const {
        std::vector<double> s;
        for (std::size_t i = 0; i < frames; ++i) {
            s.push_back(static_cast<double>(i) / static_cast<double>(frames) - 0.5);
            s.push_back(i % 3 == 0 ? 0.75 : -1.0);
        }
        return s;
    }

    vqmtest::TempDir dir;
};

TEST_F(CtlRenderTest, AConfigurationOnTheDefaultsIntoEightOutputs) {
    const std::vector<double> in = Stereo(500);
    vqmtest::WriteFile(dir.File("in.wav"), WavFile(2, 48000, 24, false, in));
    for (bool asFloat : {false, true}) {
        std::vector<std::string> args{"--json",           "--force",
                                      "render",           dir.File("invert.cfg"),
                                      dir.File("in.wav"), dir.File("out.wav")};
        if (asFloat) args.push_back("--float");
        const nlohmann::json j = JsonOf(Run(args));
        EXPECT_EQ(j["frames"], 500);
        EXPECT_EQ(j["channels"], 2);
        // The file names no rate: the chip runs at the file's.
        EXPECT_EQ(j["fs"], 48000.0);
        EXPECT_NE(j["fs_from"].get<std::string>().find("names none"), std::string::npos);
        EXPECT_TRUE(j["clips"].empty());
        EXPECT_EQ(j["format"], asFloat ? "float" : "pcm24");

        const Wav w = ReadWav(dir.File("out.wav"));
        EXPECT_EQ(w.tag, asFloat ? 3 : 1);
        EXPECT_EQ(w.bits, asFloat ? 32 : 24);
        EXPECT_EQ(w.channels, 8);
        EXPECT_EQ(w.rate, 48000);
        ASSERT_EQ(w.words.size(), 500u * 8);
        for (std::size_t i = 0; i < 500; ++i) {
            const auto a = static_cast<int32_t>(std::lround(in[2 * i] * 8388608.0));
            const auto b = static_cast<int32_t>(std::lround(in[2 * i + 1] * 8388608.0));
            ASSERT_EQ(w.words[8 * i], -a) << i;     // S: input A inverted
            ASSERT_EQ(w.words[8 * i + 1], b) << i;  // T: input B as it came
            for (std::size_t p = 2; p < 8; ++p) ASSERT_EQ(w.words[8 * i + p], 0) << i;
        }
    }
}

TEST_F(CtlRenderTest, ClipsAndBlocksWithoutAModelAreReported) {
    // Input A at 0.75 through a mixer gain of 2, and a float sample beyond full scale on
    // input B; the tone stage of DAP Ch1 in line.
    vqmtest::WriteFile(dir.File("loud.cfg"),
                       "X41 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                       "00 00 00 00 00 00 00 00 00 00 00\r\nX89 00 00 00 00 00 80 00 00\r\n");
    std::vector<double> in(2 * 100, 0.0);
    for (std::size_t i = 40; i < 70; ++i) in[2 * i] = 0.75;
    in[2 * 90 + 1] = 1.25;
    vqmtest::WriteFile(dir.File("in.wav"), WavFile(2, 48000, 32, true, in));
    const Result r = Run({"render", dir.File("loud.cfg"), dir.File("in.wav"), dir.File("o.wav")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("clipped: serial input B, 1 sample(s) from sample 90"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("clipped: DAP Ch1 input mixer, 30 sample(s) from sample 40"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("not modelled, passed at its path gains: DAP Ch1 tone (0x89)"),
              std::string::npos)
        << r.out;
    const nlohmann::json j = JsonOf(Run({"--json", "--force", "render", dir.File("loud.cfg"),
                                         dir.File("in.wav"), dir.File("o.wav")}));
    ASSERT_EQ(j["clips"].size(), 2u);
    EXPECT_EQ(j["clips"][1]["stage"], "DAP Ch1 input mixer");
    EXPECT_EQ(j["clips"][1]["first_sample"], 40);
    EXPECT_EQ(j["clips"][1]["samples"], 30);
    EXPECT_EQ(j["not_modelled"], nlohmann::json::array({"DAP Ch1 tone (0x89)"}));
}

TEST_F(CtlRenderTest, TheChipRunsAtTheRateTheConfigurationNames) {
    // The defaults' clock register names 48 kHz.
    vqmtest::WriteFile(dir.File("in44.wav"), WavFile(1, 44100, 16, false, {0.5, -0.5}));
    const std::string out = dir.File("o.wav");
    Result r = Run({"render", dir.File("VQM7740Init.cfg"), dir.File("in44.wav"), out});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is at 44100 Hz"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("names 48000 Hz"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--fs 44100"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    r = Run({"render", dir.File("VQM7740Init.cfg"), dir.File("in44.wav"), out, "--fs", "48000"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("does not resample"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    const nlohmann::json j = JsonOf(Run({"--json", "render", dir.File("VQM7740Init.cfg"),
                                         dir.File("in44.wav"), out, "--fs", "44100"}));
    EXPECT_EQ(j["fs"], 44100.0);
    EXPECT_EQ(ReadWav(out).rate, 44100);
    EXPECT_EQ(ReadWav(out).words[0], 1 << 22);
}

TEST_F(CtlRenderTest, LiveRendersWhatTheChipHoldsAtItsRate) {
    // The chip's input mixer inverts input A into DAP Ch1, and it reports 44.1 kHz.
    auto prepare = [](vqm::SimulatedDevice& d) {
        std::vector<uint8_t> mix(32, 0);
        mix[0] = 0x0F;
        mix[1] = 0x80;
        d.SetRegisterBytes(0x41, mix);
        d.SetRegisterBytes(0x00, {0x4C});
    };
    vqmtest::WriteFile(dir.File("in44.wav"), WavFile(1, 44100, 16, false, {0.5, -0.25}));
    vqmtest::WriteFile(dir.File("in48.wav"), WavFile(1, 48000, 16, false, {0.5, -0.25}));
    const nlohmann::json j =
        JsonOf(Run({"--json", "render", "live", dir.File("in44.wav"), dir.File("o.wav")}, prepare));
    EXPECT_EQ(j["fs"], 44100.0);
    EXPECT_EQ(j["fs_from"], "the chip's clock register 0x00");
    const Wav w = ReadWav(dir.File("o.wav"));
    ASSERT_EQ(w.words.size(), 16u);
    EXPECT_EQ(w.words[0], -(1 << 22));
    EXPECT_EQ(w.words[8], 1 << 21);
    const Result r = Run({"render", "live", dir.File("in48.wav"), dir.File("o48.wav")}, prepare);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("the chip's clock register 0x00 names 44100 Hz"), std::string::npos)
        << r.err;
}

TEST_F(CtlRenderTest, InputsAndOutputsThatCannotBeUsedWriteNothing) {
    const std::string good = WavFile(2, 48000, 24, false, Stereo(64));
    vqmtest::WriteFile(dir.File("in.wav"), good);
    vqmtest::WriteFile(dir.File("garbage.wav"), std::string(3000, '\x5a'));
    vqmtest::WriteFile(dir.File("cut.wav"), good.substr(0, good.size() - 100));
    vqmtest::WriteFile(dir.File("nine.wav"), WavFile(9, 48000, 16, false, std::vector<double>(18)));
    ASSERT_EQ(::mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
    // A Sun/NeXT audio file: sound libsndfile reads, but no WAV.
    std::string au = ".snd";
    for (uint32_t v : {24u, 4u, 3u, 48000u, 1u})
        for (int i = 3; i >= 0; --i) au += static_cast<char>((v >> (8 * i)) & 0xFF);
    vqmtest::WriteFile(dir.File("sound.au"), au + std::string(4, '\0'));
    vqmtest::WriteFile(dir.File("exists.wav"), "keep");
    vqmtest::WriteFile(dir.File("empty.cfg"), "!no records\r\n");
    const std::string cfg = dir.File("invert.cfg");
    const std::string out = dir.File("out.wav");
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::string untouched;  // the output the case names, which must not be written
    };
    const std::vector<Case> cases = {
        {{"render", cfg, dir.File("garbage.wav"), out}, "not a WAV file that can be read", out},
        {{"render", cfg, dir.File("sound.au"), out}, "not a WAV file (", out},
        {{"render", cfg, dir.File("fifo.wav"), out}, "a FIFO, not a file", out},
        {{"render", cfg, dir.File("cut.wav"), out}, "is cut short", out},
        {{"render", cfg, dir.File("nine.wav"), out}, "has 9 channels", out},
        {{"render", cfg, dir.File("none.wav"), out}, "No such file or directory", out},
        {{"render", dir.File("empty.cfg"), dir.File("in.wav"), out},
         "holds no register records",
         out},
        {{"render", dir.File("none.cfg"), dir.File("in.wav"), out}, "No such file", out},
        {{"render", cfg, dir.File("in.wav"), dir.File("exists.wav")},
         "use --force",
         dir.File("exists.wav")},
        {{"--force", "render", cfg, dir.File("in.wav"), "/dev/full"}, "cannot write /dev/full", ""},
        {{"render", cfg, dir.File("in.wav"), dir.File("no/such/dir/out.wav")},
         "cannot write",
         dir.File("no/such/dir/out.wav")},
        {{"render", cfg, dir.File("in.wav"), out, "--fs", "fast"}, "--fs takes a sample rate", out},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.message << ": " << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        if (c.untouched == dir.File("exists.wav")) {
            EXPECT_EQ(vqmtest::ReadFile(c.untouched), "keep");
        } else if (!c.untouched.empty()) {
            EXPECT_FALSE(fs::exists(c.untouched)) << c.message;
        }
    }
}

}  // namespace
