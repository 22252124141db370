#include "coeff/FilterDesign.h"

#include <cmath>
#include <utility>
#include <complex>
#include <cstdio>

#include "coeff/Conversions.h"
#include "coeff/ResponseEngine.h"

namespace vqm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSteps = 8388608.0;  // 2^23: one 5.23 step is 1 / kSteps
constexpr long long kMaxWord = (1LL << 27) - 1;
constexpr long long kMinWord = -(1LL << 27);
// A rounding trim larger than this means the design itself is ill-conditioned; the
// nearest rounding is kept then and the deviation shows what it costs.
constexpr long long kMaxTrimSteps = 64;
constexpr double kDeviationFloorDb = -30.0;
constexpr double kButterworthQ = 0.70710678118654752440;

struct TypeInfo {
    FilterType type;
    const char* name;
    const char* token;
    bool frequency, gain, q;
};

const TypeInfo kTypes[] = {
    {FilterType::Off, "Off (pass)", "OFF", false, false, false},
    {FilterType::Peak, "Peak", "PK", true, true, true},
    {FilterType::LowShelf, "Low shelf", "LS", true, true, true},
    {FilterType::HighShelf, "High shelf", "HS", true, true, true},
    {FilterType::LowPass, "Low pass", "LPQ", true, false, true},
    {FilterType::HighPass, "High pass", "HPQ", true, false, true},
    {FilterType::LowPass1, "Low pass 1st order", "LP1", true, false, false},
    {FilterType::HighPass1, "High pass 1st order", "HP1", true, false, false},
    {FilterType::Notch, "Notch", "NO", true, false, true},
    {FilterType::BandPass, "Band pass", "BP", true, false, true},
    {FilterType::AllPass, "All pass", "AP", true, false, true},
    {FilterType::LinkwitzRileyLowPass, "LR 24 dB low pass", "LR24LP", true, false, false},
    {FilterType::LinkwitzRileyHighPass, "LR 24 dB high pass", "LR24HP", true, false, false},
    {FilterType::ButterworthLowPass, "Butterworth low pass", "BWLP", true, false, false},
    {FilterType::ButterworthHighPass, "Butterworth high pass", "BWHP", true, false, false},
    {FilterType::Raw, "Raw", "RAW", false, false, false},
    {FilterType::Continued, "(continued)", "CONT", false, false, false},
};

const TypeInfo& Info(FilterType type) {
    for (const TypeInfo& t : kTypes)
        if (t.type == type) return t;
    return kTypes[0];
}

std::string Format(const char* fmt, double a, double b = 0.0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Cookbook sections come as b0 b1 b2 over a0 a1 a2 (denominator a0 + a1 z^-1 + a2 z^-2);
// the chip's a1 a2 carry the opposite sign.
BiquadCoefficients Chip(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0};
}

BiquadCoefficients SecondOrderPass(bool high, double w0, double q) {
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    if (high) return Chip((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    return Chip((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

BiquadCoefficients FirstOrderPass(bool high, double w0) {
    const double k = std::tan(w0 / 2.0);
    const double a1 = (1.0 - k) / (1.0 + k);  // already in the chip's sense
    if (high) return {1.0 / (1.0 + k), -1.0 / (1.0 + k), 0.0, a1, 0.0};
    return {k / (1.0 + k), k / (1.0 + k), 0.0, a1, 0.0};
}

BiquadCoefficients Shelf(bool high, double w0, double gainDb, double q) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double root = 2.0 * std::sqrt(a) * alpha;
    if (!high)
        return Chip(a * ((a + 1) - (a - 1) * c + root), 2 * a * ((a - 1) - (a + 1) * c),
                    a * ((a + 1) - (a - 1) * c - root), (a + 1) + (a - 1) * c + root,
                    -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - root);
    return Chip(a * ((a + 1) + (a - 1) * c + root), -2 * a * ((a - 1) + (a + 1) * c),
                a * ((a + 1) + (a - 1) * c - root), (a + 1) - (a - 1) * c + root,
                2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - root);
}

// The Q of each second-order section of a Butterworth filter of that order; an odd
// order adds one first-order section.
std::vector<double> ButterworthQs(int order) {
    std::vector<double> qs;
    for (int k = 1; k <= order / 2; ++k) {
        const double angle = order % 2 == 0 ? (2.0 * k - 1.0) * kPi / (2.0 * order)
                                            : k * kPi / order;
        qs.push_back(1.0 / (2.0 * std::cos(angle)));
    }
    return qs;
}


// The points the deviation is judged at: 20 Hz .. fs/2, log-spaced, evaluated by the
// response engine on a grid made once per design rather than once per candidate rounding.
constexpr int kDeviationPoints = 600;
struct DeviationGrid {
    ResponseGrid grid;
};

DeviationGrid MakeGrid(double fs) {
    DeviationGrid g;
    const double lo = std::log(20.0);
    const double hi = std::log(fs / 2.0);
    if (!(hi > lo)) return g;
    std::vector<double> hz;
    hz.reserve(kDeviationPoints + 1);
    for (int k = 0; k <= kDeviationPoints; ++k) {
        // The last point stays a hair below fs/2, where low passes are exactly zero.
        hz.push_back(std::exp(lo + (hi - lo) * k / kDeviationPoints) * (k == kDeviationPoints ? 0.9999 : 1.0));
    }
    g.grid = ResponseGrid(hz, fs);
    return g;
}

std::vector<double> GridLevels(const DeviationGrid& g, const std::vector<BiquadCoefficients>& sections) {
    std::vector<double> out;
    g.grid.CascadeDb(sections, out);
    return out;
}

double LargestDifference(const std::vector<double>& reference, const std::vector<double>& actual) {
    double worst = 0.0;
    for (std::size_t k = 0; k < reference.size(); ++k) {
        if (!(reference[k] > kDeviationFloorDb)) continue;
        const double d = std::isfinite(actual[k]) ? std::fabs(actual[k] - reference[k]) : 1e9;
        worst = std::max(worst, d);
    }
    return worst;
}

bool QuantiseOnGrid(const BiquadCoefficients& ideal, const DeviationGrid& grid, QuantisedSection& out,
                    std::string& error);

}  // namespace

SectionBytes PassThroughBytes() {
    SectionBytes b{};
    b[1] = 0x80;
    return b;
}

const char* FilterTypeName(FilterType type) { return Info(type).name; }
const char* FilterTypeToken(FilterType type) { return Info(type).token; }

bool FilterTypeFromToken(const std::string& token, FilterType& type) {
    for (const TypeInfo& t : kTypes) {
        if (token == t.token) {
            type = t.type;
            return true;
        }
    }
    return false;
}

const std::vector<FilterType>& SelectableFilterTypes() {
    static const std::vector<FilterType> types = [] {
        std::vector<FilterType> v;
        for (const TypeInfo& t : kTypes)
            if (t.type != FilterType::Continued) v.push_back(t.type);
        return v;
    }();
    return types;
}

bool TypeUsesGain(FilterType type) { return Info(type).gain; }
bool TypeUsesQ(FilterType type) { return Info(type).q; }
bool TypeUsesFrequency(FilterType type) { return Info(type).frequency; }

int SectionCount(const FilterParams& p) {
    switch (p.type) {
        case FilterType::LinkwitzRileyLowPass:
        case FilterType::LinkwitzRileyHighPass:
            return 2;
        case FilterType::ButterworthLowPass:
        case FilterType::ButterworthHighPass:
            return p.order >= 3 ? 2 : 1;
        default:
            return 1;
    }
}

double ShelfMidpointFromCorner(FilterType type, double cornerHz, double gainDb) {
    const double factor = std::pow(10.0, gainDb / 80.0);
    return type == FilterType::HighShelf ? cornerHz / factor : cornerHz * factor;
}

double ShelfCornerFromMidpoint(FilterType type, double midpointHz, double gainDb) {
    const double factor = std::pow(10.0, gainDb / 80.0);
    return type == FilterType::HighShelf ? midpointHz * factor : midpointHz / factor;
}

double ShelfQFromSlope(double gainDb, double slope) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double inner = (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0;
    if (!(slope > 0.0) || !(inner > 0.0)) return 0.0;  // no real shelf: refused later
    return 1.0 / std::sqrt(inner);
}

double QFromBandwidthOctaves(double octaves, double frequencyHz, double sampleRateHz) {
    const double w0 = 2.0 * kPi * frequencyHz / sampleRateHz;
    const double s = std::sin(w0);
    const double x = std::log(2.0) / 2.0 * octaves * w0 / s;
    return 1.0 / (2.0 * std::sinh(x));
}

namespace {
const std::pair<TextNotation, const char*> kNotationTokens[] = {
    {TextNotation::Auto, "AUTO"},          {TextNotation::Corner, "CORNER"},
    {TextNotation::FixedSlope, "FIXEDSLOPE"}, {TextNotation::CornerSlope, "CORNERSLOPE"},
    {TextNotation::NoQ, "NOQ"},            {TextNotation::Bandwidth, "BW"},
};
}  // namespace

const char* TextNotationToken(TextNotation notation) {
    for (const auto& [n, token] : kNotationTokens)
        if (n == notation) return token;
    return "AUTO";
}

bool TextNotationFromToken(const std::string& token, TextNotation& notation) {
    for (const auto& [n, t] : kNotationTokens)
        if (token == t) {
            notation = n;
            return true;
        }
    return false;
}

double BandwidthOctavesFromQ(double q, double frequencyHz, double sampleRateHz) {
    const double w0 = 2.0 * kPi * frequencyHz / sampleRateHz;
    const double s = std::sin(w0);
    return std::asinh(1.0 / (2.0 * q)) * 2.0 / std::log(2.0) * s / w0;
}

bool DesignFilter(const FilterParams& p, double fs, std::vector<BiquadCoefficients>& sections,
                  std::string& error) {
    sections.clear();
    if (p.type == FilterType::Raw) {
        sections.push_back(ReadBackSection(p.raw));
        return true;
    }
    if (p.type == FilterType::Off || p.type == FilterType::Continued || !p.on) {
        sections.push_back({1.0, 0.0, 0.0, 0.0, 0.0});
        return true;
    }
    if (!(fs > 0.0) || !std::isfinite(fs)) {
        error = "no sample rate to design for";
        return false;
    }
    if (!(p.frequencyHz > 0.0 && p.frequencyHz < fs / 2.0)) {
        error = Format("the frequency %g Hz is not between 0 and half the sample rate (%g Hz)",
                       p.frequencyHz, fs / 2.0);
        return false;
    }
    if (TypeUsesGain(p.type) && !(std::fabs(p.gainDb) <= 30.0)) {
        error = Format("the gain %g dB is outside -30 .. +30 dB", p.gainDb);
        return false;
    }
    double q = p.q;
    const bool shelf = p.type == FilterType::LowShelf || p.type == FilterType::HighShelf;
    if (shelf && p.shelfSlope > 0.0) {
        q = ShelfQFromSlope(p.gainDb, p.shelfSlope);
        if (!(q > 0.0)) {
            error = Format("a shelf of %g dB cannot have the slope S = %g", p.gainDb, p.shelfSlope);
            return false;
        }
    }
    if (TypeUsesQ(p.type) && !(q > 0.0 && q <= 100.0)) {
        error = Format("Q %g is not between 0 and 100", q);
        return false;
    }
    const double w0 = 2.0 * kPi * p.frequencyHz / fs;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    switch (p.type) {
        case FilterType::Peak: {
            const double a = std::pow(10.0, p.gainDb / 40.0);
            sections.push_back(
                Chip(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a));
            break;
        }
        case FilterType::LowShelf:
        case FilterType::HighShelf:
            sections.push_back(Shelf(p.type == FilterType::HighShelf, w0, p.gainDb, q));
            break;
        case FilterType::LowPass:
        case FilterType::HighPass:
            sections.push_back(SecondOrderPass(p.type == FilterType::HighPass, w0, q));
            break;
        case FilterType::LowPass1:
        case FilterType::HighPass1:
            sections.push_back(FirstOrderPass(p.type == FilterType::HighPass1, w0));
            break;
        case FilterType::Notch:
            sections.push_back(Chip(1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha));
            break;
        case FilterType::BandPass:
            sections.push_back(Chip(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha));
            break;
        case FilterType::AllPass:
            sections.push_back(Chip(1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha));
            break;
        case FilterType::LinkwitzRileyLowPass:
        case FilterType::LinkwitzRileyHighPass: {
            const bool high = p.type == FilterType::LinkwitzRileyHighPass;
            sections.push_back(SecondOrderPass(high, w0, kButterworthQ));
            sections.push_back(SecondOrderPass(high, w0, kButterworthQ));
            break;
        }
        case FilterType::ButterworthLowPass:
        case FilterType::ButterworthHighPass: {
            if (p.order < 1 || p.order > 4) {
                error = Format("a Butterworth filter of order %g is not made here (1 .. 4)", static_cast<double>(p.order));
                return false;
            }
            const bool high = p.type == FilterType::ButterworthHighPass;
            if (p.order % 2 == 1) sections.push_back(FirstOrderPass(high, w0));
            for (double sq : ButterworthQs(p.order)) sections.push_back(SecondOrderPass(high, w0, sq));
            break;
        }
        default:
            sections.push_back({1.0, 0.0, 0.0, 0.0, 0.0});
            break;
    }
    for (const BiquadCoefficients& s : sections) {
        for (double v : {s.b0, s.b1, s.b2, s.a1, s.a2}) {
            if (!std::isfinite(v)) {
                error = "the parameters give no finite coefficients";
                return false;
            }
        }
    }
    return true;
}

BiquadCoefficients ReadBackSection(const SectionBytes& bytes) {
    BiquadBoxes boxes;
    for (std::size_t i = 0; i < bytes.size(); ++i) boxes[i] = ByteToHexPair(bytes[i]);
    std::string decimal;
    return ReadBiquadBoxes(boxes, decimal);
}

namespace {

bool ToBytes(const long long (&n)[5], QuantisedSection& out) {
    for (int i = 0; i < 5; ++i) {
        if (n[i] > kMaxWord || n[i] < kMinWord) return false;
        const uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(n[i]));
        out.bytes[4 * i] = static_cast<uint8_t>(word >> 24);
        out.bytes[4 * i + 1] = static_cast<uint8_t>(word >> 16);
        out.bytes[4 * i + 2] = static_cast<uint8_t>(word >> 8);
        out.bytes[4 * i + 3] = static_cast<uint8_t>(word);
    }
    out.readBack = ReadBackSection(out.bytes);
    return !IsUnstableBiquad(out.readBack);
}

bool Same(double a, double b) { return std::fabs(a - b) <= 1e-12 * (std::fabs(a) + std::fabs(b)); }

}  // namespace

bool QuantiseSection(const BiquadCoefficients& ideal, double sampleRateHz, QuantisedSection& out,
                     std::string& error) {
    return QuantiseOnGrid(ideal, MakeGrid(sampleRateHz), out, error);
}

namespace {

bool QuantiseOnGrid(const BiquadCoefficients& ideal, const DeviationGrid& grid, QuantisedSection& out,
                    std::string& error) {
    const double values[5] = {ideal.b0, ideal.b1, ideal.b2, ideal.a1, ideal.a2};
    const char* names[5] = {"b0", "b1", "b2", "a1", "a2"};
    long long nearest[5];
    for (int i = 0; i < 5; ++i) {
        const double scaled = values[i] * kSteps;
        if (!std::isfinite(scaled) || scaled > kMaxWord + 0.5 || scaled < kMinWord - 0.5) {
            error = std::string(names[i]) + " = " + Format("%.6g", values[i]) +
                    " is outside the coefficient range (-16 .. 16)";
            return false;
        }
        nearest[i] = std::llround(scaled);
    }
    // Candidates: the nearest step for each word; b1 trimmed so the level at DC, or at
    // fs/2, is exact (where the poles are near z = 1 or -1 the denominator there is a few
    // steps, and one step of rounding moves the level most); and the numerator's shape
    // kept (b2 = b0, b1 = +-2 b0, or b1 = 0, b2 = -b0), which keeps a double zero at DC or
    // fs/2 where a high pass or low pass needs it. The one closest to the design wins.
    std::vector<std::array<long long, 5>> candidates;
    auto add = [&candidates](const long long (&n)[5]) {
        candidates.push_back({n[0], n[1], n[2], n[3], n[4]});
    };
    add(nearest);
    const long long den0 = static_cast<long long>(kSteps) - nearest[3] - nearest[4];
    const long long denN = static_cast<long long>(kSteps) + nearest[3] - nearest[4];
    const double dcDen = 1.0 - ideal.a1 - ideal.a2;
    const double nyDen = 1.0 + ideal.a1 - ideal.a2;
    auto trims = [&](const long long (&base)[5]) {
        if (dcDen != 0.0) {
            long long n[5] = {base[0], base[1], base[2], base[3], base[4]};
            const double gain = (ideal.b0 + ideal.b1 + ideal.b2) / dcDen;
            n[1] = std::llround(gain * static_cast<double>(den0)) - n[0] - n[2];
            if (std::llabs(n[1] - base[1]) <= kMaxTrimSteps) add(n);
        }
        if (nyDen != 0.0) {
            long long n[5] = {base[0], base[1], base[2], base[3], base[4]};
            const double gain = (ideal.b0 - ideal.b1 + ideal.b2) / nyDen;
            n[1] = n[0] + n[2] - std::llround(gain * static_cast<double>(denN));
            if (std::llabs(n[1] - base[1]) <= kMaxTrimSteps) add(n);
        }
    };
    trims(nearest);
    long long shaped[5] = {nearest[0], nearest[1], nearest[2], nearest[3], nearest[4]};
    bool shapedDiffers = false;
    if (Same(ideal.b2, ideal.b0)) {
        shaped[2] = shaped[0];
        if (Same(ideal.b1, 2.0 * ideal.b0)) shaped[1] = 2 * shaped[0];
        if (Same(ideal.b1, -2.0 * ideal.b0)) shaped[1] = -2 * shaped[0];
        shapedDiffers = true;
    } else if (Same(ideal.b2, -ideal.b0) && ideal.b1 == 0.0) {
        shaped[2] = -shaped[0];
        shapedDiffers = true;
    }
    if (shapedDiffers) add(shaped);

    const std::vector<double> reference = GridLevels(grid, {ideal});
    double best = 0.0;
    bool found = false;
    for (const auto& c : candidates) {
        const long long n[5] = {c[0], c[1], c[2], c[3], c[4]};
        QuantisedSection q;
        if (!ToBytes(n, q)) continue;
        const double deviation = LargestDifference(reference, GridLevels(grid, {q.readBack}));
        if (!found || deviation < best) {
            best = deviation;
            out = q;
            found = true;
        }
    }
    if (!found) {
        error = "the section is not stable once rounded to the chip's coefficients";
        return false;
    }
    return true;
}

}  // namespace

double LargestDeviationDb(const std::vector<BiquadCoefficients>& reference,
                          const std::vector<BiquadCoefficients>& actual, double fs) {
    const DeviationGrid grid = MakeGrid(fs);
    return LargestDifference(GridLevels(grid, reference), GridLevels(grid, actual));
}

void NormaliseRows(ChannelDesign& design) {
    int pending = 0;  // sections still owed to the filter above
    for (FilterParams& row : design.rows) {
        if (pending > 0) {
            row = FilterParams{};
            row.type = FilterType::Continued;
            --pending;
            continue;
        }
        if (row.type == FilterType::Continued) row = FilterParams{};  // its filter is gone
        pending = SectionCount(row) - 1;
    }
}

ChannelResult DesignChannel(const ChannelDesign& design, double fs) {
    ChannelResult result;
    const DeviationGrid grid = MakeGrid(fs);
    auto fail = [&result](int row, const std::string& text) {
        RowResult& r = result.rows[static_cast<std::size_t>(row)];
        r.ok = false;
        r.error = "Q" + std::to_string(row + 1) + ": " + text;
        if (result.ok) {
            result.ok = false;
            result.error = r.error;
        }
    };
    for (int i = 0; i < kDesignBiquads; ++i) {
        const FilterParams& p = design.rows[static_cast<std::size_t>(i)];
        RowResult& r = result.rows[static_cast<std::size_t>(i)];
        if (p.type == FilterType::Continued) continue;  // filled by the row that owns it
        const int count = SectionCount(p);
        if (i + count > kDesignBiquads) {
            fail(i, std::string(FilterTypeName(p.type)) + " needs " + std::to_string(count) +
                        " biquads and only " + std::to_string(kDesignBiquads - i) + " are left");
            continue;
        }
        for (int k = 1; k < count; ++k) {
            FilterType next = design.rows[static_cast<std::size_t>(i + k)].type;
            if (next != FilterType::Continued && next != FilterType::Off) {
                fail(i, std::string(FilterTypeName(p.type)) + " needs Q" + std::to_string(i + k + 1) +
                            " as well, which holds another filter");
            }
        }
        if (p.type == FilterType::Raw) {
            r.bytes = p.raw;
            r.readBack = ReadBackSection(p.raw);
            r.ideal = r.readBack;
            if (IsUnstableBiquad(r.readBack)) fail(i, "the raw coefficients are not stable");
            continue;
        }
        std::vector<BiquadCoefficients> ideal;
        std::string error;
        if (!DesignFilter(p, fs, ideal, error)) {
            fail(i, error);
            continue;
        }
        std::vector<BiquadCoefficients> readBack;
        for (std::size_t k = 0; k < ideal.size(); ++k) {
            QuantisedSection q;
            if (!QuantiseOnGrid(ideal[k], grid, q, error)) {
                fail(i, error);
                break;
            }
            RowResult& target = result.rows[static_cast<std::size_t>(i) + k];
            target.bytes = q.bytes;
            target.readBack = q.readBack;
            target.ideal = ideal[k];
            readBack.push_back(q.readBack);
        }
        if (readBack.size() == ideal.size())
            r.deviationDb = LargestDifference(GridLevels(grid, ideal), GridLevels(grid, readBack));
    }
    return result;
}

}  // namespace vqm
