#pragma once

// The render: audio through the chip's signal path in the chip's number formats, on the
// settings the frequency-domain model reads (PathSettings), stage by stage in the order
// SignalPath.h gives, with the stages that clip reported.
//
// What the model assumes (the register descriptions do not give the data path's widths):
// - Data between stages: signed 24-bit words, the serial inputs' format; full scale is
//   -1.0 .. 1 - 2^-23. An input sample beyond full scale saturates there and counts as a
//   clip of its serial input; exactly +1.0 is taken as the largest word.
// - Coefficients and gains: the 5.23 words the image holds (28 bits, -16 .. 16 - 2^-23),
//   never their decimal readings. A volume step, which has no word, is applied as the
//   5.23 word nearest to its gain.
// - Each stage forms its sum of products exactly in a wide accumulator (a 24 x 28-bit
//   product needs 51 bits), rounds once to the nearest 24-bit step (halves up, toward
//   +infinity) and saturates to the data range. A stage clips on every sample where it
//   saturated.
// - Biquads are direct form I whose recursion runs in the accumulator: the delayed inputs
//   are the 24-bit data that entered, the delayed outputs keep 46 fraction bits (the
//   products' own) and saturate with the output. A feedback that kept only 24 bits would
//   lift its rounding noise by the feedback's gain near DC: about 90 dB for an 80 Hz
//   second-order section at 96 kHz, 127 dB for a 20 Hz one at 192 kHz, which no one would
//   ship and which the register descriptions give no reason to assume.
// - The stages of DAP channel n: input mixer (the eight inputs' words); the bass-management
//   sum (mains and sub: the channel's own mixer output plus the routed ones); for the
//   centre and the sub, biquads 1 and 2 then inline * that + bypass * the signal before
//   them; the remaining biquads; the tone stage (bypass + inline), the compressor (direct
//   + compressed), the channel volume, the master volume, the mute. Then each PWM output's
//   words. The blocks without a filter model pass at their path gains, as in SignalPath.
// - A stage that multiplies by exactly 1.0 (a gain of one, a biquad of b0 = 1 and nothing
//   else) changes no sample and is not run; neither are the stages whose output reaches
//   no PWM output, so they report nothing.
//
// A minute of eight channels at 48 kHz takes well under a second on a desktop core.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ops/PathSettings.h"

namespace vqm {

constexpr int kRenderDataBits = 24;
constexpr int32_t kRenderDataMax = (int32_t{1} << (kRenderDataBits - 1)) - 1;
constexpr int32_t kRenderDataMin = -(int32_t{1} << (kRenderDataBits - 1));

// A stage that saturated: "DAP Ch3 biquad 5", "PWM output T", "serial input A"; the first
// sample (counted from 0 at the start of the render) and how many samples.
struct RenderClip {
    std::string stage;
    std::uint64_t firstSample = 0;
    std::uint64_t count = 0;
};

class Renderer {
  public:
    explicit Renderer(const PathSettings& settings);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Runs `frames` frames of `inputCount` interleaved channels (0..8; channel k feeds
    // serial input k + 1, the others are silent) given as fractions of full scale, and
    // writes eight interleaved 24-bit output words per frame (PWM outputs S..Z) to `out`.
    // Successive calls continue the same stream: the biquads keep their state.
    void Process(const double* in, int inputCount, std::size_t frames, int32_t* out);

    // The stages that clipped so far, in path order.
    std::vector<RenderClip> Clips() const;
    std::uint64_t FramesDone() const { return framesDone_; }

    // The blocks without a filter model on the paths from the first `inputCount` serial
    // inputs to any output, each once.
    std::vector<std::string> NotModelled(int inputCount) const;
    // Whether such a path has an unstable biquad.
    bool Unstable(int inputCount) const;

  private:
    struct Stages;
    PathSettings settings_;
    std::unique_ptr<Stages> stages_;
    std::uint64_t framesDone_ = 0;
};

}  // namespace vqm
