#include "ops/SignalPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "blocks/Bassmanunit.h"
#include "blocks/Compressionunit.h"
#include "blocks/Equnit.h"
#include "blocks/Loudnessunit.h"
#include "blocks/Mixersunit.h"
#include "blocks/Toneunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/Conversions.h"
#include "coeff/Fft.h"
#include "coeff/FilterDesign.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

constexpr double kHighRateLimitHz = 96000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegreesPerRadian = 180.0 / kPi;

std::string Named(const std::string& what, int subaddress) {
    char sub[8];
    std::snprintf(sub, sizeof sub, "0x%02X", static_cast<unsigned>(subaddress));
    return what + " (" + sub + ")";
}

std::string ChannelName(int n) { return "DAP Ch" + std::to_string(n); }

void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool ChannelExists(int n, bool highRate) {
    return !highRate || n < kFirstHighRateDroppedChannel || n > kLastHighRateDroppedChannel;
}

}  // namespace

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
    return -(r.derivative[i] / r.response[i]).imag();
}

}  // namespace

std::vector<double> UnwrappedPhaseDegrees(const PathResponse& r) {
    const std::size_t n = std::min(r.hz.size(), r.response.size());
    std::vector<double> out(n);
    if (n == 0) return out;
    const bool analytic = HasDerivative(r);
    double previous = std::arg(r.response[0]);
    double previousTau = analytic ? AnalyticGroupDelay(r, 0) : 0.0;
    out[0] = previous * kDegreesPerRadian;
    for (std::size_t i = 1; i < n; ++i) {
        if (r.response[i] == std::complex<double>(0.0, 0.0)) {
            out[i] = previous * kDegreesPerRadian;
            continue;
        }
        double expected = previous;
        const double tau = analytic ? AnalyticGroupDelay(r, i) : 0.0;
        if (analytic && std::isfinite(tau) && std::isfinite(previousTau))
            expected -= kTwoPi * (r.hz[i] - r.hz[i - 1]) * 0.5 * (tau + previousTau);
        const double wrapped = std::arg(r.response[i]);
        const double phase = wrapped + kTwoPi * std::round((expected - wrapped) / kTwoPi);
        out[i] = phase * kDegreesPerRadian;
        previous = phase;
        previousTau = tau;
    }
    return out;
}

std::vector<double> PhaseWithoutDelayDegrees(const PathResponse& r, double delaySeconds) {
    std::vector<double> out = UnwrappedPhaseDegrees(r);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += 360.0 * r.hz[i] * delaySeconds;
    return out;
}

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
    if (!(sff > 0.0)) return false;
    delaySeconds = -(sfp / sff) / 360.0;
    return true;
}

std::vector<double> WrapDegrees(const std::vector<double>& degrees) {
    std::vector<double> out(degrees.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        double d = std::remainder(degrees[i], 360.0);
        if (d == -180.0) d = 180.0;
        out[i] = d;
    }
    return out;
}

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
                       const std::vector<double>& hz)
    : grid_(hz, sampleRateHz), highRate_(sampleRateHz > kHighRateLimitHz) {
    const TMixers mixers(image);
    inputGain_.assign(kMixerChannelCount, std::vector<double>(kInputMixerWordCount, 0.0));
    for (int n = 1; n <= kMixerChannelCount; ++n)
        for (int k = 1; k <= kInputMixerWordCount; ++k)
            inputGain_[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k - 1)] =
                mixers.InputGain(n, k);
    for (int i = 0; i < kBassManRouteCount; ++i) routeGain_.push_back(RouteGainIn(image, i));
    loudnessOn_ = LoudnessOnIn(image);
    for (int n = 1; n <= kEqChannelCount; ++n) channels_.push_back(EvaluateChannel(image, n));
    for (int p = 1; p <= kOutputCount; ++p) {
        std::vector<Word> words;
        std::vector<std::string> notes;
        const OutputMapping& m = kOutputMappings[static_cast<std::size_t>(p - 1)];
        for (const OutputWordRoute& r : mixers.OutputRoutes(p)) {
            words.push_back({r.dapChannel, r.gain});
            if (r.dapChannel == 0 && r.gain != 0.0)
                AddOnce(notes, Named(std::string("PWM output ") + m.letter +
                                         " word selecting no DAP channel",
                                     m.subaddress));
        }
        outputs_.push_back(words);
        outputNotes_.push_back(notes);
    }
}

SignalPath::Channel SignalPath::EvaluateChannel(const TConfigDataUnit& image, int n) const {
    Channel ch;
    std::vector<BiquadCoefficients> split, rest;
    for (int q = 1; q <= kBiquadsPerChannel; ++q) {
        SectionBytes bytes{};
        const RegisterBytes reg = image.GetRegister(TEQ::BiquadSubaddress(n - 1, q - 1));
        std::copy_n(reg.begin(), bytes.size(), bytes.begin());
        const BiquadCoefficients c = ReadBackSection(bytes);
        ch.unstable |= IsUnstableBiquad(c);
        const bool splitChannel = n == kCentreChannel || n == kSubChannel;
        (splitChannel && q <= kSplitBiquadCount ? split : rest).push_back(c);
    }
    grid_.CascadeComplex(rest, ch.transfer, ch.derivative);
    if (n == kCentreChannel || n == kSubChannel) {
        const int through = n == kCentreChannel ? kRouteCentreThroughSplit : kRouteSubThroughSplit;
        const int around = n == kCentreChannel ? kRouteCentreAroundSplit : kRouteSubAroundSplit;
        std::vector<std::complex<double>> s, ds;
        grid_.CascadeComplex(split, s, ds);
        const double gThrough = routeGain_[static_cast<std::size_t>(through)];
        const double gAround = routeGain_[static_cast<std::size_t>(around)];
        // (gThrough S + gAround) R, and its derivative by the product rule.
        for (std::size_t i = 0; i < s.size(); ++i) {
            const std::complex<double> weighted = gThrough * s[i] + gAround;
            ch.derivative[i] = gThrough * ds[i] * ch.transfer[i] + weighted * ch.derivative[i];
            ch.transfer[i] *= weighted;
        }
    }

    // Scalar stages: tone and compressor path gains, volumes, mute.
    double gain = 1.0;
    const int toneSub = TTone::BypassSubaddress(n);
    const RegisterBytes tone = image.GetRegister(toneSub);
    const double toneAround = Word523Value(tone.data());
    const double toneThrough = Word523Value(tone.data() + 4);
    if (toneThrough != 0.0) AddOnce(ch.notModelled, Named(ChannelName(n) + " tone", toneSub));
    gain *= toneAround + toneThrough;
    if (loudnessOn_)
        AddOnce(ch.notModelled, Named("loudness of every DAP channel", kLoudnessGSubaddress));
    const int drcSub = DrcPathGainSubaddress(n);
    const RegisterBytes drc = image.GetRegister(drcSub);
    const double drcDirect = Word523Value(drc.data());
    const double drcCompressed = Word523Value(drc.data() + 4);
    if (drcCompressed != 0.0)
        AddOnce(ch.notModelled, Named(ChannelName(n) + " compressor", drcSub));
    gain *= drcDirect + drcCompressed;
    gain *= TVolume::StepGain(VolumeStepOf(image, TVolume::ChannelSubaddress(n)));
    gain *= TVolume::StepGain(VolumeStepOf(image, kMasterVolumeSubaddress));
    if (ChannelMutedIn(image, n)) gain = 0.0;
    for (auto& v : ch.transfer) v *= gain;
    for (auto& v : ch.derivative) v *= gain;
    return ch;
}

PathResponse SignalPath::Response(int input, int output) const {
    PathResponse r;
    r.hz = grid_.Frequencies();
    r.response.assign(r.hz.size(), std::complex<double>(0.0, 0.0));
    r.derivative.assign(r.hz.size(), std::complex<double>(0.0, 0.0));
    if (input < 1 || input > kInputMixerWordCount || output < 1 || output > kOutputCount) return r;

    // What reaches each DAP channel's processing from this input.
    std::vector<double> ipmix(kMixerChannelCount);
    for (int n = 1; n <= kMixerChannelCount; ++n)
        ipmix[static_cast<std::size_t>(n - 1)] =
            ChannelExists(n, highRate_)
                ? inputGain_[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(input - 1)]
                : 0.0;
    auto route = [this](int i) { return routeGain_[static_cast<std::size_t>(i)]; };
    auto mix = [&ipmix](int n) { return ipmix[static_cast<std::size_t>(n - 1)]; };
    std::vector<double> x = ipmix;
    for (int n : {kMainLeftChannel, kMainRightChannel})
        x[static_cast<std::size_t>(n - 1)] += route(kRouteCentreToMains) * mix(kCentreChannel) +
                                              route(kRouteSubToMains) * mix(kSubChannel);
    x[static_cast<std::size_t>(kSubChannel - 1)] +=
        route(kRouteMainLeftToSub) * mix(kMainLeftChannel) +
        route(kRouteMainRightToSub) * mix(kMainRightChannel);

    for (const Word& w : outputs_[static_cast<std::size_t>(output - 1)]) {
        if (w.dapChannel == 0 || w.gain == 0.0) continue;
        const double g = w.gain * x[static_cast<std::size_t>(w.dapChannel - 1)];
        if (g == 0.0) continue;
        const Channel& ch = channels_[static_cast<std::size_t>(w.dapChannel - 1)];
        for (std::size_t i = 0; i < r.response.size(); ++i) {
            r.response[i] += g * ch.transfer[i];
            r.derivative[i] += g * ch.derivative[i];
        }
        for (const std::string& s : ch.notModelled) AddOnce(r.notModelled, s);
        r.unstable |= ch.unstable;
    }
    for (const std::string& s : outputNotes_[static_cast<std::size_t>(output - 1)])
        AddOnce(r.notModelled, s);
    return r;
}

PathResponse SignalPath::Response(char inputLetter, char outputLetter) const {
    int input = 0;
    int output = 0;
    for (std::size_t i = 0; i < kInputLetters.size(); ++i)
        if (kInputLetters[i] == inputLetter) input = static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < kOutputMappings.size(); ++i)
        if (kOutputMappings[i].letter == outputLetter) output = static_cast<int>(i) + 1;
    return Response(input, output);
}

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

std::vector<double> PowerSumDb(const std::vector<PathResponse>& paths) {
    if (paths.empty()) return {};
    std::vector<double> power(paths.front().response.size(), 0.0);
    for (const PathResponse& p : paths)
        for (std::size_t i = 0; i < power.size() && i < p.response.size(); ++i)
            power[i] += std::norm(p.response[i]);
    for (double& v : power) v = 10.0 * std::log10(v);
    return power;
}

std::size_t TimeResponseLength(double fs, double seconds) {
    if (!(fs > 0.0) || !(seconds > 0.0)) return 2;
    const double samples = std::min(std::ceil(fs * seconds), 1073741824.0);
    return std::max<std::size_t>(2, NextPowerOfTwo(static_cast<std::size_t>(samples)));
}

std::vector<double> TimeResponseFrequencies(double fs, std::size_t length) {
    std::vector<double> hz;
    if (!(fs > 0.0) || length < 2 || !IsPowerOfTwo(length)) return hz;
    hz.resize(length / 2);
    for (std::size_t k = 0; k < hz.size(); ++k)
        hz[k] = (static_cast<double>(k) + 0.5) * fs / static_cast<double>(length);
    return hz;
}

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
    t.impulse.reserve(length);
    // Times before 0 came back negated at the end.
    for (std::size_t i = 0; i < lead; ++i) t.impulse.push_back(-h[length - lead + i]);
    for (std::size_t n = 0; n + lead < length; ++n) t.impulse.push_back(h[n]);
    t.step.resize(t.impulse.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < t.impulse.size(); ++i) {
        sum += t.impulse[i];
        t.step[i] = sum;
    }
    return t;
}

}  // namespace vqm
