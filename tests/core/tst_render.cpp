// The render measured the way a measuring program measures a loudspeaker processor: a
// logarithmic sweep in, the recording deconvolved with the sweep's inverse filter, the
// response read from the impulse response, against the signal-path model's response. And
// where it clips, what it passes untouched, and that a stream cut into pieces renders as
// one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "PathRig.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Compressionunit.h"
#include "blocks/Toneunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/Fft.h"
#include "ops/PathSettings.h"
#include "ops/Render.h"
#include "ops/SignalPath.h"

using vqmtest::LogGrid;
using vqmtest::PathRig;
using vqmtest::Word;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kOutputs = vqm::kOutputCount;

// The linear convolution of two real signals through the FFT.
std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = vqm::NextPowerOfTwo(x.size() + y.size());
    std::vector<std::complex<double>> a(n), b(n);
    std::copy(x.begin(), x.end(), a.begin());
    std::copy(y.begin(), y.end(), b.begin());
    vqm::Fft(a);
    vqm::Fft(b);
    for (std::size_t i = 0; i < n; ++i) a[i] *= b[i];
    vqm::InverseFft(a);
    std::vector<double> out(x.size() + y.size() - 1);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = a[i].real();
    return out;
}

// An exponential sweep from f1 to f2 over `length` samples with short fades, and its
// inverse filter: the sweep reversed in time, falling 6 dB per octave so that sweep and
// inverse convolve to a band-limited impulse at sample length - 1.
struct Sweep {
    std::vector<double> signal, inverse;
    Sweep(double f1, double f2, double fs, std::size_t length, double level) {
        const double rate = std::log(f2 / f1);
        const double t = static_cast<double>(length) / fs;
        signal.resize(length);
        inverse.resize(length);
        const std::size_t fadeIn = length / 64, fadeOut = length / 512;
        for (std::size_t i = 0; i < length; ++i) {
            const double s = static_cast<double>(i) / fs;
            double v = std::sin(2.0 * kPi * f1 * t / rate * (std::exp(s * rate / t) - 1.0));
            if (i < fadeIn) v *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / fadeIn);
            if (length - 1 - i < fadeOut)
                v *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(length - 1 - i) / fadeOut);
            signal[i] = level * v;
        }
        for (std::size_t i = 0; i < length; ++i)
            inverse[i] =
                signal[length - 1 - i] / level * std::exp(-static_cast<double>(i) / fs * rate / t);
    }
};

// The impulse response deconvolved from a recording, from 100 ms before the sweep's delay
// on (the distortion products lie further before it), faded in over those and faded out
// at its end: cut any shorter, the window would take a part of the lowest octave's
// ringing away.
std::vector<double> ImpulseResponse(const std::vector<double>& recording, const Sweep& sweep,
                                    double fs, std::size_t length) {
    const std::vector<double> full = Convolve(recording, sweep.inverse);
    const auto pre = static_cast<std::size_t>(0.1 * fs);
    const std::size_t start = sweep.signal.size() - 1 - pre;
    std::vector<double> h(full.begin() + static_cast<std::ptrdiff_t>(start),
                          full.begin() + static_cast<std::ptrdiff_t>(start + length));
    for (std::size_t i = 0; i < pre; ++i)
        h[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / pre);
    const std::size_t fade = length / 8;
    for (std::size_t i = 0; i < fade; ++i)
        h[length - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / fade);
    return h;
}

// The spectrum of an impulse response at chosen frequencies (a DFT at just those points).
std::vector<std::complex<double>> SpectrumAt(const std::vector<double>& h,
                                             const std::vector<double>& hz, double fs) {
    std::vector<std::complex<double>> out;
    for (double f : hz) {
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi * f / fs);
        std::complex<double> z(1.0, 0.0), sum(0.0, 0.0);
        for (std::size_t i = 0; i < h.size(); ++i) {
            sum += h[i] * z;
            z *= step;
            if ((i & 1023) == 1023) z /= std::abs(z);
        }
        out.push_back(sum);
    }
    return out;
}

// Renders interleaved input frames in one call.
std::vector<int32_t> RenderAll(vqm::Renderer& r, const std::vector<double>& in, int channels) {
    const std::size_t frames = in.size() / static_cast<std::size_t>(channels);
    std::vector<int32_t> out(frames * kOutputs);
    r.Process(in.data(), channels, frames, out.data());
    return out;
}

std::vector<double> OutputChannel(const std::vector<int32_t>& out, int output) {
    std::vector<double> y;
    for (std::size_t i = static_cast<std::size_t>(output - 1); i < out.size(); i += kOutputs)
        y.push_back(out[i] / 8388608.0);
    return y;
}

// A two-way loudspeaker with a sub on input A, and a third channel on input B:
//   S: DAP Ch1, LR4 low pass 2 kHz with a +6 dB peak at 120 Hz (the woofer);
//   T: DAP Ch2, from input A inverted, LR4 high pass 2 kHz and a -4 dB high shelf;
//   U: DAP Ch1 + 0.5 DAP Ch2 (an output summing two channels);
//   Z: DAP Ch8, the left main routed into the sub at 0.5, through its LR4 low pass at
//      80 Hz in biquads 1 and 2;
//   V: DAP Ch3 from input B at 0.7, a notch at 3 kHz, the channel volume at -3 dB.
void TwoWayWithSub(PathRig& rig, double fs) {
    rig.Mix(1, 1, 1.0);
    rig.Mix(2, 1, -1.0);
    rig.Mix(3, 2, 0.7);
    rig.Design(1, 1, vqm::FilterType::LinkwitzRileyLowPass, 2000.0, fs);
    vqm::FilterParams peak;
    peak.type = vqm::FilterType::Peak;
    peak.frequencyHz = 120.0;
    peak.gainDb = 6.0;
    peak.q = 1.5;
    std::vector<vqm::BiquadCoefficients> sections;
    std::string error;
    ASSERT_TRUE(vqm::DesignFilter(peak, fs, sections, error)) << error;
    vqm::QuantisedSection q;
    ASSERT_TRUE(vqm::QuantiseSection(sections[0], fs, q, error)) << error;
    rig.image->SetRegister(vqm::TEQ::BiquadSubaddress(0, 3),
                           std::vector<uint8_t>(q.bytes.begin(), q.bytes.end()));
    rig.Design(2, 1, vqm::FilterType::LinkwitzRileyHighPass, 2000.0, fs);
    rig.Design(2, 3, vqm::FilterType::HighShelf, 8000.0, fs);
    rig.Design(3, 6, vqm::FilterType::Notch, 3000.0, fs);
    rig.Design(8, 1, vqm::FilterType::LinkwitzRileyLowPass, 80.0, fs);
    rig.Route(vqm::kRouteMainLeftToSub, 0.5);
    rig.Route(vqm::kRouteSubThroughSplit, 1.0);
    rig.Map(1, {{1, 1.0}});
    rig.Map(2, {{2, 1.0}});
    rig.Map(3, {{1, 1.0}, {2, 0.5}});
    rig.Map(4, {{3, 1.0}});
    rig.Map(8, {{8, 1.0}});
    vqm::TVolume(*rig.image).SetStep(vqm::TVolume::ChannelSubaddress(3), 84);
}

TEST(Render, SweptResponseMatchesTheSignalPathModel) {
    struct Path {
        int input;
        int output;
    };
    const Path paths[] = {{1, 1}, {1, 2}, {1, 3}, {1, 8}, {2, 4}};
    for (double fs : {48000.0, 96000.0, 192000.0}) {
        PathRig rig;
        TwoWayWithSub(rig, fs);
        if (HasFatalFailure()) return;
        const std::vector<double> hz = LogGrid(20.0, 20000.0, 12);
        const vqm::SignalPath model(*rig.image, fs, hz);

        // The two inputs measured one after the other, as a measuring program would.
        const std::size_t length = fs > 48000.0 ? std::size_t{1} << 18 : std::size_t{1} << 17;
        const Sweep sweep(5.0, 0.45 * fs, fs, length, 0.25);
        const std::size_t tail = length / 2;
        const std::size_t irLength = length / 2;
        // The same sweep straight into the deconvolution: the reference every measurement
        // is divided by, which takes out the sweep's own ripple at its ends.
        std::vector<double> loop(sweep.signal);
        loop.resize(length + tail, 0.0);
        const auto reference = SpectrumAt(ImpulseResponse(loop, sweep, fs, irLength), hz, fs);
        for (int input : {1, 2}) {
            std::vector<double> in(2 * (length + tail), 0.0);
            for (std::size_t i = 0; i < length; ++i)
                in[2 * i + static_cast<std::size_t>(input - 1)] = sweep.signal[i];
            vqm::Renderer renderer(model.Settings());
            const std::vector<int32_t> out = RenderAll(renderer, in, 2);
            EXPECT_TRUE(renderer.Clips().empty()) << renderer.Clips().front().stage;
            for (const Path& p : paths) {
                if (p.input != input) continue;
                const auto measured = SpectrumAt(
                    ImpulseResponse(OutputChannel(out, p.output), sweep, fs, irLength), hz, fs);
                const vqm::PathResponse expected = model.Response(p.input, p.output);
                ASSERT_EQ(expected.response.size(), hz.size());
                for (std::size_t i = 0; i < hz.size(); ++i) {
                    const std::complex<double> h = measured[i] / reference[i];
                    const double want = 20.0 * std::log10(std::abs(expected.response[i]));
                    // Where the model is more than 80 dB down the render's 24-bit noise
                    // is what a measurement would see; the check covers the rest.
                    if (want < -80.0) continue;
                    const std::string at = std::to_string(fs) + " Hz rate, input " +
                                           std::to_string(p.input) + " output " +
                                           std::to_string(p.output) + ", " + std::to_string(hz[i]) +
                                           " Hz";
                    EXPECT_NEAR(20.0 * std::log10(std::abs(h)), want, 0.1) << at;
                    if (want > -40.0) {
                        const double turn = std::arg(h / expected.response[i]) * 180.0 / kPi;
                        EXPECT_NEAR(turn, 0.0, 1.0) << at;
                    }
                }
            }
        }
    }
}

}  // namespace

namespace {

// Interleaved frames of `channels` inputs, all silent.
std::vector<double> Silence(int channels, std::size_t frames) {
    return std::vector<double>(frames * static_cast<std::size_t>(channels), 0.0);
}

TEST(Render, ShippedDefaultsPassEveryInputBitForBit) {
    // The defaults are audio-transparent: each input reaches its own output unchanged, so
    // a render of them must give back the 24-bit words it was fed, full scale included.
    PathRig rig;
    ASSERT_TRUE(rig.image->LoadConfigFile(std::string(VQM_DATA_DIR) + "/VQM7740Init.cfg"));
    const vqm::PathSettings settings = vqm::ReadPathSettings(*rig.image, 48000.0);
    vqm::Renderer renderer(settings);
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> word(vqm::kRenderDataMin, vqm::kRenderDataMax);
    const std::size_t frames = 3000;
    std::vector<double> in = Silence(8, frames);
    std::vector<int32_t> words(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        words[i] = i < 16 ? (i % 2 ? vqm::kRenderDataMax : vqm::kRenderDataMin) : word(random);
        in[i] = words[i] / 8388608.0;
    }
    const std::vector<int32_t> out = RenderAll(renderer, in, 8);
    for (int p = 1; p <= kOutputs; ++p) {
        const vqm::PathResponse r = vqm::SignalPath(settings, {1000.0}).Response(p, p);
        ASSERT_NEAR(std::abs(r.response[0]), 1.0, 1e-12) << "the defaults route " << p;
    }
    EXPECT_EQ(out, words);
    EXPECT_TRUE(renderer.Clips().empty());
    EXPECT_TRUE(renderer.NotModelled(8).empty());
}

TEST(Render, ReportsTheStageThatClipsWithItsFirstSampleAndCount) {
    // Input C at 0.3 of full scale from sample 100 for 50 samples, otherwise 0.2: DAP Ch3
    // has biquad 5 at x4 (clips while the input is above 0.25) and biquad 6 at x0.25,
    // so only biquad 5 clips and the output holds a quarter of full scale there.
    // Outputs S and T sum two channels at 0.6 each: only the output stage clips.
    // Input B beyond full scale clips at the serial input.
    PathRig rig;
    rig.Mix(3, 3, 1.0);
    rig.Section(3, 5, {4.0, 0.0, 0.0, 0.0, 0.0});
    rig.Section(3, 6, {0.25, 0.0, 0.0, 0.0, 0.0});
    rig.Map(4, {{3, 1.0}});
    rig.Mix(1, 1, 0.6);
    rig.Mix(2, 1, 0.6);
    rig.Map(1, {{1, 1.0}, {2, 1.0}});
    rig.Map(2, {{1, -1.0}, {2, -1.0}});
    rig.Mix(5, 2, 1.0);
    rig.Map(5, {{5, 1.0}});
    const std::size_t frames = 400;
    std::vector<double> in = Silence(3, frames);
    for (std::size_t i = 0; i < frames; ++i) {
        in[3 * i + 2] = i >= 100 && i < 150 ? 0.3 : 0.2;
        in[3 * i] = i >= 300 ? 1.0 : 0.5;
        in[3 * i + 1] = i == 7 || i == 9 ? -1.5 : 0.0;
    }
    vqm::Renderer renderer(vqm::ReadPathSettings(*rig.image, 48000.0));
    // In pieces that cut the clipped runs, to see the samples counted from the start.
    std::vector<int32_t> out(frames * kOutputs);
    for (std::size_t at = 0; at < frames; at += 120)
        renderer.Process(in.data() + 3 * at, 3, std::min<std::size_t>(120, frames - at),
                         out.data() + kOutputs * at);

    const std::vector<vqm::RenderClip> clips = renderer.Clips();
    ASSERT_EQ(clips.size(), 4u);
    const struct {
        const char* stage;
        std::uint64_t first, count;
    } expected[] = {{"serial input B", 7, 2},
                    {"DAP Ch3 biquad 5", 100, 50},
                    {"PWM output S", 300, 100},
                    {"PWM output T", 300, 100}};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i].stage, expected[i].stage);
        EXPECT_EQ(clips[i].firstSample, expected[i].first) << clips[i].stage;
        EXPECT_EQ(clips[i].count, expected[i].count) << clips[i].stage;
    }
    EXPECT_EQ(out[kOutputs * 120 + 3], (vqm::kRenderDataMax + 2) / 4);  // V, clipped x0.25
    EXPECT_EQ(out[kOutputs * 200 + 3], std::lround(0.2 * 8388608.0));
    EXPECT_EQ(out[kOutputs * 350 + 0], vqm::kRenderDataMax);
    EXPECT_EQ(out[kOutputs * 350 + 1], vqm::kRenderDataMin);
    EXPECT_EQ(out[kOutputs * 7 + 4], vqm::kRenderDataMin);  // W from input B
}

TEST(Render, AStreamInPiecesRendersAsOne) {
    // The biquads' state and the sample count run on from one call to the next.
    PathRig rig;
    TwoWayWithSub(rig, 48000.0);
    if (HasFatalFailure()) return;
    const vqm::PathSettings settings = vqm::ReadPathSettings(*rig.image, 48000.0);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.1);
    const std::size_t frames = 5000;
    std::vector<double> in = Silence(2, frames);
    for (double& v : in) v = noise(random);
    vqm::Renderer whole(settings);
    const std::vector<int32_t> once = RenderAll(whole, in, 2);
    vqm::Renderer pieces(settings);
    std::vector<int32_t> cut(once.size());
    std::size_t at = 0;
    for (std::size_t piece : {1u, 1023u, 1025u, 7u, 2944u}) {
        pieces.Process(in.data() + 2 * at, 2, piece, cut.data() + kOutputs * at);
        at += piece;
    }
    ASSERT_EQ(at, frames);
    EXPECT_EQ(cut, once);
    EXPECT_EQ(pieces.FramesDone(), frames);
}

TEST(Render, BlocksWithoutAFilterModelPassAtTheirPathGainsAndAreListed) {
    // The tone stage switched in line (its filters are not modelled) and the compressor's
    // direct path at 0.5: the render passes the tone stage at its in-line gain and halves.
    PathRig rig;
    rig.Mix(1, 1, 1.0);
    rig.Map(1, {{1, 1.0}});
    rig.image->SetRegister(
        vqm::TTone::BypassSubaddress(1),
        std::vector<uint8_t>(vqm::kToneInlineBytes.begin(), vqm::kToneInlineBytes.end()));
    std::vector<uint8_t> drc = Word(0.5);
    vqmtest::Append(drc, Word(0.0));
    rig.image->SetRegister(vqm::DrcPathGainSubaddress(1), drc);
    vqm::Renderer renderer(vqm::ReadPathSettings(*rig.image, 48000.0));
    std::vector<double> in{0.5, -0.25, 0.125};
    const std::vector<int32_t> out = RenderAll(renderer, in, 1);
    EXPECT_EQ(out[0], 1 << 21);
    EXPECT_EQ(out[kOutputs], -(1 << 20));
    EXPECT_EQ(renderer.NotModelled(1), std::vector<std::string>{"DAP Ch1 tone (0x89)"});
    EXPECT_TRUE(renderer.NotModelled(0).empty());
}

}  // namespace

namespace {

TEST(Render, EachStageRoundsToTheNearestStepWithHalvesUp) {
    // Half of an odd number of steps lies between two steps: the mixer word and a biquad of
    // b0 = 0.5 each take it up, never toward zero and never both ways.
    struct Case {
        int32_t in;
        int32_t viaMixer;   // x 0.5 in the input mixer
        int32_t viaBiquad;  // x 1.0 mixer, then a biquad of 0.5
    };
    const Case cases[] = {{3, 2, 2}, {-3, -1, -1}, {5, 3, 3}, {1, 1, 1}, {-1, 0, 0}, {2, 1, 1}};
    PathRig rig;
    rig.Mix(1, 1, 0.5);
    rig.Map(1, {{1, 1.0}});
    rig.Mix(2, 1, 1.0);
    rig.Section(2, 7, {0.5, 0.0, 0.0, 0.0, 0.0});
    rig.Map(2, {{2, 1.0}});
    vqm::Renderer renderer(vqm::ReadPathSettings(*rig.image, 48000.0));
    std::vector<double> in;
    for (const Case& c : cases) in.push_back(c.in / 8388608.0);
    const std::vector<int32_t> out = RenderAll(renderer, in, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(out[kOutputs * i], cases[i].viaMixer) << cases[i].in;
        EXPECT_EQ(out[kOutputs * i + 1], cases[i].viaBiquad) << cases[i].in;
    }
}

}  // namespace
