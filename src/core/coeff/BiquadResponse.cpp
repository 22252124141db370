#include "coeff/BiquadResponse.h"

#include <algorithm>
#include <cmath>

#include "coeff/Conversions.h"

namespace vqm {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
// 10 log10(2): decibels of a power ratio per binary logarithm.
constexpr double kDecibelsPerOctaveOfPower = 3.01029995663981195213738894724493;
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
