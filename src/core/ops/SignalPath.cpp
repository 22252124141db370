/*
 * Evaluates path settings as complex frequency responses and turns those into levels, phases,
 * delays and time responses. ChannelTransfer works out a channel's filters and scalar gains once
 * and caches them; Response weights them by the gains into and out of the channel and adds them
 * up. The free functions take the resulting PathResponse values. Group delay and phase unwrapping
 * use the derivative when there is one and otherwise depend on the grid's spacing. The time
 * response needs the half-bin grid that TimeResponseFrequencies makes.
 */
#include "ops/SignalPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "coeff/Fft.h"
#include "coeff/MinimumPhase.h"

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegreesPerRadian = 180.0 / kPi;

void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

// Uses the squared magnitude: a gain of 0.5 gives 10 log10(0.25) = -6.02 dB. A zero response gives
// minus infinity.
std::vector<double> MagnitudeDb(const PathResponse& r) {
    std::vector<double> db(r.response.size());
    for (std::size_t i = 0; i < db.size(); ++i) db[i] = 10.0 * std::log10(std::norm(r.response[i]));
    return db;
}

std::vector<double> PhaseDegrees(const PathResponse& r) {
    std::vector<double> deg(r.response.size());
    for (std::size_t i = 0; i < deg.size(); ++i)
        deg[i] = std::arg(r.response[i]) * kDegreesPerRadian;
    return deg;
}

namespace {

bool HasDerivative(const PathResponse& r) {
    return !r.derivative.empty() && r.derivative.size() == r.response.size();
}

// -Im(H'/H) at one point; NaN where H = 0.
double AnalyticGroupDelay(const PathResponse& r, std::size_t i) {
    if (r.response[i] == std::complex<double>(0.0, 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    // H'/H is the derivative of ln H over angular frequency and its imaginary part the slope of
    // the phase, so the result is in seconds and needs no unwrapping.
    return -(r.derivative[i] / r.response[i]).imag();
}

}  // namespace

// Picks for each point the turn nearest to an expected phase. With a derivative the expectation
// follows the mean group delay of the interval, so a step may exceed half a turn; without one it
// is the previous phase, which holds only for steps below 180 degrees.
std::vector<double> UnwrappedPhaseDegrees(const PathResponse& r) {
    const std::size_t n = std::min(r.hz.size(), r.response.size());
    std::vector<double> out(n);
    if (n == 0) return out;
    const bool analytic = HasDerivative(r);
    double previous = std::arg(r.response[0]);
    double previousTau = analytic ? AnalyticGroupDelay(r, 0) : 0.0;
    out[0] = previous * kDegreesPerRadian;
    for (std::size_t i = 1; i < n; ++i) {
        // A zero has no phase, so the last one is held and stays the reference for the next point.
        if (r.response[i] == std::complex<double>(0.0, 0.0)) {
            out[i] = previous * kDegreesPerRadian;
            continue;
        }
        double expected = previous;
        const double tau = analytic ? AnalyticGroupDelay(r, i) : 0.0;
        // A mean delay of 1 ms over a step of 100 Hz lowers the expectation by 0.63 rad, or 36
        // degrees.
        if (analytic && std::isfinite(tau) && std::isfinite(previousTau))
            expected -= kTwoPi * (r.hz[i] - r.hz[i - 1]) * 0.5 * (tau + previousTau);
        const double wrapped = std::arg(r.response[i]);
        // With -200 degrees expected and 170 wrapped, -370 / 360 rounds to -1 and the phase
        // becomes -190.
        const double phase = wrapped + kTwoPi * std::round((expected - wrapped) / kTwoPi);
        out[i] = phase * kDegreesPerRadian;
        previous = phase;
        previousTau = tau;
    }
    return out;
}

// A pure delay contributes -360 * f * delay degrees, which is added back here: 90 degrees for 1 ms
// at 250 Hz.
std::vector<double> PhaseWithoutDelayDegrees(const PathResponse& r, double delaySeconds) {
    std::vector<double> out = UnwrappedPhaseDegrees(r);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += 360.0 * r.hz[i] * delaySeconds;
    return out;
}

// Fits a line to the unwrapped phase in the band and turns its slope into a delay. On false,
// delaySeconds is left as it was: fewer than two points carry a phase, or they span no width.
bool BestFitDelaySeconds(const PathResponse& r, double loHz, double hiHz, double& delaySeconds) {
    const std::vector<double> phase = UnwrappedPhaseDegrees(r);
    std::vector<std::size_t> idx;
    for (std::size_t i = 0; i < phase.size(); ++i)
        if (r.hz[i] >= loHz && r.hz[i] <= hiHz && r.response[i] != std::complex<double>(0.0, 0.0))
            idx.push_back(i);
    if (idx.size() < 2) return false;
    // Weighted least squares of phase = a + b f; the weights are half the distance between
    // a point's neighbours in the band.
    double sw = 0.0, sf = 0.0, sp = 0.0;
    std::vector<double> w(idx.size());
    for (std::size_t j = 0; j < idx.size(); ++j) {
        const double left = r.hz[idx[j > 0 ? j - 1 : j]];
        const double right = r.hz[idx[j + 1 < idx.size() ? j + 1 : j]];
        // Points at 100, 200 and 400 Hz get 50, 150 and 100, so a densely sampled part of the band
        // does not dominate the fit.
        w[j] = 0.5 * (right - left);
        sw += w[j];
        sf += w[j] * r.hz[idx[j]];
        sp += w[j] * phase[idx[j]];
    }
    const double meanF = sf / sw;
    const double meanP = sp / sw;
    double sff = 0.0, sfp = 0.0;
    for (std::size_t j = 0; j < idx.size(); ++j) {
        const double df = r.hz[idx[j]] - meanF;
        sff += w[j] * df * df;
        sfp += w[j] * df * (phase[idx[j]] - meanP);
    }
    // The negated test also catches the NaN that arises when all points share one frequency and
    // the weights sum to 0.
    if (!(sff > 0.0)) return false;
    // A slope of -0.36 degrees per Hz is a delay of 1 ms.
    delaySeconds = -(sfp / sff) / 360.0;
    return true;
}

std::vector<double> WrapDegrees(const std::vector<double>& degrees) {
    std::vector<double> out(degrees.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Takes off the nearest whole number of turns: 190 becomes -170. 540 comes out as -180,
        // which the next line turns into 180 so that a half turn has one form.
        double d = std::remainder(degrees[i], 360.0);
        if (d == -180.0) d = 180.0;
        out[i] = d;
    }
    return out;
}

// Without a derivative, takes the slope of the unwrapped phase between a point's neighbours,
// one-sided at the ends. Entries are NaN where the response is 0, and throughout when there is
// neither a derivative nor a second point.
std::vector<double> GroupDelaySeconds(const PathResponse& r) {
    const std::size_t n = std::min(r.hz.size(), r.response.size());
    std::vector<double> out(n, std::numeric_limits<double>::quiet_NaN());
    if (HasDerivative(r)) {
        for (std::size_t i = 0; i < n; ++i) out[i] = AnalyticGroupDelay(r, i);
        return out;
    }
    if (n < 2) return out;
    const std::vector<double> phase = UnwrappedPhaseDegrees(r);
    for (std::size_t i = 0; i < n; ++i) {
        if (r.response[i] == std::complex<double>(0.0, 0.0)) continue;
        const std::size_t a = i > 0 ? i - 1 : i;
        const std::size_t b = i + 1 < n ? i + 1 : i;
        out[i] = -(phase[b] - phase[a]) / (360.0 * (r.hz[b] - r.hz[a]));
    }
    return out;
}

SignalPath::SignalPath(const TConfigDataUnit& image, double sampleRateHz,
                       const std::vector<double>& hz, bool withDerivative)
    : settings_(ReadPathSettings(image, sampleRateHz)),
      grid_(hz, sampleRateHz),
      withDerivative_(withDerivative),
      transfer_(settings_.channels.size()) {}

SignalPath::SignalPath(const PathSettings& settings, const std::vector<double>& hz,
                       bool withDerivative)
    : settings_(settings),
      grid_(hz, settings.sampleRateHz),
      withDerivative_(withDerivative),
      transfer_(settings_.channels.size()) {}

// Gives the part of a path that depends on neither input nor output. It is built on first use and
// kept, although the method is const, so calls on one object from several threads need a lock
// outside.
const SignalPath::Transfer& SignalPath::ChannelTransfer(int n) const {
    std::optional<Transfer>& slot = transfer_[static_cast<std::size_t>(n - 1)];
    if (slot) return *slot;
    {
        const PathChannel& ch = settings_.channels[static_cast<std::size_t>(n - 1)];
        const auto split = static_cast<std::ptrdiff_t>(ch.splitCount);
        const std::vector<BiquadCoefficients> before(ch.biquads.begin(),
                                                     ch.biquads.begin() + split);
        const std::vector<BiquadCoefficients> after(ch.biquads.begin() + split, ch.biquads.end());
        Transfer t;
        if (withDerivative_)
            grid_.CascadeComplex(after, t.response, t.derivative);
        else
            grid_.CascadeComplex(after, t.response);
        if (split > 0) {
            std::vector<std::complex<double>> s, ds;
            if (withDerivative_)
                grid_.CascadeComplex(before, s, ds);
            else
                grid_.CascadeComplex(before, s);
            const double through = Word523ToValue(ch.splitThrough);
            const double around = Word523ToValue(ch.splitAround);
            // (through S + around) R, and its derivative by the product rule.
            for (std::size_t i = 0; i < s.size(); ++i) {
                const std::complex<double> weighted = through * s[i] + around;
                // The derivative must be updated before the response, as the product rule needs
                // the old t.response[i].
                if (withDerivative_)
                    t.derivative[i] = through * ds[i] * t.response[i] + weighted * t.derivative[i];
                t.response[i] *= weighted;
            }
        }
        const double gain = ch.ScalarGain();
        for (auto& v : t.response) v *= gain;
        for (auto& v : t.derivative) v *= gain;
        slot = std::move(t);
    }
    return *slot;
}

// Adds the ways from input to output, one per output word: word gain * input-to-channel gain *
// channel transfer. Numbers outside 1..8, which include the 0 of an unknown letter, give zeros on
// the full grid.
PathResponse SignalPath::Response(int input, int output) const {
    PathResponse r;
    r.hz = grid_.Frequencies();
    r.response.assign(r.hz.size(), std::complex<double>(0.0, 0.0));
    if (withDerivative_) r.derivative.assign(r.hz.size(), std::complex<double>(0.0, 0.0));
    if (input < 1 || input > kInputMixerWordCount || output < 1 || output > kOutputCount) return r;

    for (const PathOutputWord& w : settings_.outputs[static_cast<std::size_t>(output - 1)]) {
        if (w.dapChannel == 0 || w.gain == 0) continue;
        const double g = Word523ToValue(w.gain) * settings_.InputToChannel(input, w.dapChannel);
        // Spares the cascade of a channel that this input does not reach.
        if (g == 0.0) continue;
        const Transfer& t = ChannelTransfer(w.dapChannel);
        for (std::size_t i = 0; i < r.response.size(); ++i) {
            r.response[i] += g * t.response[i];
            if (withDerivative_) r.derivative[i] += g * t.derivative[i];
        }
    }
    r.notModelled = settings_.NotModelled(input, output);
    r.unstable = settings_.Unstable(input, output);
    return r;
}

PathResponse SignalPath::Response(char inputLetter, char outputLetter) const {
    return Response(PathInputOfLetter(inputLetter), PathOutputOfLetter(outputLetter));
}

// Adds complex values, so phase differences cancel or reinforce. The frequencies are the first
// path's; the others must be on the same grid, since only sizes are compared.
PathResponse CoherentSum(const std::vector<PathResponse>& paths) {
    PathResponse sum;
    if (paths.empty()) return sum;
    sum.hz = paths.front().hz;
    sum.response.assign(sum.hz.size(), std::complex<double>(0.0, 0.0));
    // The sum has a derivative only when every way has one.
    bool analytic = true;
    for (const PathResponse& p : paths)
        analytic &= HasDerivative(p) && p.hz.size() == sum.hz.size();
    if (analytic) sum.derivative.assign(sum.hz.size(), std::complex<double>(0.0, 0.0));
    for (const PathResponse& p : paths) {
        for (std::size_t i = 0; i < sum.response.size() && i < p.response.size(); ++i)
            sum.response[i] += p.response[i];
        if (analytic)
            for (std::size_t i = 0; i < sum.derivative.size(); ++i)
                sum.derivative[i] += p.derivative[i];
        for (const std::string& s : p.notModelled) AddOnce(sum.notModelled, s);
        sum.unstable |= p.unstable;
    }
    return sum;
}

// Adds powers without regard to phase: two paths at 0 dB give 3.01 dB, where CoherentSum gives
// 6.02 dB if they are in phase.
std::vector<double> PowerSumDb(const std::vector<PathResponse>& paths) {
    if (paths.empty()) return {};
    std::vector<double> power(paths.front().response.size(), 0.0);
    for (const PathResponse& p : paths)
        for (std::size_t i = 0; i < power.size() && i < p.response.size(); ++i)
            power[i] += std::norm(p.response[i]);
    for (double& v : power) v = 10.0 * std::log10(v);
    return power;
}

PathResponse AcousticResponse(const PathResponse& path, const FrequencyResponse& driver) {
    PathResponse out = path;
    std::vector<std::complex<double>> dDriver;
    const std::vector<std::complex<double>> d = ComplexResponseAt(driver, path.hz, dDriver);
    const bool analytic = HasDerivative(path);
    // The copy may have brought along a derivative whose size does not fit; it is dropped because
    // it is not updated below.
    if (!analytic) out.derivative.clear();
    for (std::size_t i = 0; i < out.response.size() && i < d.size(); ++i) {
        if (analytic) out.derivative[i] = path.derivative[i] * d[i] + path.response[i] * dDriver[i];
        out.response[i] = path.response[i] * d[i];
    }
    return out;
}

// 48000 Hz and 0.5 s need 24000 samples and give 32768. The cap at 2^30 keeps the integer cast in
// range, and a NaN or non-positive argument gives the minimum of 2.
std::size_t TimeResponseLength(double fs, double seconds) {
    if (!(fs > 0.0) || !(seconds > 0.0)) return 2;
    const double samples = std::min(std::ceil(fs * seconds), 1073741824.0);
    return std::max<std::size_t>(2, NextPowerOfTwo(static_cast<std::size_t>(samples)));
}

// Places the points at odd multiples of half a bin: 48000 Hz and length 8 give 3000, 9000, 15000
// and 21000 Hz, so neither 0 Hz nor half the rate is on the grid.
std::vector<double> TimeResponseFrequencies(double fs, std::size_t length) {
    std::vector<double> hz;
    if (!(fs > 0.0) || length < 2 || !IsPowerOfTwo(length)) return hz;
    hz.resize(length / 2);
    for (std::size_t k = 0; k < hz.size(); ++k)
        hz[k] = (static_cast<double>(k) + 0.5) * fs / static_cast<double>(length);
    return hz;
}

// Gets the impulse response by an inverse transform and the step as its running sum. r must lie on
// the grid of TimeResponseFrequencies for the same fs, and lead must be below half the length;
// otherwise the result comes back empty.
TimeResponse TimeResponses(const PathResponse& r, double fs, std::size_t lead) {
    TimeResponse t;
    const std::size_t half = r.response.size();
    const std::size_t length = 2 * half;
    if (half == 0 || r.hz.size() != half || !IsPowerOfTwo(length) || !(fs > 0.0) || lead >= half)
        return t;
    const double bin = fs / static_cast<double>(length);
    if (std::fabs(r.hz.front() - 0.5 * bin) > 1e-9 * bin ||
        std::fabs(r.hz.back() - (static_cast<double>(half) - 0.5) * bin) > 1e-6 * bin)
        return t;
    // Bins k >= length/2 are the negative frequencies -(length - k - 1/2) bin: the conjugates.
    std::vector<std::complex<double>> x(length);
    for (std::size_t k = 0; k < half; ++k) {
        x[k] = r.response[k];
        // With length 8, bin 0 at +0.5 pairs with bin 7 at -0.5; this symmetry is what makes the
        // impulse real.
        x[length - 1 - k] = std::conj(r.response[k]);
    }
    InverseFft(x);
    // Undo the half-bin shift: h[n] = e^(j pi n / length) * x[n].
    std::vector<double> h(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double a = kPi * static_cast<double>(n) / static_cast<double>(length);
        h[n] = (x[n] * std::complex<double>(std::cos(a), std::sin(a))).real();
    }
    t.sampleRate = fs;
    t.firstSample = -static_cast<int>(lead);
    // On a half-bin grid h changes sign after length samples. With length 8 and lead 2 the output
    // is -h[6], -h[7], then h[0] to h[5], for times -2 to 5.
    t.impulse.reserve(length);
    // Times before 0 came back negated at the end.
    for (std::size_t i = 0; i < lead; ++i) t.impulse.push_back(-h[length - lead + i]);
    for (std::size_t n = 0; n + lead < length; ++n) t.impulse.push_back(h[n]);
    t.step.resize(t.impulse.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < t.impulse.size(); ++i) {
        // The sum starts with the lead samples, so what comes before time 0 is already in the
        // step's value there.
        sum += t.impulse[i];
        t.step[i] = sum;
    }
    return t;
}

}  // namespace vqm
