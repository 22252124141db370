#include "coeff/EqText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <sstream>

#include "coeff/NumberText.h"

namespace vqm {

namespace {

constexpr double kDefaultShelfSlope = 0.9;  // Equalizer APO's (taken from REW) for a bare shelf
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
    const std::size_t comma = token.find(',');
    if (comma == std::string::npos || token.find(',', comma + 1) != std::string::npos ||
        token.find('.') != std::string::npos)
        return false;
    std::string dotted = token;
    dotted[comma] = '.';
    return ParseNumberToken(dotted, value);
}

// A frequency as Equalizer APO reads it: no-break spaces (byte A0 of a Latin-1 file, or
// its UTF-8 form C2 A0) group thousands and are dropped, a comma is a decimal point, and a
// number of five or more characters without an exponent whose '.' is fourth from the end
// is in thousands ("8.000", "10.000": REW in a German locale). `thousands` tells that
// the last rule applied.
bool FrequencyNumber(const std::string& token, double& value, bool& thousands) {
    std::string s;
    bool grouped = false;
    for (std::size_t k = 0; k < token.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(token[k]);
        if (c == 0xA0) {
            grouped = true;
            continue;
        }
        if (c == 0xC2 && k + 1 < token.size() && static_cast<unsigned char>(token[k + 1]) == 0xA0) {
            grouped = true;
            ++k;
            continue;
        }
        s += c == ',' ? '.' : static_cast<char>(c);
    }
    if (grouped && (s.empty() || s.front() == '.')) return false;
    if (!ParseNumberToken(s, value)) return false;
    thousands =
        s.size() >= 5 && s.find_first_of("eE") == std::string::npos && s[s.size() - 4] == '.';
    if (thousands) value *= 1000.0;
    return true;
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

// "1" and "275,5" of a number grouped with a plain blank ("1 275,5"), as a copy through a
// text view leaves REW's no-break space.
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

// The type whose filter-text keywords hold `keyword` (any case).
const FilterTypeDescription* TypeOfKeyword(const std::string& keyword) {
    const std::string u = Upper(keyword);
    for (const FilterTypeDescription& d : FilterTypeDescriptions()) {
        if (d.textForm == TextForm::None || d.textForm == TextForm::Sections) continue;
        std::istringstream words(d.textKeywords);
        std::string w;
        while (words >> w) {
            std::replace(w.begin(), w.end(), '_', ' ');
            if (Upper(w) == u) return &d;
        }
    }
    return nullptr;
}

// The keyword a type's lines are written with.
std::string FirstKeyword(const FilterTypeDescription& d) {
    std::istringstream words(d.textKeywords);
    std::string w;
    words >> w;
    return w;
}

struct ParsedFilter {
    bool active = false;
    bool none = false;
    FilterParams params;
    std::vector<std::string> notes;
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

std::string Shown(const std::string& line) { return ShownTextLine(line); }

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
    std::string keyword = Upper(t[i++]);
    FilterParams& p = out.params;
    p.on = out.active;
    if (keyword == "NONE") {
        out.none = true;
        out.active = false;
        return true;
    }
    // REW's two-word names ("All pass").
    const FilterTypeDescription* d =
        i < t.size() ? TypeOfKeyword(keyword + " " + Upper(t[i])) : nullptr;
    if (d) {
        keyword += " " + Upper(t[i++]);
    } else {
        d = TypeOfKeyword(keyword);
    }
    if (!d) {
        error = "unknown filter type \"" + t[i - 1] + "\"";
        return false;
    }
    // REW 5.31 names its types with a Q "LP Q", "LS Q", "Notch Q"; the Q itself follows
    // later, where Equalizer APO finds it too.
    if (i + 1 < t.size() && Upper(t[i]) == "Q" && Upper(t[i + 1]) == "FC") ++i;
    p.type = d->type;
    const bool shelf = d->textForm == TextForm::Shelf;
    const bool centreKeyword = shelf && keyword.back() == 'C';
    double slopeDb = 0.0;
    const bool haveSlope = shelf && TakeSlope(t, i, slopeDb);
    if (haveSlope && !(slopeDb > 0.0 && slopeDb <= 12.0)) {
        error = "a shelf slope must be above 0 and at most 12 dB per octave";
        return false;
    }
    bool haveFc = false, haveGain = false, haveQ = false, thousands = false;
    std::string written;  // the frequency as the line gives it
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
            // A copy of REW's "Fc   1 275 Hz" whose no-break space became a blank.
            if (i + 2 < t.size() && IsGroupHead(t[i]) && IsGroupTail(t[i + 1]) && Upper(t[i + 2]) == "HZ") {
                t[i + 1] = t[i] + t[i + 1];
                ++i;
            }
            std::string number = i < t.size() ? t[i] : std::string();
            // REW writes "100H z" for some filters; Equalizer APO allows blanks inside "Hz".
            const bool splitUnit = number.size() > 1 && Upper(number).back() == 'H' &&
                                   i + 1 < t.size() && Upper(t[i + 1]) == "Z";
            if (splitUnit) number.pop_back();
            written = number;
            if (number.empty() || !FrequencyNumber(number, p.frequencyHz, thousands)) {
                error = "Fc without a number";
                return false;
            }
            i += splitUnit ? 2 : 1;
            if (!splitUnit && i < t.size() && Upper(t[i]) == "HZ")
                ++i;
            else if (!splitUnit && i + 1 < t.size() && Upper(t[i]) == "H" && Upper(t[i + 1]) == "Z")
                i += 2;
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
        } else if (key == "T60" && i + 2 < t.size() && Upper(t[i]) == "TARGET" &&
                   Number(t[i + 1], v) && Upper(t[i + 2]) == "MS") {
            // REW's modal filter states the decay it aims at; the filter itself is a peak.
            i += 3;
            out.notes.push_back(
                "its T60 target is REW's aim, not part of the filter; read as a peak");
        } else {
            error = "unexpected \"" + t[i - 1] + "\"";
            return false;
        }
    }
    if (!haveFc) {
        error = "no Fc";
        return false;
    }
    if ((d->gain) && !haveGain) {
        error = "no Gain";
        return false;
    }
    if (!(p.frequencyHz > 0.0)) {
        error = "Fc must be above 0 Hz";
        return false;
    }
    if (thousands)
        out.notes.push_back("Fc " + Shown(written) + " read as " + GeneralText(p.frequencyHz, 9) +
                            " Hz ('.' groups thousands there, as Equalizer APO reads it)");
    if (haveQ && !(p.q > 0.0)) {
        error = "Q must be above 0";
        return false;
    }
    if (shelf) {
        // Equalizer APO: a bandwidth means nothing to a shelf, a slope wins over a Q, and
        // only a shelf given a Q or a slope by an "LS"/"HS" keyword is placed by its corner.
        if (bwOctaves > 0.0)
            out.notes.push_back("BW is ignored for a shelf, as Equalizer APO ignores it");
        p.shelfSlope = 0.0;
        if (haveSlope) {
            p.shelfSlope = slopeDb / 12.0;
            if (haveQ)
                out.notes.push_back("the slope is used and the Q ignored, as Equalizer APO does");
        }
        if (!haveSlope && !haveQ) {
            p.shelfSlope = kDefaultShelfSlope;
            p.notation = TextNotation::NoQ;
        } else if (centreKeyword) {
            p.notation = haveSlope ? TextNotation::CentreSlope : TextNotation::Centre;
        } else {
            p.notation = !haveSlope                            ? TextNotation::Corner
                         : (slopeDb == 6.0 || slopeDb == 12.0) ? TextNotation::FixedSlope
                                                               : TextNotation::CornerSlope;
            p.frequencyHz =
                ShelfCentreFromCorner(p.type, p.frequencyHz, p.gainDb, p.q, p.shelfSlope);
            if (!(std::isfinite(p.frequencyHz) && p.frequencyHz > 0.0)) {
                error =
                    "this Q and Gain give a shelf without a slope, so its corner frequency places "
                    "nothing";
                return false;
            }
        }
        return true;
    }
    if (bwOctaves > 0.0) {
        if (!(p.frequencyHz < fs / 2.0)) {
            error = "Fc is not below half the sample rate";
            return false;
        }
        if (haveQ)
            out.notes.push_back("the bandwidth is used and the Q ignored, as Equalizer APO does");
        p.q = QFromBandwidthOctaves(bwOctaves, p.frequencyHz, fs);
        p.notation = TextNotation::Bandwidth;
        return true;
    }
    if (d->textForm == TextForm::ReadOnly) return true;  // a first-order section: no Q
    if (!haveQ) {
        if (d->textDefaultQ == 0.0) {
            error = "no Q or BW";
            return false;
        }
        p.q = d->textDefaultQ;
        // The bare keyword ("LP", not "LPQ") is written again without a Q.
        if (Upper(FirstKeyword(*d)) == keyword) p.notation = TextNotation::NoQ;
    }
    return true;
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

// Equalizer APO's commands besides Filter and Preamp: each changes what the filters
// around it mean (which channels, which device, another file), so a text holding one is
// not one channel's filter list.
bool IsOtherApoCommand(const std::string& key) {
    static const char* const kCommands[] = {
        "DEVICE", "IF",      "ELSEIF", "ELSE", "ENDIF",       "EVAL",      "INCLUDE",
        "STAGE",  "CHANNEL", "DELAY",  "COPY", "CONVOLUTION", "VSTPLUGIN", "LOUDNESSCORRECTION"};
    const std::string u = Upper(key);
    for (const char* c : kCommands)
        if (u == c) return true;
    return false;
}

// A filter line as Equalizer APO takes one: a command that starts with "Filter" and goes
// on with ON or OFF ("Filter 1: ON ...", "Filter: OFF ...", any label). "Filter 1" and
// "Filter" lines with anything else are malformed filter lines; other commands that start
// with the word ("Filters for the left: ...") and REW's "Filter Settings file" are not
// filter lines, as Equalizer APO makes nothing of them either.
bool LooksLikeFilterLine(const std::string& upper) {
    if (!StartsWith(upper, "FILTER")) return false;
    const std::size_t colon = upper.find(':');
    const std::string label =
        Trim(upper.substr(6, colon == std::string::npos ? std::string::npos : colon - 6));
    const bool numbered =
        label.empty() || label.find_first_not_of("0123456789") == std::string::npos;
    if (colon == std::string::npos)
        return !label.empty() && (std::isdigit(static_cast<unsigned char>(label[0])) ||
                                  StartsWith(label, "ON ") || StartsWith(label, "OFF "));
    const std::vector<std::string> body = Tokens(upper.substr(colon + 1));
    return numbered || (!body.empty() && (body[0] == "ON" || body[0] == "OFF"));
}

// Cells of a row of REW's formatted text export: comma-separated ("1, True, Auto, PK,
// 49.85, ...", with a trailing comma) or blank-separated.
std::vector<std::string> Cells(const std::string& line, bool commas) {
    if (!commas) return Tokens(line);
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) out.push_back(Trim(cell));
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

struct Table {
    bool commas = false;
    int number = -1, enabled = -1, type = -1, frequency = -1, gain = -1, q = -1, slope = -1;
};

bool TableHeader(const std::string& line, Table& table) {
    table = Table{};
    table.commas = line.find(',') != std::string::npos;
    const std::vector<std::string> cells = Cells(line, table.commas);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const std::string u = Upper(cells[k]);
        const int col = static_cast<int>(k);
        if (u == "NUMBER")
            table.number = col;
        else if (u == "ENABLED")
            table.enabled = col;
        else if (u == "TYPE")
            table.type = col;
        else if (u == "FREQUENCY(HZ)")
            table.frequency = col;
        else if (u == "GAIN(DB)")
            table.gain = col;
        else if (u == "Q")
            table.q = col;
        else if (u == "SLOPE_DB/OCT")
            table.slope = col;
    }
    return table.number == 0 && table.enabled >= 0 && table.type >= 0 && table.frequency >= 0;
}

// A table row as the filter line it stands for ("ON PK Fc 49.85 Hz Gain 3.00 dB Q 4.505"),
// so that it is read by the same rules. False when the row is not one of the table's.
bool RowAsFilterBody(const std::string& line, const Table& table, std::string& label,
                     std::string& body) {
    const std::vector<std::string> c = Cells(line, table.commas);
    if (c.size() <= static_cast<std::size_t>(table.type) || c.empty()) return false;
    for (char ch : c[0])
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    auto cell = [&c](int col) {
        return col >= 0 && static_cast<std::size_t>(col) < c.size()
                   ? c[static_cast<std::size_t>(col)]
                   : std::string();
    };
    const std::string enabled = Upper(cell(table.enabled));
    label = "Filter " + c[0];
    body = (enabled == "TRUE"    ? "ON "
            : enabled == "FALSE" ? "OFF "
                                 : enabled + " ") +
           cell(table.type);
    if (Upper(cell(table.type)) == "NONE") return true;
    if (!cell(table.slope).empty()) body += " " + cell(table.slope) + "dB";
    body += " Fc " + cell(table.frequency) + " Hz";
    if (!cell(table.gain).empty()) body += " Gain " + cell(table.gain) + " dB";
    if (!cell(table.q).empty()) body += " Q " + cell(table.q);
    return true;
}

// "lines 17-21, 24"
std::string LineList(const std::vector<int>& lines) {
    std::string out = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t k = 0; k < lines.size();) {
        std::size_t e = k;
        while (e + 1 < lines.size() && lines[e + 1] == lines[e] + 1) ++e;
        if (k) out += ", ";
        out += std::to_string(lines[k]);
        if (e > k) out += "-" + std::to_string(lines[e]);
        k = e + 1;
    }
    return out;
}

struct Active {
    FilterParams params;
    int line = 0;
    std::string label;               // "Filter 8"
    std::vector<std::string> notes;  // said only if the filter is taken
};

std::string Labels(const std::vector<Active>& filters) {
    if (filters.empty()) return "";
    if (filters.size() == 1) return filters[0].label;
    return filters.front().label + " .. " + filters.back().label;
}

}  // namespace

EqImport ImportEqText(const std::string& text, double fs, const EqImportOptions& options) {
    EqImport result;
    std::vector<Active> active;
    std::vector<FilterParams> inactive;
    // A byte-order mark (Windows editors save one) is not part of the first line.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string raw;
    int lineNo = 0;
    // REW heads its export with a title, its version, the date, notes and the equaliser,
    // followed by free text of its own (the measurement's name, "RMS Average ..."). Once
    // such a header has begun, lines of free text up to the first filter belong to it.
    bool rewHeader = false;
    bool anyFilter = false;
    bool inTable = false;
    bool inCompound = false;
    Table table;
    std::vector<int> passedOver;
    std::string firstPassedOver;
    auto fail = [&result, &lineNo, &raw](const std::string& what) {
        result.ok = false;
        result.error = "line " + std::to_string(lineNo) + ": " + what + " (\"" + Shown(raw) + "\")";
        return result;
    };
    auto filter = [&](const std::string& label, const std::string& body) {
        ParsedFilter f;
        std::string error;
        if (!ParseFilter(body, fs, f, error)) return error;
        anyFilter = true;
        if (f.none) return std::string();
        std::vector<std::string> notes;
        for (const std::string& note : f.notes)
            notes.push_back("line " + std::to_string(lineNo) + " (" + label + "): " + note);
        if (f.active) {
            active.push_back({f.params, lineNo, label, notes});
        } else {
            inactive.push_back(f.params);
            result.notes.insert(result.notes.end(), notes.begin(), notes.end());
        }
        return std::string();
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
        if (inTable) {
            std::string label, body;
            if (RowAsFilterBody(line, table, label, body)) {
                if (inCompound) {
                    if (Upper(Tokens(body).back()) != "NONE")
                        return fail(
                            "a compound filter of REW's formatted export cannot be imported");
                    continue;
                }
                if (const std::string error = filter(label, body); !error.empty())
                    return fail(error);
                continue;
            }
            if (upper == "COMPOUND_FILTERS") {
                inCompound = true;
                continue;
            }
            inTable = inCompound = false;
        }
        if (StartsWith(upper, "GRAPHICEQ:"))
            return fail("this is graphic EQ text (a level per frequency), not filter text; "
                        "only Filter lines can be imported");
        if (TableHeader(line, table)) {
            // The line above REW's table names its equaliser ("Generic").
            if (!passedOver.empty() && passedOver.back() == lineNo - 1) passedOver.pop_back();
            inTable = true;
            anyFilter = true;
            continue;
        }
        if (LooksLikeFilterLine(upper)) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) return fail("a filter line needs a colon");
            const std::string label = Trim(line.substr(6, colon - 6));
            if (const std::string error =
                    filter("Filter" + (label.empty() ? "" : " " + label), line.substr(colon + 1));
                !error.empty())
                return fail(error);
        } else if (StartsWith(upper, "PREAMP:")) {
            std::vector<std::string> t = Tokens(line.substr(7));
            double v = 0.0;
            if (t.empty() || !Number(t[0], v) || t.size() > 2 || (t.size() == 2 && Upper(t[1]) != "DB"))
                return fail("Preamp needs a level in dB");
            result.hasPreamp = true;
            result.preampDb += v;
        } else if (IsHeaderLine(upper) || inRewHeader) {
            continue;
        } else if (line.find(':') != std::string::npos &&
                   IsOtherApoCommand(Trim(line.substr(0, line.find(':'))))) {
            return fail("the command \"" + Trim(line.substr(0, line.find(':'))) +
                        "\" is not supported here (only Filter and Preamp)");
        } else {
            // A heading or a command Equalizer APO does not know: it passes such lines over.
            passedOver.push_back(lineNo);
            if (passedOver.size() == 1) firstPassedOver = Shown(raw);
        }
    }
    if (!passedOver.empty())
        result.notes.push_back(LineList(passedOver) + " (\"" + firstPassedOver + "\"" +
                               (passedOver.size() > 1 ? ", ...) name no filter or command and were"
                                                      : ") names no filter or command and was") +
                               " passed over, as Equalizer APO passes such lines over");
    if (active.empty() && inactive.empty()) {
        result.ok = false;
        result.error = "no filter in the text: it holds no \"Filter n: ON ...\" line to import";
        return result;
    }
    result.activeInText = static_cast<int>(active.size());
    if (static_cast<int>(active.size()) > kDesignBiquads) {
        const int first = std::min(options.firstActive, kDesignBiquads);
        const std::size_t keep = static_cast<std::size_t>(first > 0 ? first : kDesignBiquads);
        const std::vector<Active> rest(active.begin() + static_cast<std::ptrdiff_t>(keep),
                                       active.end());
        std::vector<int> restLines;
        for (const Active& a : rest) restLines.push_back(a.line);
        const std::string names = Labels(rest) + " (" + LineList(restLines) + ")";
        if (first <= 0) {
            result.ok = false;
            result.error = "line " + std::to_string(active[kDesignBiquads].line) + ": more than " +
                           std::to_string(kDesignBiquads) + " active filters (" +
                           std::to_string(active.size()) + " in the text); a channel has " +
                           std::to_string(kDesignBiquads) + " biquads. The first " +
                           std::to_string(kDesignBiquads) + " would leave out " + names;
            return result;
        }
        result.notes.push_back("left out " + std::to_string(rest.size()) +
                               " active filter(s) after the first " + std::to_string(keep) + ": " +
                               names);
        active.resize(keep);
    } else if (options.firstActive > 0 &&
               static_cast<std::size_t>(options.firstActive) < active.size()) {
        const std::size_t keep = static_cast<std::size_t>(options.firstActive);
        const std::vector<Active> rest(active.begin() + static_cast<std::ptrdiff_t>(keep),
                                       active.end());
        std::vector<int> restLines;
        for (const Active& a : rest) restLines.push_back(a.line);
        result.notes.push_back("left out " + std::to_string(rest.size()) +
                               " active filter(s) after the first " + std::to_string(keep) + ": " +
                               Labels(rest) + " (" + LineList(restLines) + ")");
        active.resize(keep);
    }
    result.activeFilters = static_cast<int>(active.size());
    for (const Active& a : active)
        result.notes.insert(result.notes.end(), a.notes.begin(), a.notes.end());
    std::size_t row = 0;
    for (const Active& a : active) result.design.rows[row++] = a.params;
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

namespace {

// One filter line being written: its fixed words and its numbers, each number with the
// text it is written as.
struct Piece {
    std::string text;    // the words before the number
    double value = 0.0;  // NaN: no number follows
    bool frequency = false;
    std::string written;
};
using Line = std::vector<Piece>;

// A number with `digits` significant digits in fixed notation (no exponent, which the
// thousands rule of the reader would not look at but other readers may not take).
std::string Digits(double v, int digits) {
    if (v == 0.0 || !std::isfinite(v)) return ExactText(v);
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    const int decimals = std::max(0, digits - 1 - magnitude);
    if (decimals > 30) return ExactText(v);
    const double scale = std::pow(10.0, digits - 1 - magnitude);
    const double rounded = std::round(v * scale) / scale;
    std::string s = FixedText(rounded, decimals);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// A frequency must not look like thousands to the reader ("12.345" is 12345 Hz there).
std::string FrequencyText(std::string s) {
    if (s.size() >= 5 && s.find_first_of("eE") == std::string::npos && s[s.size() - 4] == '.')
        s += '0';
    return s;
}

std::string Render(const Line& line) {
    std::string out;
    for (const Piece& p : line) {
        out += p.text;
        if (!std::isnan(p.value)) out += p.frequency ? FrequencyText(p.written) : p.written;
    }
    return out;
}

Piece Num(const std::string& text, double v, bool frequency = false) {
    return {text, v, frequency, ExactText(v)};
}
Piece Words(const std::string& text) { return {text, std::nan(""), false, ""}; }

// The lines one row is written as; empty when the format has none for it.
std::vector<Line> RowLines(const FilterParams& p, double fs) {
    const FilterTypeDescription& d = DescribeFilterType(p.type);
    const std::string state = p.on ? "ON " : "OFF ";
    const std::string keyword = FirstKeyword(d);
    std::vector<Line> lines;
    auto fc = [](const std::string& before, double hz) { return Num(before + " Fc ", hz, true); };
    switch (d.textForm) {
        case TextForm::None:
        case TextForm::ReadOnly:
            break;
        case TextForm::Peak: {
            // A bandwidth only where the reader takes it back (above 0, at most 10 octaves).
            const double bw = p.notation == TextNotation::Bandwidth && p.frequencyHz > 0.0 &&
                                      p.frequencyHz < fs / 2.0 && p.q > 0.0
                                  ? BandwidthOctavesFromQ(p.q, p.frequencyHz, fs)
                                  : 0.0;
            Line l{fc(state + keyword, p.frequencyHz), Num(" Hz Gain ", p.gainDb)};
            if (bw > 0.0 && bw <= 10.0)
                l.push_back(Num(" dB BW Oct ", bw));
            else
                l.push_back(Num(" dB Q ", p.q));
            lines.push_back(l);
            break;
        }
        case TextForm::Plain: {
            const bool bare = p.notation == TextNotation::NoQ && p.q == d.textDefaultQ;
            // "LP" says the default Q, "LPQ" spells one out; a type without such a pair
            // spells its Q after its one keyword.
            const std::string bareWord = keyword;
            const FilterTypeDescription* withQ = TypeOfKeyword(keyword + "Q");
            const std::string qWord = withQ && withQ->type == d.type ? keyword + "Q" : keyword;
            const double bw = p.notation == TextNotation::Bandwidth && p.frequencyHz > 0.0 &&
                                      p.frequencyHz < fs / 2.0 && p.q > 0.0
                                  ? BandwidthOctavesFromQ(p.q, p.frequencyHz, fs)
                                  : 0.0;
            Line l{fc(state + (bare ? bareWord : qWord), p.frequencyHz)};
            if (bare)
                l.push_back(Words(" Hz"));
            else if (bw > 0.0 && bw <= 10.0)
                l.push_back(Num(" Hz BW Oct ", bw));
            else
                l.push_back(Num(" Hz Q ", p.q));
            lines.push_back(l);
            break;
        }
        case TextForm::Shelf: {
            const bool low = p.type == FilterType::LowShelf;
            const std::string corner = low ? "LS" : "HS", centre = low ? "LSC" : "HSC";
            const bool cornerFamily = p.notation == TextNotation::Corner ||
                                      p.notation == TextNotation::FixedSlope ||
                                      p.notation == TextNotation::CornerSlope;
            const double s = p.shelfSlope;
            // A slope above 1 has no "n dB" spelling the reader takes: its Q instead.
            const double q = s > 0.0 && s > 1.0 ? ShelfQFromSlope(p.gainDb, s) : p.q;
            const bool bySlope = s > 0.0 && s <= 1.0;
            if (bySlope && s == kDefaultShelfSlope && p.notation != TextNotation::CentreSlope &&
                p.notation != TextNotation::CornerSlope) {
                lines.push_back(
                    {fc(state + corner, p.frequencyHz), Num(" Hz Gain ", p.gainDb), Words(" dB")});
                break;
            }
            if (cornerFamily) {
                const double cornerHz =
                    ShelfCornerFromCentre(p.type, p.frequencyHz, p.gainDb, q, bySlope ? s : 0.0);
                if (std::isfinite(cornerHz) && cornerHz > 0.0) {
                    if (bySlope && (s == 0.5 || s == 1.0))
                        lines.push_back(
                            {fc(state + corner + (s == 0.5 ? " 6dB" : " 12dB"), cornerHz),
                             Num(" Hz Gain ", p.gainDb), Words(" dB")});
                    else if (bySlope)
                        lines.push_back({Num(state + corner + " ", s * 12.0), fc("dB", cornerHz),
                                         Num(" Hz Gain ", p.gainDb), Words(" dB")});
                    else
                        lines.push_back({fc(state + corner, cornerHz), Num(" Hz Gain ", p.gainDb),
                                         Num(" dB Q ", q)});
                    break;
                }
            }
            if (bySlope)
                lines.push_back({Num(state + centre + " ", s * 12.0), fc(" dB", p.frequencyHz),
                                 Num(" Hz Gain ", p.gainDb), Words(" dB")});
            else
                lines.push_back({fc(state + centre, p.frequencyHz), Num(" Hz Gain ", p.gainDb),
                                 Num(" dB Q ", q)});
            break;
        }
        case TextForm::Sections: {
            // Written with the design's own Q per section, so the reader makes the same sections.
            const bool lr = p.type == FilterType::LinkwitzRileyLowPass ||
                            p.type == FilterType::LinkwitzRileyHighPass;
            if (!lr && p.order != 2 && p.order != 4) break;
            const int count = lr ? 2 : p.order / 2;
            for (int k = 1; k <= count; ++k) {
                const double sq =
                    lr ? 0.70710678118654752440
                       : 1.0 / (2.0 * std::cos((2.0 * k - 1.0) * kPi / (2.0 * p.order)));
                lines.push_back({fc(state + keyword, p.frequencyHz), Num(" Hz Q ", sq)});
            }
            break;
        }
    }
    return lines;
}

// The bytes a row's lines design once read back.
bool LinesBytes(const std::vector<Line>& lines, double fs, std::vector<SectionBytes>& bytes) {
    std::string text;
    for (const Line& l : lines) text += "Filter: " + Render(l) + "\n";
    EqImport back = ImportEqText(text, fs);
    if (!back.ok) return false;
    for (FilterParams& row : back.design.rows)
        row.on = true;  // compare what a switched-off row holds
    const ChannelResult r = DesignChannel(back.design, fs);
    if (!r.ok) return false;
    bytes.clear();
    for (std::size_t k = 0; k < lines.size(); ++k) bytes.push_back(r.rows[k].bytes);
    return true;
}

// The cascade's highest level in dB over 0 .. fs/2: at every whole hertz, then refined
// around the highest point, so a narrow peak's top between two of them is not missed.
double HighestLevelDb(const std::vector<BiquadCoefficients>& cascade, double fs) {
    auto level = [&cascade, fs](double f) {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs), z2 = z1 * z1;
        double db = 0.0;
        for (const BiquadCoefficients& c : cascade) {
            const std::complex<double> h =
                (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.a1 * z1 - c.a2 * z2);
            db += 20.0 * std::log10(std::abs(h));
        }
        return db;
    };
    const MagnitudeResponse response = CascadeResponse(cascade, fs);
    double best = level(0.0), bestHz = 0.0;
    for (std::size_t k = 0; k < response.decibels.size(); ++k)
        if (response.decibels[k] > best) {
            best = response.decibels[k];
            bestHz = response.frequencies[k];
        }
    if (level(fs / 2.0) > best) return level(fs / 2.0);
    double lo = std::max(0.0, bestHz - 1.0), hi = std::min(fs / 2.0, bestHz + 1.0);
    for (int k = 0; k < 60; ++k) {  // golden section on the one maximum between the neighbours
        const double a = hi - (hi - lo) * 0.6180339887498949,
                     b = lo + (hi - lo) * 0.6180339887498949;
        if (level(a) > level(b))
            hi = b;
        else
            lo = a;
    }
    return std::max(best, level((lo + hi) / 2.0));
}

}  // namespace

std::string ExportEqText(const ChannelDesign& design, double fs, std::vector<std::string>& notes) {
    std::string out =
        "# One DAP channel of the VQM7740, designed at " + GeneralText(fs, 6) + " Hz\r\n";
    const ChannelResult designed = DesignChannel(design, fs);
    std::vector<BiquadCoefficients> cascade;
    for (const RowResult& r : designed.rows)
        if (r.ok) cascade.push_back(r.readBack);
    // Up to the next hundredth of a dB, so the text stays below full scale.
    const double highest = HighestLevelDb(cascade, fs);
    const double preamp = highest > 0.0 ? std::ceil(highest * 100.0 - 1e-9) / 100.0 : 0.0;
    out += "Preamp: " + (preamp > 0.0 ? "-" + Digits(preamp, 6) : std::string("0")) + " dB\r\n";
    // Each row's bytes as designed with the row switched on, which its numbers must keep.
    ChannelDesign allOn = design;
    for (FilterParams& row : allOn.rows) row.on = true;
    const ChannelResult reference = DesignChannel(allOn, fs);
    int n = 0;
    for (std::size_t i = 0; i < design.rows.size(); ++i) {
        const FilterParams& p = design.rows[i];
        if (p.type == FilterType::Off || p.type == FilterType::Continued) continue;
        std::vector<Line> lines = RowLines(p, fs);
        if (lines.empty()) {
            const std::string what = "Q" + std::to_string(i + 1) + " (" + FilterTypeName(p.type) +
                                     ") has no filter line in this format; left out";
            out += "# " + what + "\r\n";
            notes.push_back(what);
            continue;
        }
        // Fewest digits per number, one number after the other, as long as the row still
        // designs the same bytes; a row that does not design at this rate keeps them all.
        std::vector<SectionBytes> target;
        bool designs = reference.rows[i].ok && i + lines.size() <= reference.rows.size();
        for (std::size_t k = 0; designs && k < lines.size(); ++k) {
            designs = reference.rows[i + k].ok;
            target.push_back(reference.rows[i + k].bytes);
        }
        std::vector<SectionBytes> got;
        if (designs && LinesBytes(lines, fs, got) && got == target) {
            for (Line& l : lines) {
                for (Piece& piece : l) {
                    if (std::isnan(piece.value)) continue;
                    const std::string exact = piece.written;
                    for (int digits = 1; digits <= 17; ++digits) {
                        piece.written = Digits(piece.value, digits);
                        if (LinesBytes(lines, fs, got) && got == target) break;
                        piece.written = exact;
                    }
                }
            }
        }
        for (const Line& l : lines)
            out += "Filter " + std::to_string(++n) + ": " + Render(l) + "\r\n";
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
