#include "ops/SignalPath.h"

#include <algorithm>
#include <cmath>

namespace vqm {

namespace {

void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

std::vector<double> MagnitudeDb(const PathResponse& r) {
    std::vector<double> db(r.response.size());
    for (std::size_t i = 0; i < db.size(); ++i) db[i] = 10.0 * std::log10(std::norm(r.response[i]));
    return db;
}

std::vector<double> PhaseDegrees(const PathResponse& r) {
    constexpr double kDegreesPerRadian = 57.295779513082320876798;
    std::vector<double> deg(r.response.size());
    for (std::size_t i = 0; i < deg.size(); ++i)
        deg[i] = std::arg(r.response[i]) * kDegreesPerRadian;
    return deg;
}

SignalPath::SignalPath(const TConfigDataUnit& image, double sampleRateHz,
                       const std::vector<double>& hz)
    : settings_(ReadPathSettings(image, sampleRateHz)), grid_(hz, sampleRateHz) {
    EvaluateChannels();
}

SignalPath::SignalPath(const PathSettings& settings, const std::vector<double>& hz)
    : settings_(settings), grid_(hz, settings.sampleRateHz) {
    EvaluateChannels();
}

void SignalPath::EvaluateChannels() {
    for (const PathChannel& ch : settings_.channels) {
        const std::size_t split = static_cast<std::size_t>(ch.splitCount);
        const std::vector<BiquadCoefficients> before(ch.biquads.begin(),
                                                     ch.biquads.begin() + split);
        const std::vector<BiquadCoefficients> after(ch.biquads.begin() + split, ch.biquads.end());
        std::vector<std::complex<double>> t;
        grid_.CascadeComplex(after, t);
        if (split > 0) {
            std::vector<std::complex<double>> s;
            grid_.CascadeComplex(before, s);
            const double through = Word523ToValue(ch.splitThrough);
            const double around = Word523ToValue(ch.splitAround);
            for (std::size_t i = 0; i < s.size(); ++i) t[i] *= through * s[i] + around;
        }
        const double gain = ch.ScalarGain();
        for (auto& v : t) v *= gain;
        transfer_.push_back(std::move(t));
    }
}

PathResponse SignalPath::Response(int input, int output) const {
    PathResponse r;
    r.hz = grid_.Frequencies();
    r.response.assign(r.hz.size(), std::complex<double>(0.0, 0.0));
    if (input < 1 || input > kInputMixerWordCount || output < 1 || output > kOutputCount) return r;

    for (const PathOutputWord& w : settings_.outputs[static_cast<std::size_t>(output - 1)]) {
        if (w.dapChannel == 0 || w.gain == 0) continue;
        const double g = Word523ToValue(w.gain) * settings_.InputToChannel(input, w.dapChannel);
        if (g == 0.0) continue;
        const auto& t = transfer_[static_cast<std::size_t>(w.dapChannel - 1)];
        for (std::size_t i = 0; i < r.response.size(); ++i) r.response[i] += g * t[i];
    }
    r.notModelled = settings_.NotModelled(input, output);
    r.unstable = settings_.Unstable(input, output);
    return r;
}

PathResponse SignalPath::Response(char inputLetter, char outputLetter) const {
    return Response(PathInputOfLetter(inputLetter), PathOutputOfLetter(outputLetter));
}

PathResponse CoherentSum(const std::vector<PathResponse>& paths) {
    PathResponse sum;
    if (paths.empty()) return sum;
    sum.hz = paths.front().hz;
    sum.response.assign(sum.hz.size(), std::complex<double>(0.0, 0.0));
    for (const PathResponse& p : paths) {
        for (std::size_t i = 0; i < sum.response.size() && i < p.response.size(); ++i)
            sum.response[i] += p.response[i];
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

}  // namespace vqm
