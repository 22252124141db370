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

// Splits one line into fields. Semicolons: CSV of a decimal-comma locale, empty fields
// kept. TABs (or blanks) with no comma between numbers: runs of them are one separator.
// Commas: CSV, empty fields kept. Only blanks: runs of them are one separator.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    auto splitKeep = [&line, &out](char sep) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = line.find(sep, start);
            out.push_back(Trim(line.substr(start, at == std::string::npos ? std::string::npos : at - start)));
            if (at == std::string::npos) break;
            start = at + 1;
        }
    };
    const bool semicolons = line.find(';') != std::string::npos;
    const bool tabs = line.find('\t') != std::string::npos;
    const bool commas = line.find(',') != std::string::npos;
    if (semicolons) {
        splitKeep(';');
    } else if (commas && !tabs) {
        splitKeep(',');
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
    const bool decimalComma = semicolons || tabs;
    for (std::string& f : out) {
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = Trim(f.substr(1, f.size() - 2));
        if (!decimalComma) continue;
        // "1.0," (TAB-separated with a stray comma) loses the comma; "20,5" becomes 20.5.
        while (!f.empty() && f.back() == ',') f.pop_back();
        if (f.find('.') == std::string::npos) {
            const std::size_t comma = f.find(',');
            if (comma != std::string::npos && f.find(',', comma + 1) == std::string::npos) f[comma] = '.';
        }
    }
    return out;
}

// A column name without its unit: "SPL(dB)" -> "spl", "Freq [Hz]" -> "freq".
std::string ColumnName(const std::string& field) {
    std::string s = Lower(field);
    const std::size_t cut = s.find_first_of("([");
    if (cut != std::string::npos) s = s.substr(0, cut);
    return Trim(s);
}

struct Columns {
    std::size_t frequency = 0;
    std::size_t level = 1;
    std::size_t phase = 2;
    bool phaseNamed = false;  // the header names a phase column
    bool fromHeader = false;
};

// Column names from a header line; false when it does not name a frequency column.
bool ColumnsFromHeader(const std::vector<std::string>& fields, Columns& c, std::string& levelName) {
    std::size_t freq = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string n = ColumnName(fields[i]);
        if (n.find("freq") != std::string::npos || n == "hz" || n == "f") {
            freq = i;
            break;
        }
    }
    if (freq == fields.size()) return false;
    static const char* const kLevelNames[] = {"raw", "spl", "db", "magnitude", "mag",
                                              "level", "gain", "amplitude"};
    std::size_t level = fields.size();
    for (const char* want : kLevelNames) {
        for (std::size_t i = 0; i < fields.size() && level == fields.size(); ++i)
            if (i != freq && ColumnName(fields[i]) == want) level = i;
        if (level != fields.size()) break;
    }
    if (level == fields.size()) {
        // The first column after the frequency that is not a phase.
        for (std::size_t i = 0; i < fields.size() && level == fields.size(); ++i)
            if (i != freq && ColumnName(fields[i]).compare(0, 5, "phase") != 0) level = i;
    }
    if (level == fields.size()) return false;
    c = Columns{};
    c.frequency = freq;
    c.level = level;
    c.phase = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (ColumnName(fields[i]).compare(0, 5, "phase") == 0) {
            c.phase = i;
            c.phaseNamed = true;
            break;
        }
    c.fromHeader = true;
    levelName = fields[level];
    return true;
}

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

}  // namespace

MeasurementRead ReadFrequencyResponse(const std::string& text) {
    MeasurementRead result;
    FrequencyResponse& r = result.response;
    std::size_t pos = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    int lineNo = 0;
    Columns cols;
    bool phaseDropped = false;
    bool haveHeader = false;
    int trailerLine = 0;
    std::string trailerText;
    std::size_t undefinedLevels = 0;
    double lastHz = 0.0;
    std::string line;
    auto fail = [&result, &lineNo, &line](const std::string& what) {
        result = MeasurementRead{};
        result.errorLine = lineNo;
        result.error = "line " + std::to_string(lineNo) + ": " + what + " (\"" + Shown(line) + "\")";
        return result;
    };
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '*' || t[0] == '#' || t.compare(0, 2, "//") == 0) continue;
        const std::vector<std::string> f = Fields(t);
        double v = 0.0;
        if (f.empty() || !ParseNumberToken(f[0], v)) {
            // Text after the points: a trailer of settings ("overall dB<TAB>93.3 dB", as
            // some measuring apps append), as long as no point follows it.
            if (lastHz > 0.0) {
                if (trailerLine == 0) {
                    trailerLine = lineNo;
                    trailerText = line;
                }
                continue;
            }
            // Text before the first point: a header naming the columns, or a title.
            std::string levelName;
            Columns named;
            if (ColumnsFromHeader(f, named, levelName)) {
                if (haveHeader) return fail("a second header line");
                cols = named;
                haveHeader = true;
                if (Lower(levelName) != "spl" && f.size() > 2)
                    result.notes.push_back("level taken from the column \"" + Shown(levelName) + "\"");
            } else {
                result.notes.push_back("line " + std::to_string(lineNo) + " skipped as a title");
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
        auto number = [&f](std::size_t col, double& out) {
            return col < f.size() && ParseNumberToken(f[col], out);
        };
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
        line.clear();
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
