#pragma once

// Magnitude response of the chip's biquads, for the EQ graph.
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

namespace vqm {

struct BiquadCoefficients {
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// The EQ panel's twenty byte boxes, b0 "31:24" first, a2 "7:0" last.
constexpr std::size_t kBiquadByteCount = 20;
using BiquadBoxes = std::array<std::string, kBiquadByteCount>;

// The five coefficients as the panel's boxes give them: each row of four boxes through
// HexBoxesToFloat523 into the decimal box, then ParseDecimal of that text. So a
// coefficient carries the rounding of its display text (single precision, eight
// decimals) and the top nibble of each row is ignored. The decimal box is left holding
// a2's text.
BiquadCoefficients ReadBiquadBoxes(const BiquadBoxes& boxes, std::string& decimalBox);

// Half the sample rate in whole hertz: 24000 at 48 kHz, 22050 at 44.1 kHz; 0 for a rate
// that is not a positive number.
int ResponsePointCount(double sampleRateHz);

// True when a pole lies on or outside the unit circle. The poles are the roots of
// z^2 + p z + q with p = -a1, q = -a2.
bool IsUnstableBiquad(const BiquadCoefficients& c);

// The direct evaluation: for k < pointCount, frequencies[k] = k + 1 and
// response[k] = (b0 + b1 z1 + b2 z2) / (1 + p z1 + q z2) with z1 = e^(-jw), z2 = e^(-2jw),
// w = 2 pi (k + 1) / fs, by cosine, sine and complex division at every point. Both
// vectors are resized to pointCount. Gives IsUnstableBiquad.
bool EvaluateBiquad(const BiquadCoefficients& c, double sampleRateHz, int pointCount,
                    std::vector<double>& frequencies,
                    std::vector<std::complex<double>>& response);

// The level of a cascade at every whole frequency (see the top of this file for points
// without a finite level).
struct MagnitudeResponse {
    std::vector<double> frequencies;  // 1, 2, .. ResponsePointCount(fs) Hz
    std::vector<double> decibels;     // 20 log10 |H|, same length
    bool unstable = false;            // some section has a pole on or outside the circle
};

// The product of the sections' responses (an empty list is 0 dB everywhere), computed in
// one pass without trigonometry per point: the unit-circle point of each frequency is an
// exactly placed anchor rotated by a precomputed small step, every section is written
// around z = 1 (low half of the band) or z = -1 (upper half) so that sections with
// poles near those points keep their precision, magnitudes are squared in real
// arithmetic, and there is one logarithm per point. Agrees with an exact evaluation to
// far better than 1e-8 dB on stable filters.
MagnitudeResponse CascadeResponse(const std::vector<BiquadCoefficients>& sections,
                                  double sampleRateHz);
// The same into `out`, whose vectors keep their storage from one graph to the next. Keep
// one MagnitudeResponse for the chart and pass it here: at 192 kHz the two arrays are
// 1.5 MB, and touching that much fresh memory on every graph costs more than the
// computation itself.
void CascadeResponse(const std::vector<BiquadCoefficients>& sections, double sampleRateHz,
                     MagnitudeResponse& out);

// The squared magnitudes of a cascade's numerator and denominator at every whole hertz
// (index k is f = k + 1 Hz, as in MagnitudeResponse), for a chart that redraws the cascade
// while one filter is being edited. The product of the sections that stayed the same in
// the last update is kept, so when the next cascade differs from the previous one only in
// those sections that changed last time (the row being dragged), only they are evaluated
// again. Any other change evaluates the whole cascade, as does a new rate or a different
// number of sections. Computed the same way as CascadeResponse; only the order of the
// products differs.
class CascadePowers {
public:
    void Update(const std::vector<BiquadCoefficients>& sections, double sampleRateHz);
    // 20 log10 |H| at index k is 10 log10(Numerator()[k] / Denominator()[k]).
    const std::vector<double>& Numerator() const { return num_; }
    const std::vector<double>& Denominator() const { return den_; }
    const std::vector<BiquadCoefficients>& Sections() const { return sections_; }
    double SampleRate() const { return fs_; }
    bool Unstable() const { return unstable_; }
    // How many sections the last Update evaluated (for tests and benchmarks).
    int SectionsEvaluated() const { return evaluated_; }

private:
    std::vector<BiquadCoefficients> sections_;
    double fs_ = 0.0;
    bool valid_ = false;
    bool unstable_ = false;
    int evaluated_ = 0;
    std::vector<bool> varying_;  // sections left out of the kept product
    std::vector<double> keptNum_, keptDen_;
    std::vector<double> num_, den_;
};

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
