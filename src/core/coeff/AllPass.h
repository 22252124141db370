#pragma once

// All-pass sections for aligning the phase of loudspeaker ways: the chip has no delay
// register, so a way is delayed (around a frequency) by an all-pass in one of its biquads.
//
// Both sections are the analog prototypes taken through the bilinear transform with the
// frequency prewarped at `hz`, in the chip's sense (a1, a2 carry the sign with which the
// chip adds the delayed outputs; see ResponseEngine.h):
//   first order   (1 - s/w) / (1 + s/w): 0 degrees at DC, -90 at hz, -180 at fs/2
//   second order  (s^2 - s w/Q + w^2) / (s^2 + s w/Q + w^2): 0 at DC, -180 at hz, -360 at fs/2
// Their level is 1 at every frequency; only the phase and so the group delay change.
//
// The group delays are closed forms of the same parameters: the analog prototype's group
// delay at the prewarped frequency, times the warping's slope. They are those of the
// ideal section. The chip's quantised words keep the level at 1 (the numerator stays the
// denominator's mirror) and move the delay by a few parts in 10^6 at 48 kHz, up to 2% for
// a critically damped second order at 60 Hz and 192 kHz, whose double pole one step of
// rounding splits.

#include <string>

#include "coeff/ResponseEngine.h"

namespace vqm {

// False with a message unless 0 < hz < fs / 2, q > 0 and fs > 0 (q is not looked at by
// the first order, pass 1.0).
bool AllPassParametersValid(double hz, double q, double sampleRateHz, std::string& error);

// The sections; outside the valid parameters they are the pass-through section (b0 = 1).
BiquadCoefficients FirstOrderAllPass(double hz, double sampleRateHz);
BiquadCoefficients SecondOrderAllPass(double hz, double q, double sampleRateHz);

// Group delay in seconds at frequency `atHz` (0 <= atHz < fs / 2) of the section designed
// with `hz` (and `q`) at the rate. NaN outside the valid parameters.
double FirstOrderAllPassGroupDelaySeconds(double hz, double sampleRateHz, double atHz);
double SecondOrderAllPassGroupDelaySeconds(double hz, double q, double sampleRateHz, double atHz);

}  // namespace vqm
