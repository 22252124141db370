#include "coeff/MinimumPhase.h"

#include <algorithm>
#include <cmath>

#include "coeff/Fft.h"
#include "coeff/Measurement.h"

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kNepersPerDecibel = 0.11512925464970228420;             // ln(10) / 20
constexpr double kDecibelsPerOctaveOfAmplitude = 6.0205999132796239042;  // 20 log10(2)
constexpr double kEndBandOctaves = 1.0 / 3.0;
constexpr double kLargestSlopeDbPerOctave = 48.0;
constexpr double kSnapDbPerOctave = 0.5;
constexpr double kDeepestExtensionDb = 160.0;
constexpr double kBinsPerLowestFrequency = 32.0;
constexpr std::size_t kFewestPoints = std::size_t{1} << 14;
constexpr std::size_t kMostPoints = std::size_t{1} << 21;

// The least-squares slope in dB per octave of the points within the outer third of an
// octave at one end (0 with fewer than two points there), clamped.
double EndSlope(const FrequencyResponse& r, bool low) {
    const double edge = low ? r.hz.front() : r.hz.back();
    double su = 0.0, sd = 0.0, suu = 0.0, sud = 0.0;
    int n = 0;
    for (std::size_t i = 0; i < r.hz.size(); ++i) {
        const double u = std::log2(r.hz[i] / edge);
        if (std::fabs(u) > kEndBandOctaves) continue;
        su += u;
        sd += r.db[i];
        suu += u * u;
        sud += u * r.db[i];
        ++n;
    }
    if (n < 2) return 0.0;
    const double den = n * suu - su * su;
    if (!(den > 0.0)) return 0.0;
    const double slope = (n * sud - su * sd) / den;
    return std::clamp(slope, -kLargestSlopeDbPerOctave, kLargestSlopeDbPerOctave);
}

double Extended(double endDb, double slope, double octaves) {
    const double db = endDb + slope * octaves;
    return std::max(db, endDb - kDeepestExtensionDb);
}

}  // namespace

FrequencyResponse WithMinimumPhase(const FrequencyResponse& magnitude, double topHz) {
    FrequencyResponse out = magnitude;
    out.phase.clear();
    if (magnitude.Empty() || magnitude.db.size() != magnitude.hz.size()) return out;
    const double lo = magnitude.hz.front();
    const double hi = magnitude.hz.back();
    const double top = std::max(topHz > 0.0 ? topHz : 0.0, hi);
    const double wanted = std::ceil(2.0 * kBinsPerLowestFrequency * top / lo);
    const std::size_t n =
        std::clamp(NextPowerOfTwo(static_cast<std::size_t>(std::min(wanted, double(kMostPoints)))),
                   kFewestPoints, kMostPoints);
    const double bin = 2.0 * top / static_cast<double>(n);

    // A roll-off within half a dB per octave of a whole multiple of 6 is taken to be on its
    // way to it: below their lowest corner, filters and drivers fall at whole multiples
    // of 6 dB per octave, and a measured end still a little short of that (11.9 for a
    // 2nd-order high pass an octave and a half below its corner) would otherwise leave a
    // phase error falling off only as 1 / f.
    double slopeLo = EndSlope(magnitude, true);
    const double whole =
        kDecibelsPerOctaveOfAmplitude * std::round(slopeLo / kDecibelsPerOctaveOfAmplitude);
    if (std::fabs(slopeLo - whole) < kSnapDbPerOctave) slopeLo = whole;
    const double slopeHi = EndSlope(magnitude, false);
    const double loDb = magnitude.db.front();
    const double hiDb = magnitude.db.back();
    // The low-end roll-off continues to DC as |H| ~ f^power. That part is taken out of the
    // transform as the factor |1 - z^-1|^power = (2 sin(pi f / rate))^power, whose
    // minimum phase is known exactly: power * (90 - 180 f / rate) degrees. What is left
    // is finite at DC; transforming a level that keeps falling towards DC on a finite
    // grid would stop the fall at the first bin, which shifts the phase near the data's
    // low end by about power * 90 * (bin / f) degrees.
    const double rate = 2.0 * top;
    const double power = slopeLo / kDecibelsPerOctaveOfAmplitude;
    const double loNepers = loDb * kNepersPerDecibel;
    std::vector<double> hz(n / 2 + 1);
    for (std::size_t k = 0; k < hz.size(); ++k) hz[k] = static_cast<double>(k) * bin;
    const std::vector<double> inside = InterpolateDb(magnitude, hz);
    std::vector<std::complex<double>> x(n);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const double f = hz[k];
        double nepers = 0.0;
        if (k == 0) {
            // The limit at DC of the level less the factor taken out.
            nepers = loNepers - power * std::log(2.0 * kPi * lo / rate);
        } else {
            if (f < lo)
                nepers = loNepers + power * std::log(f / lo);
            else if (f > hi)
                nepers = Extended(hiDb, slopeHi, std::log2(f / hi)) * kNepersPerDecibel;
            else
                nepers = inside[k] * kNepersPerDecibel;
            nepers -= power * std::log(2.0 * std::sin(kPi * f / rate));
        }
        x[k] = nepers;
        if (k > 0 && k < n / 2) x[n - k] = x[k];
    }
    InverseFft(x);
    // The minimum-phase cepstrum: the even cepstrum folded onto n > 0.
    for (std::size_t k = 1; k < n / 2; ++k) x[k] = 2.0 * x[k].real();
    x[0] = x[0].real();
    x[n / 2] = x[n / 2].real();
    for (std::size_t k = n / 2 + 1; k < n; ++k) x[k] = 0.0;
    Fft(x);
    out.phase.resize(magnitude.hz.size());
    for (std::size_t i = 0; i < magnitude.hz.size(); ++i) {
        const double position = magnitude.hz[i] / bin;
        const std::size_t k = std::min(static_cast<std::size_t>(position), n / 2 - 1);
        const double t = position - static_cast<double>(k);
        out.phase[i] = ((1.0 - t) * x[k].imag() + t * x[k + 1].imag()) * kDegreesPerRadian +
                       power * (90.0 - 180.0 * magnitude.hz[i] / rate);
    }
    return out;
}

DriverResponse DriverResponseOf(const FrequencyResponse& measured, double sampleRateHz) {
    DriverResponse d;
    if (!measured.phase.empty() && measured.phase.size() == measured.hz.size()) {
        d.response = measured;
        return d;
    }
    d.response = WithMinimumPhase(measured, 0.5 * sampleRateHz);
    d.minimumPhase = true;
    d.note =
        "the measurement has no phase: its minimum phase, computed from the magnitude, is "
        "used (no time of flight in it)";
    return d;
}

std::vector<std::complex<double>> ComplexResponseAt(const FrequencyResponse& r,
                                                    const std::vector<double>& hz) {
    std::vector<std::complex<double>> unused;
    return ComplexResponseAt(r, hz, unused);
}

std::vector<std::complex<double>> ComplexResponseAt(const FrequencyResponse& r,
                                                    const std::vector<double>& hz,
                                                    std::vector<std::complex<double>>& derivative) {
    std::vector<std::complex<double>> out(hz.size());
    derivative.assign(hz.size(), std::complex<double>(0.0, 0.0));
    if (r.Empty() || r.phase.size() != r.hz.size() || r.db.size() != r.hz.size()) return out;
    const std::size_t n = r.hz.size();
    // The phase unwrapped; the other curves ride on the reader's log-frequency
    // interpolation as "levels".
    FrequencyResponse phase, levelSlope, phaseSlope;
    phase.hz = levelSlope.hz = phaseSlope.hz = r.hz;
    phase.db.resize(n);
    phase.db[0] = r.phase[0];
    for (std::size_t i = 1; i < n; ++i)
        phase.db[i] = phase.db[i - 1] + std::remainder(r.phase[i] - phase.db[i - 1], 360.0);
    levelSlope.db.assign(n, 0.0);
    phaseSlope.db.assign(n, 0.0);
    if (n > 1) {
        std::vector<double> segLevel(n - 1), segPhase(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double dw = 2.0 * kPi * (r.hz[i + 1] - r.hz[i]);
            segLevel[i] = (r.db[i + 1] - r.db[i]) * kNepersPerDecibel / dw;
            segPhase[i] = (phase.db[i + 1] - phase.db[i]) / kDegreesPerRadian / dw;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t a = i > 0 ? i - 1 : 0;
            const std::size_t b = i + 1 < n ? i : n - 2;
            levelSlope.db[i] = 0.5 * (segLevel[a] + segLevel[b]);
            phaseSlope.db[i] = 0.5 * (segPhase[a] + segPhase[b]);
        }
    }
    const std::vector<double> db = InterpolateDb(r, hz);
    const std::vector<double> deg = InterpolateDb(phase, hz);
    const std::vector<double> dLevel = InterpolateDb(levelSlope, hz);
    const std::vector<double> dPhase = InterpolateDb(phaseSlope, hz);
    for (std::size_t i = 0; i < hz.size(); ++i) {
        out[i] = std::polar(std::pow(10.0, db[i] / 20.0), deg[i] / kDegreesPerRadian);
        const bool inside = hz[i] >= r.hz.front() && hz[i] <= r.hz.back();
        if (inside) derivative[i] = out[i] * std::complex<double>(dLevel[i], dPhase[i]);
    }
    return out;
}

}  // namespace vqm
