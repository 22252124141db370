#include "coeff/ResponseEngine.h"

#include <algorithm>
#include <cmath>

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Points computed from one exactly placed anchor. The table of rotations is computed once
// per evaluation, so a longer block means fewer sine/cosine calls for the anchors but a
// bigger table; 256 points keep the working set of a block (six arrays) inside L1.
constexpr int kBlock = 256;

// 10 log10(2): decibels of a power ratio per binary logarithm.
constexpr double kDecibelsPerOctaveOfPower = 3.01029995663981195213738894724493;

// One section written around an expansion point s = +1 or -1 of the unit circle:
// with z^-1 = s + o,
//   b0 + b1 z^-1 + b2 z^-2 = n0 + n1 o + n2 o^2,   1 + p z^-1 + q z^-2 = d0 + d1 o + d2 o^2.
// Near s the offset o is small and a pole or zero close to s shows up as small n0/d0,
// which are computed once from the coefficients instead of cancelling at every point.
struct ExpandedSection {
    double n0, n1, n2, d0, d1, d2;
};

ExpandedSection Expand(const BiquadCoefficients& c, int s) {
    // Summed in long double so that n0 and d0 come out right to a double's last bit even
    // when the coefficients nearly cancel (a pole or zero close to s).
    const long double b0 = c.b0, b1 = c.b1, b2 = c.b2;
    const long double p = -static_cast<long double>(c.a1);
    const long double q = -static_cast<long double>(c.a2);
    ExpandedSection e{};
    e.n0 = static_cast<double>(b0 + s * b1 + b2);
    e.n1 = static_cast<double>(b1 + 2 * s * b2);
    e.n2 = c.b2;
    e.d0 = static_cast<double>(1.0L + s * p + q);
    e.d1 = static_cast<double>(p + 2 * s * q);
    e.d2 = static_cast<double>(q);
    return e;
}

// |numerator|^2 and |denominator|^2 of an expanded section at the offset o (and o^2) from
// its expansion point, multiplied into num and den: the one evaluation every response uses.
inline void MultiplySectionPower(const ExpandedSection& e, double oRe, double oIm, double o2Re,
                                 double o2Im, double& num, double& den) {
    const double nRe = e.n0 + e.n1 * oRe + e.n2 * o2Re;
    const double nIm = e.n1 * oIm + e.n2 * o2Im;
    const double dRe = e.d0 + e.d1 * oRe + e.d2 * o2Re;
    const double dIm = e.d1 * oIm + e.d2 * o2Im;
    num *= nRe * nRe + nIm * nIm;
    den *= dRe * dRe + dIm * dIm;
}

// e^(-jw) - 1 without the cancellation of cos w - 1 at small w.
void OffsetFromOne(double w, double& re, double& im) {
    const double h = std::sin(0.5 * w);
    re = -2.0 * h * h;
    im = -std::sin(w);
}

// e^(-jw) + 1, given e = pi - w exactly, so the offset stays precise up to fs/2.
void OffsetFromMinusOne(double e, double& re, double& im) {
    const double h = std::sin(0.5 * e);
    re = 2.0 * h * h;
    im = -std::sin(e);
}

// num[k] and den[k] for k < n: the starting values (1 where none are given) times the
// squared magnitudes of the sections' numerators and denominators at f = k + 1 Hz.
// `startNum` may be `num` itself.
void MultiplyPowersPerHertz(const std::vector<BiquadCoefficients>& sections, double sampleRateHz,
                            int n, const double* startNum, const double* startDen, double* num,
                            double* den) {
    std::vector<ExpandedSection> aroundOne;
    std::vector<ExpandedSection> aroundMinusOne;
    for (const BiquadCoefficients& c : sections) {
        aroundOne.push_back(Expand(c, 1));
        aroundMinusOne.push_back(Expand(c, -1));
    }

    // Rotation by m steps of one hertz, as an offset from 1: e^(-j m dw) - 1.
    const double dw = kTwoPi / sampleRateHz;
    double stepRe[kBlock];
    double stepIm[kBlock];
    for (int m = 0; m < kBlock; ++m) OffsetFromOne(m * dw, stepRe[m], stepIm[m]);

    double oRe[kBlock], oIm[kBlock];    // e^(-jw) - s at each point of the block
    double o2Re[kBlock], o2Im[kBlock];  // its square

    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        double* blockNum = num + start;
        double* blockDen = den + start;
        for (int m = 0; m < count; ++m) {
            blockNum[m] = startNum ? startNum[start + m] : 1.0;
            blockDen[m] = startDen ? startDen[start + m] : 1.0;
        }
        if (sections.empty()) continue;
        const double firstF = start + 1.0;
        // The half of the band decides the expansion point; the block's middle stands
        // for all of its points, which are never far from their own half.
        const bool upperHalf = 4.0 * (firstF + 0.5 * count) > sampleRateHz;
        const double s = upperHalf ? -1.0 : 1.0;
        double aRe = 0.0;
        double aIm = 0.0;
        if (upperHalf) {
            // Anchored on the block's last point and rotated backwards, so that fs/2 itself
            // is an anchor: a zero at z = -1 then gives exactly zero there, as it should.
            const double lastF = firstF + (count - 1);
            OffsetFromMinusOne(kTwoPi * (0.5 * sampleRateHz - lastF) / sampleRateHz, aRe, aIm);
        } else {
            OffsetFromOne(kTwoPi * firstF / sampleRateHz, aRe, aIm);
        }

        // z = (a + s)(1 + step) = s + a + s*step + a*step: one complex product from exact
        // values per point, so nothing drifts along the block.
        for (int m = 0; m < count; ++m) {
            const int j = upperHalf ? count - 1 - m : m;
            const double sRe = stepRe[j];
            const double sIm = upperHalf ? -stepIm[j] : stepIm[j];
            const double re = aRe + s * sRe + (aRe * sRe - aIm * sIm);
            const double im = aIm + s * sIm + (aRe * sIm + aIm * sRe);
            oRe[m] = re;
            oIm[m] = im;
            o2Re[m] = re * re - im * im;
            o2Im[m] = 2.0 * re * im;
        }

        for (const ExpandedSection& e : upperHalf ? aroundMinusOne : aroundOne) {
            for (int m = 0; m < count; ++m)
                MultiplySectionPower(e, oRe[m], oIm[m], o2Re[m], o2Im[m], blockNum[m], blockDen[m]);
        }
    }
}

bool SameSection(const BiquadCoefficients& a, const BiquadCoefficients& b) {
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// Each listed point's share of the range: half the log-frequency distance between its
// neighbours in the list, one logarithm per point.
std::vector<double> Weights(const std::vector<double>& hz, const std::vector<std::size_t>& idx) {
    std::vector<double> w(idx.size(), 1.0);
    if (idx.size() < 2) return w;
    std::vector<double> u(idx.size());
    for (std::size_t j = 0; j < idx.size(); ++j) u[j] = std::log(hz[idx[j]]);
    for (std::size_t j = 0; j < idx.size(); ++j) {
        const double left = j > 0 ? u[j - 1] : u[j];
        const double right = j + 1 < idx.size() ? u[j + 1] : u[j];
        w[j] = (right - left) / 2.0;
    }
    return w;
}

// The points of hz inside lo .. hi with finite values in both arrays.
std::vector<std::size_t> InRange(const std::vector<double>& hz, const std::vector<double>& a,
                                 const std::vector<double>& b, double lo, double hi) {
    std::vector<std::size_t> out;
    const std::size_t n = std::min({hz.size(), a.size(), b.size()});
    for (std::size_t i = 0; i < n; ++i)
        if (hz[i] >= lo && hz[i] <= hi && std::isfinite(a[i]) && std::isfinite(b[i]))
            out.push_back(i);
    return out;
}

}  // namespace

int ResponsePointCount(double sampleRateHz) {
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz)) return 0;
    return static_cast<int>(std::min(sampleRateHz / 2.0, 2147483647.0));
}

bool IsUnstableBiquad(const BiquadCoefficients& c) {
    // The poles of z^2 + p z + q are inside the unit circle exactly when |q| < 1 and
    // |p| < 1 + q. That is the test "some pole magnitude >= 1" without computing the roots,
    // whose rounding could put a pole lying exactly on the circle a hair inside it
    // (complex poles of q = 1 at most angles). |p| - 1 is exact for 0.5 <= |p| <= 2;
    // elsewhere its rounding can only call a real pole within 1e-16 of the circle unstable.
    const double p = -c.a1;
    const double q = -c.a2;
    const bool stable = std::fabs(q) < 1.0 && std::fabs(p) - 1.0 < q;
    return !stable;
}

MagnitudeResponse CascadeResponse(const std::vector<BiquadCoefficients>& sections,
                                  double sampleRateHz) {
    MagnitudeResponse result;
    CascadeResponse(sections, sampleRateHz, result);
    return result;
}

void CascadeResponse(const std::vector<BiquadCoefficients>& sections, double sampleRateHz,
                     MagnitudeResponse& result) {
    const int n = ResponsePointCount(sampleRateHz);
    result.frequencies.resize(static_cast<std::size_t>(n));
    result.decibels.resize(static_cast<std::size_t>(n));
    result.unstable = false;
    for (const BiquadCoefficients& c : sections) result.unstable |= IsUnstableBiquad(c);
    if (n == 0) return;

    // The two arrays hold the numerator's and denominator's squared magnitudes until each
    // block of them is turned into decibels and frequencies.
    double* decibels = result.decibels.data();
    double* frequencies = result.frequencies.data();
    MultiplyPowersPerHertz(sections, sampleRateHz, n, nullptr, nullptr, decibels, frequencies);
    for (int k = 0; k < n; ++k) {
        // 10 log10 of the squared magnitude, taken through log2, which the C library
        // computes in about half the time of log10 and as accurately. -inf for 0,
        // +inf for x/0, NaN for 0/0.
        decibels[k] = kDecibelsPerOctaveOfPower * std::log2(decibels[k] / frequencies[k]);
        frequencies[k] = k + 1.0;
    }
}

void CascadePowers::Update(const std::vector<BiquadCoefficients>& sections, double sampleRateHz) {
    const int n = ResponsePointCount(sampleRateHz);
    const std::size_t count = sections.size();
    unstable_ = false;
    for (const BiquadCoefficients& c : sections) unstable_ |= IsUnstableBiquad(c);

    std::vector<bool> changed(count, true);
    bool anyChanged = false;
    bool withinVarying = true;
    const bool comparable = valid_ && sampleRateHz == fs_ && count == sections_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (comparable) changed[i] = !SameSection(sections[i], sections_[i]);
        anyChanged |= changed[i];
        if (changed[i] && !(comparable && varying_[i])) withinVarying = false;
    }
    evaluated_ = 0;
    if (comparable && !anyChanged) return;
    sections_ = sections;
    fs_ = sampleRateHz;
    valid_ = true;
    num_.resize(static_cast<std::size_t>(n));
    den_.resize(static_cast<std::size_t>(n));
    if (n == 0) return;

    if (!comparable || !withinVarying) {
        // The sections that changed now are the ones likely to change next: keep the
        // product of all the others. A first evaluation keeps the whole cascade.
        varying_ = comparable ? changed : std::vector<bool>(count, false);
        std::vector<BiquadCoefficients> steady;
        for (std::size_t i = 0; i < count; ++i)
            if (!varying_[i]) steady.push_back(sections[i]);
        keptNum_.resize(static_cast<std::size_t>(n));
        keptDen_.resize(static_cast<std::size_t>(n));
        MultiplyPowersPerHertz(steady, fs_, n, nullptr, nullptr, keptNum_.data(), keptDen_.data());
        evaluated_ += static_cast<int>(steady.size());
    }
    std::vector<BiquadCoefficients> varying;
    for (std::size_t i = 0; i < count; ++i)
        if (varying_[i]) varying.push_back(sections[i]);
    MultiplyPowersPerHertz(varying, fs_, n, keptNum_.data(), keptDen_.data(), num_.data(),
                           den_.data());
    evaluated_ += static_cast<int>(varying.size());
}

ResponseGrid::ResponseGrid(const std::vector<double>& hz, double fs) : fs_(fs) {
    if (!(fs > 0.0)) return;
    for (double f : hz) {
        if (!(f > 0.0) || !(f < fs / 2.0)) continue;
        // The same expansion as the whole-hertz evaluation: around z = 1 in the lower half
        // of the band, around z = -1 in the upper half, with the offset computed exactly.
        const bool upper = 4.0 * f > fs;
        double re = 0.0, im = 0.0;
        if (upper)
            OffsetFromMinusOne(kTwoPi * (0.5 * fs - f) / fs, re, im);
        else
            OffsetFromOne(kTwoPi * f / fs, re, im);
        hz_.push_back(f);
        upper_.push_back(upper ? 1 : 0);
        oRe_.push_back(re);
        oIm_.push_back(im);
        o2Re_.push_back(re * re - im * im);
        o2Im_.push_back(2.0 * re * im);
    }
}

void ResponseGrid::MultiplyPowers(const BiquadCoefficients& c, double* num, double* den) const {
    const ExpandedSection sides[2] = {Expand(c, 1), Expand(c, -1)};
    for (std::size_t i = 0; i < hz_.size(); ++i) {
        MultiplySectionPower(sides[upper_[i]], oRe_[i], oIm_[i], o2Re_[i], o2Im_[i], num[i], den[i]);
    }
}

void ResponseGrid::AddSectionDb(const BiquadCoefficients& c, std::vector<double>& acc) const {
    acc.resize(hz_.size(), 0.0);
    std::vector<double> num(hz_.size(), 1.0), den(hz_.size(), 1.0);
    MultiplyPowers(c, num.data(), den.data());
    for (std::size_t i = 0; i < hz_.size(); ++i)
        acc[i] += kDecibelsPerOctaveOfPower * std::log2(num[i] / den[i]);
}

void ResponseGrid::CascadeComplex(const std::vector<BiquadCoefficients>& sections,
                                  std::vector<std::complex<double>>& out) const {
    const std::size_t n = hz_.size();
    out.assign(n, std::complex<double>(1.0, 0.0));
    std::vector<std::complex<double>> den(n, std::complex<double>(1.0, 0.0));
    for (const BiquadCoefficients& c : sections) {
        const ExpandedSection sides[2] = {Expand(c, 1), Expand(c, -1)};
        for (std::size_t i = 0; i < n; ++i) {
            const ExpandedSection& e = sides[upper_[i]];
            out[i] *= std::complex<double>(e.n0 + e.n1 * oRe_[i] + e.n2 * o2Re_[i],
                                           e.n1 * oIm_[i] + e.n2 * o2Im_[i]);
            den[i] *= std::complex<double>(e.d0 + e.d1 * oRe_[i] + e.d2 * o2Re_[i],
                                           e.d1 * oIm_[i] + e.d2 * o2Im_[i]);
        }
    }
    for (std::size_t i = 0; i < n; ++i) out[i] /= den[i];
}

void ResponseGrid::CascadeComplex(const std::vector<BiquadCoefficients>& sections,
                                  std::vector<std::complex<double>>& out,
                                  std::vector<std::complex<double>>& derivative) const {
    const std::size_t n = hz_.size();
    // Products of the numerators (num, num') and of the denominators (den, den'), kept
    // apart so that no point divides by a section's value. Written out in real arithmetic:
    // std::complex's products check for infinities at every step and would triple the
    // cost.
    std::vector<double> nRe(n, 1.0), nIm(n, 0.0), dnRe(n, 0.0), dnIm(n, 0.0);
    std::vector<double> eRe(n, 1.0), eIm(n, 0.0), deRe(n, 0.0), deIm(n, 0.0);
    const double period = 1.0 / fs_;
    for (const BiquadCoefficients& c : sections) {
        const ExpandedSection sides[2] = {Expand(c, 1), Expand(c, -1)};
        for (std::size_t i = 0; i < n; ++i) {
            const ExpandedSection& e = sides[upper_[i]];
            const double oRe = oRe_[i], oIm = oIm_[i];
            // z^-1 = s + o = e^(-j omega T), so d(z^-1)/d(omega) = -j T z^-1.
            const double uRe = (upper_[i] ? -1.0 : 1.0) + oRe;
            const double duRe = period * oIm;
            const double duIm = -period * uRe;
            // The section's numerator and denominator, and their derivatives
            // (n1 + 2 n2 o) du and (d1 + 2 d2 o) du.
            const double snRe = e.n0 + e.n1 * oRe + e.n2 * o2Re_[i];
            const double snIm = e.n1 * oIm + e.n2 * o2Im_[i];
            const double sdRe = e.d0 + e.d1 * oRe + e.d2 * o2Re_[i];
            const double sdIm = e.d1 * oIm + e.d2 * o2Im_[i];
            const double gnRe = e.n1 + 2.0 * e.n2 * oRe, gnIm = 2.0 * e.n2 * oIm;
            const double gdRe = e.d1 + 2.0 * e.d2 * oRe, gdIm = 2.0 * e.d2 * oIm;
            const double dsnRe = gnRe * duRe - gnIm * duIm, dsnIm = gnRe * duIm + gnIm * duRe;
            const double dsdRe = gdRe * duRe - gdIm * duIm, dsdIm = gdRe * duIm + gdIm * duRe;
            // (P, P') times (s, s'): (P s, P' s + P s').
            double re = dnRe[i] * snRe - dnIm[i] * snIm + nRe[i] * dsnRe - nIm[i] * dsnIm;
            double im = dnRe[i] * snIm + dnIm[i] * snRe + nRe[i] * dsnIm + nIm[i] * dsnRe;
            dnRe[i] = re;
            dnIm[i] = im;
            re = nRe[i] * snRe - nIm[i] * snIm;
            im = nRe[i] * snIm + nIm[i] * snRe;
            nRe[i] = re;
            nIm[i] = im;
            re = deRe[i] * sdRe - deIm[i] * sdIm + eRe[i] * dsdRe - eIm[i] * dsdIm;
            im = deRe[i] * sdIm + deIm[i] * sdRe + eRe[i] * dsdIm + eIm[i] * dsdRe;
            deRe[i] = re;
            deIm[i] = im;
            re = eRe[i] * sdRe - eIm[i] * sdIm;
            im = eRe[i] * sdIm + eIm[i] * sdRe;
            eRe[i] = re;
            eIm[i] = im;
        }
    }
    out.resize(n);
    derivative.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // H = N / D and H' = (N' - H D') / D.
        const std::complex<double> den(eRe[i], eIm[i]);
        const std::complex<double> h = std::complex<double>(nRe[i], nIm[i]) / den;
        out[i] = h;
        derivative[i] =
            (std::complex<double>(dnRe[i], dnIm[i]) - h * std::complex<double>(deRe[i], deIm[i])) /
            den;
    }
}

void ResponseGrid::CascadeDb(const std::vector<BiquadCoefficients>& sections,
                             std::vector<double>& out) const {
    const std::size_t n = hz_.size();
    out.assign(n, 1.0);
    std::vector<double> den(n, 1.0);
    for (const BiquadCoefficients& c : sections) MultiplyPowers(c, out.data(), den.data());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = kDecibelsPerOctaveOfPower * std::log2(out[i] / den[i]);
}

std::vector<double> CascadeLevelsDb(const std::vector<BiquadCoefficients>& sections,
                                    const std::vector<double>& hz, double sampleRateHz) {
    std::vector<double> out;
    ResponseGrid(hz, sampleRateHz).CascadeDb(sections, out);
    return out;
}

FrequencyResponse PredictResponse(const FrequencyResponse& measured,
                                  const std::vector<BiquadCoefficients>& sections, double fs) {
    const ResponseGrid grid(measured.hz, fs);
    FrequencyResponse out;
    grid.CascadeDb(sections, out.db);
    out.hz = grid.Frequencies();
    // The grid keeps a prefix of the (increasing, positive) measurement's frequencies.
    for (std::size_t i = 0; i < out.hz.size(); ++i) out.db[i] += measured.db[i];
    return out;
}

bool AlignmentOffsetDb(const std::vector<double>& hz, const std::vector<double>& curveDb,
                       const std::vector<double>& targetDb, double lo, double hi,
                       double& offsetDb) {
    if (!(lo < hi)) return false;
    const std::vector<std::size_t> idx = InRange(hz, curveDb, targetDb, lo, hi);
    if (idx.empty()) return false;
    const std::vector<double> w = Weights(hz, idx);
    double sum = 0.0, weights = 0.0;
    for (std::size_t j = 0; j < idx.size(); ++j) {
        const std::size_t i = idx[j];
        sum += w[j] * (targetDb[i] - curveDb[i]);
        weights += w[j];
    }
    offsetDb = sum / weights;
    return true;
}

bool DeviationOver(const std::vector<double>& hz, const std::vector<double>& aDb,
                   const std::vector<double>& bDb, double lo, double hi, Deviation& out) {
    const std::vector<std::size_t> idx = InRange(hz, aDb, bDb, lo, hi);
    if (idx.empty()) return false;
    const std::vector<double> w = Weights(hz, idx);
    double sum = 0.0, weights = 0.0, largest = 0.0;
    for (std::size_t j = 0; j < idx.size(); ++j) {
        const double d = aDb[idx[j]] - bDb[idx[j]];
        sum += w[j] * d * d;
        weights += w[j];
        largest = std::max(largest, std::fabs(d));
    }
    out.rmsDb = std::sqrt(sum / weights);
    out.maxDb = largest;
    return true;
}

}  // namespace vqm
