#pragma once

// Aligning two ways of a loudspeaker on the chip's own resources: the polarity of one way
// (the sign of its input mixer word) and all-pass sections of first and second order in
// the free biquads of the ways' DAP channels, chosen so that the predicted acoustic sum
// (each way's path times its measured driver) is flattest over the crossover region.
//
// The region: one octave either side of the crossing, the frequency where the two ways'
// predicted levels are equal (of several crossings, the one where the ways are loudest),
// within both measurements and below 0.45 fs; or the band the caller names.
// The measure of flatness: the RMS deviation in dB of the coherent sum from its own mean
// over the region, the points weighted by their share of the region in log frequency.
// A flat line at the mean rather than the power sum, since a crossover whose ways sum in
// phase (Linkwitz-Riley) is flat where its power sum dips by 3 dB.
//
// The search: every polarity of the higher way (when its input mixer word is the only
// way the input reaches its channel, so that its sign inverts the way exactly) times
// every set of at most maxSections sections (each first or second order, on either way,
// as many on a way as its channel has free biquads), each set's frequencies (and Qs)
// searched by NLopt's BOBYQA from a fixed grid of starts: the same inputs give the same
// result. A set with more sections wins only when it is flatter by kWorthASectionDb. The
// chosen sections are quantised as the chip holds them, and the sum after is evaluated
// through the signal path on the changed registers: what is reported is what the chip
// will play. When nothing beats the ways as they are, nothing is changed.
//
// A free biquad is one that passes the signal unchanged (b0 = 1, the rest 0); in the
// centre's and the sub's channels only biquads 3-7, since 1 and 2 sit inside the
// bass-management split where a section would leave the path around it untouched. The
// last free biquads are taken first (a crossover designed by the program sits in the
// last ones, and EQ keeps the first). The
// writes go to the registers the image holds, i.e. the coefficient bank the chip plays
// now, as the Parametric EQ window's Apply does.

#include <string>
#include <vector>

#include "coeff/ResponseEngine.h"
#include "ops/SignalPath.h"
#include "ops/ChangeHistory.h"
#include "regimage/RegisterChange.h"

namespace vqm {

class TConfigDataUnit;

struct AlignmentWay {
    char output = 'S';           // PWM output S..Z
    FrequencyResponse measured;  // the driver; without phase its minimum phase is used
};

struct AlignmentOptions {
    // The region; both 0: one octave either side of the crossing.
    double loHz = 0.0;
    double hiHz = 0.0;
    int maxSections = 2;  // all-pass sections in all, 0..kMaxAlignmentSections
    bool allowPolarity = true;
};

constexpr int kMaxAlignmentSections = 3;
// How much flatter (RMS dB) a set of sections must be than one with fewer to be taken.
constexpr double kWorthASectionDb = 0.05;

struct AllPassSection {
    char output = 'S';
    int dapChannel = 0;  // 1..8
    int biquad = 0;      // 1..7
    int order = 2;       // 1 or 2
    double hz = 0.0;
    double q = 0.0;                   // second order only
    BiquadCoefficients coefficients;  // as the chip holds them
};

struct AlignmentResult {
    bool ok = false;
    std::string error;         // when not ok; nothing else is filled
    double crossoverHz = 0.0;  // 0 when the caller gave the region
    double loHz = 0.0, hiHz = 0.0;
    // The predicted acoustic sums over the span both measurements cover (below fs/2), at
    // 48 points per octave: before, after, and the power sum (phase plays no part in it,
    // so all-pass sections and polarity leave it as it is).
    std::vector<double> hz;
    PathResponse before, after;
    std::vector<double> powerSumDb;
    double flatnessBeforeDb = 0.0, flatnessAfterDb = 0.0;  // over the region
    bool inverted = false;                                 // invertedOutput's polarity is flipped
    char invertedOutput = 0;
    std::vector<AllPassSection> sections;
    // The registers to write (the bytes after), in the order to write them; empty when
    // nothing was changed.
    std::vector<RegisterWrite> writes;
    std::vector<std::string> notes;  // the drivers' minimum phase, polarity not offered, ...
};

// `input` A..H; exactly two ways on different outputs, each mapped from one DAP channel.
AlignmentResult AlignWays(const TConfigDataUnit& image, double sampleRateHz, char input,
                          const std::vector<AlignmentWay>& ways, const AlignmentOptions& options);

// Stores and sends the result's writes under one cause, so the change history makes them
// one step (without a link they are stored only). False when the device refused one (the
// rest is not sent).
bool WriteAlignment(TConfigDataUnit& image, const AlignmentResult& result,
                    const ChangeCause& cause);

}  // namespace vqm
