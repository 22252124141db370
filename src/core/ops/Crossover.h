#pragma once

// Crossover design across DAP channels: each way of a loudspeaker is one DAP channel whose
// biquads hold the way's high pass, low pass (both: a band pass) and all-pass sections,
// whose input mixer word carries the way's level and polarity, and (when the way names
// one) whose PWM output takes that channel alone. The result is the set of register
// changes, written through the image's change path as one step, and each way's filters as
// REW / Equalizer APO text.
//
// Filters, as low-pass prototypes normalised to 1 rad/s:
//   Linkwitz-Riley 2, 4, 8   a Butterworth of half the order, twice; -6 dB at the crossover
//   Butterworth 1 .. 8       poles evenly on the unit circle; -3 dB at the crossover
//   Bessel 1 .. 8            the roots of the reverse Bessel polynomial, scaled as
//                            scipy.signal.bessel's norm= defines them:
//     delay      as they are: group delay 1 s at DC (1 / (2 pi fc) at the crossover)
//     phase      divided by the polynomial's constant term to the 1/N (scipy's
//                1 / sqrt(a0 aN)): the level's asymptotes meet at the crossover as a
//                Butterworth's do, and the high pass's phase there mirrors the low
//                pass's (-90 degrees for order 2, -134.34 for 3, -350.24 for 8)
//     magnitude  scaled so that the level is -3 dB at the crossover
// A high pass is the low pass with s replaced by 1/s. The prototype is scaled to the
// crossover prewarped to the rate (tan(pi fc / fs)) and taken through the bilinear
// transform, so the response at the crossover is the analog prototype's at 1 rad/s, at
// every rate; scipy's digital butter and bessel do the same. Each conjugate pole pair is
// one second-order section (a low or high pass at its own frequency and Q), a lone real
// pole one first-order section; Linkwitz-Riley 2's two equal real poles share a section.
// Every section is then quantised to the chip's 5.23 words (coeff/FilterDesign), and the
// responses the program shows are those of the quantised words.
//
// Placement: a way takes as many consecutive biquads of its channel as its sections
// need, by default the last ones, so that biquad 1 onwards stays free for EQ and, on the
// centre and the sub, a design of up to five sections stays clear of biquads 1 and 2,
// which bass management's split can pass around (a way placed there while the split has a
// route around it gets a note). Biquads the design does not take keep what they hold.
//
// Every way takes one serial input: its word in the channel's input mixer register is the
// way's gain (sign: polarity) and the register's other words become 0, so the channel
// carries that input alone.

#include <complex>
#include <string>
#include <vector>

#include "coeff/FilterDesign.h"
#include "ops/ChangeHistory.h"
#include "regimage/RegisterChange.h"

namespace vqm {

class TConfigDataUnit;

enum class CrossoverFamily {
    LinkwitzRiley,
    Butterworth,
    BesselPhase,
    BesselDelay,
    BesselMagnitude
};
enum class CrossoverPass { LowPass, HighPass, BandPass };

struct CrossoverFilter {
    CrossoverFamily family = CrossoverFamily::LinkwitzRiley;
    int order = 4;
    double hz = 1000.0;
};

struct CrossoverAllPass {
    int order = 2;  // 1 or 2
    double hz = 1000.0;
    double q = 0.7071067811865476;  // second order only
};

struct CrossoverWay {
    std::string name;    // for messages; empty: "DAP Ch<n>"
    int dapChannel = 1;  // 1..8
    char output = 0;     // 'S'..'Z': that output is mapped from this channel alone at 1.0
    CrossoverPass pass = CrossoverPass::LowPass;
    CrossoverFilter highPass;  // used by HighPass and BandPass
    CrossoverFilter lowPass;   // used by LowPass and BandPass
    double levelDb = 0.0;      // in the input mixer word
    bool invert = false;       // a negative input mixer word
    std::vector<CrossoverAllPass> allPasses;
    int firstBiquad = 0;  // 1..7; 0: the channel's last biquads
};

struct CrossoverDesign {
    int input = 1;  // serial input 1..8 (A..H) every way takes
    double sampleRateHz = 48000.0;
    std::vector<CrossoverWay> ways;
};

// Family and order as the design reads them: "LR4", "BW3", "Bessel 4 (phase)".
std::string CrossoverFilterName(const CrossoverFilter& filter);
// False with a message for an order the family does not come in.
bool CrossoverOrderValid(CrossoverFamily family, int order, std::string& error);
// The low-pass prototype's poles at 1 rad/s (conjugate pairs next to each other, the
// upper one first; real poles last). Empty for an order the family does not come in.
std::vector<std::complex<double>> CrossoverPrototypePoles(CrossoverFamily family, int order);
// How many biquads the filter takes.
int CrossoverSectionCount(const CrossoverFilter& filter);
// The filter's sections as the rows of a channel design (second-order low or high passes
// at their own frequency and Q, first-order ones), unquantised, at the rate.
std::vector<FilterParams> CrossoverFilterRows(const CrossoverFilter& filter, bool highPass,
                                              double sampleRateHz);

struct CrossoverWayPlan {
    CrossoverWay way;
    std::string name;
    int firstBiquad = 0;  // 1..7, the design's biquads are firstBiquad .. lastBiquad
    int lastBiquad = 0;
    std::vector<int> freeBiquads;  // left for EQ, holding what they held
    // The channel's seven rows: the design's, and raw rows of the bytes the other
    // biquads held; `result` is DesignChannel of it at the rate.
    ChannelDesign channel;
    ChannelResult result;
    std::vector<std::string> roles;  // per design row: "LR4 high pass 2000 Hz, 1 of 2"
    double mixerGain = 0.0;          // the input mixer word as the chip holds it
    double levelDb = 0.0;            // its level
    std::string eqText;              // the way's filters as REW / Equalizer APO text
    std::vector<std::string> eqTextNotes;
    // What the design cannot change but the user should know: on the centre and the sub,
    // a design in biquads 1 and 2 while bass management routes signal around them.
    std::vector<std::string> notes;
};

struct CrossoverPlan {
    bool ok = false;
    std::string error;  // "way T (DAP Ch2): ..." when not ok
    double sampleRateHz = 0.0;
    int input = 1;
    std::vector<CrossoverWayPlan> ways;
    // Per way: the input mixer register, the design's biquads, the output mapping.
    std::vector<RegisterWrite> writes;
};

// Plans from the image as it stands; writes nothing.
CrossoverPlan PlanCrossover(const TConfigDataUnit& image, const CrossoverDesign& design);

// Stores and sends the plan's registers under one cause, so the change history makes
// them one step. Returns how many registers were stored (every one of an ok plan; 0 for
// a plan that is not ok). Without a link they are stored in the image only.
std::size_t WriteCrossover(TConfigDataUnit& image, const CrossoverPlan& plan,
                           const ChangeCause& cause);

// The plan as lines for a person: per way its channel, biquads, what is left for EQ,
// level and polarity, output.
std::vector<std::string> CrossoverSummary(const CrossoverPlan& plan);

}  // namespace vqm
