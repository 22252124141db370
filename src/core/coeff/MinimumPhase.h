#pragma once

// The phase a measured driver response brings into the path: the file's own phase when it
// has one, else the minimum phase its magnitude implies.
//
// Minimum phase: the real cepstrum of ln|H| on a fine linear grid from 0 Hz to the grid's
// top, folded onto positive quefrencies; the phase is the imaginary part of its transform
// (the discrete Hilbert transform of -ln|H|), continuous and without jumps of 360. The
// top is the sample rate's fs/2 (or the data's last frequency when that lies higher), so
// the result is the phase of the minimum-phase system at that rate with this magnitude;
// well below the top it is the phase an analogue minimum-phase system of the same
// magnitude has. Bins are at most 1/32 of the lowest measured frequency apart (2^14
// points at least, 2^21 at most, which a file starting below about 1.5 Hz at 96 kHz
// reaches first): fine enough to resolve the lowest third of an octave, and long enough
// that the cepstrum of a resonance at the lowest frequency (Q up to 5) has decayed by
// e^-10 where the transform folds it back.
//
// The magnitude is needed on the whole grid, so beyond the data's ends it is extended: at
// each end by the slope in dB per octave that a least-squares line gives over the outer
// third of an octave of the data (clamped to +-48 dB per octave, and held at most 160 dB
// below the end's level), so that a roll-off the data shows beginning (a driver's 12 or
// 24 dB per octave below resonance) continues instead of stopping dead, which would bend
// the phase near the end. Between points the level is interpolated linearly over log
// frequency, as the measurement reader does. The minimum phase holds no delay: a driver's
// time of flight is not in it.

#include <complex>
#include <string>
#include <vector>

#include "coeff/ResponseEngine.h"

namespace vqm {

// The response with `phase` filled in (degrees) at its own frequencies; topHz is the
// transform grid's top (fs/2 of the rate the response is used at; the data's last
// frequency when that is higher or topHz is not positive). Empty phase for an empty
// response.
FrequencyResponse WithMinimumPhase(const FrequencyResponse& magnitude, double topHz);

// A measured driver ready to be multiplied into a path.
struct DriverResponse {
    FrequencyResponse response;  // phase always present, same length as hz
    bool minimumPhase = false;   // the phase was computed from the magnitude
    std::string note;            // says so when it was
};
// The file's phase when it has one (one value a point), else the minimum phase at fs/2.
DriverResponse DriverResponseOf(const FrequencyResponse& measured, double sampleRateHz);

// The response as complex values at any frequencies: the level interpolated over log
// frequency (the reader's InterpolateDb), the phase unwrapped (each point the turn
// closest to the one before: a file whose phase turns by more than 180 degrees between
// neighbouring points cannot be followed, so one exported with its delay removed is
// safer) and interpolated linearly over log frequency. Beyond the data's ends level and
// phase are held. `response` must have a phase.
std::vector<std::complex<double>> ComplexResponseAt(const FrequencyResponse& response,
                                                    const std::vector<double>& hz);
// The same with the derivative d/d(omega) (omega = 2 pi f in rad/s) of the same
// interpolation: the slopes of ln|H| and of the phase at the data's points (the mean of
// the slopes on either side), interpolated like the values; 0 beyond the ends.
std::vector<std::complex<double>> ComplexResponseAt(const FrequencyResponse& response,
                                                    const std::vector<double>& hz,
                                                    std::vector<std::complex<double>>& derivative);

}  // namespace vqm
