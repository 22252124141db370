#include "ops/SignalPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "blocks/Bassmanunit.h"
#include "blocks/Compressionunit.h"
#include "blocks/Equnit.h"
#include "blocks/Loudnessunit.h"
#include "blocks/Mixersunit.h"
#include "blocks/Toneunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/Conversions.h"
#include "coeff/FilterDesign.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

constexpr double kHighRateLimitHz = 96000.0;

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
    constexpr double kDegreesPerRadian = 57.295779513082320876798;
    std::vector<double> deg(r.response.size());
    for (std::size_t i = 0; i < deg.size(); ++i)
        deg[i] = std::arg(r.response[i]) * kDegreesPerRadian;
    return deg;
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
    grid_.CascadeComplex(rest, ch.transfer);
    if (n == kCentreChannel || n == kSubChannel) {
        const int through = n == kCentreChannel ? kRouteCentreThroughSplit : kRouteSubThroughSplit;
        const int around = n == kCentreChannel ? kRouteCentreAroundSplit : kRouteSubAroundSplit;
        std::vector<std::complex<double>> s;
        grid_.CascadeComplex(split, s);
        const double gThrough = routeGain_[static_cast<std::size_t>(through)];
        const double gAround = routeGain_[static_cast<std::size_t>(around)];
        for (std::size_t i = 0; i < s.size(); ++i) ch.transfer[i] *= gThrough * s[i] + gAround;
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
    return ch;
}

PathResponse SignalPath::Response(int input, int output) const {
    PathResponse r;
    r.hz = grid_.Frequencies();
    r.response.assign(r.hz.size(), std::complex<double>(0.0, 0.0));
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
        for (std::size_t i = 0; i < r.response.size(); ++i) r.response[i] += g * ch.transfer[i];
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
