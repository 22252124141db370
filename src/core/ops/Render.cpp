/*
 * Runs audio block by block through fixed-point stages and records where they saturate. The
 * constructor turns the settings into a run list, leaving out channels no output takes and stages
 * of unity gain, and gives the others slots in one clip list kept in path order. Process converts
 * samples to 24-bit words, mixes the inputs, runs each live channel's chain in place and sums
 * channels into outputs. Only the biquads' delayed values, the clip list and the frame counter
 * carry meaning from block to block, so a stream may be cut into calls at any frame.
 */
#include "ops/Render.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vqm {

namespace {

// Frames per pass through the stages: the buffers of one pass stay in the cache.
constexpr std::size_t kBlockFrames = 1024;
// Half a 24-bit step in the accumulator's scale; added before the right shift, it turns rounding
// down into rounding to nearest.
constexpr int64_t kRoundingHalf = int64_t{1} << (kWord523FractionBits - 1);
constexpr double kFullScale = static_cast<double>(int64_t{1} << (kRenderDataBits - 1));

using Block = std::array<int32_t, kBlockFrames>;
using WideBlock = std::array<int64_t, kBlockFrames>;

struct ClipCount {
    std::string stage;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    void Note(std::uint64_t at) {
        if (count++ == 0) first = at;
    }
};

// One stage's result: the accumulator rounded to the data's step, then saturated. The
// shift of a negative number is arithmetic on every compiler this builds with.
inline int32_t Settle(int64_t acc, ClipCount& clip, std::uint64_t at) {
    // With a gain of 0.5 (4194304) the datum 3 gives 12582912; adding 4194304 and shifting by 23
    // gives 2, while -3 gives -1.
    const int64_t v = (acc + kRoundingHalf) >> kWord523FractionBits;
    if (v > kRenderDataMax) {
        clip.Note(at);
        return kRenderDataMax;
    }
    if (v < kRenderDataMin) {
        clip.Note(at);
        return kRenderDataMin;
    }
    return static_cast<int32_t>(v);
}

// The recursion of a biquad runs in its accumulator (GCC's and Clang's 128-bit integer):
// the delayed outputs keep 46 fraction bits, so that a low filter at a high rate, whose
// feedback lifts whatever it is fed by up to 127 dB near DC, does not turn 24-bit
// rounding into audible noise. What leaves the biquad is rounded to the data's step.
__extension__ using Wide = __int128;
constexpr int kStateFractionBits = 2 * kWord523FractionBits;
constexpr int64_t kStateMax = int64_t{kRenderDataMax} * kWord523One;
constexpr int64_t kStateMin = int64_t{kRenderDataMin} * kWord523One;

// One biquad with its own memory. An instance must see the blocks of its channel once each and in
// order, because the delayed values carry over.
struct BiquadStage {
    BiquadWords w;
    std::size_t clip = 0;
    int32_t x1 = 0, x2 = 0;
    int64_t y1 = 0, y2 = 0;  // with kStateFractionBits

    void Run(int32_t* data, std::size_t n, std::vector<ClipCount>& clips, std::uint64_t at) {
        ClipCount& c = clips[clip];
        const int64_t b0 = w.b0, b1 = w.b1, b2 = w.b2;
        const Wide a1 = w.a1, a2 = w.a2;
        constexpr Wide kStateHalf = Wide{1} << (kWord523FractionBits - 1);
        constexpr Wide kOutputHalf = Wide{1} << (kStateFractionBits - 1);
        int32_t sx1 = x1, sx2 = x2;
        int64_t sy1 = y1, sy2 = y2;
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t x = data[i];
            // In steps of 2^-69: the feed-forward products moved up to the feedback's.
            const Wide acc = Wide{b0 * x + b1 * sx1 + b2 * sx2} * kWord523One + a1 * sy1 + a2 * sy2;
            // Output and state come from the same exact sum: shifted by 46 bits it is the 24-bit
            // word, shifted by 23 the finer state. Taking the state from y would put the rounding
            // error back into the feedback.
            const Wide out = (acc + kOutputHalf) >> kStateFractionBits;
            int32_t y;
            int64_t state;
            if (out > kRenderDataMax) {
                c.Note(at + i);
                y = kRenderDataMax;
                // Saturating the state as well keeps it within about 2^46, so the accumulator
                // stays far inside 128 bits even when the recursion grows without end.
                state = kStateMax;
            } else if (out < kRenderDataMin) {
                c.Note(at + i);
                y = kRenderDataMin;
                state = kStateMin;
            } else {
                y = static_cast<int32_t>(out);
                state = static_cast<int64_t>((acc + kStateHalf) >> kWord523FractionBits);
            }
            sx2 = sx1;
            sx1 = x;
            sy2 = sy1;
            sy1 = state;
            data[i] = y;
        }
        x1 = sx1;
        x2 = sx2;
        y1 = sy1;
        y2 = sy2;
    }
};

// A stage that multiplies by one gain (a sum of words the chip adds, for the tone stage
// and the compressor), run only when the gain is not exactly 1.0.
struct GainStage {
    int64_t gain = kWord523One;
    std::size_t clip = 0;
    bool Active() const { return gain != kWord523One; }
    void Run(int32_t* data, std::size_t n, std::vector<ClipCount>& clips, std::uint64_t at) const {
        ClipCount& c = clips[clip];
        for (std::size_t i = 0; i < n; ++i) data[i] = Settle(gain * data[i], c, at + i);
    }
};

// The run list of one channel, built once by the constructor. A clip index has meaning only for a
// stage that runs; otherwise it stays 0, which is the slot of serial input A.
struct ChannelStages {
    bool run = false;                                 // some output takes this channel
    bool mixerNeeded = false;                         // this channel, or one that taps it, runs
    std::vector<std::pair<int, int64_t>> mixerTerms;  // (input index, word), words not 0
    std::size_t mixerClip = 0;
    std::vector<std::pair<int, int64_t>> taps;  // (source channel index, word), words not 0
    std::size_t tapClip = 0;
    bool split = false;
    std::vector<BiquadStage> splitBiquads;  // empty when the inline gain is 0
    int64_t through = 0, around = 0;
    std::size_t splitClip = 0;
    std::vector<BiquadStage> biquads;  // those that change the signal
    GainStage tone, drc, volume, master;
    bool muted = false;
};

struct OutputStage {
    std::vector<std::pair<int, int64_t>> words;  // (channel index, gain), gains not 0
    std::size_t clip = 0;
};

}  // namespace

struct Renderer::Stages {
    std::vector<ClipCount> clips;  // in path order
    std::array<std::size_t, kInputMixerWordCount> inputClip{};
    std::array<ChannelStages, kMixerChannelCount> channels;
    std::array<OutputStage, kOutputCount> outputs;
    // The buffers of one block.
    std::array<Block, kInputMixerWordCount> in{};
    // The mixer results are complete for all needed channels before any chain starts and are not
    // changed afterwards, as a tap may read another channel's; the chains overwrite their copy in
    // signal.
    std::array<Block, kMixerChannelCount> mixed{};
    std::array<Block, kMixerChannelCount> signal{};
    Block before{};
    WideBlock acc{};

    // Returns an index, since a reference would dangle when the vector grows. Slots must be
    // requested in path order, because Clips lists them as they stand.
    std::size_t Slot(const std::string& stage) {
        clips.push_back({stage, 0, 0});
        return clips.size() - 1;
    }
};

Renderer::Renderer(const PathSettings& settings)
    : settings_(settings), stages_(std::make_unique<Stages>()) {
    Stages& st = *stages_;
    for (int k = 0; k < kInputMixerWordCount; ++k)
        st.inputClip[static_cast<std::size_t>(k)] =
            st.Slot(std::string("serial input ") + PathInputLetter(k + 1));

    for (int p = 0; p < kOutputCount; ++p)
        for (const PathOutputWord& w : settings_.outputs[static_cast<std::size_t>(p)])
            if (w.dapChannel != 0 && w.gain != 0)
                st.channels[static_cast<std::size_t>(w.dapChannel - 1)].run = true;

    // Marks the mixers to run. A tapped source may come before or after n, so the slots wait for
    // the next loop: if channel 8 runs and taps channel 1, channel 1 needs its mixer even if no
    // output takes it.
    for (int n = 0; n < kMixerChannelCount; ++n) {
        const PathChannel& pc = settings_.channels[static_cast<std::size_t>(n)];
        ChannelStages& cs = st.channels[static_cast<std::size_t>(n)];
        for (int k = 0; k < kInputMixerWordCount; ++k)
            if (pc.inputWords[static_cast<std::size_t>(k)] != 0)
                cs.mixerTerms.push_back({k, pc.inputWords[static_cast<std::size_t>(k)]});
        if (!cs.run) continue;
        cs.mixerNeeded = true;
        for (const PathTap& t : pc.taps) {
            if (t.gain == 0) continue;
            cs.taps.push_back({t.source - 1, t.gain});
            st.channels[static_cast<std::size_t>(t.source - 1)].mixerNeeded = true;
        }
    }

    for (int n = 0; n < kMixerChannelCount; ++n) {
        const PathChannel& pc = settings_.channels[static_cast<std::size_t>(n)];
        ChannelStages& cs = st.channels[static_cast<std::size_t>(n)];
        const std::string name = "DAP Ch" + std::to_string(n + 1);
        if (cs.mixerNeeded) cs.mixerClip = st.Slot(name + " input mixer");
        if (!cs.run) continue;
        if (!cs.taps.empty()) cs.tapClip = st.Slot(name + " bass management");
        auto biquad = [&](int q) {
            BiquadStage b;
            b.w = pc.biquadWords[static_cast<std::size_t>(q)];
            b.clip = st.Slot(name + " biquad " + std::to_string(q + 1));
            return b;
        };
        if (pc.splitCount > 0) {
            cs.split = true;
            cs.through = pc.splitThrough;
            cs.around = pc.splitAround;
            // With an inline gain of 0 the filtered signal is multiplied away, so its biquads are
            // left out and report no clips.
            if (cs.through != 0)
                for (int q = 0; q < pc.splitCount; ++q)
                    if (!pc.biquadWords[static_cast<std::size_t>(q)].PassesThrough())
                        cs.splitBiquads.push_back(biquad(q));
            cs.splitClip = st.Slot(name + " bass-management inline and bypass");
        }
        for (int q = pc.splitCount; q < kBiquadsPerChannel; ++q)
            if (!pc.biquadWords[static_cast<std::size_t>(q)].PassesThrough())
                cs.biquads.push_back(biquad(q));
        // The two path gains act as one: 2097152 (0.25) and 6291456 (0.75) add up to 8388608,
        // exactly 1.0, so that stage is not run and gets no slot.
        cs.tone.gain = int64_t{pc.toneAround} + pc.toneThrough;
        cs.drc.gain = int64_t{pc.drcDirect} + pc.drcCompressed;
        cs.volume.gain = pc.channelVolumeWord;
        cs.master.gain = pc.masterVolumeWord;
        cs.muted = pc.muted;
        if (cs.tone.Active()) cs.tone.clip = st.Slot(name + " tone");
        if (cs.drc.Active()) cs.drc.clip = st.Slot(name + " compressor");
        if (cs.volume.Active()) cs.volume.clip = st.Slot(name + " volume");
        if (cs.master.Active()) cs.master.clip = st.Slot(name + " master volume");
    }

    for (int p = 0; p < kOutputCount; ++p) {
        OutputStage& os = st.outputs[static_cast<std::size_t>(p)];
        // The same test that marked the running channels, so an output reads only signal buffers
        // that were filled.
        for (const PathOutputWord& w : settings_.outputs[static_cast<std::size_t>(p)])
            if (w.dapChannel != 0 && w.gain != 0) os.words.push_back({w.dapChannel - 1, w.gain});
        os.clip = st.Slot(std::string("PWM output ") + PathOutputLetter(p + 1));
    }
}

// Defined here because unique_ptr can destroy Stages only where the type is complete.
Renderer::~Renderer() = default;

// Works in blocks of at most 1024 frames: 2500 frames become 1024, 1024 and 452. The caller
// provides frames * inputCount samples in `in` and room for eight words per frame in `out`.
void Renderer::Process(const double* in, int inputCount, std::size_t frames, int32_t* out) {
    Stages& st = *stages_;
    const int inputs = std::clamp(inputCount, 0, kInputMixerWordCount);
    // The stride follows the caller's count, not the clamped one, so channels beyond the eighth
    // are stepped over in the interleaved data.
    const auto stride = static_cast<std::size_t>(std::max(inputCount, 0));
    std::vector<ClipCount>& clips = st.clips;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kBlockFrames, frames - done);
        const std::uint64_t at = framesDone_ + done;
        const double* src = in + done * stride;

        // Serial inputs: fractions of full scale to 24-bit words.
        for (int k = 0; k < inputs; ++k) {
            int32_t* dst = st.in[static_cast<std::size_t>(k)].data();
            ClipCount& c = clips[st.inputClip[static_cast<std::size_t>(k)]];
            for (std::size_t i = 0; i < n; ++i) {
                const double x = src[i * stride + static_cast<std::size_t>(k)];
                const double scaled = std::round(x * kFullScale);
                // NaN would fail both comparisons below and reach the integer cast, which is
                // undefined for it; it becomes silence and counts as a clip.
                if (std::isnan(x)) {
                    c.Note(at + i);
                    dst[i] = 0;
                } else if (scaled > kRenderDataMax) {
                    // Values that round up to full scale, such as 0.99999999, also land here and
                    // take the largest word without being counted.
                    if (x > 1.0) c.Note(at + i);
                    dst[i] = kRenderDataMax;
                } else if (scaled < kRenderDataMin) {
                    c.Note(at + i);
                    dst[i] = kRenderDataMin;
                } else {
                    dst[i] = static_cast<int32_t>(scaled);
                }
            }
        }

        // Input mixer.
        for (std::size_t m = 0; m < st.channels.size(); ++m) {
            ChannelStages& cs = st.channels[m];
            if (!cs.mixerNeeded) continue;
            std::fill_n(st.acc.begin(), n, 0);
            for (const auto& term : cs.mixerTerms) {
                // The buffer of an input not supplied was not filled in this pass and may hold an
                // earlier call's samples, so its term is skipped.
                if (term.first >= inputs) continue;
                const int32_t* x = st.in[static_cast<std::size_t>(term.first)].data();
                for (std::size_t i = 0; i < n; ++i) st.acc[i] += term.second * x[i];
            }
            ClipCount& c = clips[cs.mixerClip];
            for (std::size_t i = 0; i < n; ++i) st.mixed[m][i] = Settle(st.acc[i], c, at + i);
        }

        for (std::size_t ch = 0; ch < st.channels.size(); ++ch) {
            ChannelStages& cs = st.channels[ch];
            if (!cs.run) continue;
            int32_t* x = st.signal[ch].data();
            // Bass management: the channel's own mixer output and the routed ones.
            if (cs.taps.empty()) {
                std::copy_n(st.mixed[ch].begin(), n, x);
            } else {
                // The channel's own signal is raised to the scale of the products, so that it and
                // the taps are rounded together, once.
                for (std::size_t i = 0; i < n; ++i)
                    st.acc[i] = int64_t{st.mixed[ch][i]} * kWord523One;
                for (const auto& tap : cs.taps) {
                    const int32_t* s = st.mixed[static_cast<std::size_t>(tap.first)].data();
                    for (std::size_t i = 0; i < n; ++i) st.acc[i] += tap.second * s[i];
                }
                ClipCount& c = clips[cs.tapClip];
                for (std::size_t i = 0; i < n; ++i) x[i] = Settle(st.acc[i], c, at + i);
            }
            if (cs.split) {
                // The biquads overwrite x, and the bypass needs the signal from before them.
                std::copy_n(x, n, st.before.begin());
                for (BiquadStage& b : cs.splitBiquads) b.Run(x, n, clips, at);
                ClipCount& c = clips[cs.splitClip];
                for (std::size_t i = 0; i < n; ++i)
                    x[i] = Settle(cs.through * x[i] + cs.around * st.before[i], c, at + i);
            }
            for (BiquadStage& b : cs.biquads) b.Run(x, n, clips, at);
            // The gains are not merged into one, since each active stage rounds and may saturate
            // by itself.
            for (const GainStage* g : {&cs.tone, &cs.drc, &cs.volume, &cs.master})
                if (g->Active()) g->Run(x, n, clips, at);
            // Muting comes last: the stages before it have run, so the biquads' memory stays
            // current and their clips are still counted.
            if (cs.muted) std::fill_n(x, n, 0);
        }

        // Output mapping.
        int32_t* dst = out + done * static_cast<std::size_t>(kOutputCount);
        for (std::size_t p = 0; p < st.outputs.size(); ++p) {
            const OutputStage& os = st.outputs[p];
            // An output without words keeps a sum of 0 and is written as silence, so no part of
            // the caller's buffer is left unset.
            std::fill_n(st.acc.begin(), n, 0);
            for (const auto& w : os.words) {
                const int32_t* s = st.signal[static_cast<std::size_t>(w.first)].data();
                for (std::size_t i = 0; i < n; ++i) st.acc[i] += w.second * s[i];
            }
            ClipCount& c = clips[os.clip];
            for (std::size_t i = 0; i < n; ++i)
                dst[i * static_cast<std::size_t>(kOutputCount) + p] = Settle(st.acc[i], c, at + i);
        }
        done += n;
    }
    framesDone_ += frames;
}

// Reading does not reset the counts, so each call covers the whole stream so far.
std::vector<RenderClip> Renderer::Clips() const {
    std::vector<RenderClip> list;
    for (const ClipCount& c : stages_->clips)
        if (c.count > 0) list.push_back({c.stage, c.first, c.count});
    return list;
}

// Walks the pairs of input and output, numbered from 1 as PathSettings takes them, and keeps the
// first mention of each name. A count of 0 gives an empty list.
std::vector<std::string> Renderer::NotModelled(int inputCount) const {
    std::vector<std::string> list;
    for (int k = 1; k <= std::min(inputCount, kInputMixerWordCount); ++k)
        for (int p = 1; p <= kOutputCount; ++p)
            for (const std::string& s : settings_.NotModelled(k, p))
                if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
    return list;
}

bool Renderer::Unstable(int inputCount) const {
    for (int k = 1; k <= std::min(inputCount, kInputMixerWordCount); ++k)
        for (int p = 1; p <= kOutputCount; ++p)
            if (settings_.Unstable(k, p)) return true;
    return false;
}

}  // namespace vqm
