#include "coeff/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <iterator>
#include <utility>

#include "coeff/AllPass.h"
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

bool DesignPeak(const FilterParams& p, double w0, double q, std::vector<BiquadCoefficients>& out,
                std::string&) {
    const double a = std::pow(10.0, p.gainDb / 40.0);
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    out.push_back(Chip(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a));
    return true;
}
bool DesignShelf(const FilterParams& p, double w0, double q, std::vector<BiquadCoefficients>& out,
                 std::string&) {
    out.push_back(Shelf(p.type == FilterType::HighShelf, w0, p.gainDb, q));
    return true;
}
bool DesignPass(const FilterParams& p, double w0, double q, std::vector<BiquadCoefficients>& out,
                std::string&) {
    out.push_back(SecondOrderPass(p.type == FilterType::HighPass, w0, q));
    return true;
}
bool DesignPass1(const FilterParams& p, double w0, double, std::vector<BiquadCoefficients>& out,
                 std::string&) {
    out.push_back(FirstOrderPass(p.type == FilterType::HighPass1, w0));
    return true;
}
bool DesignNotch(const FilterParams&, double w0, double q, std::vector<BiquadCoefficients>& out,
                 std::string&) {
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    out.push_back(Chip(1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha));
    return true;
}
bool DesignBandPass(const FilterParams&, double w0, double q, std::vector<BiquadCoefficients>& out,
                    std::string&) {
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    out.push_back(Chip(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha));
    return true;
}
bool DesignAllPass(const FilterParams&, double w0, double q, std::vector<BiquadCoefficients>& out,
                   std::string&) {
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    out.push_back(Chip(1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha));
    return true;
}
bool DesignAllPass1(const FilterParams&, double w0, double, std::vector<BiquadCoefficients>& out,
                    std::string&) {
    // The section depends on f / fs only: w0 at a rate of 2 pi.
    out.push_back(FirstOrderAllPass(w0, 2.0 * kPi));
    return true;
}
bool DesignLinkwitzRiley(const FilterParams& p, double w0, double,
                         std::vector<BiquadCoefficients>& out, std::string&) {
    const bool high = p.type == FilterType::LinkwitzRileyHighPass;
    out.push_back(SecondOrderPass(high, w0, kButterworthQ));
    out.push_back(SecondOrderPass(high, w0, kButterworthQ));
    return true;
}
bool DesignButterworth(const FilterParams& p, double w0, double,
                       std::vector<BiquadCoefficients>& out, std::string& error) {
    if (p.order < 1 || p.order > 4) {
        error = Format("a Butterworth filter of order %g is not made here (1 .. 4)",
                       static_cast<double>(p.order));
        return false;
    }
    const bool high = p.type == FilterType::ButterworthHighPass;
    if (p.order % 2 == 1) out.push_back(FirstOrderPass(high, w0));
    for (double sq : ButterworthQs(p.order)) out.push_back(SecondOrderPass(high, w0, sq));
    return true;
}

int TwoSections(const FilterParams&) { return 2; }
int ButterworthSections(const FilterParams& p) { return p.order >= 3 ? 2 : 1; }

double AtZero(const FilterParams&) { return 0.0; }
double AtGain(const FilterParams& p) { return p.gainDb; }
double AtHalfGain(const FilterParams& p) { return p.gainDb / 2.0; }
double AtPassCorner(const FilterParams& p) { return 20.0 * std::log10(p.q); }  // |H| = Q at f0
double AtHalfPower(const FilterParams&) { return -3.01; }
double AtLinkwitzRileyCorner(const FilterParams&) { return -6.02; }

constexpr double kTextQ = 0.70710678118654752440;

// Menu order. Filter-text keywords and defaults are Equalizer APO's (its parser's table
// of names; Q 30 for a notch and slope 0.9 for a bare shelf are its defaults, which it
// took from REW).
// clang-format off
const FilterTypeDescription kTypes[] = {
    {FilterType::Off, "Off (pass)", "OFF", false, false, false, false, true, nullptr, nullptr,
     HandleKind::None, nullptr, TextForm::None, "", 0.0},
    {FilterType::Peak, "Peak", "PK", true, true, true, false, true, nullptr, DesignPeak, HandleKind::Gain,
     AtGain, TextForm::Peak, "PK PEQ Modal", 0.0},
    {FilterType::LowShelf, "Low shelf", "LS", true, true, true, false, true, nullptr, DesignShelf,
     HandleKind::HalfGain, AtHalfGain, TextForm::Shelf, "LS LSC", 0.0},
    {FilterType::HighShelf, "High shelf", "HS", true, true, true, false, true, nullptr, DesignShelf,
     HandleKind::HalfGain, AtHalfGain, TextForm::Shelf, "HS HSC", 0.0},
    {FilterType::LowPass, "Low pass", "LPQ", true, false, true, false, true, nullptr, DesignPass,
     HandleKind::Level, AtPassCorner, TextForm::Plain, "LP LPQ", kTextQ},
    {FilterType::HighPass, "High pass", "HPQ", true, false, true, false, true, nullptr, DesignPass,
     HandleKind::Level, AtPassCorner, TextForm::Plain, "HP HPQ", kTextQ},
    {FilterType::LowPass1, "Low pass 1st order", "LP1", true, false, false, false, true, nullptr, DesignPass1,
     HandleKind::Level, AtHalfPower, TextForm::ReadOnly, "LP1", 0.0},
    {FilterType::HighPass1, "High pass 1st order", "HP1", true, false, false, false, true, nullptr, DesignPass1,
     HandleKind::Level, AtHalfPower, TextForm::ReadOnly, "HP1", 0.0},
    {FilterType::Notch, "Notch", "NO", true, false, true, false, true, nullptr, DesignNotch, HandleKind::Level,
     AtZero, TextForm::Plain, "NO Notch", 30.0},
    {FilterType::BandPass, "Band pass", "BP", true, false, true, false, true, nullptr, DesignBandPass,
     HandleKind::Level, AtZero, TextForm::Plain, "BP", kTextQ},
    {FilterType::AllPass, "All pass", "AP", true, false, true, false, true, nullptr, DesignAllPass,
     HandleKind::Level, AtZero, TextForm::Plain, "AP All_pass", 0.0},
    {FilterType::AllPass1, "All pass 1st order", "AP1", true, false, false, false, true, nullptr,
     DesignAllPass1, HandleKind::Level, AtZero, TextForm::None, "", 0.0},
    {FilterType::LinkwitzRileyLowPass, "LR 24 dB low pass", "LR24LP", true, false, false, false, true,
     TwoSections, DesignLinkwitzRiley, HandleKind::Level, AtLinkwitzRileyCorner, TextForm::Sections, "LPQ", 0.0},
    {FilterType::LinkwitzRileyHighPass, "LR 24 dB high pass", "LR24HP", true, false, false, false, true,
     TwoSections, DesignLinkwitzRiley, HandleKind::Level, AtLinkwitzRileyCorner, TextForm::Sections, "HPQ", 0.0},
    {FilterType::ButterworthLowPass, "Butterworth low pass", "BWLP", true, false, false, true, true,
     ButterworthSections, DesignButterworth, HandleKind::Level, AtHalfPower, TextForm::Sections, "LPQ", 0.0},
    {FilterType::ButterworthHighPass, "Butterworth high pass", "BWHP", true, false, false, true, true,
     ButterworthSections, DesignButterworth, HandleKind::Level, AtHalfPower, TextForm::Sections, "HPQ", 0.0},
    {FilterType::Raw, "Raw", "RAW", false, false, false, false, true, nullptr, nullptr, HandleKind::None, nullptr,
     TextForm::None, "", 0.0},
    {FilterType::Continued, "(continued)", "CONT", false, false, false, false, false, nullptr, nullptr,
     HandleKind::None, nullptr, TextForm::None, "", 0.0},
};
// clang-format on

// The one list every lookup goes through, so a description has one address.
const std::vector<FilterTypeDescription>& All() {
    static const std::vector<FilterTypeDescription> all(std::begin(kTypes), std::end(kTypes));
    return all;
}

const FilterTypeDescription& Info(FilterType type) {
    for (const FilterTypeDescription& t : All())
        if (t.type == type) return t;
    return All().front();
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
    for (const FilterTypeDescription& t : kTypes) {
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
        for (const FilterTypeDescription& t : kTypes)
            if (t.selectable) v.push_back(t.type);
        return v;
    }();
    return types;
}

const std::vector<FilterTypeDescription>& FilterTypeDescriptions() { return All(); }

const FilterTypeDescription& DescribeFilterType(FilterType type) { return Info(type); }

double FilterHandleLevelDb(const FilterParams& p) {
    const FilterTypeDescription& d = Info(p.type);
    return d.handleLevelDb ? d.handleLevelDb(p) : 0.0;
}

double GainFromHandleLevel(FilterType type, double levelDb) {
    switch (Info(type).handle) {
        case HandleKind::Gain:
            return levelDb;
        case HandleKind::HalfGain:
            return 2.0 * levelDb;
        default:
            return 0.0;
    }
}

std::string FilterTypeGuideRow(const FilterTypeDescription& d) {
    std::string params;
    auto add = [&params](const char* what) {
        params += (params.empty() ? "" : ", ") + std::string(what);
    };
    if (d.frequency) add("frequency");
    if (d.gain) add("gain");
    if (d.q) add(d.textForm == TextForm::Shelf ? "Q or slope" : "Q");
    if (d.order) add("order 1-4");
    if (d.type == FilterType::Raw) add("the 20 coefficient bytes");
    if (params.empty()) params = "none";
    std::string text;
    switch (d.textForm) {
        case TextForm::None:
            text = "none (left out of an export)";
            break;
        case TextForm::Sections:
            text = std::string(d.order ? "orders 2 and 4 as `" : "as `") + d.textKeywords +
                   "` lines, one per section" +
                   (d.order ? "; other orders left out of an export" : "");
            break;
        case TextForm::ReadOnly:
            text = std::string("`") + d.textKeywords + "` read (REW's); left out of an export";
            break;
        default:
            for (const char* k = d.textKeywords; *k;) {
                const char* end = k;
                while (*end && *end != ' ') ++end;
                std::string word(k, end);
                std::replace(word.begin(), word.end(), '_', ' ');
                text += (text.empty() ? "`" : ", `") + word + "`";
                k = *end ? end + 1 : end;
            }
            break;
    }
    const char* handle = "none";
    switch (d.handle) {
        case HandleKind::Gain:
            handle = "on the peak; drags frequency and gain";
            break;
        case HandleKind::HalfGain:
            handle = "at the centre, half the gain; drags frequency and gain";
            break;
        case HandleKind::Level:
            handle = "on the curve at the frequency; drags frequency";
            break;
        case HandleKind::None:
            break;
    }
    std::string biquads = "1";
    if (d.sections) {
        FilterParams low, high;
        low.type = high.type = d.type;
        low.order = 1;
        high.order = 4;
        const int a = d.sections(low), b = d.sections(high);
        biquads = a == b ? std::to_string(a)
                         : std::to_string(a) + "; " + std::to_string(b) + " for orders 3 and 4";
    }
    return "| " + std::string(d.name) + " | " + params + " | " + biquads + " | " + text + " | " +
           handle + " |";
}

bool TypeUsesGain(FilterType type) { return Info(type).gain; }
bool TypeUsesQ(FilterType type) { return Info(type).q; }
bool TypeUsesFrequency(FilterType type) { return Info(type).frequency; }

int SectionCount(const FilterParams& p) {
    const FilterTypeDescription& d = Info(p.type);
    return d.sections ? d.sections(p) : 1;
}

double ShelfSlopeFromQ(double gainDb, double q) {
    const double a = std::pow(10.0, gainDb / 40.0);
    return 1.0 / ((1.0 / (q * q) - 2.0) / (a + 1.0 / a) + 1.0);
}

namespace {
// 10^(|gain| / 80 / S): how far Equalizer APO puts a shelf's centre from the corner a
// line gives; NaN where the Q amounts to no positive slope.
double CornerFactor(double gainDb, double q, double slope) {
    const double s = slope > 0.0 ? slope : ShelfSlopeFromQ(gainDb, q);
    if (!(s > 0.0) || !std::isfinite(s)) return std::nan("");
    return std::pow(10.0, std::fabs(gainDb) / 80.0 / s);
}
}  // namespace

double ShelfCentreFromCorner(FilterType type, double cornerHz, double gainDb, double q,
                             double slope) {
    const double factor = CornerFactor(gainDb, q, slope);
    return type == FilterType::HighShelf ? cornerHz / factor : cornerHz * factor;
}

double ShelfCornerFromCentre(FilterType type, double centreHz, double gainDb, double q,
                             double slope) {
    const double factor = CornerFactor(gainDb, q, slope);
    return type == FilterType::HighShelf ? centreHz * factor : centreHz / factor;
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
    {TextNotation::Auto, "AUTO"},
    {TextNotation::Corner, "CORNER"},
    {TextNotation::FixedSlope, "FIXEDSLOPE"},
    {TextNotation::CornerSlope, "CORNERSLOPE"},
    {TextNotation::NoQ, "NOQ"},
    {TextNotation::Bandwidth, "BW"},
    {TextNotation::Centre, "CENTRE"},
    {TextNotation::CentreSlope, "CENTRESLOPE"},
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
    const FilterTypeDescription& d = Info(p.type);
    if (!d.design) {
        sections.push_back({1.0, 0.0, 0.0, 0.0, 0.0});
        return true;
    }
    if (!d.design(p, 2.0 * kPi * p.frequencyHz / fs, q, sections, error)) return false;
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
