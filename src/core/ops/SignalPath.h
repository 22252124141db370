#pragma once

// The chip as a linear system: the complex response from any serial input (A-H) to any
// PWM output (S-Z), read from a register image on the coefficients the chip holds, and the
// sums of several outputs. All of it is evaluated by the response engine (ResponseGrid), so
// a path shows the same levels as a channel's cascade in every other view. The image is
// read into PathSettings, which the time-domain render (Render.h) runs on as well.
//
// The model, per DAP channel n and serial input k:
//   ipmix_n      = input mixer word k of channel n (a negative word inverts)
//   mains (1, 2) = ipmix_n + centre-to-mains * ipmix_7 + sub-to-mains * ipmix_8,
//                  then biquads 1-7
//   sub (8)      = ipmix_8 + left-to-sub * ipmix_1 + right-to-sub * ipmix_2,
//                  then (through * BQ1 BQ2 + around) * BQ3 .. BQ7
//   centre (7)   = ipmix_7, then (through * BQ1 BQ2 + around) * BQ3 .. BQ7
//   3 .. 6       = ipmix_n, then biquads 1-7
//   then the tone stage's and the compressor's path gains, the channel volume, the master
//   volume and the channel mute, and finally each PWM output's words: the sum over its
//   words of gain * the DAP channel the word's selector names.
// The routing follows the bass-management panel's drawing (and the routes' names,
// "r_ipmix_1_to_Ch8"): the gains into the sub and into the mains tap the input mixer's
// outputs, not the other channels' sums, and the inline gain of the centre and the sub
// weights biquads 1 and 2 together. The notes of the preset generator read it otherwise:
// the sub taps the mains' sums, and biquad 1 comes before the split. The split makes no
// difference for the shipped presets (each sets inline 1 and bypass 0, or both 0), but the
// taps do for "Bass Management 3": there the centre folded into the mains reaches the sub
// by the notes and does not by the drawing. Nothing in the register descriptions settles
// which reading the silicon implements.
//
// Assumptions the register descriptions leave open, made here and named so:
// - The channel volume 0xD0 + n and mute bit n - 1 act on DAP channel n, ahead of the
//   output mapping (the compressor can sit before or after the volume, so the volume is
//   part of the DAP channel). All scalar stages commute, so their order does not matter.
// - Above 96 kHz DAP channels 3-7 do not exist: they and the centre's routes carry
//   nothing.
// - An output word whose selector names no DAP channel (8-15) carries nothing; the path
//   lists it among the blocks not modelled.
// - The tone stage, loudness and the compressor have no transfer the registers give as a
//   filter. Where one of them is in the path (tone: the through word of the channel's
//   in-line register is not 0; loudness: G or O is not 0; compressor: the channel's
//   compressed-path gain is not 0) it is listed as not modelled and counted as passing
//   the signal unchanged at its path gains; with it out of the path its bypass gain is
//   exact and counted as such.
//
// No delay is added: the chip has no delay register, so the phase is the biquads' and
// the gains' own.

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "coeff/ResponseEngine.h"
#include "ops/PathSettings.h"

namespace vqm {

class TConfigDataUnit;

struct PathResponse {
    std::vector<double> hz;                      // the frequencies below fs/2
    std::vector<std::complex<double>> response;  // same length
    // dH/d(omega) with omega = 2 pi f in rad/s (same length as response): carried through
    // the model exactly for the chip's paths; where a measurement is multiplied in, its
    // share is the measurement's own slope between its points. Empty when not known.
    std::vector<std::complex<double>> derivative;
    // The blocks on the path whose transfer is not in the model, e.g. "DAP Ch1 tone
    // (0x89)"; each once, in path order.
    std::vector<std::string> notModelled;
    bool unstable = false;  // a biquad on the path has a pole on or outside the circle
};

// 20 log10 |H| (-infinity for a zero) and the phase in degrees (-180 .. 180).
std::vector<double> MagnitudeDb(const PathResponse& r);
std::vector<double> PhaseDegrees(const PathResponse& r);

// The phase in degrees without the jumps of 360, from the first (lowest) frequency on,
// where it is the wrapped phase. With the derivative known, each step takes the turn
// closest to the one the group delay predicts (the trapezoid of -tau over the step), so a
// sparse grid across a fast phase turn unwraps right; without it, the turn closest to the
// previous point. A point with no defined phase (H = 0) keeps the previous point's value.
// A turn that begins and ends between two neighbouring points leaves no trace at either
// and is missed: the grid must resolve the narrowest filter on the path.
std::vector<double> UnwrappedPhaseDegrees(const PathResponse& r);
// The unwrapped phase with a delay removed: + 360 f delay, i.e. the phase of
// H(f) e^(+j 2 pi f delay).
std::vector<double> PhaseWithoutDelayDegrees(const PathResponse& r, double delaySeconds);
// The delay whose removal leaves the unwrapped phase flattest over loHz .. hiHz: the slope
// of the least-squares line of phase against frequency (a constant phase is free, so the
// polarity and the phase offset of a minimum-phase part do not count), each point weighted
// by its share of the band in hertz so that the grid's spacing does not tilt the fit.
// False when fewer than two points lie in the band.
bool BestFitDelaySeconds(const PathResponse& r, double loHz, double hiHz, double& delaySeconds);
// Degrees wrapped into -180 .. 180.
std::vector<double> WrapDegrees(const std::vector<double>& degrees);

// The group delay in seconds, tau = -d(phase)/d(omega) = -Im(H'/H). From the derivative
// when the response has one (exact); otherwise from the unwrapped phase by differences
// between neighbouring points (central inside, one-sided at the ends), which is all a
// response that includes a measurement allows. NaN where H = 0.
std::vector<double> GroupDelaySeconds(const PathResponse& r);

// The model read once from an image at a rate, evaluated at fixed frequencies: every DAP
// channel's transfer is computed once, so the paths from one input to all eight outputs
// cost about as much as one. The image is read in the constructor (into PathSettings, the
// reading the render shares); a changed image needs a new SignalPath.
class SignalPath {
  public:
    // withDerivative false leaves PathResponse::derivative empty, for grids where the group
    // delay is not wanted (the time responses' linear grid): the derivative costs about
    // as much again as the response.
    SignalPath(const TConfigDataUnit& image, double sampleRateHz, const std::vector<double>& hz,
               bool withDerivative = true);
    // From settings already read (at their rate).
    SignalPath(const PathSettings& settings, const std::vector<double>& hz,
               bool withDerivative = true);

    const std::vector<double>& Frequencies() const { return grid_.Frequencies(); }
    double SampleRate() const { return grid_.SampleRate(); }
    const PathSettings& Settings() const { return settings_; }

    // Input 1..8 (A..H) to PWM output 1..8 (S..Z). Numbers outside give a silent path.
    PathResponse Response(int input, int output) const;
    // By letter: 'A'..'H' and 'S'..'Z'.
    PathResponse Response(char inputLetter, char outputLetter) const;

  private:
    struct Transfer;
    const Transfer& ChannelTransfer(int n) const;

    PathSettings settings_;
    ResponseGrid grid_;
    bool withDerivative_ = true;
    // Each DAP channel from what enters its biquads to its output, scalar stages
    // included, and its d/d(omega); index n - 1. A channel is evaluated the first time a
    // path goes through it, so a two-way costs two channels, not eight; this makes the
    // const queries unsafe to run from two threads on one object (none does).
    struct Transfer {
        std::vector<std::complex<double>> response;
        std::vector<std::complex<double>> derivative;
    };
    mutable std::vector<std::optional<Transfer>> transfer_;
};

// The coherent (complex) sum of paths at the same frequencies (not-modelled lists joined);
// an empty list gives an empty response.
PathResponse CoherentSum(const std::vector<PathResponse>& paths);
// The power sum: 10 log10 of the sum of |H|^2, what the ways give without interference.
std::vector<double> PowerSumDb(const std::vector<PathResponse>& paths);

// The predicted acoustic response of a way: the path's response times the driver's
// (which must have a phase: coeff/MinimumPhase.h DriverResponseOf gives one), read at the
// path's frequencies by ComplexResponseAt (level and unwrapped phase interpolated over log
// frequency, held beyond the measurement's ends), with the derivative by the product
// rule. The sum of ways is CoherentSum of these.
PathResponse AcousticResponse(const PathResponse& path, const FrequencyResponse& driver);

// Time responses. A path evaluated at TimeResponseFrequencies(fs, length) (a SignalPath
// made without the derivative will do) gives its impulse and step response of `length`
// samples at the chip's rate through one inverse FFT. The frequencies are the half-bin points (k +
// 1/2) fs / length, k = 0 .. length/2-1, all strictly inside 0 .. fs/2 where the path is defined;
// the half-bin shift makes the transform's time aliasing alternate in sign: sample n holds h[n] -
// h[n + length] + h[n + 2 length] - ..., and what precedes time 0 (a measured response's
// pre-ringing) appears negated at the end, which TimeResponses undoes for the lead it is asked for.
// So the length must cover the decay of the slowest filter on the path: its tail beyond
// the length comes back into the first samples. TimeResponseLength gives the power of two
// that covers a duration; 0.25 s covers the decay below -120 dB of a 2nd-order
// Butterworth high pass at 20 Hz (time constant 11 ms).
constexpr double kTimeResponseSeconds = 0.25;
std::size_t TimeResponseLength(double sampleRateHz, double seconds = kTimeResponseSeconds);
// Empty unless length is a power of two >= 2 and fs > 0.
std::vector<double> TimeResponseFrequencies(double sampleRateHz, std::size_t length);

struct TimeResponse {
    double sampleRate = 0.0;
    int firstSample = 0;          // impulse[i] is at time (firstSample + i) / sampleRate
    std::vector<double> impulse;  // the response to a unit sample
    std::vector<double> step;     // the running sum of impulse from its first sample
};
// From a response on TimeResponseFrequencies(fs, 2 * r.hz.size()); `leadSamples` (fewer
// than half the length) are shown before time 0. Empty when the response is not on that
// grid.
TimeResponse TimeResponses(const PathResponse& r, double sampleRateHz, std::size_t leadSamples = 0);

}  // namespace vqm
