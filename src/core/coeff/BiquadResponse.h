#pragma once

// The EQ panel's coefficient boxes, a section's direct evaluation (the yardstick for the
// response engine) and thinning of curves for charts.
//
// A biquad's coefficients are taken in the sense the chip stores them:
//     H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2)
// i.e. a1 and a2 carry the sign with which the chip adds the delayed outputs. The response
// is evaluated on the unit circle at every whole frequency 1 Hz .. fs/2.
//
// Points that have no finite level stay in the arrays so that index k is always f = k + 1
// Hz: a zero magnitude gives -infinity dB, a pole exactly on an evaluated frequency gives
// +infinity, and 0/0 gives NaN. Anything drawing the curve must test std::isfinite and
// leave such points out (DecimateLogSeries does).

#include <array>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "coeff/ResponseEngine.h"

namespace vqm {

// The EQ panel's twenty byte boxes, b0 "31:24" first, a2 "7:0" last.
constexpr std::size_t kBiquadByteCount = 20;
using BiquadBoxes = std::array<std::string, kBiquadByteCount>;

// The five coefficients as the panel's boxes give them: each row of four boxes through
// HexBoxesToFloat523 into the decimal box, then ParseDecimal of that text. So a
// coefficient carries the rounding of its display text (single precision, eight
// decimals) and the top nibble of each row is ignored. The decimal box is left holding
// a2's text.
BiquadCoefficients ReadBiquadBoxes(const BiquadBoxes& boxes, std::string& decimalBox);

// The direct evaluation: for k < pointCount, frequencies[k] = k + 1 and
// response[k] = (b0 + b1 z1 + b2 z2) / (1 + p z1 + q z2) with z1 = e^(-jw), z2 = e^(-2jw),
// w = 2 pi (k + 1) / fs, by cosine, sine and complex division at every point. Both
// vectors are resized to pointCount. Gives IsUnstableBiquad.
bool EvaluateBiquad(const BiquadCoefficients& c, double sampleRateHz, int pointCount,
                    std::vector<double>& frequencies,
                    std::vector<std::complex<double>>& response);

// The same figures the straightforward way: EvaluateBiquad for each section, complex
// products, then 20 log10 of the magnitude. Kept as the yardstick for CascadeResponse.
MagnitudeResponse CascadeResponseReference(const std::vector<BiquadCoefficients>& sections,
                                           double sampleRateHz);

struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
};

// Thins a curve for a chart with a logarithmic x axis from xMin to xMax that is `columns`
// pixels wide: within each column only the lowest and the highest point are kept (in
// their original order), so the drawn line looks the same while holding at most
// 2 * columns points. x must be ascending. Points with a non-finite y or a non-positive x
// are left out; points left of xMin or right of xMax count to the first or last column.
std::vector<ChartPoint> DecimateLogSeries(const std::vector<double>& x,
                                          const std::vector<double>& y, double xMin,
                                          double xMax, int columns);

// DecimateLogSeries of a cascade's levels given as CascadePowers gives them: x = k + 1 Hz
// and y = 10 log10(numerator[k] / denominator[k]). Levels only differ in order as the power
// ratios do, so the columns' lowest and highest points are chosen on the ratios and the
// logarithm is taken only for the points kept.
std::vector<ChartPoint> DecimateLogPowerSeries(const std::vector<double>& numerator,
                                               const std::vector<double>& denominator,
                                               double xMin, double xMax, int columns);

// A polyline in pixels without the points that lie on it anyway: a point is left out when
// it is within `tolerance` pixels of the segment that joins the points kept around it,
// between that segment's ends. The first and last points stay. Stroking a wide
// antialiased line costs per point; with a tolerance below the rasteriser's own
// resolution (1/64 pixel) the line drawn is the same to drawing precision.
std::vector<ChartPoint> DropPointsOnTheLine(const std::vector<ChartPoint>& points,
                                            double tolerance);

}  // namespace vqm
