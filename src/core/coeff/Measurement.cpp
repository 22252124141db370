#include "coeff/Measurement.h"

#include "coeff/EqText.h"
#include "coeff/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vqm {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string Shown(const std::string& line) { return ShownTextLine(line); }

enum class Separator { Semicolon, Tab, Comma, Blank };

// How a line separates its fields: semicolons (CSV of a decimal-comma locale), TABs,
// commas, else blanks.
Separator LineSeparator(const std::string& line) {
    if (line.find(';') != std::string::npos) return Separator::Semicolon;
    if (line.find('\t') != std::string::npos) return Separator::Tab;
    if (line.find(',') != std::string::npos) return Separator::Comma;
    return Separator::Blank;
}

char SeparatorChar(Separator sep) {
    switch (sep) {
        case Separator::Semicolon:
            return ';';
        case Separator::Tab:
            return '\t';
        case Separator::Comma:
            return ',';
        case Separator::Blank:
            break;
    }
    return ' ';
}

// Splits a line by `sep`, quotes taken off each field. Semicolons and commas keep empty
// fields (CSV). TABs in a data line: runs of TABs and blanks are one separator; in a
// header line (keepEmpty) each TAB separates, so names with blanks stay whole and a name
// over a pair of columns keeps its place. Blanks: runs are one separator.
std::vector<std::string> SplitFields(const std::string& line, Separator sep, bool keepEmpty) {
    std::vector<std::string> out;
    auto splitKeep = [&line, &out](char c) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = line.find(c, start);
            out.push_back(Trim(line.substr(start, at == std::string::npos ? std::string::npos : at - start)));
            if (at == std::string::npos) break;
            start = at + 1;
        }
    };
    if (sep == Separator::Semicolon || sep == Separator::Comma ||
        (sep == Separator::Tab && keepEmpty)) {
        splitKeep(SeparatorChar(sep));
    } else {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            std::size_t j = i;
            while (j < line.size() && !IsBlank(line[j])) ++j;
            if (j > i) out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    for (std::string& f : out)
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = Trim(f.substr(1, f.size() - 2));
    return out;
}

// Where a line separates by semicolons or TABs, a comma may be part of a number: the
// decimal comma of a German or French locale ("20,5;80,1") or a thousands separator
// where '.' is the decimal point ("1,034.91", as Klippel's text export writes). Which
// one is decided once for the file, from the first number that shows it.
enum class Marks { Unknown, DecimalPoint, DecimalComma };

bool MarksMatter(Separator sep) { return sep == Separator::Semicolon || sep == Separator::Tab; }

// What one field says about the file's marks.
Marks MarksOf(std::string field) {
    while (!field.empty() && field.back() == ',') field.pop_back();
    const std::size_t dot = field.rfind('.');
    const std::size_t comma = field.rfind(',');
    if (dot == std::string::npos) return Marks::Unknown;  // "20,5" or "12,126": either
    if (comma == std::string::npos || comma < dot) return Marks::DecimalPoint;
    return Marks::DecimalComma;  // "1.034,5"
}

// A field as a number under the file's marks. Thousands separators must group three
// digits before the decimal mark; a stray comma at the end ("1.0," in a TAB file) goes.
bool ReadNumber(std::string f, Marks marks, Separator sep, double& value) {
    if (!MarksMatter(sep)) return ParseNumberToken(f, value);
    while (!f.empty() && f.back() == ',') f.pop_back();
    const char decimal = marks == Marks::DecimalPoint ? '.' : ',';
    const char group = marks == Marks::DecimalPoint ? ',' : '.';
    const std::size_t decimalAt = f.find(decimal);
    auto digit = [&f](std::size_t i) {
        return i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]));
    };
    std::string plain;
    plain.reserve(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (c == group) {
            const bool grouped = (decimalAt == std::string::npos || i < decimalAt) && i > 0 &&
                                 digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) &&
                                 !digit(i + 4);
            if (!grouped) return false;
        } else {
            plain += c == decimal ? '.' : c;
        }
    }
    return ParseNumberToken(plain, value);
}

// Whether a field is a number under either reading of its marks (before the file's marks
// are known: it tells a data line from a header).
bool LooksNumeric(const std::string& f, Separator sep) {
    double v = 0.0;
    if (!MarksMatter(sep)) return ParseNumberToken(f, v);
    return ReadNumber(f, Marks::DecimalPoint, sep, v) || ReadNumber(f, Marks::DecimalComma, sep, v);
}

// A column name without its unit: "SPL(dB)" -> "spl", "Freq [Hz]" -> "freq".
std::string ColumnName(const std::string& field) {
    std::string s = Lower(field);
    const std::size_t cut = s.find_first_of("([");
    if (cut != std::string::npos) s = s.substr(0, cut);
    return Trim(s);
}

bool IsFrequencyName(const std::string& field) {
    const std::string n = ColumnName(field);
    return n.find("freq") != std::string::npos || n == "hz" || n == "f";
}

bool IsPhaseName(const std::string& field) { return ColumnName(field).compare(0, 5, "phase") == 0; }

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

struct Columns {
    std::size_t frequency = 0;
    std::size_t level = 1;
    std::size_t phase = 2;  // past the last field: no phase
    std::string levelName;  // as the file names it
};

// The integral of the piecewise linear p over u from u[0] to x (x within u's range),
// given the cumulative integrals at the points. k: the segment to start looking from.
double CumulativeAt(const std::vector<double>& u, const std::vector<double>& p,
                    const std::vector<double>& cum, double x, std::size_t& k) {
    const std::size_t last = u.size() - 1;
    while (k + 1 < last && u[k + 1] <= x) ++k;
    while (k > 0 && u[k] > x) --k;
    const double d = u[k + 1] - u[k];
    if (!(d > 0.0)) return cum[k];
    const double t = std::clamp((x - u[k]) / d, 0.0, 1.0);
    return cum[k] + d * (p[k] * t + (p[k + 1] - p[k]) * t * t / 2.0);
}

struct TextLine {
    std::size_t begin = 0, size = 0;
    int number = 0;
};

bool IsCommentOrEmpty(const std::string& t) {
    return t.empty() || t[0] == '*' || t[0] == '#' || t.compare(0, 2, "//") == 0;
}

// "3" as a column number (1 = the first); at most a few thousand columns.
bool ColumnNumber(const std::string& text, double& n) {
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return false;
    return ParseNumberToken(text, n) && n >= 1;
}

std::string ColumnList(const std::vector<MeasurementColumn>& columns) {
    std::string out;
    for (const MeasurementColumn& c : columns)
        out += (out.empty() ? "" : ", ") + std::to_string(c.number) + " \"" +
               ShownTextLine(c.name) + "\"";
    return out;
}

// The columns a header names, for the level column the reader takes: the frequency
// column of its group (a file may carry a frequency column per curve, as Klippel's and
// Audio Precision's exports do) and a phase column in that group.
class HeaderColumns {
  public:
    HeaderColumns(std::vector<std::string> names,
                  const std::vector<std::vector<std::string>>& above,
                  const std::vector<std::string>& firstData, Marks marks, Separator sep)
        : names_(std::move(names)) {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (IsFrequencyName(names_[i])) frequencies_.push_back(i);
        for (std::size_t i = 0; i < names_.size() && i < firstData.size(); ++i) {
            double v = 0.0;
            if (IsFrequency(i) || IsPhaseName(names_[i]) ||
                !ReadNumber(firstData[i], marks, sep, v))
                continue;
            levels_.push_back(i);
        }
        // Curve names over the columns ("Left (94 dB)",,Right, above X,Y,X,Y): the nearest
        // line above whose names differ from one another and which names two or more.
        for (std::size_t k = above.size(); k-- > 0 && groupLine_ < 0;) {
            std::vector<std::string> seen;
            bool distinct = true;
            for (const std::string& f : above[k]) {
                if (f.empty()) continue;
                if (std::find(seen.begin(), seen.end(), f) != seen.end()) distinct = false;
                seen.push_back(f);
            }
            if (distinct && seen.size() >= 2) {
                groups_ = above[k];
                groupLine_ = static_cast<int>(k);
            }
        }
    }

    const std::vector<std::size_t>& Levels() const { return levels_; }

    // The frequency column of a level column's group: the nearest one before it.
    std::size_t FrequencyFor(std::size_t level) const {
        std::size_t f = frequencies_.front();
        for (std::size_t c : frequencies_)
            if (c < level) f = c;
        return f;
    }

    std::size_t PhaseFor(std::size_t level) const {
        const std::size_t f = FrequencyFor(level);
        std::size_t end = names_.size();
        if (frequencies_.size() > 1)
            for (std::size_t c : frequencies_)
                if (c > f) {
                    end = c;
                    break;
                }
        const std::size_t begin = frequencies_.size() > 1 ? f : 0;
        for (std::size_t i = begin; i < end; ++i)
            if (i != level && IsPhaseName(names_[i])) return i;
        return kNoColumn;
    }

    // A level column as the user knows it: the name of its curve where a line above names
    // the curves (over the curve's frequency column or its own), else the header's name.
    std::string Label(std::size_t level) const {
        const std::size_t f = FrequencyFor(level);
        const std::size_t lowest = f <= level ? f : level;
        for (std::size_t i = level + 1; i-- > lowest;)
            if (i < groups_.size() && !groups_[i].empty()) return groups_[i];
        return names_[level];
    }

    // Which of the lines above names the curves; -1 when none does.
    int GroupLine() const { return groupLine_; }

    std::vector<MeasurementColumn> Described(const std::vector<std::size_t>& columns) const {
        std::vector<MeasurementColumn> out;
        for (std::size_t c : columns) out.push_back({static_cast<int>(c) + 1, Label(c)});
        return out;
    }

    // The level column by the documented names, in order ("raw" as AutoEq writes it, then
    // "spl", ...); a name two columns share, or no name and several columns, decide nothing.
    bool ChooseByName(std::size_t& level, std::vector<std::size_t>& candidates) const {
        static const char* const kLevelNames[] = {"raw", "spl",   "db",   "magnitude",
                                                  "mag", "level", "gain", "amplitude"};
        for (const char* want : kLevelNames) {
            std::vector<std::size_t> named;
            for (std::size_t c : levels_)
                if (ColumnName(names_[c]) == want) named.push_back(c);
            if (named.size() == 1) {
                level = named.front();
                return true;
            }
            if (named.size() > 1) {
                candidates = named;
                return false;
            }
        }
        if (levels_.size() == 1) {
            level = levels_.front();
            return true;
        }
        candidates = levels_;
        return false;
    }

    // The column the user named: its number (1 = the first) or its name, compared without
    // case with the curve's name and the header's.
    bool ChooseNamed(const std::string& wanted, std::size_t& level,
                     std::vector<std::size_t>& matches) const {
        const std::string w = Lower(Trim(wanted));
        double n = 0.0;
        if (ColumnNumber(w, n)) {
            const auto index = static_cast<std::size_t>(n) - 1;
            if (std::find(levels_.begin(), levels_.end(), index) == levels_.end()) return false;
            level = index;
            return true;
        }
        for (std::size_t c : levels_)
            if (Lower(Label(c)) == w || Lower(names_[c]) == w || ColumnName(names_[c]) == w)
                matches.push_back(c);
        if (matches.size() != 1) return false;
        level = matches.front();
        return true;
    }

  private:
    bool IsFrequency(std::size_t i) const {
        return std::find(frequencies_.begin(), frequencies_.end(), i) != frequencies_.end();
    }
    std::vector<std::string> names_;
    std::vector<std::string> groups_;
    std::vector<std::size_t> frequencies_;
    std::vector<std::size_t> levels_;
    int groupLine_ = -1;
};

}  // namespace

MeasurementRead ReadFrequencyResponse(const std::string& text) {
    return ReadFrequencyResponse(text, std::string());
}

MeasurementRead ReadFrequencyResponse(const std::string& text, const std::string& column) {
    MeasurementRead result;
    FrequencyResponse& r = result.response;
    std::vector<TextLine> lines;
    {
        std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        int number = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            lines.push_back({pos, end - pos, ++number});
            pos = end + 1;
        }
    }
    auto lineText = [&text](const TextLine& l) { return text.substr(l.begin, l.size); };

    // The first data line (its first field a number), its separator, and the file's marks.
    std::size_t firstData = lines.size();
    Separator dataSeparator = Separator::Blank;
    Marks marks = Marks::Unknown;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string t = Trim(lineText(lines[k]));
        if (IsCommentOrEmpty(t)) continue;
        const Separator sep = LineSeparator(t);
        const std::vector<std::string> f = SplitFields(t, sep, false);
        if (f.empty() || !LooksNumeric(f[0], sep)) {
            if (firstData == lines.size()) continue;
            break;  // a trailer, or text the reading below refuses
        }
        if (firstData == lines.size()) {
            firstData = k;
            dataSeparator = sep;
        }
        if (MarksMatter(sep))
            for (const std::string& field : f) {
                marks = MarksOf(field);
                if (marks != Marks::Unknown) break;
            }
        if (marks != Marks::Unknown || !MarksMatter(dataSeparator)) break;
    }
    if (marks == Marks::Unknown) marks = Marks::DecimalComma;

    int lineNo = 0;
    std::string line;
    auto fail = [&result, &lineNo, &line](const std::string& what) {
        result = MeasurementRead{};
        result.errorLine = lineNo;
        result.error = "line " + std::to_string(lineNo) + ": " + what + " (\"" + Shown(line) + "\")";
        return result;
    };

    // Text before the first point: a header naming the columns, lines above it that name
    // the curves, and titles. A header is split as the data lines are.
    Columns cols;
    {
        std::vector<std::vector<std::string>> above;
        std::vector<std::string> header;
        std::vector<int> titleLines;  // one per line of `above`
        int headerLine = 0;
        int groupLine = -1;
        for (std::size_t k = 0; k < firstData; ++k) {
            line = lineText(lines[k]);
            lineNo = lines[k].number;
            const std::string t = Trim(line);
            if (IsCommentOrEmpty(t)) continue;
            const bool split = dataSeparator != Separator::Blank &&
                               t.find(SeparatorChar(dataSeparator)) != std::string::npos;
            std::vector<std::string> f =
                SplitFields(t, split ? dataSeparator : Separator::Blank, true);
            // A header names a frequency column and at least one other (a title such as
            // "Frequency Response Reference 425 Hz",,, names one thing only).
            const auto named =
                std::count_if(f.begin(), f.end(), [](const std::string& x) { return !x.empty(); });
            const bool names = named >= 2 && std::any_of(f.begin(), f.end(), IsFrequencyName);
            if (!names) {
                above.push_back(f);
                titleLines.push_back(lineNo);
                continue;
            }
            if (headerLine) return fail("a second header line");
            headerLine = lineNo;
            header = std::move(f);
        }
        std::vector<std::string> firstFields;
        if (firstData < lines.size()) {
            const std::string t = Trim(lineText(lines[firstData]));
            firstFields = SplitFields(t, LineSeparator(t), false);
        }
        if (headerLine && firstData < lines.size()) {
            const HeaderColumns named(header, above, firstFields, marks, dataSeparator);
            std::size_t level = 0;
            std::vector<std::size_t> candidates;
            if (!column.empty()) {
                if (!named.ChooseNamed(column, level, candidates)) {
                    result = MeasurementRead{};
                    result.errorLine = headerLine;
                    result.levelColumns = named.Described(named.Levels());
                    result.error =
                        "line " + std::to_string(headerLine) + ": " +
                        (candidates.size() > 1 ? "more than one level column is called \""
                                               : "no level column is called \"") +
                        ShownTextLine(column) + "\"; the level columns are " +
                        ColumnList(result.levelColumns);
                    return result;
                }
            } else if (!named.ChooseByName(level, candidates)) {
                result = MeasurementRead{};
                result.errorLine = headerLine;
                result.columnNeeded = !candidates.empty();
                result.levelColumns = named.Described(candidates);
                result.error =
                    "line " + std::to_string(headerLine) + ": " +
                    (candidates.empty() ? std::string("no column of the header holds levels")
                                        : "the file has " + std::to_string(candidates.size()) +
                                              " level columns (" + ColumnList(result.levelColumns) +
                                              "): name the one to read");
                return result;
            }
            cols.frequency = named.FrequencyFor(level);
            cols.level = level;
            cols.phase = named.PhaseFor(level);
            cols.levelName = named.Label(level);
            if (named.Levels().size() > 1) result.levelColumns = named.Described(named.Levels());
            if (!column.empty() || (Lower(cols.levelName) != "spl" && header.size() > 2))
                result.notes.push_back("level taken from the column \"" + Shown(cols.levelName) +
                                       "\"");
            groupLine = named.GroupLine();
        } else if (!column.empty()) {
            // No header: the columns are known by their place only.
            double n = 0.0;
            if (!ColumnNumber(Trim(column), n) || n < 2) {
                result = MeasurementRead{};
                result.error =
                    "the file has no header naming its columns: give the level column by its "
                    "number (2 = the second)";
                return result;
            }
            cols.level = static_cast<std::size_t>(n) - 1;
            cols.phase = cols.level == 2 ? kNoColumn : 2;
            result.notes.push_back("level taken from column " + std::to_string(cols.level + 1));
        }
        for (std::size_t k = 0; k < titleLines.size(); ++k)
            if (static_cast<int>(k) != groupLine)
                result.notes.push_back("line " + std::to_string(titleLines[k]) +
                                       " skipped as a title");
    }

    bool phaseDropped = false;
    int trailerLine = 0;
    std::string trailerText;
    std::size_t undefinedLevels = 0;
    double lastHz = 0.0;
    for (std::size_t k = firstData; k < lines.size(); ++k) {
        line = lineText(lines[k]);
        lineNo = lines[k].number;
        const std::string t = Trim(line);
        if (IsCommentOrEmpty(t)) continue;
        const Separator sep = LineSeparator(t);
        const std::vector<std::string> f = SplitFields(t, sep, false);
        auto number = [&f, marks, sep](std::size_t col, double& out) {
            return col < f.size() && ReadNumber(f[col], marks, sep, out);
        };
        double v = 0.0;
        if (!f.empty() && !number(0, v) && LooksNumeric(f[0], sep))
            return fail(std::string("the frequency is not a number as this file writes them (") +
                        (marks == Marks::DecimalPoint
                             ? "'.' decimal point, ',' between thousands"
                             : "',' decimal comma, '.' between thousands") +
                        ")");
        if (f.empty() || !number(0, v)) {
            // Text after the points: a trailer of settings ("overall dB<TAB>93.3 dB", as
            // some measuring apps append), as long as no point follows it.
            if (trailerLine == 0) {
                trailerLine = lineNo;
                trailerText = line;
            }
            continue;
        }
        if (trailerLine != 0) {
            lineNo = trailerLine;
            line = trailerText;
            return fail("not a data line (frequency, level in dB and optionally phase)");
        }
        if (r.Size() >= kMaxMeasurementPoints)
            return fail("more than " + std::to_string(kMaxMeasurementPoints) + " points");
        double hz = 0.0, db = 0.0, phase = 0.0;
        if (!number(cols.frequency, hz)) return fail("the frequency is not a number");
        if (!(hz >= 0.0)) return fail("a frequency must be above 0 Hz");
        if (hz == 0.0) {
            if (lastHz > 0.0) return fail("a frequency must be above 0 Hz");
            result.notes.push_back("the point at 0 Hz is left out");
            continue;
        }
        if (lastHz > 0.0 && !(hz > lastHz))
            return fail("the frequency " + GeneralText(hz, 8) + " Hz is not above the line before (" +
                        GeneralText(lastHz, 8) + " Hz); frequencies must increase");
        lastHz = hz;
        if (cols.level >= f.size() || f[cols.level].empty()) return fail("no level after the frequency");
        if (f[cols.level] == "?") {
            // REW writes "?" where a trace has no level (ends of trace arithmetic).
            ++undefinedLevels;
            continue;
        }
        if (!number(cols.level, db)) return fail("the level is not a number");
        const bool hasPhase = !phaseDropped && number(cols.phase, phase);
        if (r.Empty()) {
            if (hasPhase) r.phase.push_back(phase);
        } else if (!phaseDropped && !r.phase.empty()) {
            if (hasPhase) {
                r.phase.push_back(phase);
            } else {
                phaseDropped = true;
                r.phase.clear();
                result.notes.push_back("phase left out: line " + std::to_string(lineNo) + " has none");
            }
        }
        r.hz.push_back(hz);
        r.db.push_back(db);
    }
    if (r.Size() < 2) {
        result = MeasurementRead{};
        result.error = "no frequency response: at least two lines of frequency and level are needed";
        return result;
    }
    if (r.phase.size() != r.hz.size()) r.phase.clear();
    if (undefinedLevels)
        result.notes.push_back(std::to_string(undefinedLevels) + " point(s) without a level (\"?\") left out");
    if (trailerLine)
        result.notes.push_back("the text from line " + std::to_string(trailerLine) +
                               " on follows the points and is skipped");
    result.ok = true;
    return result;
}

bool IsValidSmoothing(int fraction) { return fraction == 0 || (fraction >= 3 && fraction <= 48); }

FrequencyResponse SmoothResponse(const FrequencyResponse& in, int fraction) {
    if (fraction == 0 || in.Size() < 2 || !IsValidSmoothing(fraction)) return in;
    const std::size_t n = in.Size();
    std::vector<double> u(n), p(n), cum(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        u[i] = std::log(in.hz[i]);
        p[i] = std::pow(10.0, in.db[i] / 10.0);
    }
    for (std::size_t i = 1; i < n; ++i) cum[i] = cum[i - 1] + (u[i] - u[i - 1]) * (p[i] + p[i - 1]) / 2.0;
    const double half = std::log(2.0) / (2.0 * fraction);
    FrequencyResponse out;
    out.hz = in.hz;
    out.db.resize(n);
    std::size_t ka = 0, kb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::max(u.front(), u[i] - half);
        const double b = std::min(u.back(), u[i] + half);
        double mean = p[i];
        if (b > a) {
            const double area = CumulativeAt(u, p, cum, b, kb) - CumulativeAt(u, p, cum, a, ka);
            mean = area / (b - a);
        }
        out.db[i] = mean > 0.0 ? 10.0 * std::log10(mean) : in.db[i];
    }
    return out;
}

double InterpolateDbAt(const FrequencyResponse& in, double hz) {
    if (in.Empty()) return 0.0;
    if (hz <= in.hz.front()) return in.db.front();
    if (hz >= in.hz.back()) return in.db.back();
    const auto it = std::upper_bound(in.hz.begin(), in.hz.end(), hz);
    const std::size_t k = static_cast<std::size_t>(it - in.hz.begin());
    const double f0 = in.hz[k - 1], f1 = in.hz[k];
    const double t = std::log(hz / f0) / std::log(f1 / f0);
    return in.db[k - 1] + t * (in.db[k] - in.db[k - 1]);
}

std::vector<double> InterpolateDb(const FrequencyResponse& in, const std::vector<double>& hz) {
    std::vector<double> out(hz.size());
    for (std::size_t i = 0; i < hz.size(); ++i) out[i] = InterpolateDbAt(in, hz[i]);
    return out;
}

std::vector<double> LogFrequencies(double lo, double hi, int pointsPerOctave) {
    std::vector<double> out;
    if (!(lo > 0.0) || !(hi > lo) || pointsPerOctave < 1 || !std::isfinite(hi)) return out;
    const double octaves = std::log2(hi / lo);
    const auto steps = static_cast<std::size_t>(std::ceil(octaves * pointsPerOctave - 1e-9));
    out.reserve(steps + 1);
    for (std::size_t k = 0; k < steps; ++k)
        out.push_back(lo * std::exp2(static_cast<double>(k) / pointsPerOctave));
    out.push_back(hi);
    return out;
}

std::vector<double> TargetDb(const Target& target, const std::vector<double>& hz) {
    switch (target.kind) {
        case Target::Kind::Tilt: {
            std::vector<double> out(hz.size());
            const double ref = target.tiltReferenceHz > 0.0 ? target.tiltReferenceHz : 1000.0;
            for (std::size_t i = 0; i < hz.size(); ++i)
                out[i] = target.tiltDbPerOctave * std::log2(hz[i] / ref);
            return out;
        }
        case Target::Kind::House:
            if (!target.house.Empty()) return InterpolateDb(target.house, hz);
            break;
        case Target::Kind::Flat:
            break;
    }
    return std::vector<double>(hz.size(), 0.0);
}

std::vector<BiquadCoefficients> ChipSections(const ChannelResult& designed) {
    std::vector<BiquadCoefficients> out;
    out.reserve(designed.rows.size());
    for (const RowResult& r : designed.rows) out.push_back(r.readBack);
    return out;
}

bool ChipSections(const ChannelDesign& design, double fs, std::vector<BiquadCoefficients>& sections,
                  std::string& error) {
    const ChannelResult designed = DesignChannel(design, fs);
    if (!designed.ok) {
        error = designed.error;
        sections.clear();
        return false;
    }
    sections = ChipSections(designed);
    return true;
}

}  // namespace vqm
