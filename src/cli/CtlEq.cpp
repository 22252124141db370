#include "CtlEq.h"

#include <cmath>
#include <cstdint>
#include <charconv>
#include <filesystem>
#include <limits>
#include <sstream>

#include "Json.h"
#include "blocks/Equnit.h"
#include "coeff/Conversions.h"
#include "coeff/EqFit.h"
#include "coeff/EqText.h"
#include "coeff/Measurement.h"
#include "coeff/NumberText.h"
#include "coeff/FilterDesign.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/DesignerFile.h"
#include "regimage/SafeFileWriter.h"

namespace vqmctl {

namespace {

static_assert(vqm::kDesignBiquads == vqm::kBiquadsPerChannel,
              "a designed cascade fills one EQ channel");

// A figure to the given decimals, as a JSON number.
double Rounded(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

std::string Fixed(double v, int decimals) { return vqm::FixedText(v, decimals); }

// The file's text, or the message that says why it cannot be read ("" when read).
std::string ReadInput(const std::string& file, std::string& text) {
    vqm::Result<std::string> read = vqm::ReadTextFile(file);
    if (!read) return "cannot read " + read.message();
    text = std::move(read).value();
    return std::string();
}

bool ReadRate(const std::string& text, double& fs) {
    fs = vqm::ParseDecimal(text);
    return fs >= 2.0 && fs <= 1.0e6;
}

std::string EqImport(const std::vector<std::string>& o, bool force, bool json, std::ostream& out,
                     std::ostream& err) {
    const std::string& source = o[0];
    const std::string& target = o[2];
    double fs = 0.0;
    if (!ReadRate(o[1], fs)) return "--fs takes a sample rate in Hz";
    vqm::EqImportOptions options;
    if (!o[3].empty()) {
        const char* end = o[3].data() + o[3].size();
        const auto [ptr, ec] = std::from_chars(o[3].data(), end, options.firstActive);
        if (ec != std::errc() || ptr != end || options.firstActive < 1 ||
            options.firstActive > vqm::kDesignBiquads)
            return "--first takes a number of filters from 1 to " +
                   std::to_string(vqm::kDesignBiquads);
    }
    std::string text;
    if (std::string why = ReadInput(source, text); !why.empty()) return why;
    vqm::EqImport imported = vqm::ImportEqText(text, fs, options);
    if (!imported.ok) {
        std::string message = source + ", " + imported.error + "; nothing written";
        if (imported.activeInText > vqm::kDesignBiquads)
            message += " (--first N takes only the first N, 1 to " +
                       std::to_string(vqm::kDesignBiquads) + ")";
        return message;
    }
    vqm::NormaliseRows(imported.design);
    vqm::ChannelResult designed = vqm::DesignChannel(imported.design, fs);
    if (!designed.ok) return source + ": " + designed.error + "; nothing written";
    std::error_code ec;
    if (!force && std::filesystem::exists(target, ec))
        return target + " exists; use --force to replace it";
    if (const vqm::Status written = vqm::SafeFileWriter::Write(
            target, vqm::DesignerFileText(imported.design, designed, fs));
        !written)
        return "cannot write " + written.message();
    for (const std::string& note : imported.notes) err << "note: " << note << "\n";
    Json rows = Json::array();
    for (std::size_t i = 0; i < designed.rows.size(); ++i) {
        const vqm::FilterParams& p = imported.design.rows[i];
        if (p.type == vqm::FilterType::Off || p.type == vqm::FilterType::Continued) continue;
        if (json) {
            Json row;
            row["biquad"] = i + 1;
            row["type"] = vqm::FilterTypeToken(p.type);
            row["on"] = p.on;
            row["deviation_db"] = Rounded(designed.rows[i].deviationDb, 4);
            rows.push_back(row);
        } else {
            out << "Q" << i + 1 << " " << vqm::FilterTypeName(p.type) << (p.on ? "" : " (off)")
                << ": largest deviation " << Fixed(designed.rows[i].deviationDb, 3) << " dB\n";
        }
    }
    if (json) {
        Json j;
        j["command"] = "eq-import";
        j["file"] = target;
        j["fs"] = Rounded(fs, 0);
        j["active"] = imported.activeFilters;
        j["active_in_text"] = imported.activeInText;
        j["preamp_db"] = imported.hasPreamp ? Json(Rounded(imported.preampDb, 2)) : Json(nullptr);
        j["biquads"] = rows;
        out << JsonLine(j) << "\n";
    } else {
        out << "wrote " << target << " (" << imported.activeFilters << " active filter(s) at "
            << Fixed(fs, 0) << " Hz)\n";
    }
    return "";
}

std::string EqExport(const std::vector<std::string>& o, bool json, std::ostream& out,
                     std::ostream& err) {
    const std::string& source = o[0];
    std::string content;
    if (std::string why = ReadInput(source, content); !why.empty()) return why;
    vqm::DesignerFileRead file = vqm::ReadDesignerFile(content, 48000.0);
    if (!file.ok) return source + ": " + file.error;
    if (!file.hadParameters)
        return source + " carries no designer parameters (!PEQ lines): its biquads are raw "
                        "coefficients, which filter text cannot express";
    double fs = file.sampleRateHz;
    if (!o[1].empty() && !ReadRate(o[1], fs)) return "--fs takes a sample rate in Hz";
    for (const std::string& note : file.notes) err << "note: " << note << "\n";
    std::vector<std::string> notes;
    const std::string text = vqm::ExportEqText(file.design, fs, notes);
    for (const std::string& note : notes) err << "note: " << note << "\n";
    if (json) {
        Json j;
        j["command"] = "eq-export";
        j["file"] = source;
        j["text"] = text;
        out << JsonLine(j) << "\n";
    } else {
        // Lines for the terminal end in LF; the text written into files keeps CR LF.
        for (char c : text)
            if (c != '\r') out << c;
    }
    return "";
}

// The whole text as one finite number (no locale, nothing left over); NaN otherwise.
double Number(const std::string& text) {
    double v = 0.0;
    return vqm::ParseNumberToken(text, v) ? v : std::numeric_limits<double>::quiet_NaN();
}

bool ReadPair(const std::string& text, double& a, double& b) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    a = Number(text.substr(0, colon));
    b = Number(text.substr(colon + 1));
    return std::isfinite(a) && std::isfinite(b);
}

// 1/N octave as the window offers it ("1/12" or "12"; "0" or "none": no smoothing).
bool ReadSmoothing(const std::string& text, int& fraction) {
    if (text == "none" || text == "0") {
        fraction = 0;
        return true;
    }
    const std::string n = text.compare(0, 2, "1/") == 0 ? text.substr(2) : text;
    const double v = Number(n);
    if (!(v >= 1.0) || v != std::floor(v) || !vqm::IsValidSmoothing(static_cast<int>(v))) return false;
    fraction = static_cast<int>(v);
    return true;
}

// operands: MEASUREMENT, fs, out, target, filters, range, max boost, column, smoothing,
// max frequency, max loss, boost below roll-off
std::string EqFit(const std::vector<std::string>& o, bool force, bool json, std::ostream& out,
                  std::ostream& err) {
    const std::string& source = o[0];
    const std::string& target = o[2];
    double fs = 0.0;
    if (!ReadRate(o[1], fs)) return "--fs takes a sample rate in Hz";
    vqm::FitRequest request;
    request.sampleRateHz = fs;
    if (!o[4].empty()) {
        const double n = Number(o[4]);
        if (!(n >= 1.0 && n <= vqm::kDesignBiquads) || n != std::floor(n))
            return "--filters takes a number from 1 to " + std::to_string(vqm::kDesignBiquads);
        request.maxFilters = static_cast<int>(n);
    }
    if (!o[5].empty()) {
        double lo = 0.0, hi = 0.0;
        if (!ReadPair(o[5], lo, hi) || !(lo > 0.0) || !(hi > lo))
            return "--range takes LO:HI in Hz with 0 < LO < HI";
        request.limits.rangeLowHz = lo;
        request.limits.rangeHighHz = hi;
    }
    int smoothing = vqm::kDefaultFitSmoothing;
    if (!o[8].empty() && !ReadSmoothing(o[8], smoothing))
        return "--smoothing takes 1/N octave with N from 3 to 48, or none";
    if (!o[9].empty()) {
        const double f = Number(o[9]);
        if (!(f > 0.0)) return "--max-freq takes a frequency in Hz";
        request.limits.maxFrequencyHz = f;
    }
    if (!o[10].empty()) {
        const double l = Number(o[10]);
        if (!(l >= 0.0 && l <= 24.0)) return "--max-loss takes 0 to 24 dB";
        request.limits.maxLossDb = l;
    }
    request.limits.boostBelowRollOff = !o[11].empty();
    if (!o[6].empty()) {
        const double b = Number(o[6]);
        if (!(b >= 0.0 && b <= 24.0)) return "--max-boost takes 0 to 24 dB";
        // The gain of one filter keeps the window's limit: the boost bounds the cascade.
        request.limits.maxBoostDb = b;
    }
    std::string text;
    if (std::string why = ReadInput(source, text); !why.empty()) return why;
    const vqm::MeasurementRead measured = vqm::ReadFrequencyResponse(text, o[7]);
    if (!measured.ok && measured.columnNeeded)
        return source + ", " + measured.error + " with --column NAME|N; nothing written";
    if (!measured.ok) return source + ", " + measured.error + "; nothing written";
    vqm::Target shape;
    const std::string t = o[3].empty() ? std::string("flat") : o[3];
    if (t == "flat") {
        shape.kind = vqm::Target::Kind::Flat;
    } else if (t.compare(0, 5, "tilt:") == 0) {
        shape.kind = vqm::Target::Kind::Tilt;
        shape.tiltDbPerOctave = Number(t.substr(5));
        if (!std::isfinite(shape.tiltDbPerOctave) || std::fabs(shape.tiltDbPerOctave) > 6.0)
            return "--target tilt:DB takes a tilt of -6 to 6 dB per octave";
    } else {
        std::string house;
        if (std::string why = ReadInput(t, house); !why.empty()) return why;
        const vqm::MeasurementRead curve = vqm::ReadFrequencyResponse(house);
        if (!curve.ok && curve.columnNeeded)
            return t + ", " + curve.error +
                   ": a house curve for --target needs a file with one level column; nothing written";
        if (!curve.ok) return t + ", " + curve.error + "; nothing written";
        shape.kind = vqm::Target::Kind::House;
        shape.house = curve.response;
    }
    std::error_code ec;
    if (!force && std::filesystem::exists(target, ec))
        return target + " exists; use --force to replace it";
    // The same request the Parametric EQ window makes of the same measurement.
    const vqm::FitRequest made = vqm::MakeFitRequest(measured.response, smoothing, shape, fs, request.design,
                                                     request.locked, request.limits);
    vqm::FitRequest fitted = made;
    fitted.maxFilters = request.maxFilters;
    const vqm::FitResult fit = vqm::FitChannel(fitted);
    if (!fit.ok) return source + ": " + fit.error + "; nothing written";
    const vqm::ChannelResult designed = vqm::DesignChannel(fit.design, fs);
    if (!designed.ok) return source + ": " + designed.error + "; nothing written";
    if (const vqm::Status written =
            vqm::SafeFileWriter::Write(target, vqm::DesignerFileText(fit.design, designed, fs));
        !written)
        return "cannot write " + written.message();
    for (const std::string& note : measured.notes) err << "note: " << note << "\n";
    for (const std::string& note : fit.notes) err << "note: " << note << "\n";
    Json rows = Json::array();
    std::ostringstream lines;
    for (std::size_t i = 0; i < fit.design.rows.size(); ++i) {
        const vqm::FilterParams& p = fit.design.rows[i];
        if (p.type != vqm::FilterType::Peak) continue;
        Json row;
        row["biquad"] = i + 1;
        row["type"] = vqm::FilterTypeToken(p.type);
        row["frequency_hz"] = Rounded(p.frequencyHz, 2);
        row["gain_db"] = Rounded(p.gainDb, 3);
        row["q"] = Rounded(p.q, 4);
        rows.push_back(row);
        lines << "Q" << i + 1 << " Peak " << Fixed(p.frequencyHz, 1) << " Hz " << Fixed(p.gainDb, 2)
              << " dB Q " << Fixed(p.q, 3) << "\n";
    }
    if (json) {
        Json j;
        j["command"] = "eq-fit";
        j["file"] = target;
        j["fs"] = Rounded(fs, 0);
        j["filters"] = fit.filtersUsed;
        j["range_hz"] = Json::array({Rounded(fit.rangeLowHz, 1), Rounded(fit.rangeHighHz, 1)});
        j["before"] = {{"rms_db", Rounded(fit.before.rmsDb, 3)}, {"max_db", Rounded(fit.before.maxDb, 3)}};
        j["after"] = {{"rms_db", Rounded(fit.after.rmsDb, 3)}, {"max_db", Rounded(fit.after.maxDb, 3)}};
        j["boost_db"] = Rounded(fit.boostDb, 2);
        j["level_db"] = Rounded(fit.levelDb, 2);
        j["roll_off_hz"] = Rounded(fit.rollOffHz, 1);
        j["smoothing"] = smoothing;
        j["biquads"] = rows;
        out << JsonLine(j) << "\n";
    } else {
        out << lines.str();
        out << "deviation from the target over " << Fixed(fit.rangeLowHz, 0) << " .. "
            << Fixed(fit.rangeHighHz, 0) << " Hz: RMS " << Fixed(fit.before.rmsDb, 2) << " dB before, "
            << Fixed(fit.after.rmsDb, 2) << " dB after; largest " << Fixed(fit.before.maxDb, 2)
            << " dB before, " << Fixed(fit.after.maxDb, 2) << " dB after; level " << Fixed(fit.levelDb, 2)
            << " dB, highest " << Fixed(fit.boostDb, 2) << " dB above it";
        if (fit.rollOffHz > 0.0) out << "; roll-off below " << Fixed(fit.rollOffHz, 0) << " Hz";
        out << "\n";
        out << "wrote " << target << " (" << fit.filtersUsed << " peaking filter(s) at " << Fixed(fs, 0)
            << " Hz)\n";
    }
    return "";
}

}  // namespace

bool IsEqCommand(const std::string& name) {
    return name == "eq-import" || name == "eq-export" || name == "eq-fit";
}

namespace {

struct EqOptionEntry {
    const char* command;
    CommandOption option;
};

// The options of the eq commands, one entry each. Operand 0 is the command's file; each
// option fills the operand its slot names, and the command reads it from there.
const EqOptionEntry kEqOptions[] = {
    {"eq-import", {"--fs", "HZ", 1, "the sample rate the biquads are designed for", true}},
    {"eq-import", {"--out", "FILE", 2, "the channel file to write (replaced only with --force)", true}},
    {"eq-import", {"--first", "N", 3, "only the first N active filters (1 to 7) of a text with more"}},
    {"eq-export", {"--fs", "HZ", 1, "the sample rate to give the filters for (default: the file's)"}},
    {"eq-fit", {"--fs", "HZ", 1, "the sample rate the biquads are designed for", true}},
    {"eq-fit", {"--out", "FILE", 2, "the channel file to write (replaced only with --force)", true}},
    {"eq-fit", {"--target", "flat|tilt:DB|FILE", 3,
                "the response to reach: flat, a tilt in dB per octave, or a house curve file"}},
    {"eq-fit", {"--filters", "N", 4, "at most N peaking filters, 1 to 7 (default 7)"}},
    {"eq-fit", {"--range", "LO:HI", 5, "the frequencies the fit looks at (default 20:20000)"}},
    {"eq-fit", {"--max-boost", "DB", 6,
                "how far the cascade may rise above its level over the range, 0 to 24 dB (default 6)"}},
    {"eq-fit", {"--column", "NAME|N", 7,
                "the level column of a file that has several: its name (Right) or number"}},
    {"eq-fit", {"--smoothing", "1/N", 8, "smooth the measurement to 1/N octave, N 3 to 48, or none (default 1/12)"}},
    {"eq-fit", {"--max-freq", "HZ", 9, "no filter above HZ (default 10000)"}},
    {"eq-fit", {"--max-loss", "DB", 10, "how far the cascade's level over the range may move from 0 dB, 0 to 24 dB (default 1)"}},
    {"eq-fit", {"--boost-below-roll-off", nullptr, 11, "let the cascade rise below the measurement's low roll-off"}},
};

}  // namespace

std::vector<CommandOption> EqCommandOptions(const std::string& name) {
    std::vector<CommandOption> options;
    for (const EqOptionEntry& e : kEqOptions)
        if (name == e.command) options.push_back(e.option);
    return options;
}

std::string RunEqCommand(const std::string& name, const std::vector<std::string>& operands,
                         bool force, bool json, std::ostream& out, std::ostream& err) {
    if (name == "eq-import") return EqImport(operands, force, json, out, err);
    if (name == "eq-fit") return EqFit(operands, force, json, out, err);
    return EqExport(operands, json, out, err);
}

double AddChannelFileBiquads(const std::string& content, int channel,
                             std::map<int, std::vector<uint8_t>>& registers) {
    std::array<vqm::SectionBytes, vqm::kDesignBiquads> sections{};
    std::array<bool, vqm::kDesignBiquads> present{};
    if (!vqm::ReadChannelFileSections(content, sections, present)) return 0.0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!present[i]) continue;
        const int sub = vqm::TEQ::BiquadSubaddress(channel - 1, static_cast<int>(i));
        if (registers.count(sub)) continue;  // an absolute record of the file wins
        registers[sub] = std::vector<uint8_t>(sections[i].begin(), sections[i].end());
    }
    vqm::DesignerFileRead file = vqm::ReadDesignerFile(content, 0.0);
    return file.ok ? file.sampleRateHz : 0.0;
}

}  // namespace vqmctl
