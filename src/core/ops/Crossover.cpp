/*
 * Turns a crossover design into register contents: each way's filter family and order become poles
 * of a 1 rad/s low pass, the poles become biquad rows, and the rows are placed in the way's DAP
 * channel. PlanCrossover runs that chain, adds the input mixer and output mapping registers, and
 * only reads the image. The plan it returns is either complete or refused with an error and no
 * writes. WriteCrossover then stores an accepted plan through StoreDesignWrites, and
 * CrossoverSummary describes the same plan as text, so both depend on a plan made first.
 */
#include "ops/Crossover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "blocks/Bassmanunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/AllPass.h"
#include "coeff/Conversions.h"
#include "coeff/EqText.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;
// One unit of gain in the 5.23 mixer word: 1.0 is 8388608 steps, so the smallest nonzero gain is 1
// / 8388608.
constexpr double kWordSteps = 8388608.0;  // 2^23
constexpr long long kMaxWord = (1LL << 27) - 1;
constexpr long long kMinWord = -(1LL << 27);
constexpr int kMaxOrder = 8;
constexpr double kHighRateHz = 96000.0;
constexpr int kBiquadBytes = 20;
constexpr int kWordBytes = 4;

using Complex = std::complex<double>;

// Formats with fewer than three conversions ignore the spare arguments. snprintf cuts text that
// would pass 199 characters instead of overrunning the buffer.
std::string Printf(const char* fmt, double a, double b = 0.0, double c = 0.0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

std::string Hz(double hz) { return Printf("%.6g Hz", hz); }

// The mask keeps the value to two hex digits, so the text always fits the buffer.
std::string Sub(int subaddress) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(subaddress) & 0xFFu);
    return buf;
}

// The poles lie on the unit circle in the left half plane. For order 4 the angles are 112.5 and
// 157.5 degrees, which give Q 1.307 and then 0.541, so the pairs come out by falling Q, unlike
// those of OrderPoles. The odd pole is stored with an imaginary part of exactly 0, which
// CrossoverFilterRows tests for.
std::vector<Complex> ButterworthPoles(int order) {
    std::vector<Complex> poles;
    for (int k = 0; k < order / 2; ++k) {
        const double angle = kPi * (2.0 * k + 1.0 + order) / (2.0 * order);
        const Complex p = std::polar(1.0, angle);
        poles.push_back(Complex(p.real(), std::fabs(p.imag())));
        poles.push_back(Complex(p.real(), -std::fabs(p.imag())));
    }
    if (order % 2 == 1) poles.push_back(Complex(-1.0, 0.0));
    return poles;
}

// The reverse Bessel polynomial's coefficients, constant term first:
// a_k = (2N - k)! / (2^(N - k) k! (N - k)!).
std::vector<long double> ReverseBesselCoefficients(int order) {
    // Order 2 gives 3, 3, 1, the polynomial s^2 + 3s + 3.
    std::vector<long double> a(static_cast<std::size_t>(order) + 1);
    for (int k = 0; k <= order; ++k) {
        long double v = 1.0L;
        // Multiplying only the factors from N-k+1 to 2N-k gives the ratio of the two factorials
        // without forming either one. For N = 2, k = 0 that is 3 * 4 = 12, and the division by 2^2
        // leaves 3.
        for (int i = order - k + 1; i <= 2 * order - k; ++i) v *= i;  // (2N-k)! / (N-k)!
        for (int i = 2; i <= k; ++i) v /= i;
        v /= std::pow(2.0L, order - k);
        a[static_cast<std::size_t>(k)] = v;
    }
    return a;
}

// Horner's scheme for the value and, in the same pass, the derivative; the coefficients are given
// constant term first, so the loop runs from the end.
std::complex<long double> Evaluate(const std::vector<long double>& a, std::complex<long double> s,
                                   std::complex<long double>* derivative = nullptr) {
    std::complex<long double> v = 0.0L, d = 0.0L;
    for (std::size_t k = a.size(); k-- > 0;) {
        // The derivative must be updated before the value, because it needs the value of the
        // previous step.
        d = d * s + v;
        v = v * s + a[k];
    }
    if (derivative) *derivative = d;
    return v;
}

// The roots of the polynomial: Aberth's simultaneous iteration from points on a circle of
// the roots' mean radius, then Newton steps on each root alone.
std::vector<Complex> PolynomialRoots(const std::vector<long double>& a) {
    const int n = static_cast<int>(a.size()) - 1;
    std::vector<std::complex<long double>> z(static_cast<std::size_t>(n));
    // The product of the roots' magnitudes is a[0] / a[n], so its n-th root is their geometric
    // mean. This needs a degree of at least 1 and a positive ratio, which the Bessel coefficients
    // give.
    const long double radius = std::pow(a[0] / a[static_cast<std::size_t>(n)], 1.0L / n);
    // The offset of 1.5 turns the starting points so that no two mirror each other in the real
    // axis. A mirrored start would stay mirrored through simultaneous updates of a real polynomial
    // and could hold points on the axis.
    for (int i = 0; i < n; ++i)
        z[static_cast<std::size_t>(i)] =
            std::polar(radius, static_cast<long double>(kPi) * (2.0L * i + 1.5L) / n);
    for (int iteration = 0; iteration < 500; ++iteration) {
        long double largest = 0.0L;
        for (int i = 0; i < n; ++i) {
            // A reference, so each root is moved in place and the roots after it in the same pass
            // already see its new position.
            auto& zi = z[static_cast<std::size_t>(i)];
            std::complex<long double> d;
            const std::complex<long double> v = Evaluate(a, zi, &d);
            // The point is already an exact root, so it stays where it is and does not count
            // towards the largest step.
            if (std::abs(v) == 0.0L) continue;
            const std::complex<long double> ratio = v / d;
            std::complex<long double> sum = 0.0L;
            for (int j = 0; j < n; ++j)
                if (j != i) sum += 1.0L / (zi - z[static_cast<std::size_t>(j)]);
            // The sum over the other roots pushes this one away from them, which keeps two points
            // from settling on the same root as plain Newton steps could.
            const std::complex<long double> step = ratio / (1.0L - ratio * sum);
            zi -= step;
            // The step is measured relative to the root for magnitudes above 1 and absolutely
            // below that.
            largest = std::max(largest, std::abs(step) / std::max(1.0L, std::abs(zi)));
        }
        // The limit is near the rounding of an 80-bit long double. Where rounding keeps the steps
        // larger than this, the cap of 500 passes ends the loop.
        if (largest < 1e-19L) break;
    }
    std::vector<Complex> roots;
    for (auto zi : z) {
        for (int i = 0; i < 3; ++i) {
            std::complex<long double> d;
            const std::complex<long double> v = Evaluate(a, zi, &d);
            // A zero derivative would make the Newton step divide by zero; the root is then kept
            // as the iteration left it.
            if (std::abs(d) == 0.0L) break;
            zi -= v / d;
        }
        roots.emplace_back(static_cast<double>(zi.real()), static_cast<double>(zi.imag()));
    }
    return roots;
}

// Conjugate pairs next to each other, the upper one first, by increasing Q; real poles
// last. Imaginary parts below a hair count as real.
std::vector<Complex> OrderPoles(std::vector<Complex> roots) {
    // Only the upper pole of a pair is kept and its partner is rebuilt as the exact conjugate, so
    // rounding differences between the two vanish. The input must therefore hold both poles of
    // each pair: a lower pole on its own would be dropped.
    std::vector<Complex> pairs, reals;
    for (const Complex& r : roots) {
        if (std::fabs(r.imag()) < 1e-12 * std::abs(r))
            reals.push_back(Complex(r.real(), 0.0));
        else if (r.imag() > 0)
            pairs.push_back(r);
    }
    // The compared value is |p| / -Re(p), which is 2Q. It sorts properly only for poles with a
    // negative real part.
    std::sort(pairs.begin(), pairs.end(), [](const Complex& x, const Complex& y) {
        return std::abs(x) / -x.real() < std::abs(y) / -y.real();
    });
    std::vector<Complex> out;
    for (const Complex& p : pairs) {
        out.push_back(p);
        out.push_back(std::conj(p));
    }
    out.insert(out.end(), reals.begin(), reals.end());
    return out;
}

// |H(j w)|^2 of the all-pole low pass with these poles and unity level at DC.
double PowerAt(const std::vector<Complex>& poles, double w) {
    // Each factor is |p|^2 / |jw - p|^2, which is 1 at w = 0, so the product needs no separate
    // gain.
    double power = 1.0;
    for (const Complex& p : poles) power *= std::norm(p) / std::norm(Complex(0.0, w) - p);
    return power;
}

// The raw roots are the delay-normalised filter, with a delay of 1 s at DC, and BesselDelay
// returns them unscaled. The two other norms scale all poles by one factor, which moves the
// frequency and leaves each Q alone.
std::vector<Complex> BesselPoles(int order, CrossoverFamily norm) {
    const std::vector<long double> a = ReverseBesselCoefficients(order);
    std::vector<Complex> poles = OrderPoles(PolynomialRoots(a));
    if (norm == CrossoverFamily::BesselPhase) {
        // a[0] is the product of the pole magnitudes, so this scale makes that product 1. For
        // order 2 it is 3^(-1/2) = 0.577.
        const double scale = std::pow(static_cast<double>(a[0]), -1.0 / order);
        for (Complex& p : poles) p *= scale;
    } else if (norm == CrossoverFamily::BesselMagnitude) {
        // The level falls steadily with frequency: bisect for the half-power frequency in
        // the delay-normalised filter, then move it to 1 rad/s.
        double lo = 1e-3, hi = 1e3;
        for (int i = 0; i < 200 && hi - lo > 1e-16 * hi; ++i) {
            // The geometric mean halves the bracket on a logarithmic scale, which suits a range of
            // six decades. For order 2 the search ends at about 1.3617 rad/s.
            const double mid = std::sqrt(lo * hi);
            (PowerAt(poles, mid) > 0.5 ? lo : hi) = mid;
        }
        const double w3 = 0.5 * (lo + hi);
        for (Complex& p : poles) p /= w3;
    }
    return poles;
}

const char* PassName(CrossoverPass pass) {
    switch (pass) {
        case CrossoverPass::LowPass:
            return "low pass";
        case CrossoverPass::HighPass:
            return "high pass";
        case CrossoverPass::BandPass:
            return "band pass";
    }
    return "";
}

// Undoes the prewarping: k is tan(pi * f / fs), so a normalised frequency of 1 gives back f
// itself. At 48000 Hz with f = 12000 Hz k is 1, and a normalised 2 lands at about 16916 Hz, not
// 24000, because the bilinear transform squeezes everything below half the rate.
double DigitalHz(double normalisedW, double k, double fs) {
    return fs / kPi * std::atan(normalisedW * k);
}

std::string BiquadRange(int first, int last) {
    if (first == last) return "biquad " + std::to_string(first);
    return "biquads " + std::to_string(first) + "-" + std::to_string(last);
}

// Runs of consecutive numbers are joined, so 1, 2, 3, 7 becomes "1-3, 7". The list must be
// ascending; PlanCrossover fills it in biquad order.
std::string BiquadList(const std::vector<int>& list) {
    if (list.empty()) return "none";
    std::string text;
    std::size_t i = 0;
    while (i < list.size()) {
        std::size_t j = i;
        while (j + 1 < list.size() && list[j + 1] == list[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(list[i]);
        if (j > i) text += "-" + std::to_string(list[j]);
        i = j + 1;
    }
    return text;
}

// Writes the word most significant byte first, so 0x00800000 becomes 00 80 00 00. The caller must
// leave four bytes from the given position.
void PutWord(std::vector<uint8_t>& bytes, std::size_t at, uint32_t word) {
    bytes[at] = static_cast<uint8_t>(word >> 24);
    bytes[at + 1] = static_cast<uint8_t>(word >> 16);
    bytes[at + 2] = static_cast<uint8_t>(word >> 8);
    bytes[at + 3] = static_cast<uint8_t>(word);
}

}  // namespace

std::string CrossoverFilterName(const CrossoverFilter& filter) {
    const std::string n = std::to_string(filter.order);
    switch (filter.family) {
        case CrossoverFamily::LinkwitzRiley:
            return "LR" + n;
        case CrossoverFamily::Butterworth:
            return "BW" + n;
        case CrossoverFamily::BesselPhase:
            return "Bessel " + n + " (phase)";
        case CrossoverFamily::BesselDelay:
            return "Bessel " + n + " (delay)";
        case CrossoverFamily::BesselMagnitude:
            return "Bessel " + n + " (magnitude)";
    }
    return n;
}

// The error text is set only when the order is refused; on success it keeps what it held, so
// callers start with an empty string.
bool CrossoverOrderValid(CrossoverFamily family, int order, std::string& error) {
    if (family == CrossoverFamily::LinkwitzRiley) {
        if (order == 2 || order == 4 || order == 8) return true;
        error = "a Linkwitz-Riley filter comes in orders 2, 4 and 8, not " + std::to_string(order);
        return false;
    }
    if (order >= 1 && order <= kMaxOrder) return true;
    error = std::string(family == CrossoverFamily::Butterworth ? "a Butterworth" : "a Bessel") +
            " filter comes in orders 1 to 8, not " + std::to_string(order);
    return false;
}

// An order the family does not have gives an empty list and the reason is dropped; call
// CrossoverOrderValid first to get the message.
std::vector<std::complex<double>> CrossoverPrototypePoles(CrossoverFamily family, int order) {
    std::string error;
    if (!CrossoverOrderValid(family, order, error)) return {};
    if (family == CrossoverFamily::Butterworth) return ButterworthPoles(order);
    if (family == CrossoverFamily::LinkwitzRiley) {
        // A Linkwitz-Riley filter is a Butterworth filter of half the order applied twice, so each
        // pole appears twice. LR4 gives two equal pairs of Q 0.7071, and LR2 gives two real poles
        // at -1.
        const std::vector<Complex> half = ButterworthPoles(order / 2);
        std::vector<Complex> poles;
        for (const Complex& p : half) poles.push_back(p);
        for (const Complex& p : half) poles.push_back(p);
        return OrderPoles(poles);
    }
    return BesselPoles(order, family);
}

// A biquad takes two poles and an odd order needs one more for its last pole: order 5 takes 3.
// This must agree with the number of rows CrossoverFilterRows makes, since the refusal text in
// PlanCrossover quotes it.
int CrossoverSectionCount(const CrossoverFilter& filter) {
    std::string error;
    if (!CrossoverOrderValid(filter.family, filter.order, error)) return 0;
    return (filter.order + 1) / 2;
}

// Gives one row per section: the conjugate pairs first, then joined real poles, then a first-order
// row if one real pole remains. An invalid order gives no rows. The frequency must lie between 0
// and half the rate, which PlanCrossover checks before calling, or the tangent below loses its
// meaning.
std::vector<FilterParams> CrossoverFilterRows(const CrossoverFilter& filter, bool highPass,
                                              double sampleRateHz) {
    const std::vector<Complex> poles = CrossoverPrototypePoles(filter.family, filter.order);
    std::vector<FilterParams> rows;
    const double k = std::tan(kPi * filter.hz / sampleRateHz);
    // A high pass has the poles 1 / p: the same Q, the reciprocal frequency.
    auto w = [&](double magnitude) { return highPass ? 1.0 / magnitude : magnitude; };
    std::vector<double> reals;
    for (std::size_t i = 0; i < poles.size(); ++i) {
        const Complex p = poles[i];
        // The exact comparison works because ButterworthPoles and OrderPoles both store real poles
        // with an imaginary part of exactly 0.
        if (p.imag() == 0.0) {
            reals.push_back(-p.real());
            continue;
        }
        if (p.imag() < 0.0) continue;  // the pair's lower pole
        FilterParams row;
        row.type = highPass ? FilterType::HighPass : FilterType::LowPass;
        row.frequencyHz = DigitalHz(w(std::abs(p)), k, sampleRateHz);
        // For the order 3 Butterworth pair, at 120 degrees, the real part is -0.5 and Q is 1.
        row.q = std::abs(p) / (-2.0 * p.real());
        rows.push_back(row);
    }
    // Two real poles share a section: s^2 + (r1 + r2) s + r1 r2.
    for (std::size_t i = 0; i + 1 < reals.size(); i += 2) {
        FilterParams row;
        row.type = highPass ? FilterType::HighPass : FilterType::LowPass;
        // The product r1 r2 is the section's squared frequency and r1 + r2 is frequency over Q.
        // LR2 has r1 = r2 = 1, so its single section sits at the crossover frequency with Q 0.5.
        const double w0 = std::sqrt(reals[i] * reals[i + 1]);
        row.frequencyHz = DigitalHz(w(w0), k, sampleRateHz);
        row.q = w0 / (reals[i] + reals[i + 1]);
        rows.push_back(row);
    }
    // The loop above takes real poles in twos from the front, so an unpaired one is the last.
    if (reals.size() % 2 == 1) {
        FilterParams row;
        row.type = highPass ? FilterType::HighPass1 : FilterType::LowPass1;
        row.frequencyHz = DigitalHz(w(reals.back()), k, sampleRateHz);
        rows.push_back(row);
    }
    return rows;
}

// Checks and designs the ways in order and stops at the first one that fails. For each way the
// writes are queued as input mixer, biquads, then output mapping, and ways follow each other in
// the design's order; StoreDesignWrites receives the list as it stands.
CrossoverPlan PlanCrossover(const TConfigDataUnit& image, const CrossoverDesign& design) {
    CrossoverPlan plan;
    const double fs = design.sampleRateHz;
    plan.sampleRateHz = fs;
    plan.input = design.input;
    // Ways finished before the failure are dropped too, so a refused plan cannot be applied in
    // part. The rate and input stay as they were set.
    auto refuse = [&](const std::string& message) {
        plan.ok = false;
        plan.error = message;
        plan.ways.clear();
        plan.writes.clear();
        return plan;
    };
    // Written as a negated comparison so that a NaN rate is refused as well; the second test
    // catches infinity.
    if (!(fs > 0.0) || !std::isfinite(fs))
        return refuse(Printf("the rate %g Hz is not a rate", fs));
    if (design.input < 1 || design.input > kInputMixerWordCount)
        return refuse("the input must be one of A to H");
    if (design.ways.empty()) return refuse("no way to design");
    const TMixers mixers(image);
    std::vector<int> channelsTaken;
    std::vector<char> outputsTaken;
    for (const CrossoverWay& way : design.ways) {
        CrossoverWayPlan w;
        w.way = way;
        const int n = way.dapChannel;
        // The name falls back from the given one to the output letter and then to the channel.
        // CrossoverSummary compares it with the channel text to avoid printing that twice.
        w.name = !way.name.empty() ? way.name
                 : way.output      ? std::string(1, way.output)
                                   : "DAP Ch" + std::to_string(n);
        const std::string at = "way " + w.name + " (DAP Ch" + std::to_string(n) + "): ";
        if (n < 1 || n > kEqChannelCount)
            return refuse("way " + w.name + ": the DAP channel must be 1 to 8");
        // The constants are zero-based indexes while the way's channel counts from 1, hence the +
        // 1. A rate of exactly 96 kHz still has all eight channels.
        if (fs > kHighRateHz && n >= kFirstHighRateMissingChannelIndex + 1 &&
            n <= kLastHighRateMissingChannelIndex + 1)
            return refuse(at + Printf("above 96 kHz the chip has DAP channels 1, 2 and 8 only "
                                      "(the rate is %g Hz)",
                                      fs));
        // Two ways on one channel would write the same input mixer register, and the later write
        // would replace the earlier.
        if (std::find(channelsTaken.begin(), channelsTaken.end(), n) != channelsTaken.end())
            return refuse(at + "another way already takes this channel; a channel carries one way");
        channelsTaken.push_back(n);
        int outputIndex = -1;
        // Output 0 means that the way leaves the output mapping alone: outputIndex stays -1 and no
        // output register is written.
        if (way.output != 0) {
            for (std::size_t i = 0; i < kOutputMappings.size(); ++i)
                if (kOutputMappings[i].letter == way.output) outputIndex = static_cast<int>(i);
            if (outputIndex < 0) return refuse(at + "the output must be one of S to Z");
            if (std::find(outputsTaken.begin(), outputsTaken.end(), way.output) !=
                outputsTaken.end())
                return refuse(at + "another way already takes output " +
                              std::string(1, way.output));
            outputsTaken.push_back(way.output);
        }

        // The filters' rows, high pass first.
        std::vector<FilterParams> rows;
        // Runs parallel to the rows, so every added row needs its role. CrossoverSummary looks
        // roles up by position from the way's first biquad.
        std::vector<std::string> roles;
        auto addFilter = [&](const CrossoverFilter& f, bool high) -> std::string {
            std::string error;
            if (!CrossoverOrderValid(f.family, f.order, error)) return error;
            // The negated form also refuses a NaN frequency. Half the rate itself is excluded,
            // since the prewarping tangent has its pole there.
            if (!(f.hz > 0.0 && f.hz < fs / 2.0))
                return "the " + std::string(high ? "high" : "low") + " pass frequency " + Hz(f.hz) +
                       " is not between 0 and " + Hz(fs / 2.0) + " (half the rate)";
            const std::vector<FilterParams> made = CrossoverFilterRows(f, high, fs);
            for (std::size_t i = 0; i < made.size(); ++i) {
                rows.push_back(made[i]);
                roles.push_back(CrossoverFilterName(f) + (high ? " high pass " : " low pass ") +
                                Hz(f.hz) + ", " + std::to_string(i + 1) + " of " +
                                std::to_string(made.size()));
            }
            return std::string();
        };
        std::string error;
        // Equal frequencies are refused too, and so is a NaN on either side.
        if (way.pass == CrossoverPass::BandPass && !(way.highPass.hz < way.lowPass.hz))
            return refuse(at + "a band pass needs its high pass (" + Hz(way.highPass.hz) +
                          ") below its low pass (" + Hz(way.lowPass.hz) + ")");
        if (way.pass != CrossoverPass::LowPass) error = addFilter(way.highPass, true);
        if (error.empty() && way.pass != CrossoverPass::HighPass)
            error = addFilter(way.lowPass, false);
        if (!error.empty()) return refuse(at + error);
        for (const CrossoverAllPass& ap : way.allPasses) {
            if (ap.order != 1 && ap.order != 2)
                return refuse(at + "an all-pass section is of order 1 or 2");
            // A first-order all-pass has no Q, so a valid 1.0 stands in for it and an unused value
            // in the design cannot cause a refusal.
            if (!AllPassParametersValid(ap.hz, ap.order == 1 ? 1.0 : ap.q, fs, error))
                return refuse(at + error);
            FilterParams row;
            if (ap.order == 2) {
                row.type = FilterType::AllPass;
                row.frequencyHz = ap.hz;
                row.q = ap.q;
                roles.push_back("all-pass 2nd order " + Hz(ap.hz) + Printf(" Q %.4g", ap.q));
            } else {
                row.type = FilterType::AllPass1;
                row.frequencyHz = ap.hz;
                roles.push_back("all-pass 1st order " + Hz(ap.hz));
            }
            rows.push_back(row);
        }
        const int count = static_cast<int>(rows.size());
        // LR8 on both sides of a band pass takes 4 + 4 = 8 biquads and is refused; LR8 with LR4
        // and one all-pass takes 4 + 2 + 1 = 7 and fills the channel.
        if (count > kBiquadsPerChannel) {
            std::string parts;
            if (way.pass != CrossoverPass::LowPass)
                parts += CrossoverFilterName(way.highPass) + " high pass " +
                         std::to_string(CrossoverSectionCount(way.highPass));
            if (way.pass != CrossoverPass::HighPass)
                parts += std::string(parts.empty() ? "" : ", ") + CrossoverFilterName(way.lowPass) +
                         " low pass " + std::to_string(CrossoverSectionCount(way.lowPass));
            if (!way.allPasses.empty())
                parts += ", all-pass " + std::to_string(way.allPasses.size());
            return refuse(at + "the design needs " + std::to_string(count) + " biquads (" + parts +
                          "); a channel has 7");
        }
        // A first biquad of 0 places the design at the end of the channel: two rows go to biquads
        // 6 and 7 and leave 1 to 5 free.
        w.firstBiquad = way.firstBiquad == 0 ? kBiquadsPerChannel - count + 1 : way.firstBiquad;
        w.lastBiquad = w.firstBiquad + count - 1;
        // Catches a negative start and an overrun alike: three rows from biquad 6 would end at 8.
        if (w.firstBiquad < 1 || w.lastBiquad > kBiquadsPerChannel)
            return refuse(at + "the design's " + std::to_string(count) +
                          " biquads do not fit from biquad " + std::to_string(way.firstBiquad) +
                          " (biquads 1-7)");

        // The channel: the design's rows, the other biquads as they are.
        for (int q = 1; q <= kBiquadsPerChannel; ++q) {
            FilterParams& row = w.channel.rows[static_cast<std::size_t>(q - 1)];
            if (q >= w.firstBiquad && q <= w.lastBiquad) {
                row = rows[static_cast<std::size_t>(q - w.firstBiquad)];
                continue;
            }
            w.freeBiquads.push_back(q);
            // Subaddresses are looked up with a zero-based channel and biquad, while the loop and
            // the way count from 1.
            const int sub = TEQ::BiquadSubaddress(n - 1, q - 1);
            if (image.GetRegisterSize(sub) < static_cast<uint32_t>(kBiquadBytes))
                return refuse(at + "the address map gives biquad register " + Sub(sub) +
                              " fewer than 20 bytes");
            const RegisterBytes held = image.GetRegister(sub);
            // The held coefficients enter DesignChannel as raw rows, so the result covers the
            // whole channel as it will be. These biquads are not queued for writing below.
            row.type = FilterType::Raw;
            std::copy_n(held.begin(), kBiquadBytes, row.raw.begin());
        }
        w.roles = roles;
        w.result = DesignChannel(w.channel, fs);
        if (!w.result.ok) return refuse(at + w.result.error);

        // The centre's and the sub's split: what goes around it misses biquads 1 and 2.
        if ((n == 7 || n == 8) && w.firstBiquad <= 2) {
            const BassManRoute& around = kBassManRoutes[static_cast<std::size_t>(
                n == 7 ? kRouteCentreAroundSplit : kRouteSubAroundSplit)];
            const RegisterBytes bytes = image.GetRegister(around.subaddress);
            // The size test comes first because Word523Value reads the route's word from the
            // bytes. A nonzero route only adds a note; the design is still accepted.
            if (image.GetRegisterSize(around.subaddress) >= 4 && Word523Value(bytes.data()) != 0.0)
                w.notes.push_back("biquads 1 and 2 of DAP Ch" + std::to_string(n) +
                                  " sit in the bass-management split, and its route around "
                                  "them (" +
                                  Sub(around.subaddress) +
                                  ") is not 0: that part of the signal misses the design there "
                                  "(at=3 keeps it clear)");
        }

        // Level and polarity in the input mixer word.
        const double gain = (way.invert ? -1.0 : 1.0) * std::pow(10.0, way.levelDb / 20.0);
        // The polarity is carried by the sign of the word: 0 dB gives 8388608, or 0x00800000, and
        // inverted it gives -8388608, or 0xFF800000.
        const double scaled = std::round(gain * kWordSteps);
        // This must come before the cast to an integer, which is undefined for values out of
        // range. An infinite gain from a huge level fails the comparison here too.
        if (!std::isfinite(way.levelDb) || scaled > kMaxWord || scaled < kMinWord)
            return refuse(at + Printf("a level of %+.2f dB is beyond the mixer word's range "
                                      "(at most %+.2f dB)",
                                      way.levelDb, 20.0 * std::log10(kMaxWord / kWordSteps)));
        // A zero word would mute the way and make the logarithm below infinite. The smallest
        // nonzero word is about -138.47 dB.
        if (scaled == 0.0)
            return refuse(at + Printf("a level of %+.2f dB rounds to a zero mixer word "
                                      "(at least %+.2f dB)",
                                      way.levelDb, 20.0 * std::log10(1.0 / kWordSteps)));
        const auto word = static_cast<long long>(scaled);
        // Gain and level are recomputed from the rounded word, so the summary shows what the
        // register will hold and not what was asked for.
        w.mixerGain = static_cast<double>(word) / kWordSteps;
        w.levelDb = 20.0 * std::log10(std::fabs(w.mixerGain));

        // The registers, each as long as the image's.
        const int mixSub = TMixers::InputMixerSubaddress(n);
        const uint32_t mixSize = image.GetRegisterSize(mixSub);
        if (mixSize < static_cast<uint32_t>(kInputMixerWordCount * kWordBytes))
            return refuse(at + "the address map gives input mixer register " + Sub(mixSub) +
                          " fewer than 32 bytes");
        {
            const RegisterBytes held = image.GetRegister(mixSub);
            // The write must be as long as the register, so the copy starts from the held bytes
            // and anything after the eight mixer words is kept.
            std::vector<uint8_t> bytes(held.begin(), held.begin() + mixSize);
            // All eight input words are cleared first, so the channel hears the chosen input alone
            // and earlier mixes do not remain.
            std::fill_n(bytes.begin(), kInputMixerWordCount * kWordBytes, uint8_t{0});
            // Input 3 goes to byte 8. The cast through int32_t keeps the two's complement pattern
            // of a negative gain.
            PutWord(bytes, static_cast<std::size_t>((design.input - 1) * kWordBytes),
                    static_cast<uint32_t>(static_cast<int32_t>(word)));
            plan.writes.push_back({mixSub, bytes});
        }
        for (int q = w.firstBiquad; q <= w.lastBiquad; ++q) {
            const int sub = TEQ::BiquadSubaddress(n - 1, q - 1);
            const uint32_t size = image.GetRegisterSize(sub);
            // The size check above covered only the biquads left free, so the design's own
            // registers are checked here.
            if (size < static_cast<uint32_t>(kBiquadBytes))
                return refuse(at + "the address map gives biquad register " + Sub(sub) +
                              " fewer than 20 bytes");
            const RegisterBytes held = image.GetRegister(sub);
            std::vector<uint8_t> bytes(held.begin(), held.begin() + size);
            const SectionBytes& made = w.result.rows[static_cast<std::size_t>(q - 1)].bytes;
            std::copy(made.begin(), made.end(), bytes.begin());
            plan.writes.push_back({sub, bytes});
        }
        if (outputIndex >= 0) {
            const OutputMapping& m = kOutputMappings[static_cast<std::size_t>(outputIndex)];
            const uint32_t size = image.GetRegisterSize(m.subaddress);
            if (size < static_cast<uint32_t>(m.wordCount * kWordBytes))
                return refuse(at + "the address map gives output register " + Sub(m.subaddress) +
                              " too few bytes");
            const RegisterBytes held = image.GetRegister(m.subaddress);
            std::vector<uint8_t> bytes(held.begin(), held.begin() + size);
            // Clearing every word of the mapping removes other channels that fed this output. A
            // way on DAP Ch7 then leaves 0x60800000 as the first word.
            std::fill_n(bytes.begin(), m.wordCount * kWordBytes, uint8_t{0});
            // Bits 31-28 select the channel; the gain 1.0 is 0x00800000 in the low 28 bits.
            PutWord(bytes, 0, (static_cast<uint32_t>(n - 1) << 28) | 0x00800000u);
            plan.writes.push_back({m.subaddress, bytes});
        }

        // The way's filters alone as filter text, in their biquads (so that notes name them
        // as the channel does); the biquads left for EQ are not the way's.
        ChannelDesign text;
        // The rows keep their biquad positions instead of moving to the front.
        for (int q = w.firstBiquad; q <= w.lastBiquad; ++q)
            text.rows[static_cast<std::size_t>(q - 1)] =
                w.channel.rows[static_cast<std::size_t>(q - 1)];
        w.eqText = ExportEqText(text, fs, w.eqTextNotes);
        plan.ways.push_back(w);
    }
    plan.ok = true;
    return plan;
}

// A refused plan stores nothing and gives 0. Otherwise the result is the number of registers
// stored, and a count below the plan's writes means that the sending stopped early. The bytes were
// copied from the image when the plan was made, so later changes to the same registers are
// overwritten.
std::size_t WriteCrossover(TConfigDataUnit& image, const CrossoverPlan& plan,
                           const ChangeCause& cause) {
    if (!plan.ok) return 0;
    return StoreDesignWrites(image, plan.writes, cause);
}

// A refused plan gives its error as the only line. Otherwise a header is followed, for each way,
// by one line for the way, its notes, and one line per biquad of the design.
std::vector<std::string> CrossoverSummary(const CrossoverPlan& plan) {
    std::vector<std::string> lines;
    if (!plan.ok) return {plan.error};
    lines.push_back(Printf("%g Hz rate; ", plan.sampleRateHz) + "every way takes input " +
                    std::string(1, kInputLetters[static_cast<std::size_t>(plan.input - 1)]) +
                    "; bilinear transform, prewarped at each crossover; 5.23 coefficients");
    for (const CrossoverWayPlan& w : plan.ways) {
        const CrossoverWay& way = w.way;
        std::string filter;
        if (way.pass == CrossoverPass::LowPass)
            filter = CrossoverFilterName(way.lowPass) + " low pass " + Hz(way.lowPass.hz);
        else if (way.pass == CrossoverPass::HighPass)
            filter = CrossoverFilterName(way.highPass) + " high pass " + Hz(way.highPass.hz);
        else
            filter = std::string(PassName(way.pass)) + " " + CrossoverFilterName(way.highPass) +
                     " " + Hz(way.highPass.hz) + " to " + CrossoverFilterName(way.lowPass) + " " +
                     Hz(way.lowPass.hz);
        if (!way.allPasses.empty())
            filter += " + " + std::to_string(way.allPasses.size()) + " all-pass";
        const std::string channel = "DAP Ch" + std::to_string(way.dapChannel);
        std::string line = "way " + w.name + ": " + (w.name == channel ? "" : channel + ", ") +
                           filter + " in " + BiquadRange(w.firstBiquad, w.lastBiquad) +
                           "; left for EQ: " + BiquadList(w.freeBiquads) +
                           Printf("; level %+.2f dB", w.levelDb) +
                           (w.mixerGain < 0 ? ", inverted" : "");
        line += way.output ? std::string("; output ") + way.output + " from DAP Ch" +
                                 std::to_string(way.dapChannel)
                           : std::string("; output mapping left as it is");
        lines.push_back(line);
        for (const std::string& note : w.notes) lines.push_back("  note: " + note);
        // The two lookups differ in origin: the channel's rows count from biquad 1, the roles from
        // the way's first biquad. With a design in 6 and 7, Q6 reads row 5 and role 0.
        for (int q = w.firstBiquad; q <= w.lastBiquad; ++q) {
            const FilterParams& p = w.channel.rows[static_cast<std::size_t>(q - 1)];
            const RowResult& r = w.result.rows[static_cast<std::size_t>(q - 1)];
            std::string row = "  Q" + std::to_string(q) + ": " +
                              w.roles[static_cast<std::size_t>(q - w.firstBiquad)];
            // All-pass rows get no addition here because their role already carries the frequency
            // and, for second order, the Q.
            if (p.type == FilterType::LowPass || p.type == FilterType::HighPass)
                row += Printf(" (section %.6g Hz Q %.6g)", p.frequencyHz, p.q);
            else if (p.type == FilterType::LowPass1 || p.type == FilterType::HighPass1)
                row += Printf(" (first order %.6g Hz)", p.frequencyHz);
            row += Printf("; quantised within %.2g dB", r.deviationDb);
            lines.push_back(row);
        }
    }
    return lines;
}

}  // namespace vqm
