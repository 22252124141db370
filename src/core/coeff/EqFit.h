#pragma once

// Automatic fit of a channel's peaking filters to a measurement.
//
// Given a measured response and a target, the fit chooses frequency, gain and Q of the
// channel's free rows (rows the caller locks stay as they are) so that the predicted
// response, measurement + the channel's cascade, comes closest to the target over the
// fit range. Closeness is the RMS of the difference in dB on a log-spaced grid, with
// the level aligned over the range (the mean difference is taken out, as a volume
// control would): the measurement's own level plays no part. The figures reported before
// and after are those of the coefficients as the chip holds them (quantised, at the
// channel's rate), judged by the response engine as the window's deviation line judges
// them: at the measurement's points, log-frequency weighted.
//
// What an engineer would ship: the cascade's level over the fit range (its median) stays
// within maxLossDb of 0 dB (a loss the volume has to make up, or a lift that only spends
// headroom), and nowhere rises more than maxBoostDb above that level; filters stay inside
// the measured data and the fit range and below maxFrequencyHz; below the measurement's
// low roll-off (where, smoothed to 1/3 octave, it falls 6 dB under its median level over
// the range) the cascade rises neither above its level nor above 0 dB unless
// boostBelowRollOff; no two filters within a sixth of an octave have opposite gains (such a
// pair mostly cancels: it is replaced, or the row left off). Only the locked rows of the
// design given play a part in the result.
//
// How: each free filter is placed in turn where it removes most of the remaining error
// (a scan over centre frequencies and Q values, then a local search of that filter), all
// placed filters are refined together by a gradient method from NLopt (MMA, analytic
// gradients, the limits as penalties) on a 1/12-octave grid; a second start puts each
// filter on the largest remaining area between the curves; each filter is tried once more
// at the best other place. On the full grid the limits then become constraints (SLSQP,
// the grid points near their limit watched): from the result so far, from the
// largest-area starts, from filters placed one by one, from each filter moved once more,
// and from a few copies of the best shaken by up to an octave (a fixed seed, so the same
// question gets the same answer). Every candidate is designed as the chip holds it, held
// to the limits there (boosts or cuts give way) and judged as the result is; the closest
// is the fit.
//
// FitChannel uses nothing but its arguments: several fits may run at once on different
// threads, and the progress callback is called on the thread that runs the fit.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"

namespace vqm {

struct FitLimits {
    double rangeLowHz = 20.0;  // where the deviation counts
    double rangeHighHz = 20000.0;
    double minFrequencyHz = 20.0;     // where filters may be placed (inside the range and the data)
    double maxFrequencyHz = 10000.0;  // a rig's top octave is not the speaker's
    double minQ = 0.5;
    double maxQ = 10.0;
    double minGainDb = -15.0;
    double maxGainDb = 6.0;
    double maxBoostDb = 6.0;         // the cascade's level above its median over the range
    double maxLossDb = 1.0;          // how far that median may fall below 0 dB
    bool boostBelowRollOff = false;  // whether the cascade may rise below the low roll-off
};

struct FitRequest {
    // The measurement: ascending frequencies and levels in dB; the target on the same
    // frequencies (already shaped: flat, tilted or a house curve).
    std::vector<double> frequencies;
    std::vector<double> measuredDb;
    std::vector<double> targetDb;
    double sampleRateHz = 48000.0;
    ChannelDesign design;                       // the rows as they are now
    std::array<bool, kDesignBiquads> locked{};  // these rows stay
    int maxFilters = kDesignBiquads;            // free rows the fit may use
    FitLimits limits;
    int pointsPerOctave = 24;  // of the grid the error is judged on
};

struct FitScore {
    double rmsDb = 0.0;  // RMS of predicted - target over the range, level aligned
    double maxDb = 0.0;  // the largest absolute difference there
};

struct FitResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    ChannelDesign design;    // the fitted rows (locked rows as given)
    FitScore before;         // of the rows as given
    FitScore after;          // of the fitted rows
    double boostDb = 0.0;    // the fitted cascade's highest level above levelDb
    double levelDb = 0.0;    // the fitted cascade's median level over the range
    double rollOffHz = 0.0;  // the measurement's low roll-off (0: none in the range)
    int filtersUsed = 0;
    double rangeLowHz = 0.0;   // the range judged: the request's, inside the measurement
    double rangeHighHz = 0.0;  // and below fs/2
    std::vector<std::string> notes;
};

// Called now and then with the share of the work done (0..1); returning false stops
// the fit (FitResult.cancelled, nothing fitted).
using FitProgress = std::function<bool(double fraction)>;

FitResult FitChannel(const FitRequest& request, const FitProgress& progress = {});

// The figures of a design for the request's measurement, target and range, on the
// coefficients the chip would hold. False with a message when the design cannot be
// made at the rate or the range holds no measurement.
bool ScoreDesign(const FitRequest& request, const ChannelDesign& design, FitScore& score,
                 std::string& error);

// The request the Parametric EQ window and vqm7740ctl eq-fit both make of a measurement as
// read: smoothed 1/smoothing octave (0: not at all), the target at its points. The same
// question gives the same filters, whichever asks it.
constexpr int kDefaultFitSmoothing = 12;
FitRequest MakeFitRequest(const FrequencyResponse& measured, int smoothing, const Target& target,
                          double sampleRateHz, const ChannelDesign& design,
                          const std::array<bool, kDesignBiquads>& locked, const FitLimits& limits);

// The last step of a fit, for any design: the free peaking rows held to the request's
// level limits on the coefficients the chip holds (boosts give way while the cascade rises
// too far above its level or, below the roll-off, above 0 dB; cuts while its level falls
// too far). Sets result.levelDb, boostDb, rollOffHz and notes; false with result.error when the
// design cannot be made.
bool HoldLevelLimits(const FitRequest& request, ChannelDesign& design, FitResult& result);

// Which rows a fit may change: not locked, and not the second section of a locked
// filter.
std::array<bool, kDesignBiquads> FreeRows(const FitRequest& request);

// Level of a cookbook peaking filter at the given frequencies (dB, ideal coefficients):
// a helper for tests and the bench.
std::vector<double> PeakLevelDb(double frequencyHz, double gainDb, double q, double sampleRateHz,
                                const std::vector<double>& frequencies);

}  // namespace vqm
