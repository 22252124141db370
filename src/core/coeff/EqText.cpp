#include "coeff/EqText.h"

#include "coeff/NumberText.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace vqm {

namespace {

constexpr double kDefaultQ = 0.70710678118654752440;
constexpr double kDefaultNotchQ = 30.0;
constexpr double kDefaultShelfSlope = 0.9;
constexpr std::size_t kMaxLineShown = 60;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool Number(const std::string& token, double& value) { return ParseNumberToken(token, value); }

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::vector<std::string> Tokens(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
}

struct ParsedFilter {
    bool active = false;
    bool none = false;
    FilterParams params;
};

// A slope given right after a shelf's type: "12dB", or "12" followed by "dB".
bool TakeSlope(const std::vector<std::string>& t, std::size_t& i, double& db) {
    if (i >= t.size()) return false;
    std::string u = Upper(t[i]);
    if (u.size() > 2 && u.compare(u.size() - 2, 2, "DB") == 0 && Number(u.substr(0, u.size() - 2), db)) {
        ++i;
        return true;
    }
    if (i + 1 < t.size() && Upper(t[i + 1]) == "DB" && Number(t[i], db)) {
        i += 2;
        return true;
    }
    return false;
}

bool ParseFilter(const std::string& body, double fs, ParsedFilter& out, std::string& error) {
    std::vector<std::string> t = Tokens(body);
    if (t.empty()) {
        error = "no filter after the colon";
        return false;
    }
    std::size_t i = 0;
    const std::string state = Upper(t[i++]);
    if (state != "ON" && state != "OFF") {
        error = "expected ON or OFF, found \"" + t[0] + "\"";
        return false;
    }
    out.active = state == "ON";
    if (i >= t.size()) {
        error = "no filter type";
        return false;
    }
    const std::string type = Upper(t[i++]);
    FilterParams& p = out.params;
    p.on = out.active;
    bool corner = false;
    double defaultQ = kDefaultQ;
    bool gainNeeded = false;
    if (type == "NONE") {
        out.none = true;
        out.active = false;
        return true;
    } else if (type == "PK" || type == "PEQ") {
        p.type = FilterType::Peak;
        gainNeeded = true;
        defaultQ = 0.0;  // a peak needs its width
    } else if (type == "LP" || type == "LPQ") {
        p.type = FilterType::LowPass;
    } else if (type == "HP" || type == "HPQ") {
        p.type = FilterType::HighPass;
    } else if (type == "BP") {
        p.type = FilterType::BandPass;
    } else if (type == "AP") {
        p.type = FilterType::AllPass;
    } else if (type == "NO") {
        p.type = FilterType::Notch;
        defaultQ = kDefaultNotchQ;
    } else if (type == "LS" || type == "LSC" || type == "HS" || type == "HSC") {
        p.type = type[0] == 'L' ? FilterType::LowShelf : FilterType::HighShelf;
        gainNeeded = true;
        corner = type.size() == 3;
        double db = 0.0;
        if (TakeSlope(t, i, db)) {
            if (!(db > 0.0 && db <= 12.0)) {
                error = "a shelf slope must be above 0 and at most 12 dB per octave";
                return false;
            }
            corner = true;  // the fixed-slope forms are given by their corner
            p.shelfSlope = db / 12.0;
        }
        if (!corner && p.shelfSlope == 0.0) p.shelfSlope = kDefaultShelfSlope;
    } else {
        error = "unknown filter type \"" + t[i - 1] + "\"";
        return false;
    }
    bool haveFc = false, haveGain = false, haveQ = false;
    double bwOctaves = 0.0;
    // "Name value [unit]": the value, and the unit word when it follows.
    auto take = [&t, &i, &error](const char* name, const char* unit, double& value) {
        if (i >= t.size() || !Number(t[i], value)) {
            error = std::string(name) + " without a number";
            return false;
        }
        ++i;
        if (unit && i < t.size() && Upper(t[i]) == unit) ++i;
        return true;
    };
    while (i < t.size()) {
        const std::string key = Upper(t[i++]);
        double v = 0.0;
        if (key == "FC") {
            if (!take("Fc", "HZ", p.frequencyHz)) return false;
            haveFc = true;
        } else if (key == "GAIN") {
            if (!take("Gain", "DB", p.gainDb)) return false;
            haveGain = true;
        } else if (key == "Q") {
            if (!take("Q", nullptr, p.q)) return false;
            haveQ = true;
        } else if (key == "BW") {
            if (i < t.size() && Upper(t[i]) == "OCT") ++i;
            if (i >= t.size() || !Number(t[i], v) || !(v > 0.0 && v <= 10.0)) {
                error = "BW needs a bandwidth in octaves above 0 and at most 10";
                return false;
            }
            ++i;
            bwOctaves = v;
        } else {
            error = "unexpected \"" + t[i - 1] + "\"";
            return false;
        }
    }
    if (!haveFc) {
        error = "no Fc";
        return false;
    }
    if (gainNeeded && !haveGain) {
        error = "no Gain";
        return false;
    }
    if (!(p.frequencyHz > 0.0)) {
        error = "Fc must be above 0 Hz";
        return false;
    }
    if (bwOctaves > 0.0) {
        if (haveQ) {
            error = "both Q and BW";
            return false;
        }
        if (!(p.frequencyHz < fs / 2.0)) {
            error = "Fc is not below half the sample rate";
            return false;
        }
        p.q = QFromBandwidthOctaves(bwOctaves, p.frequencyHz, fs);
        haveQ = true;
    }
    if (haveQ) {
        if (!(p.q > 0.0)) {
            error = "Q must be above 0";
            return false;
        }
        p.shelfSlope = 0.0;
    } else if (p.shelfSlope == 0.0) {
        if (defaultQ == 0.0) {
            error = "no Q or BW";
            return false;
        }
        p.q = defaultQ;
    }
    if (corner) p.frequencyHz = ShelfMidpointFromCorner(p.type, p.frequencyHz, p.gainDb);
    return true;
}

std::string Shown(const std::string& line) {
    std::string s = Trim(line);
    if (s.size() > kMaxLineShown) s = s.substr(0, kMaxLineShown) + "...";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return s;
}

// Heading lines of REW's filter settings export, which carry no filter.
bool IsHeaderLine(const std::string& upper) {
    static const char* const kHeaders[] = {"FILTER SETTINGS FILE", "ROOM EQ", "DATED:",
                                           "NOTES:", "EQUALISER:", "EQUALIZER:",
                                           "MEASUREMENT:", "AVERAGES", "CHANNEL FILTER"};
    for (const char* h : kHeaders)
        if (StartsWith(upper, h)) return true;
    return false;
}


}  // namespace

EqImport ImportEqText(const std::string& text, double fs) {
    EqImport result;
    std::vector<FilterParams> active, inactive;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&result, &lineNo, &raw](const std::string& what) {
        result.ok = false;
        result.error = "line " + std::to_string(lineNo) + ": " + what + " (\"" + Shown(raw) + "\")";
        return result;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const std::string upper = Upper(line);
        if (StartsWith(upper, "FILTER") && !IsHeaderLine(upper)) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) return fail("a filter line needs a colon");
            const std::string label = Trim(line.substr(6, colon - 6));
            double n = 0.0;
            if (!label.empty() && !Number(label, n)) return fail("not a filter number");
            ParsedFilter f;
            std::string error;
            if (!ParseFilter(line.substr(colon + 1), fs, f, error)) return fail(error);
            if (f.none) continue;
            if (f.active) {
                if (static_cast<int>(active.size()) == kDesignBiquads)
                    return fail("more than " + std::to_string(kDesignBiquads) +
                                " active filters; a channel has " + std::to_string(kDesignBiquads) +
                                " biquads");
                active.push_back(f.params);
            } else {
                inactive.push_back(f.params);
            }
        } else if (StartsWith(upper, "PREAMP:")) {
            std::vector<std::string> t = Tokens(line.substr(7));
            double v = 0.0;
            if (t.empty() || !Number(t[0], v) || t.size() > 2 || (t.size() == 2 && Upper(t[1]) != "DB"))
                return fail("Preamp needs a level in dB");
            result.hasPreamp = true;
            result.preampDb += v;
        } else if (IsHeaderLine(upper)) {
            continue;
        } else if (line.find(':') != std::string::npos) {
            return fail("the command \"" + Trim(line.substr(0, line.find(':'))) +
                        "\" is not supported here (only Filter and Preamp)");
        } else {
            return fail("not a filter line");
        }
    }
    result.activeFilters = static_cast<int>(active.size());
    std::size_t row = 0;
    for (const FilterParams& p : active) result.design.rows[row++] = p;
    std::size_t dropped = 0;
    for (const FilterParams& p : inactive) {
        if (row < result.design.rows.size()) {
            result.design.rows[row++] = p;
        } else {
            ++dropped;
        }
    }
    if (dropped)
        result.notes.push_back(std::to_string(dropped) + " switched-off filter(s) left out: no room");
    if (result.hasPreamp)
        result.notes.push_back("Preamp " + GeneralText(result.preampDb, 6) +
                               " dB is not applied; set the channel's volume for it");
    result.ok = true;
    return result;
}

std::string ExportEqText(const ChannelDesign& design, double fs, std::vector<std::string>& notes) {
    std::string out = "# One DAP channel of the VQM7740, designed at " + GeneralText(fs, 6) + " Hz\r\n";
    int n = 0;
    for (std::size_t i = 0; i < design.rows.size(); ++i) {
        const FilterParams& p = design.rows[i];
        const std::string state = p.on ? "ON" : "OFF";
        auto line = [&out, &n, &state](const std::string& rest) {
            out += "Filter " + std::to_string(++n) + ": " + state + " " + rest + "\r\n";
        };
        const std::string fc = "Fc " + GeneralText(p.frequencyHz, 6) + " Hz";
        const std::string gain = " Gain " + FixedText(p.gainDb, 2) + " dB";
        double q = p.q;
        switch (p.type) {
            case FilterType::Off:
            case FilterType::Continued:
                break;
            case FilterType::Peak:
                line("PK " + fc + gain + " Q " + FixedText(q, 4));
                break;
            case FilterType::LowShelf:
            case FilterType::HighShelf:
                if (p.shelfSlope > 0.0) q = ShelfQFromSlope(p.gainDb, p.shelfSlope);
                line(std::string(p.type == FilterType::LowShelf ? "LS " : "HS ") + fc + gain + " Q " +
                     FixedText(q, 4));
                break;
            case FilterType::LowPass:
                line("LPQ " + fc + " Q " + FixedText(q, 4));
                break;
            case FilterType::HighPass:
                line("HPQ " + fc + " Q " + FixedText(q, 4));
                break;
            case FilterType::Notch:
                line("NO " + fc + " Q " + FixedText(q, 4));
                break;
            case FilterType::BandPass:
                line("BP " + fc + " Q " + FixedText(q, 4));
                break;
            case FilterType::AllPass:
                line("AP " + fc + " Q " + FixedText(q, 4));
                break;
            case FilterType::LinkwitzRileyLowPass:
            case FilterType::LinkwitzRileyHighPass: {
                const char* t = p.type == FilterType::LinkwitzRileyLowPass ? "LPQ " : "HPQ ";
                line(t + fc + " Q 0.7071");
                line(t + fc + " Q 0.7071");
                break;
            }
            case FilterType::ButterworthLowPass:
            case FilterType::ButterworthHighPass:
                if (p.order == 2 || p.order == 4) {
                    const char* t = p.type == FilterType::ButterworthLowPass ? "LPQ " : "HPQ ";
                    if (p.order == 2) {
                        line(t + fc + " Q 0.7071");
                    } else {
                        line(t + fc + " Q 0.5412");
                        line(t + fc + " Q 1.3066");
                    }
                    break;
                }
                [[fallthrough]];
            default: {
                const std::string what = "Q" + std::to_string(i + 1) + " (" + FilterTypeName(p.type) +
                                         ") has no filter line in this format; left out";
                out += "# " + what + "\r\n";
                notes.push_back(what);
                break;
            }
        }
    }
    return out;
}

}  // namespace vqm
