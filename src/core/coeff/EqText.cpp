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
constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kMaxLineShown = 60;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A number as REW writes it in any locale: "2.50", or "2,50" where the decimal separator
// is a comma (one comma and no point).
bool Number(const std::string& token, double& value) {
    if (ParseNumberToken(token, value)) return true;
    // Thousands grouped with a no-break space (U+00A0) inside one token: "1 275".
    if (const std::size_t nbsp = token.find("\xC2\xA0"); nbsp != std::string::npos) {
        std::string joined = token;
        joined.erase(nbsp, 2);
        return joined.find("\xC2\xA0") == std::string::npos && nbsp > 0 && nbsp <= 3 &&
               Number(joined, value);
    }
    const std::size_t comma = token.find(',');
    if (comma == std::string::npos || token.find(',', comma + 1) != std::string::npos ||
        token.find('.') != std::string::npos)
        return false;
    std::string dotted = token;
    dotted[comma] = '.';
    return ParseNumberToken(dotted, value);
}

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

// "1" and "275,5" of a number grouped as "1 275,5".
bool IsGroupHead(const std::string& s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
bool IsGroupTail(const std::string& s) {
    if (s.size() < 3) return false;
    for (std::size_t k = 0; k < 3; ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    if (s.size() == 3) return true;
    if (s[3] != ',' && s[3] != '.') return false;
    for (std::size_t k = 4; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    return s.size() > 4;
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
    if (corner) p.notation = TextNotation::Corner;
    if (p.shelfSlope > 0.0 && corner)
        p.notation = type.size() == 2 && (p.shelfSlope == 0.5 || p.shelfSlope == 1.0)
                         ? TextNotation::FixedSlope
                         : TextNotation::CornerSlope;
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
            // REW in a locale that groups thousands with a blank: "Fc   1 275 Hz".
            if (i + 2 < t.size() && IsGroupHead(t[i]) && IsGroupTail(t[i + 1]) && Upper(t[i + 2]) == "HZ") {
                t[i + 1] = t[i] + t[i + 1];
                ++i;
            }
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
        p.notation = TextNotation::Bandwidth;
    }
    if (haveQ) {
        if (!(p.q > 0.0)) {
            error = "Q must be above 0";
            return false;
        }
        p.shelfSlope = 0.0;
        if (p.notation == TextNotation::FixedSlope || p.notation == TextNotation::CornerSlope)
            p.notation = TextNotation::Corner;
    } else if (p.shelfSlope == 0.0) {
        if (defaultQ == 0.0) {
            error = "no Q or BW";
            return false;
        }
        p.q = defaultQ;
        if (!corner && (type == "LP" || type == "HP" || type == "NO" || type == "BP" || type == "AP"))
            p.notation = TextNotation::NoQ;
    } else if (!corner) {
        p.notation = TextNotation::NoQ;  // "LS"/"HS" with the default slope
    }
    if (corner) {
        p.frequencyHz = ShelfMidpointFromCorner(p.type, p.frequencyHz, p.gainDb);
        if (!(std::isfinite(p.frequencyHz) && p.frequencyHz > 0.0)) {
            error = "this Fc and Gain give no shelf (its midpoint is out of reach)";
            return false;
        }
    }
    return true;
}

std::string Shown(const std::string& line) { return ShownTextLine(line); }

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
    // A byte-order mark (Windows editors save one) is not part of the first line.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string raw;
    int lineNo = 0;
    // REW heads its export with a title, its version, the date, notes and the equaliser,
    // followed by free text of its own (the measurement's name, "RMS Average ..."). Once
    // such a header has begun, lines of free text up to the first filter belong to it.
    bool rewHeader = false;
    bool anyFilter = false;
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
        if (StartsWith(upper, "FILTER SETTINGS FILE") || StartsWith(upper, "EQUALISER:") ||
            StartsWith(upper, "EQUALIZER:"))
            rewHeader = true;
        const bool inRewHeader = rewHeader && !anyFilter;
        if (StartsWith(upper, "GRAPHICEQ:"))
            return fail("this is graphic EQ text (a level per frequency), not filter text; "
                        "only Filter lines can be imported");
        if (StartsWith(upper, "FILTER") && !IsHeaderLine(upper) &&
            !(inRewHeader && line.find(':') == std::string::npos)) {
            anyFilter = true;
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
        } else if (IsHeaderLine(upper) || inRewHeader) {
            continue;
        } else if (line.find(':') != std::string::npos) {
            return fail("the command \"" + Trim(line.substr(0, line.find(':'))) +
                        "\" is not supported here (only Filter and Preamp)");
        } else {
            return fail("not a filter line");
        }
    }
    if (active.empty() && inactive.empty()) {
        result.ok = false;
        result.error = "no filter in the text: it holds no \"Filter n: ON ...\" line to import";
        return result;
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
    // Every figure is written in full (the shortest text that reads back as the same
    // double), so that reading the export designs the same coefficient bytes again.
    const auto x = [](double v) { return ExactText(v); };
    std::string out = "# One DAP channel of the VQM7740, designed at " + GeneralText(fs, 6) + " Hz\r\n";
    int n = 0;
    for (std::size_t i = 0; i < design.rows.size(); ++i) {
        const FilterParams& p = design.rows[i];
        const std::string state = p.on ? "ON" : "OFF";
        auto line = [&out, &n, &state](const std::string& rest) {
            out += "Filter " + std::to_string(++n) + ": " + state + " " + rest + "\r\n";
        };
        const std::string fc = "Fc " + x(p.frequencyHz) + " Hz";
        const std::string gain = " Gain " + x(p.gainDb) + " dB";
        const bool noQ = p.notation == TextNotation::NoQ;
        // The short forms only while the parameters are still the ones they stand for.
        auto qOr = [noQ, &p](double implied) { return noQ && p.q == implied ? std::string() : " Q " + ExactText(p.q); };
        switch (p.type) {
            case FilterType::Off:
            case FilterType::Continued:
                break;
            case FilterType::Peak:
            {
                // A bandwidth only where the reader takes it back (above 0, at most 10 octaves).
                const double bw = p.notation == TextNotation::Bandwidth && p.frequencyHz > 0.0 &&
                                          p.frequencyHz < fs / 2.0 && p.q > 0.0
                                      ? BandwidthOctavesFromQ(p.q, p.frequencyHz, fs)
                                      : 0.0;
                if (bw > 0.0 && bw <= 10.0)
                    line("PK " + fc + gain + " BW Oct " + x(bw));
                else
                    line("PK " + fc + gain + " Q " + x(p.q));
                break;
            }
            case FilterType::LowShelf:
            case FilterType::HighShelf: {
                const bool low = p.type == FilterType::LowShelf;
                const std::string corner =
                    "Fc " + x(ShelfCornerFromMidpoint(p.type, p.frequencyHz, p.gainDb)) + " Hz";
                const bool cornerForm = p.notation == TextNotation::Corner ||
                                        p.notation == TextNotation::FixedSlope ||
                                        p.notation == TextNotation::CornerSlope;
                if (p.shelfSlope > 0.0 && p.notation == TextNotation::FixedSlope &&
                    (p.shelfSlope == 0.5 || p.shelfSlope == 1.0)) {
                    line(std::string(low ? "LS " : "HS ") + (p.shelfSlope == 0.5 ? "6dB " : "12dB ") + corner + gain);
                } else if (p.shelfSlope > 0.0 && (cornerForm || p.shelfSlope != kDefaultShelfSlope) &&
                           p.shelfSlope <= 1.0) {
                    line(std::string(low ? "LSC " : "HSC ") + x(p.shelfSlope * 12.0) + " dB " + corner + gain);
                } else if (p.shelfSlope > 0.0 && p.shelfSlope == kDefaultShelfSlope) {
                    line(std::string(low ? "LS " : "HS ") + fc + gain);
                } else if (p.shelfSlope > 0.0) {
                    // A slope steeper than a filter line can say: the same shelf by its Q.
                    line(std::string(low ? "LS " : "HS ") + fc + gain + " Q " +
                         x(ShelfQFromSlope(p.gainDb, p.shelfSlope)));
                } else if (cornerForm) {
                    line(std::string(low ? "LSC " : "HSC ") + corner + gain + " Q " + x(p.q));
                } else {
                    line(std::string(low ? "LS " : "HS ") + fc + gain + " Q " + x(p.q));
                }
                break;
            }
            case FilterType::LowPass:
                line((noQ && p.q == kDefaultQ ? "LP " : "LPQ ") + fc + qOr(kDefaultQ));
                break;
            case FilterType::HighPass:
                line((noQ && p.q == kDefaultQ ? "HP " : "HPQ ") + fc + qOr(kDefaultQ));
                break;
            case FilterType::Notch:
                line("NO " + fc + qOr(kDefaultNotchQ));
                break;
            case FilterType::BandPass:
                line("BP " + fc + qOr(kDefaultQ));
                break;
            case FilterType::AllPass:
                line("AP " + fc + qOr(kDefaultQ));
                break;
            case FilterType::LinkwitzRileyLowPass:
            case FilterType::LinkwitzRileyHighPass: {
                const char* t = p.type == FilterType::LinkwitzRileyLowPass ? "LPQ " : "HPQ ";
                line(t + fc + " Q " + x(kDefaultQ));
                line(t + fc + " Q " + x(kDefaultQ));
                break;
            }
            case FilterType::ButterworthLowPass:
            case FilterType::ButterworthHighPass:
                if (p.order == 2 || p.order == 4) {
                    const char* t = p.type == FilterType::ButterworthLowPass ? "LPQ " : "HPQ ";
                    // The sections' Q as the design makes them: 1 / (2 cos((2k - 1) pi / 2N)).
                    for (int k = 1; k <= p.order / 2; ++k)
                        line(t + fc + " Q " +
                             x(1.0 / (2.0 * std::cos((2.0 * k - 1.0) * kPi / (2.0 * p.order)))));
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

std::string ShownTextLine(const std::string& line) {
    std::string s = Trim(line);
    if (s.size() > kMaxLineShown) s = s.substr(0, kMaxLineShown) + "...";
    // Bytes a message line cannot show as they are (a TAB between fields, a stray control
    // character, a byte of another code page) are spelled out, so the user sees what is there.
    std::string out;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b >= 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vqm
