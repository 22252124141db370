#include "coeff/AllPass.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The bilinear transform maps the digital frequency f onto the analog one tan(pi f / fs)
// (in units of 2 fs rad/s); the design frequency lands on itself by the prewarping.
double Warped(double hz, double fs) { return std::tan(kPi * hz / fs); }

// d(analog)/d(digital) of that mapping, in the analog unit per radian per sample.
double WarpSlope(double warped) { return 0.5 * (1.0 + warped * warped); }

bool Valid(double hz, double q, double fs) {
    return fs > 0.0 && std::isfinite(fs) && hz > 0.0 && hz < fs / 2.0 && q > 0.0 &&
           std::isfinite(q);
}

}  // namespace

bool AllPassParametersValid(double hz, double q, double sampleRateHz, std::string& error) {
    if (Valid(hz, q, sampleRateHz)) return true;
    char buf[160];
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz))
        std::snprintf(buf, sizeof buf, "all-pass: the sample rate %g Hz is not a rate",
                      sampleRateHz);
    else if (!(hz > 0.0 && hz < sampleRateHz / 2.0))
        std::snprintf(buf, sizeof buf,
                      "all-pass: the frequency %g Hz is not between 0 and %g Hz (half the rate)",
                      hz, sampleRateHz / 2.0);
    else
        std::snprintf(buf, sizeof buf, "all-pass: Q %g is not a positive number", q);
    error = buf;
    return false;
}

BiquadCoefficients FirstOrderAllPass(double hz, double sampleRateHz) {
    BiquadCoefficients c;
    if (!Valid(hz, 1.0, sampleRateHz)) {
        c.b0 = 1.0;
        return c;
    }
    // (1 - s/K) / (1 + s/K) with s = (1 - z^-1) / (1 + z^-1): (a + z^-1) / (1 + a z^-1).
    const double k = Warped(hz, sampleRateHz);
    const double a = (k - 1.0) / (k + 1.0);
    c.b0 = a;
    c.b1 = 1.0;
    c.a1 = -a;
    return c;
}

BiquadCoefficients SecondOrderAllPass(double hz, double q, double sampleRateHz) {
    BiquadCoefficients c;
    if (!Valid(hz, q, sampleRateHz)) {
        c.b0 = 1.0;
        return c;
    }
    const double k = Warped(hz, sampleRateHz);
    const double k2 = k * k;
    const double a0 = 1.0 + k / q + k2;
    const double d1 = 2.0 * (k2 - 1.0) / a0;
    const double d2 = (1.0 - k / q + k2) / a0;
    // The numerator is the denominator's mirror image: d2 + d1 z^-1 + z^-2.
    c.b0 = d2;
    c.b1 = d1;
    c.b2 = 1.0;
    c.a1 = -d1;
    c.a2 = -d2;
    return c;
}

double FirstOrderAllPassGroupDelaySeconds(double hz, double sampleRateHz, double atHz) {
    if (!Valid(hz, 1.0, sampleRateHz) || !(atHz >= 0.0 && atHz < sampleRateHz / 2.0))
        return std::numeric_limits<double>::quiet_NaN();
    // Analog: -d/dw of -2 atan(w / K) = 2 K / (K^2 + w^2).
    const double k = Warped(hz, sampleRateHz);
    const double w = Warped(atHz, sampleRateHz);
    const double samples = 2.0 * k / (k * k + w * w) * WarpSlope(w);
    return samples / sampleRateHz;
}

double SecondOrderAllPassGroupDelaySeconds(double hz, double q, double sampleRateHz, double atHz) {
    if (!Valid(hz, q, sampleRateHz) || !(atHz >= 0.0 && atHz < sampleRateHz / 2.0))
        return std::numeric_limits<double>::quiet_NaN();
    // Analog: -d/dw of -2 atan2(w K / Q, K^2 - w^2) = 2 (K/Q) (K^2 + w^2) /
    // ((K^2 - w^2)^2 + (w K / Q)^2).
    const double k = Warped(hz, sampleRateHz);
    const double w = Warped(atHz, sampleRateHz);
    const double b = k / q;
    const double d = k * k - w * w;
    const double samples = 2.0 * b * (k * k + w * w) / (d * d + w * w * b * b) * WarpSlope(w);
    return samples / sampleRateHz;
}

}  // namespace vqm
