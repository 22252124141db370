#pragma once

// The signal path as a register image sets it: every gain, route, biquad, volume, mute and
// output word the model of the chip uses, read once, in the words the chip holds. The
// frequency-domain evaluation (SignalPath) and the time-domain render (Render) both work
// from this one reading, so they cannot disagree about what the image says; what the model
// is (the order of the stages, the bass-management topology, the assumptions) is written
// out in SignalPath.h.
//
// Every gain is kept as its 5.23 word (the signed 28-bit integer, value = word * 2^-23),
// read through the block units that know where each word sits. The biquads are kept twice:
// as their words, which the render multiplies with, and as the EQ graph reads them from
// the panel's boxes, which the response engine evaluates so that a path's levels equal a
// channel's cascade in every other view (the two differ by the display text's rounding, at
// most 5e-9 in a coefficient; tst_render holds them within 0.03 dB down to 20 Hz at
// 192 kHz). The volumes have no 5.23 word in the image, only a step: the step's exact
// gain is kept, and the word nearest to it, which the render applies.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/Conversions.h"
#include "coeff/ResponseEngine.h"

namespace vqm {

class TConfigDataUnit;

// One biquad as its five words: y = b0 x + b1 x[-1] + b2 x[-2] + a1 y[-1] + a2 y[-2].
struct BiquadWords {
    Word523 b0 = kWord523One;
    Word523 b1 = 0;
    Word523 b2 = 0;
    Word523 a1 = 0;
    Word523 a2 = 0;
    bool PassesThrough() const {
        return b0 == kWord523One && b1 == 0 && b2 == 0 && a1 == 0 && a2 == 0;
    }
};

// A term the bass-management routing adds to a channel's own input-mixer output before
// its biquads: gain * ipmix of DAP channel `source`.
struct PathTap {
    int source = 0;
    Word523 gain = 0;
};

// A word of a PWM output's mapping: gain * the DAP channel it selects (0: none).
struct PathOutputWord {
    int dapChannel = 0;
    Word523 gain = 0;
};

struct PathChannel {
    // False for channels 3-7 above 96 kHz; such a channel's input words are all zero.
    bool exists = true;
    std::array<Word523, kInputMixerWordCount> inputWords{};  // input mixer, inputs A..H
    std::vector<PathTap> taps;                               // the routes into this channel
    // Biquads 1..splitCount (the centre's and the sub's first two) are weighted by
    // splitThrough, and the signal around them by splitAround; 0 for the other channels.
    int splitCount = 0;
    Word523 splitThrough = 0;
    Word523 splitAround = 0;
    std::array<BiquadWords, kBiquadsPerChannel> biquadWords{};
    std::array<BiquadCoefficients, kBiquadsPerChannel> biquads{};  // as the EQ graph reads them
    bool unstable = false;  // a biquad has a pole on or outside the circle
    // The tone stage and the compressor as path gains: around + through, direct +
    // compressed (what is in the path of the not-modelled block passes unchanged).
    Word523 toneAround = kWord523One;
    Word523 toneThrough = 0;
    Word523 drcDirect = kWord523One;
    Word523 drcCompressed = 0;
    double channelVolume = 1.0;  // the step's exact gain
    double masterVolume = 1.0;
    Word523 channelVolumeWord = kWord523One;  // the same rounded to a 5.23 word
    Word523 masterVolumeWord = kWord523One;
    bool muted = false;
    // The blocks of this channel (and loudness, which is in every channel) that have no
    // filter model, e.g. "DAP Ch1 tone (0x89)".
    std::vector<std::string> notModelled;

    // The product of the scalar stages (tone, compressor, volumes, mute) as the
    // frequency-domain evaluation takes it.
    double ScalarGain() const;
};

struct PathSettings {
    double sampleRateHz = 0.0;
    bool highRate = false;                                           // above 96 kHz
    std::array<PathChannel, kMixerChannelCount> channels;            // index n - 1
    std::array<std::vector<PathOutputWord>, kOutputCount> outputs;   // index p - 1
    std::array<std::vector<std::string>, kOutputCount> outputNotes;  // not modelled

    // The gain from serial input k (1..8) to what enters DAP channel n's biquads (1..8):
    // its own input-mixer word plus the routed ones.
    double InputToChannel(int input, int dapChannel) const;
    // The blocks without a filter model on the path from input k to output p (1..8), each
    // once, in path order: those of every DAP channel that carries the input to the output,
    // then the output's own notes.
    std::vector<std::string> NotModelled(int input, int output) const;
    // Whether a biquad on that path is unstable.
    bool Unstable(int input, int output) const;
};

// Reads the path from the image at a rate.
PathSettings ReadPathSettings(const TConfigDataUnit& image, double sampleRateHz);

// The letters of the inputs and outputs ("A".."H", "S".."Z") as numbers 1..8; 0 for any
// other letter.
int PathInputOfLetter(char letter);
int PathOutputOfLetter(char letter);
char PathInputLetter(int input);
char PathOutputLetter(int output);

}  // namespace vqm
