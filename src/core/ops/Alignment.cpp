#include "ops/Alignment.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>

#include "blocks/Bassmanunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/AllPass.h"
#include "coeff/Conversions.h"
#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"
#include "coeff/MinimumPhase.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kPointsPerOctave = 48;
constexpr double kHighestRegionShare = 0.45;  // of fs: the region stays clear of fs/2
constexpr double kLowestSectionHz = 10.0;
constexpr double kLowestQ = 0.3;
constexpr double kHighestQ = 3.0;
constexpr double kStartQ = 0.7071;
constexpr int kEvaluationsPerStart = 600;

std::string Hz(double hz) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f Hz", hz);
    return buf;
}

int OutputNumber(char letter) {
    for (std::size_t i = 0; i < kOutputMappings.size(); ++i)
        if (kOutputMappings[i].letter == letter) return static_cast<int>(i) + 1;
    return 0;
}

int InputNumber(char letter) {
    for (std::size_t i = 0; i < kInputLetters.size(); ++i)
        if (kInputLetters[i] == letter) return static_cast<int>(i) + 1;
    return 0;
}

// A copy of the image's layout and bytes with no link: changes to it go nowhere.
std::unique_ptr<TConfigDataUnit> CopyOf(const TConfigDataUnit& image) {
    auto copy = std::make_unique<TConfigDataUnit>(nullptr);
    for (int i = 0; i < kSlotCount; ++i) {
        const CElements& s = image.Slot(i);
        if (s.Subaddress >= 0) copy->SetSlot(i, s.Subaddress, s.ByteCount);
    }
    for (int i = 0; i < kSlotCount; ++i) {
        const CElements& s = image.Slot(i);
        if (s.Subaddress >= 0) copy->SetRegister(s.Subaddress, s.Data.data());
    }
    return copy;
}

std::vector<uint8_t> RegisterOf(const TConfigDataUnit& image, int sub) {
    const RegisterBytes r = image.GetRegister(sub);
    return std::vector<uint8_t>(r.begin(), r.begin() + image.GetRegisterSize(sub));
}

// The input mixer register with word `input` negated (saturated at the largest 5.23
// value for the one word whose negation has none).
std::vector<uint8_t> NegatedWord(std::vector<uint8_t> reg, int input) {
    const std::size_t at = 4 * static_cast<std::size_t>(input - 1);
    const int64_t value =
        static_cast<int64_t>(std::llround(std::ldexp(Word523Value(&reg[at]), 23)));
    const int64_t negated = std::min<int64_t>(-value, (int64_t{1} << 27) - 1);
    const uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(negated));
    for (int b = 0; b < 4; ++b)
        reg[at + static_cast<std::size_t>(b)] = static_cast<uint8_t>(word >> (24 - 8 * b));
    return reg;
}

bool IsPassThrough(const BiquadCoefficients& c) {
    return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0;
}

BiquadCoefficients SectionAt(const TConfigDataUnit& image, int channel, int biquad) {
    SectionBytes bytes{};
    const RegisterBytes reg = image.GetRegister(TEQ::BiquadSubaddress(channel - 1, biquad - 1));
    std::copy_n(reg.begin(), bytes.size(), bytes.begin());
    return ReadBackSection(bytes);
}

// The last free biquads first: a crossover sits in a channel's last biquads and leaves the
// first ones for EQ, so the sections join it there and the EQ keeps its room.
std::vector<int> FreeBiquads(const TConfigDataUnit& image, int channel) {
    std::vector<int> free;
    const bool split = channel == kCentreChannel || channel == kSubChannel;
    for (int q = kBiquadsPerChannel; q >= (split ? kSplitBiquadCount + 1 : 1); --q)
        if (IsPassThrough(SectionAt(image, channel, q))) free.push_back(q);
    return free;
}

// Each point's share of lo .. hi in log frequency (summing to 1).
std::vector<double> LogWeights(const std::vector<double>& hz) {
    std::vector<double> w(hz.size(), 1.0);
    if (hz.size() >= 2) {
        for (std::size_t j = 0; j < hz.size(); ++j) {
            const double left = std::log(hz[j > 0 ? j - 1 : j]);
            const double right = std::log(hz[j + 1 < hz.size() ? j + 1 : j]);
            w[j] = 0.5 * (right - left);
        }
    }
    double sum = 0.0;
    for (double v : w) sum += v;
    for (double& v : w) v /= sum;
    return w;
}

double Flatness(const std::vector<Complex>& sum, const std::vector<double>& weights) {
    double mean = 0.0;
    std::vector<double> db(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i) {
        db[i] = 10.0 * std::log10(std::max(std::norm(sum[i]), 1e-30));
        mean += weights[i] * db[i];
    }
    double square = 0.0;
    for (std::size_t i = 0; i < sum.size(); ++i)
        square += weights[i] * (db[i] - mean) * (db[i] - mean);
    return std::sqrt(square);
}

struct SectionKind {
    int way;    // 0 or 1
    int order;  // 1 or 2
};

struct Candidate {
    bool inverted = false;
    std::vector<SectionKind> kinds;
    std::vector<double> hz, q;
    double flatness = 0.0;
};

// The search's view: the ways' predicted responses on the region's points and each
// section's response there from its parameters.
struct Problem {
    std::vector<Complex> a, b;  // the two ways
    std::vector<Complex> z1;    // e^(-j w) at each point
    std::vector<double> weights;
    int flipWay = 1;  // the way a flip of polarity inverts
    double fs = 0.0;
    double loLog2 = 0.0, hiLog2 = 0.0;  // the bounds of the sections' frequencies

    static BiquadCoefficients Design(int order, double hz, double q, double fs) {
        return order == 1 ? FirstOrderAllPass(hz, fs) : SecondOrderAllPass(hz, q, fs);
    }

    double Evaluate(bool inverted, const std::vector<SectionKind>& kinds,
                    const std::vector<double>& hz, const std::vector<double>& q,
                    std::vector<Complex>& scratch) const {
        scratch.resize(a.size());
        std::vector<BiquadCoefficients> c(kinds.size());
        for (std::size_t s = 0; s < kinds.size(); ++s)
            c[s] = Design(kinds[s].order, hz[s], q[s], fs);
        for (std::size_t i = 0; i < a.size(); ++i) {
            Complex wa = inverted && flipWay == 0 ? -a[i] : a[i];
            Complex wb = inverted && flipWay == 1 ? -b[i] : b[i];
            const Complex z = z1[i];
            for (std::size_t s = 0; s < kinds.size(); ++s) {
                const BiquadCoefficients& k = c[s];
                const Complex h = (k.b0 + z * (k.b1 + z * k.b2)) / (1.0 - z * (k.a1 + z * k.a2));
                (kinds[s].way == 0 ? wa : wb) *= h;
            }
            scratch[i] = wa + wb;
        }
        return Flatness(scratch, weights);
    }
};

// What NLopt's objective needs: the problem, the candidate's polarity and kinds, and
// room for its parameters and the sum.
struct SearchCall {
    const Problem* problem;
    bool inverted;
    const std::vector<SectionKind>* kinds;
    std::vector<double> hz, q;
    std::vector<Complex> scratch;
};

double Objective(unsigned n, const double* x, double*, void* data) {
    auto* call = static_cast<SearchCall*>(data);
    const auto& kinds = *call->kinds;
    unsigned at = 0;
    for (std::size_t s = 0; s < kinds.size() && at < n; ++s) {
        call->hz[s] = std::exp2(x[at++]);
        call->q[s] = kinds[s].order == 2 && at < n ? std::exp2(x[at++]) : 1.0;
    }
    return call->problem->Evaluate(call->inverted, kinds, call->hz, call->q, call->scratch);
}

// The best parameters for one polarity and set of section kinds, from every start of
// the grid (each section's frequency at the region's low end, middle and high end).
Candidate Search(const Problem& problem, bool inverted, const std::vector<SectionKind>& kinds,
                 double loHz, double midHz, double hiHz) {
    Candidate best;
    best.inverted = inverted;
    best.kinds = kinds;
    best.hz.assign(kinds.size(), midHz);
    best.q.assign(kinds.size(), 1.0);
    std::vector<Complex> scratch;
    if (kinds.empty()) {
        best.flatness = problem.Evaluate(inverted, kinds, best.hz, best.q, scratch);
        return best;
    }
    std::vector<double> lower, upper;
    for (const SectionKind& k : kinds) {
        lower.push_back(problem.loLog2);
        upper.push_back(problem.hiLog2);
        if (k.order == 2) {
            lower.push_back(std::log2(kLowestQ));
            upper.push_back(std::log2(kHighestQ));
        }
    }
    const unsigned dim = static_cast<unsigned>(lower.size());
    const double starts[3] = {std::log2(loHz), std::log2(midHz), std::log2(hiHz)};
    std::size_t combinations = 1;
    for (std::size_t s = 0; s < kinds.size(); ++s) combinations *= 3;
    best.flatness = HUGE_VAL;
    SearchCall call{&problem,
                    inverted,
                    &kinds,
                    std::vector<double>(kinds.size()),
                    std::vector<double>(kinds.size()),
                    {}};
    for (std::size_t combination = 0; combination < combinations; ++combination) {
        std::vector<double> x;
        std::size_t digits = combination;
        for (const SectionKind& k : kinds) {
            x.push_back(std::clamp(starts[digits % 3], problem.loLog2, problem.hiLog2));
            digits /= 3;
            if (k.order == 2) x.push_back(std::log2(kStartQ));
        }
        nlopt_opt opt = nlopt_create(NLOPT_LN_SBPLX, dim);
        nlopt_set_lower_bounds(opt, lower.data());
        nlopt_set_upper_bounds(opt, upper.data());
        nlopt_set_min_objective(opt, &Objective, &call);
        std::vector<double> step(dim, 0.5);
        nlopt_set_initial_step(opt, step.data());
        nlopt_set_xtol_abs1(opt, 1e-4);
        nlopt_set_ftol_abs(opt, 1e-7);
        nlopt_set_maxeval(opt, kEvaluationsPerStart);
        double value = HUGE_VAL;
        const nlopt_result rc = nlopt_optimize(opt, x.data(), &value);
        nlopt_destroy(opt);
        if (rc < 0 || !std::isfinite(value) || !(value < best.flatness)) continue;
        best.flatness = value;
        unsigned at = 0;
        for (std::size_t s = 0; s < kinds.size(); ++s) {
            best.hz[s] = std::exp2(x[at++]);
            best.q[s] = kinds[s].order == 2 ? std::exp2(x[at++]) : 0.0;
        }
    }
    return best;
}

// Every multiset of section kinds of size 1..most, each way holding at most its free
// biquads; kinds in a fixed order, so the enumeration is the same on every run.
void Shapes(int most, const int freeOnWay[2], std::vector<std::vector<SectionKind>>& out) {
    const SectionKind all[4] = {{0, 1}, {0, 2}, {1, 1}, {1, 2}};
    std::vector<std::vector<SectionKind>> level = {{}};
    std::vector<std::vector<int>> lastIndex = {{-1}};
    for (int size = 1; size <= most; ++size) {
        std::vector<std::vector<SectionKind>> next;
        std::vector<std::vector<int>> nextLast;
        for (std::size_t i = 0; i < level.size(); ++i) {
            for (int k = std::max(0, lastIndex[i][0]); k < 4; ++k) {
                std::vector<SectionKind> shape = level[i];
                shape.push_back(all[k]);
                int onWay[2] = {0, 0};
                for (const SectionKind& s : shape) ++onWay[s.way];
                if (onWay[0] > freeOnWay[0] || onWay[1] > freeOnWay[1]) continue;
                next.push_back(shape);
                nextLast.push_back({k});
            }
        }
        for (const auto& s : next) out.push_back(s);
        level = next;
        lastIndex = nextLast;
    }
}

struct Way {
    char output = 0;
    int outputNumber = 0;
    int channel = 0;
    FrequencyResponse driver;  // with phase
    std::vector<int> free;
};

}  // namespace

AlignmentResult AlignWays(const TConfigDataUnit& image, double fs, char input,
                          const std::vector<AlignmentWay>& ways, const AlignmentOptions& options) {
    AlignmentResult result;
    auto fail = [&result](const std::string& error) {
        result = AlignmentResult{};
        result.error = error;
        return result;
    };
    if (!(fs > 0.0)) return fail("no sample rate");
    const int inputNumber = InputNumber(input);
    if (inputNumber == 0) return fail(std::string("no serial input ") + input + " (A..H)");
    if (ways.size() != 2) return fail("the alignment takes two ways");
    if (options.maxSections < 0 || options.maxSections > kMaxAlignmentSections)
        return fail("all-pass sections: 0 to " + std::to_string(kMaxAlignmentSections));

    const TMixers mixers(image);
    Way w[2];
    for (int i = 0; i < 2; ++i) {
        w[i].output = ways[static_cast<std::size_t>(i)].output;
        w[i].outputNumber = OutputNumber(w[i].output);
        if (w[i].outputNumber == 0)
            return fail(std::string("no PWM output ") + w[i].output + " (S..Z)");
        std::vector<int> channels;
        for (const OutputWordRoute& r : mixers.OutputRoutes(w[i].outputNumber))
            if (r.dapChannel > 0 && r.gain != 0.0 &&
                std::find(channels.begin(), channels.end(), r.dapChannel) == channels.end())
                channels.push_back(r.dapChannel);
        if (channels.size() != 1)
            return fail(std::string("output ") + w[i].output +
                        (channels.empty() ? " is mapped from no DAP channel"
                                          : " is mapped from more than one DAP channel") +
                        ": the alignment works on one DAP channel a way");
        w[i].channel = channels.front();
        const FrequencyResponse& m = ways[static_cast<std::size_t>(i)].measured;
        if (m.Empty()) return fail(std::string("output ") + w[i].output + ": no measurement");
        const DriverResponse d = DriverResponseOf(m, fs);
        w[i].driver = d.response;
        if (!d.note.empty())
            result.notes.push_back(std::string("output ") + w[i].output + ": " + d.note);
        w[i].free = FreeBiquads(image, w[i].channel);
    }
    if (w[0].output == w[1].output) return fail("the two ways are the same output");
    if (w[0].channel == w[1].channel)
        return fail(std::string("outputs ") + w[0].output + " and " + w[1].output +
                    " are mapped from the same DAP channel");

    // The span both measurements cover, below the region's limit.
    const double spanLo = std::max(w[0].driver.hz.front(), w[1].driver.hz.front());
    const double spanHi =
        std::min({w[0].driver.hz.back(), w[1].driver.hz.back(), kHighestRegionShare * fs});
    if (!(spanLo < spanHi)) return fail("the measurements share no frequencies below 0.45 fs");
    result.hz = LogFrequencies(spanLo, spanHi, kPointsPerOctave);
    const SignalPath wide(image, fs, result.hz);
    PathResponse before[2];
    for (int i = 0; i < 2; ++i) {
        before[i] = AcousticResponse(wide.Response(inputNumber, w[i].outputNumber), w[i].driver);
        double loudest = 0.0;
        for (const Complex& v : before[i].response) loudest = std::max(loudest, std::abs(v));
        if (!(loudest > 0.0))
            return fail(std::string("no signal reaches output ") + w[i].output + " from input " +
                        input);
    }

    // The region.
    if (options.loHz > 0.0 || options.hiHz > 0.0) {
        if (!(options.loHz > 0.0 && options.loHz < options.hiHz))
            return fail("the region needs 0 < LO < HI");
        if (options.loHz < spanLo || options.hiHz > spanHi)
            return fail("the region " + Hz(options.loHz) + " .. " + Hz(options.hiHz) +
                        " is not inside what both measurements cover below 0.45 fs (" + Hz(spanLo) +
                        " .. " + Hz(spanHi) + ")");
        result.loHz = options.loHz;
        result.hiHz = options.hiHz;
    } else {
        const std::vector<double> a = MagnitudeDb(before[0]);
        const std::vector<double> b = MagnitudeDb(before[1]);
        double bestLevel = -HUGE_VAL;
        for (std::size_t i = 0; i + 1 < result.hz.size(); ++i) {
            const double d0 = a[i] - b[i], d1 = a[i + 1] - b[i + 1];
            if (!std::isfinite(d0) || !std::isfinite(d1) || (d0 > 0.0) == (d1 > 0.0)) continue;
            const double t = d0 == d1 ? 0.0 : d0 / (d0 - d1);
            const double level = std::max(a[i], b[i]);
            if (level <= bestLevel) continue;
            bestLevel = level;
            result.crossoverHz = result.hz[i] * std::pow(result.hz[i + 1] / result.hz[i], t);
        }
        if (result.crossoverHz == 0.0)
            return fail("the ways' levels do not cross between " + Hz(spanLo) + " and " +
                        Hz(spanHi) + "; name the region");
        result.loHz = std::max(spanLo, result.crossoverHz / 2.0);
        result.hiHz = std::min(spanHi, result.crossoverHz * 2.0);
    }

    // The region's points and the ways on them.
    const std::vector<double> regionHz = LogFrequencies(result.loHz, result.hiHz, kPointsPerOctave);
    const SignalPath region(image, fs, regionHz);
    Problem problem;
    problem.fs = fs;
    problem.weights = LogWeights(regionHz);
    problem.a =
        AcousticResponse(region.Response(inputNumber, w[0].outputNumber), w[0].driver).response;
    problem.b =
        AcousticResponse(region.Response(inputNumber, w[1].outputNumber), w[1].driver).response;
    for (double f : regionHz) problem.z1.push_back(std::polar(1.0, -2.0 * kPi * f / fs));
    problem.loLog2 = std::log2(std::max(kLowestSectionHz, result.loHz / 4.0));
    problem.hiLog2 = std::log2(std::min(kHighestRegionShare * fs, result.hiHz * 4.0));

    // Which way's polarity is offered: the one louder at the region's top, when its sign
    // inverts it exactly.
    const int high = std::abs(problem.a.back()) > std::abs(problem.b.back()) ? 0 : 1;
    const int highSub = TMixers::InputMixerSubaddress(w[high].channel);
    const std::vector<uint8_t> flipped = NegatedWord(RegisterOf(image, highSub), inputNumber);
    bool polarity = options.allowPolarity;
    if (polarity) {
        auto copy = CopyOf(image);
        copy->SetRegister(highSub, flipped);
        const PathResponse original = region.Response(inputNumber, w[high].outputNumber);
        const PathResponse inverted =
            SignalPath(*copy, fs, regionHz).Response(inputNumber, w[high].outputNumber);
        double worst = 0.0, scale = 0.0;
        for (std::size_t i = 0; i < original.response.size(); ++i) {
            worst = std::max(worst, std::abs(inverted.response[i] + original.response[i]));
            scale = std::max(scale, std::abs(original.response[i]));
        }
        if (!(worst <= 1e-9 * scale)) {
            polarity = false;
            result.notes.push_back(std::string("the polarity of output ") + w[high].output +
                                   " is not offered: input " + input + " reaches DAP channel " +
                                   std::to_string(w[high].channel) +
                                   " by more than its input mixer word");
        }
    }

    problem.flipWay = high;

    const double midHz = std::sqrt(result.loHz * result.hiHz);
    const int freeOnWay[2] = {static_cast<int>(w[0].free.size()),
                              static_cast<int>(w[1].free.size())};
    std::vector<std::vector<SectionKind>> shapes = {{}};
    Shapes(options.maxSections, freeOnWay, shapes);
    Candidate chosen = Search(problem, false, {}, result.loHz, midHz, result.hiHz);
    for (const auto& kinds : shapes) {
        for (bool inverted : {false, true}) {
            if ((kinds.empty() && !inverted) || (inverted && !polarity)) continue;
            const Candidate c = Search(problem, inverted, kinds, result.loHz, midHz, result.hiHz);
            // Shapes come in growing size: a bigger one must earn its sections.
            const double margin = kWorthASectionDb * (static_cast<double>(c.kinds.size()) -
                                                      static_cast<double>(chosen.kinds.size()));
            if (c.flatness < chosen.flatness - std::max(0.0, margin)) chosen = c;
        }
    }

    // The chosen sections as the chip holds them, in the ways' free biquads in order.
    auto changed = CopyOf(image);
    std::size_t used[2] = {0, 0};
    for (std::size_t s = 0; s < chosen.kinds.size(); ++s) {
        const SectionKind& k = chosen.kinds[s];
        AllPassSection section;
        section.output = w[k.way].output;
        section.dapChannel = w[k.way].channel;
        section.biquad = w[k.way].free[used[k.way]++];
        section.order = k.order;
        section.hz = chosen.hz[s];
        section.q = k.order == 2 ? chosen.q[s] : 0.0;
        QuantisedSection quantised;
        std::string error;
        if (!QuantiseSection(Problem::Design(k.order, section.hz, chosen.q[s], fs), fs, quantised,
                             error))
            return fail("the all-pass section at " + Hz(section.hz) +
                        " does not fit the chip: " + error);
        section.coefficients = quantised.readBack;
        const int sub = TEQ::BiquadSubaddress(section.dapChannel - 1, section.biquad - 1);
        changed->SetRegister(sub,
                             std::vector<uint8_t>(quantised.bytes.begin(), quantised.bytes.end()));
        result.sections.push_back(section);
    }
    if (chosen.inverted) {
        changed->SetRegister(highSub, flipped);
        result.inverted = true;
        result.invertedOutput = w[high].output;
    }

    // Before and after through the signal path, after on the changed registers.
    const SignalPath wideAfter(*changed, fs, result.hz);
    const SignalPath regionAfter(*changed, fs, regionHz);
    PathResponse after[2], regionBefore[2], regionNow[2];
    for (int i = 0; i < 2; ++i) {
        after[i] =
            AcousticResponse(wideAfter.Response(inputNumber, w[i].outputNumber), w[i].driver);
        regionBefore[i] =
            AcousticResponse(region.Response(inputNumber, w[i].outputNumber), w[i].driver);
        regionNow[i] =
            AcousticResponse(regionAfter.Response(inputNumber, w[i].outputNumber), w[i].driver);
    }
    result.before = CoherentSum({before[0], before[1]});
    result.powerSumDb = PowerSumDb({before[0], before[1]});
    result.flatnessBeforeDb =
        Flatness(CoherentSum({regionBefore[0], regionBefore[1]}).response, problem.weights);
    result.flatnessAfterDb =
        Flatness(CoherentSum({regionNow[0], regionNow[1]}).response, problem.weights);
    if (!(result.flatnessAfterDb < result.flatnessBeforeDb)) {
        result.sections.clear();
        result.inverted = false;
        result.invertedOutput = 0;
        result.after = result.before;
        result.flatnessAfterDb = result.flatnessBeforeDb;
        result.notes.push_back(
            "no polarity and no all-pass section makes the sum flatter: nothing to change");
        result.ok = true;
        return result;
    }
    result.after = CoherentSum({after[0], after[1]});
    // A channel that feeds other outputs too changes them as well: say which.
    for (int i = 0; i < 2; ++i) {
        const bool touched =
            std::any_of(result.sections.begin(), result.sections.end(),
                        [&](const AllPassSection& s) { return s.output == w[i].output; }) ||
            (result.inverted && i == high);
        if (!touched) continue;
        for (int p = 1; p <= kOutputCount; ++p) {
            if (p == w[0].outputNumber || p == w[1].outputNumber) continue;
            for (const OutputWordRoute& r : mixers.OutputRoutes(p)) {
                if (r.dapChannel != w[i].channel || r.gain == 0.0) continue;
                result.notes.push_back("DAP channel " + std::to_string(w[i].channel) +
                                       " also feeds output " +
                                       kOutputMappings[static_cast<std::size_t>(p - 1)].letter +
                                       ", which the changes reach too");
                break;
            }
        }
    }
    for (const AllPassSection& section : result.sections) {
        const int sub = TEQ::BiquadSubaddress(section.dapChannel - 1, section.biquad - 1);
        result.writes.push_back({sub, RegisterOf(*changed, sub)});
    }
    if (result.inverted) result.writes.push_back({highSub, flipped});
    result.ok = true;
    return result;
}

bool WriteAlignment(TConfigDataUnit& image, const AlignmentResult& result,
                    const ChangeCause& cause) {
    if (!result.ok) return false;
    return StoreDesignWrites(image, result.writes, cause) == result.writes.size();
}

}  // namespace vqm
