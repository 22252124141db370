#pragma once

// The response engine: every level of a cascade of the chip's biquads that the program
// shows or uses comes from here, so the EQ graph, the Parametric EQ chart, the design
// check, the measurement's prediction, the fit and the CLI report the same numbers.
//
// A biquad's coefficients are taken in the sense the chip stores them:
//     H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2)
// i.e. a1 and a2 carry the sign with which the chip adds the delayed outputs.
//
// Every evaluation writes each section around z = 1 (lower half of the band) or z = -1
// (upper half), with the offset from that point computed without cancellation, so that
// sections with poles or zeros near DC (low filters at 192 kHz) or near fs/2 keep their
// precision; magnitudes are squared in real arithmetic and there is one logarithm per
// point. Two ways to the points: every whole hertz (charts, the CLI's response), where
// the points are rotated from exact anchors, and any list of frequencies (ResponseGrid:
// measurement, fit, design check).
//
// Points that have no finite level stay in the arrays: a zero magnitude gives -infinity
// dB, a pole exactly on an evaluated frequency gives +infinity, and 0/0 gives NaN.
// Anything drawing the curve must test std::isfinite and leave such points out.

#include <complex>
#include <cstddef>
#include <vector>

namespace vqm {

struct BiquadCoefficients {
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Half the sample rate in whole hertz: 24000 at 48 kHz, 22050 at 44.1 kHz; 0 for a rate
// that is not a positive number.
int ResponsePointCount(double sampleRateHz);

// True when a pole lies on or outside the unit circle. The poles are the roots of
// z^2 + p z + q with p = -a1, q = -a2.
bool IsUnstableBiquad(const BiquadCoefficients& c);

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

// A response as a measurement gives it: levels in dB at increasing frequencies.
struct FrequencyResponse {
    std::vector<double> hz;     // strictly increasing, > 0
    std::vector<double> db;     // same length
    std::vector<double> phase;  // degrees; empty when the file has none
    bool Empty() const { return hz.empty(); }
    std::size_t Size() const { return hz.size(); }
};

// Evaluates cascades at fixed frequencies many times over (chart, fit): the unit-circle
// points are computed once. Frequencies at or above fs/2 are not on the grid.
class ResponseGrid {
  public:
    ResponseGrid() = default;
    // Keeps the frequencies below fs/2 (the rest are dropped; see Frequencies()).
    ResponseGrid(const std::vector<double>& hz, double sampleRateHz);
    const std::vector<double>& Frequencies() const { return hz_; }
    double SampleRate() const { return fs_; }
    std::size_t Size() const { return hz_.size(); }
    // 20 log10 |H| of the cascade at every grid frequency (out is resized). A zero of the
    // response gives -infinity, like CascadeResponse.
    void CascadeDb(const std::vector<BiquadCoefficients>& sections, std::vector<double>& out) const;
    // The complex response of the cascade at every grid frequency (out is resized), with
    // z^-1 = e^(-j 2 pi f / fs): its phase is the chip's own, without any delay added.
    void CascadeComplex(const std::vector<BiquadCoefficients>& sections,
                        std::vector<std::complex<double>>& out) const;
    // The same with its derivative dH/d(omega) at every point (omega = 2 pi f in rad/s), by
    // the product rule on the sections' numerators and denominators, so that the group
    // delay -Im(H'/H) is exact at any grid and stays finite next to a zero of one section.
    void CascadeComplex(const std::vector<BiquadCoefficients>& sections,
                        std::vector<std::complex<double>>& out,
                        std::vector<std::complex<double>>& derivative) const;
    // One section's level added to `accumulate` (for evaluating row by row).
    void AddSectionDb(const BiquadCoefficients& section, std::vector<double>& accumulate) const;

  private:
    void MultiplyPowers(const BiquadCoefficients& section, double* num, double* den) const;
    std::vector<double> hz_;
    std::vector<unsigned char> upper_;  // the point is evaluated around z = -1
    std::vector<double> oRe_, oIm_, o2Re_, o2Im_;
    double fs_ = 0.0;
};

// The cascade's level at the given frequencies below fs/2 (a ResponseGrid used once).
std::vector<double> CascadeLevelsDb(const std::vector<BiquadCoefficients>& sections,
                                    const std::vector<double>& hz, double sampleRateHz);

// The measurement as heard through the channel: measured level + the cascade's level, at
// the measurement's frequencies below fs/2 (points at or above fs/2 are dropped: the
// chip's output holds nothing there). No phase.
FrequencyResponse PredictResponse(const FrequencyResponse& measured,
                                  const std::vector<BiquadCoefficients>& sections,
                                  double sampleRateHz);

// The level to add to `curveDb` so that it sits on `targetDb` on average over loHz ..
// hiHz (mean of the difference, weighted by log-frequency spacing). Both arrays are at
// the frequencies `hz`. False when fewer than one point lies in the range or the range
// is not loHz < hiHz.
bool AlignmentOffsetDb(const std::vector<double>& hz, const std::vector<double>& curveDb,
                       const std::vector<double>& targetDb, double loHz, double hiHz,
                       double& offsetDb);

// RMS and largest absolute difference between two curves at `hz` over loHz .. hiHz
// (log-frequency weighted RMS). False when no point lies in the range.
struct Deviation {
    double rmsDb = 0.0;
    double maxDb = 0.0;
};
bool DeviationOver(const std::vector<double>& hz, const std::vector<double>& aDb,
                   const std::vector<double>& bDb, double loHz, double hiHz, Deviation& out);

}  // namespace vqm
