#include "coeff/BiquadResponse.h"

#include <algorithm>
#include <cmath>

#include "coeff/Conversions.h"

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

}  // namespace

BiquadCoefficients ReadBiquadBoxes(const BiquadBoxes& boxes, std::string& decimalBox) {
    std::array<double, 5> values{};
    for (std::size_t row = 0; row < values.size(); ++row) {
        const std::array<std::string, 4> rowBoxes{boxes[4 * row], boxes[4 * row + 1],
                                                  boxes[4 * row + 2], boxes[4 * row + 3]};
        HexBoxesToFloat523(rowBoxes, decimalBox);
        values[row] = ParseDecimal(decimalBox);
    }
    return {values[0], values[1], values[2], values[3], values[4]};
}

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

bool EvaluateBiquad(const BiquadCoefficients& c, double sampleRateHz, int pointCount,
                    std::vector<double>& frequencies,
                    std::vector<std::complex<double>>& response) {
    const std::size_t n = pointCount > 0 ? static_cast<std::size_t>(pointCount) : 0;
    frequencies.resize(n);
    response.resize(n);
    const double p = -c.a1;
    const double q = -c.a2;
    for (std::size_t k = 0; k < n; ++k) {
        const double f = static_cast<double>(k + 1);
        const double w = kTwoPi * f / sampleRateHz;
        const std::complex<double> z1(std::cos(w), -std::sin(w));
        const std::complex<double> z2(std::cos(2.0 * w), -std::sin(2.0 * w));
        frequencies[k] = f;
        response[k] = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + p * z1 + q * z2);
    }
    return IsUnstableBiquad(c);
}

namespace {

// num[k] and den[k] for k < n: the starting values (1 where none are given) times the
// squared magnitudes of the sections' numerators and denominators at f = k + 1 Hz.
// `startNum` may be `num` itself.
void MultiplyPowers(const std::vector<BiquadCoefficients>& sections, double sampleRateHz, int n,
                    const double* startNum, const double* startDen, double* num, double* den) {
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
            for (int m = 0; m < count; ++m) {
                const double nRe = e.n0 + e.n1 * oRe[m] + e.n2 * o2Re[m];
                const double nIm = e.n1 * oIm[m] + e.n2 * o2Im[m];
                const double dRe = e.d0 + e.d1 * oRe[m] + e.d2 * o2Re[m];
                const double dIm = e.d1 * oIm[m] + e.d2 * o2Im[m];
                blockNum[m] *= nRe * nRe + nIm * nIm;
                blockDen[m] *= dRe * dRe + dIm * dIm;
            }
        }
    }
}

bool SameSection(const BiquadCoefficients& a, const BiquadCoefficients& b) {
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

}  // namespace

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
    MultiplyPowers(sections, sampleRateHz, n, nullptr, nullptr, decibels, frequencies);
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
        MultiplyPowers(steady, fs_, n, nullptr, nullptr, keptNum_.data(), keptDen_.data());
        evaluated_ += static_cast<int>(steady.size());
    }
    std::vector<BiquadCoefficients> varying;
    for (std::size_t i = 0; i < count; ++i)
        if (varying_[i]) varying.push_back(sections[i]);
    MultiplyPowers(varying, fs_, n, keptNum_.data(), keptDen_.data(), num_.data(), den_.data());
    evaluated_ += static_cast<int>(varying.size());
}

MagnitudeResponse CascadeResponseReference(const std::vector<BiquadCoefficients>& sections,
                                           double sampleRateHz) {
    MagnitudeResponse result;
    const int n = ResponsePointCount(sampleRateHz);
    std::vector<std::complex<double>> product(static_cast<std::size_t>(n), 1.0);
    std::vector<std::complex<double>> response;
    for (int k = 0; k < n; ++k) result.frequencies.push_back(k + 1.0);
    for (const BiquadCoefficients& c : sections) {
        result.unstable |= EvaluateBiquad(c, sampleRateHz, n, result.frequencies, response);
        for (std::size_t k = 0; k < product.size(); ++k) product[k] *= response[k];
    }
    result.decibels.resize(product.size());
    for (std::size_t k = 0; k < product.size(); ++k) {
        result.decibels[k] = 20.0 * std::log10(std::abs(product[k]));
    }
    return result;
}

namespace {

// Keeps each column's lowest and highest usable point. `point(i, key)` says whether point i
// is drawn and gives the value its column compares it by; `value(i)` gives its y. The keys
// must order the points as their y values do.
template <class X, class Point, class Value>
std::vector<ChartPoint> Decimate(std::size_t n, X x, Point point, Value value, double xMin,
                                 double xMax, int columns) {
    std::vector<ChartPoint> out;
    if (columns < 1) columns = 1;
    // Without a usable axis everything falls into one column.
    const bool axisUsable = xMin > 0.0 && xMax > xMin && std::isfinite(xMax);
    const double logStep = axisUsable ? std::log(xMax / xMin) / columns : 0.0;
    if (!axisUsable) columns = 1;
    out.reserve(std::min<std::size_t>(n, 2 * static_cast<std::size_t>(columns)));

    int column = 0;
    double nextEdge = columns > 1 ? xMin * std::exp(logStep) : HUGE_VAL;
    std::size_t lowest = n;  // n: the column has no point yet
    std::size_t highest = n;
    double lowestKey = 0.0;
    double highestKey = 0.0;
    auto flush = [&]() {
        if (lowest == n) return;
        const std::size_t first = std::min(lowest, highest);
        const std::size_t second = std::max(lowest, highest);
        out.push_back({x(first), value(first)});
        if (second != first) out.push_back({x(second), value(second)});
        lowest = highest = n;
    };

    for (std::size_t i = 0; i < n; ++i) {
        double key = 0.0;
        if (!point(i, key)) continue;
        const double xi = x(i);
        if (xi >= nextEdge) {
            flush();
            while (column < columns - 1 && xi >= nextEdge) {
                ++column;
                nextEdge = column < columns - 1 ? xMin * std::exp(logStep * (column + 1)) : HUGE_VAL;
            }
        }
        if (lowest == n || key < lowestKey) {
            lowest = i;
            lowestKey = key;
        }
        if (highest == n || key > highestKey) {
            highest = i;
            highestKey = key;
        }
    }
    flush();
    return out;
}

}  // namespace

std::vector<ChartPoint> DecimateLogSeries(const std::vector<double>& x,
                                          const std::vector<double>& y, double xMin,
                                          double xMax, int columns) {
    return Decimate(
        std::min(x.size(), y.size()), [&x](std::size_t i) { return x[i]; },
        [&x, &y](std::size_t i, double& key) {
            key = y[i];
            return std::isfinite(y[i]) && x[i] > 0.0 && std::isfinite(x[i]);
        },
        [&y](std::size_t i) { return y[i]; }, xMin, xMax, columns);
}

std::vector<ChartPoint> DecimateLogPowerSeries(const std::vector<double>& numerator,
                                               const std::vector<double>& denominator,
                                               double xMin, double xMax, int columns) {
    return Decimate(
        std::min(numerator.size(), denominator.size()),
        [](std::size_t i) { return static_cast<double>(i) + 1.0; },
        [&](std::size_t i, double& key) {
            // A finite level is a ratio above 0 and below infinity (NaN is neither).
            key = numerator[i] / denominator[i];
            return key > 0.0 && key < HUGE_VAL;
        },
        [&](std::size_t i) {
            return kDecibelsPerOctaveOfPower * std::log2(numerator[i] / denominator[i]);
        },
        xMin, xMax, columns);
}

std::vector<ChartPoint> DropPointsOnTheLine(const std::vector<ChartPoint>& points,
                                            double tolerance) {
    // A run from the last kept point grows while every point inside it stays within the
    // tolerance of the run's chord; runs are cut at kMaxRun points so a long straight
    // stretch costs no more than a curved one.
    constexpr std::size_t kMaxRun = 64;
    const std::size_t n = points.size();
    if (n < 3) return points;
    std::vector<ChartPoint> out;
    out.push_back(points[0]);
    std::size_t anchor = 0;
    while (anchor + 1 < n) {
        std::size_t end = anchor + 1;
        while (end + 1 < n && end + 1 - anchor <= kMaxRun) {
            const ChartPoint& a = points[anchor];
            const ChartPoint& b = points[end + 1];
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double length2 = dx * dx + dy * dy;
            bool onLine = length2 > 0.0;
            for (std::size_t k = anchor + 1; onLine && k <= end; ++k) {
                const double px = points[k].x - a.x;
                const double py = points[k].y - a.y;
                const double along = px * dx + py * dy;  // within the segment: 0 .. length2
                const double across = px * dy - py * dx;  // distance times the length
                onLine = along >= 0.0 && along <= length2 && across * across <= tolerance * tolerance * length2;
            }
            if (!onLine) break;
            ++end;
        }
        out.push_back(points[end]);
        anchor = end;
    }
    return out;
}

}  // namespace vqm
