/*
 * Implements the frequency response of a signal path and the alignment of two loudspeaker ways,
 * both calculated on a register model rather than on the chip. The operand checks look at the
 * texts alone, without opening a file or the chip. The session methods parse the same texts again
 * and ignore the parse results, so the checks must have passed first. ModelOf then supplies the
 * model and the sample rate for either command. Results are gathered in full and printed at the
 * end, while notes and warnings meant for people go to the error stream.
 */
#include "CtlSystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "CtlErrors.h"
#include "DataDirectory.h"
#include "Json.h"
#include "OperandText.h"
#include "Session.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/Conversions.h"
#include "coeff/Measurement.h"
#include "coeff/MinimumPhase.h"
#include "coeff/NumberText.h"
#include "ops/Alignment.h"
#include "ops/SignalPath.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/SafeFileWriter.h"

namespace vqmctl {

namespace {

// At this density the default span at 48 kHz, 10 Hz to 24000 Hz or about 11.2 octaves, comes to
// some 540 points.
constexpr int kDefaultPointsPerOctave = 48;
constexpr int kMostPointsPerOctave = 1000;
constexpr double kDefaultLowHz = 10.0;

// Unreadable text becomes NaN, which fails every ordered comparison. Callers therefore test for
// the accepted range and negate the result, so one condition refuses both bad text and values out
// of range.
double Number(const std::string& text) {
    double v = 0.0;
    return vqm::ParseNumberToken(text, v) ? v : std::nan("");
}

// Splits "20:20000" into lo 20 and hi 20000. Without a colon both stay untouched, but after any
// other refusal they hold whatever was parsed, so the result must be looked at before they are
// used. Requiring a finite hi above lo bounds lo as well, and a NaN on either side fails.
bool ReadRange(const std::string& text, double& lo, double& hi) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    lo = Number(text.substr(0, colon));
    hi = Number(text.substr(colon + 1));
    return lo > 0.0 && hi > lo && std::isfinite(hi);
}

// Folds "s" to 'S'. Text that is not exactly one character gives '\0', which lies in neither
// letter range, so callers need no separate length test. The cast matters because toupper is
// undefined for negative char values.
char Letter(const std::string& text) {
    return text.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))
                            : '\0';
}

bool IsInput(char c) { return c >= 'A' && c <= 'H'; }
bool IsOutput(char c) { return c >= 'S' && c <= 'Z'; }

// Empty text is refused too, since Letter turns it into '\0'.
std::string CheckInput(const std::string& text) {
    if (!IsInput(Letter(text)))
        return "--input takes one serial input, A to H (not \"" + text + "\")";
    return std::string();
}

// "S,T,U" into letters, each once.
std::string ReadOutputs(const std::string& text, std::vector<char>& outputs) {
    outputs.clear();
    std::size_t start = 0;
    // Running up to and including the size lets an empty item be seen: for "S," the second pass
    // starts at 2, takes an empty string and is refused. An empty list fails in the same way on
    // the first pass.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const char c = Letter(item);
        if (!IsOutput(c))
            return "--output takes PWM outputs S to Z separated by commas, such as S,T (not \"" +
                   item + "\")";
        // Output letters name the CSV columns and the JSON keys, so a repeated one would give
        // duplicate columns and overwrite its own key.
        if (std::find(outputs.begin(), outputs.end(), c) != outputs.end())
            return std::string("--output names ") + c + " twice";
        outputs.push_back(c);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return std::string();
}

// Empty text means the option was not given and yields the default, which also stays in place when
// the text is refused.
std::string ReadPerOctave(const std::string& text, int& perOctave) {
    perOctave = kDefaultPointsPerOctave;
    if (text.empty()) return std::string();
    const double n = Number(text);
    // The comparison with floor refuses fractions such as 12.5; the range test comes first and
    // catches NaN.
    if (!(n >= 1.0 && n <= kMostPointsPerOctave) || n != std::floor(n))
        return "--per-octave takes a number of points from 1 to " +
               std::to_string(kMostPointsPerOctave);
    perOctave = static_cast<int>(n);
    return std::string();
}

// fs is overwritten even when the text is refused, so callers have to check the returned message
// before using it.
std::string ReadRate(const std::string& text, double& fs) {
    fs = vqm::ParseDecimal(text);
    if (!(fs >= 2.0 && fs <= 1.0e6)) return "--fs takes a sample rate in Hz";
    return std::string();
}

// A figure for CSV: empty where it has no finite value.
std::string Cell(double v) {
    if (!std::isfinite(v)) return std::string();
    v += 0.0;  // no "-0"
    char buf[32];
    // Ten significant digits with sign, point and exponent need at most 17 characters, well within
    // the buffer.
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// JSON has no way to write NaN or infinity, so such figures become null; adding 0.0 removes a
// negative zero, as in Cell.
Json JsonNumber(double v) { return std::isfinite(v) ? Json(v + 0.0) : Json(nullptr); }

// Halves round away from zero. Rounded(1234.567, 1) scales to 12345.67, rounds to 12346 and
// returns 1234.6. NaN and infinities pass through, so JsonNumber can still turn them into null.
double Rounded(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

std::string HzText(double hz) { return vqm::FixedText(hz, 0) + " Hz"; }

// Parallel arrays: index i stands for the same frequency in all three, and for the same point of
// the response they came from.
struct Curves {
    std::vector<double> db, phase, delay;
};

// A silent point has no phase.
Curves CurvesOf(const vqm::PathResponse& r) {
    Curves c{vqm::MagnitudeDb(r), vqm::PhaseDegrees(r), vqm::GroupDelaySeconds(r)};
    // Only an exact zero counts as silent. The NaN set here ends up as an empty CSV cell or a JSON
    // null, instead of an angle that means nothing.
    for (std::size_t i = 0; i < c.phase.size(); ++i)
        if (r.response[i] == std::complex<double>(0.0, 0.0)) c.phase[i] = std::nan("");
    return c;
}

}  // namespace

// On failure, out may still hold the pairs accepted before the bad one, so it is only meaningful
// when the result is true. The option name is passed in because two options share this syntax and
// the messages quote it.
bool ParseOutputFiles(const std::string& text, const char* option, std::vector<OutputFile>& out,
                      std::string& error) {
    out.clear();
    const std::string form =
        std::string(option) +
        " takes OUTPUT=FILE pairs separated by commas, such as S=woofer.frd,T=tweeter.frd";
    // Items start at the beginning and after each comma that is followed by "X=".
    std::vector<std::size_t> starts = {0};
    // Requiring a letter and '=' after the comma lets file names contain commas:
    // "S=a,b.frd,T=c.frd" splits only before T, at index 10, because 'b' is followed by a dot. A
    // name containing something like ",x=" would still be split there.
    for (std::size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == ',' && std::isalpha(static_cast<unsigned char>(text[i + 1])) &&
            text[i + 2] == '=')
            starts.push_back(i + 1);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // An item ends one character before the next start, which drops the separating comma; the
        // last item runs to the end of the text.
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 1 : text.size();
        const std::string item = text.substr(starts[k], end - starts[k]);
        // Three characters are the least that can hold a letter, '=' and a file name, so "S=" with
        // nothing after it is refused here.
        if (item.size() < 3 || item[1] != '=') {
            error = form + " (not \"" + item + "\")";
            return false;
        }
        // The split accepts any letter before '=', so an item such as "Q=x.frd" gets this far and
        // is refused with a message about the letter rather than the form.
        const char c = Letter(item.substr(0, 1));
        if (!IsOutput(c)) {
            error =
                std::string(option) + ": \"" + item.substr(0, 1) + "\" is no PWM output (S to Z)";
            return false;
        }
        for (const OutputFile& o : out)
            if (o.output == c) {
                error = std::string(option) + " names " + c + " twice";
                return false;
            }
        out.push_back({c, item.substr(2)});
    }
    return true;
}

// The limits and defaults quoted in these help texts are literals. They have to be kept in step
// with the constants at the top and with the checks in ReadPerOctave.
std::vector<CommandOption> ResponseCommandOptions(const std::string&) {
    return {
        {"--channel", "N", kResponseChannel, "one DAP channel's seven biquads, 1 to 8"},
        {"--fs", "HZ", kResponseFs,
         "the sample rate (default: the chip's clock register or the file's)"},
        {"--input", "A..H", kResponseInput, "the signal path from this serial input ..."},
        {"--output", "S[,T...]", kResponseOutput, "... to these PWM outputs"},
        {"--sum", nullptr, kResponseSum, "also their coherent sum and power sum"},
        {"--csv", nullptr, kResponseCsv, "CSV on standard output (the default; not with --json)"},
        {"--range", "LO:HI", kResponseRange, "the path's frequencies (default 10 Hz to fs/2)"},
        {"--per-octave", "N", kResponsePerOctave, "points per octave, 1 to 1000 (default 48)"},
        {"--measured", "S=FILE[,T=FILE...]", kResponseMeasured,
         "an output's measured driver: its predicted acoustic response"},
    };
}

// Here --output carries OUTPUT=FILE pairs, unlike the plain letters it takes in the response
// command. The section limit in the help is a literal, while CheckAlignOperands takes it from
// kMaxAlignmentSections.
std::vector<CommandOption> AlignCommandOptions(const std::string&) {
    return {
        {"--input", "A..H", kAlignInput, "the serial input the loudspeaker plays", true},
        {"--output", "S=FILE,T=FILE", kAlignOutput,
         "the two ways' PWM outputs and their measured drivers", true},
        {"--fs", "HZ", kAlignFs,
         "the sample rate (default: the chip's clock register or the file's)"},
        {"--range", "LO:HI", kAlignRange,
         "the region to make flat (default: an octave either side of the crossing)"},
        {"--sections", "N", kAlignSections, "all-pass sections in all, 0 to 3 (default 2)"},
        {"--out", "OUT", kAlignOut, "write the aligned configuration (replaced only with --force)",
         false, "-o"},
        {"--keep-polarity", nullptr, kAlignKeepPolarity, "leave both ways' polarity as it is"},
    };
}

// Returns the first problem found, or empty text. Options that were not given arrive as empty
// strings, and flags count as set when their text is not empty. The choice between the two forms
// is settled first, as the later tests apply to the path form only.
std::string CheckResponseOperands(const std::vector<std::string>& o) {
    // Either half of the path form is enough to select it, so giving --input alone leads to the
    // message asking for --output, and the reverse.
    const bool channel = !o[kResponseChannel].empty();
    const bool path = !o[kResponseOutput].empty() || !o[kResponseInput].empty();
    if (!channel && !path)
        return "response needs --channel N (a channel's biquads) or --input A --output S[,T...] "
               "(the signal path)";
    if (channel && path) return "response takes --channel N or --input/--output, not both";
    if (channel) {
        // --fs is missing from this list because it applies to both forms.
        for (std::size_t slot :
             {kResponseSum, kResponseCsv, kResponseRange, kResponsePerOctave, kResponseMeasured})
            if (!o[slot].empty())
                return "--sum, --csv, --range, --per-octave and --measured go with --output";
        return std::string();
    }
    if (o[kResponseInput].empty()) return "response --output needs --input A..H";
    if (o[kResponseOutput].empty()) return "response --input needs --output S[,T...]";
    if (std::string e = CheckInput(o[kResponseInput]); !e.empty()) return e;
    std::vector<char> outputs;
    if (std::string e = ReadOutputs(o[kResponseOutput], outputs); !e.empty()) return e;
    // ReadOutputs has already refused repeats, so a size of two means two different outputs.
    if (!o[kResponseSum].empty() && outputs.size() < 2) return "--sum needs two outputs or more";
    double lo = 0.0, hi = 0.0;
    if (!o[kResponseRange].empty() && !ReadRange(o[kResponseRange], lo, hi))
        return "--range takes LO:HI in Hz with 0 < LO < HI";
    int perOctave = 0;
    if (std::string e = ReadPerOctave(o[kResponsePerOctave], perOctave); !e.empty()) return e;
    if (!o[kResponseMeasured].empty()) {
        std::vector<OutputFile> files;
        std::string error;
        if (!ParseOutputFiles(o[kResponseMeasured], "--measured", files, error)) return error;
        // ResponsePaths looks for measurements per requested output, so a file given for another
        // output would be passed over silently if it were accepted here.
        for (const OutputFile& f : files)
            if (std::find(outputs.begin(), outputs.end(), f.output) == outputs.end())
                return std::string("--measured names ") + f.output + ", which --output does not";
    }
    return std::string();
}

// Neither the measurement files nor --fs are looked at here: MeasuredDriver and ModelOf report
// those problems once the command runs.
std::string CheckAlignOperands(const std::vector<std::string>& o) {
    if (std::string e = CheckInput(o[kAlignInput]); !e.empty()) return e;
    std::vector<OutputFile> files;
    std::string error;
    if (!ParseOutputFiles(o[kAlignOutput], "--output", files, error)) return error;
    if (files.size() != 2)
        return "--output takes exactly two ways, such as S=woofer.frd,T=tweeter.frd";
    double lo = 0.0, hi = 0.0;
    if (!o[kAlignRange].empty() && !ReadRange(o[kAlignRange], lo, hi))
        return "--range takes LO:HI in Hz with 0 < LO < HI";
    if (!o[kAlignSections].empty()) {
        const double n = Number(o[kAlignSections]);
        if (!(n >= 0.0 && n <= vqm::kMaxAlignmentSections) || n != std::floor(n))
            return "--sections takes 0 to " + std::to_string(vqm::kMaxAlignmentSections);
    }
    return std::string();
}

// Builds a register image of its own with the session map's layout, so later changes such as an
// alignment go into this copy and not into the session's image. The caller owns the model. fs
// receives the rate to calculate at, taken from --fs when that is given and from the source
// otherwise.
std::unique_ptr<vqm::TConfigDataUnit> Session::ModelOf(const std::string& source,
                                                       const std::string& fsText, double& fs) {
    auto model = std::make_unique<vqm::TConfigDataUnit>(nullptr);
    vqm::TConfigDataUnit& map = Image();
    // The layout is copied before any register is loaded, keeping the slot numbers; a negative
    // subaddress marks a slot that is skipped.
    for (int i = 0; i < vqm::kSlotCount; ++i) {
        const vqm::CElements& s = map.Slot(i);
        if (s.Subaddress >= 0) model->SetSlot(i, s.Subaddress, s.ByteCount);
    }
    fs = 0.0;
    if (source == "live") {
        const std::vector<int> subs = map.SavedRegisterList();
        // The transfer fills the session's image, from which the registers are then copied. The
        // clock register is read from that image too, so it has to come after this call.
        ReadAll(subs, "the " + command_ + " output");
        for (int sub : subs) model->SetRegister(sub, map.GetRegister(sub).data());
        if (fsText.empty()) fs = vqm::SampleRateHzOfClockByte(map.GetRegister(0x00)[0]);
    } else {
        const std::string content = ReadFileOrFail(source);
        const RegisterMap records = FileRegisters(source);
        // Without this refusal a file with no records would be calculated as the plain defaults,
        // as if they were its own settings.
        if (records.empty())
            throw UsageError{source +
                             " holds no register records (the signal path needs a "
                             "configuration file)"};
        // What the file leaves out is as the chip starts: the defaults beside the map.
        const std::string defaultsPath =
            (std::filesystem::path(options_.dir) / kDefaultsFile).string();
        if (const vqm::Result<std::string> defaults = vqm::ReadTextFile(defaultsPath); defaults)
            model->LoadConfigText(vqm::NormalizeLineEnds(defaults.value()));
        else
            err_ << "note: " << kDefaultsFile << " not found beside the address map: registers "
                 << source << " does not set are 0\n";
        // Loaded after the defaults so that the file's records replace them; the reverse order
        // would undo the file.
        model->LoadConfigText(content);
        if (fsText.empty()) {
            // The rate is taken from the file's own records, not from the model, so a clock value
            // coming from the defaults has no effect. A file without a clock record is taken at 48
            // kHz.
            const auto clock = records.find(0x00);
            fs = clock != records.end() && !clock->second.empty()
                     ? vqm::SampleRateHzOfClockByte(clock->second[0])
                     : 48000.0;
        }
    }
    // An explicit rate takes precedence over either source, and its range is checked here because
    // the operand check leaves it alone.
    if (!fsText.empty())
        if (std::string e = ReadRate(fsText, fs); !e.empty()) throw UsageError{e};
    return model;
}

// Errors and notes carry the output letter and the file, since several measurements can be read in
// one run.
vqm::FrequencyResponse Session::MeasuredDriver(char output, const std::string& file) {
    const vqm::MeasurementRead read = vqm::ReadFrequencyResponse(ReadFileOrFail(file));
    if (!read.ok)
        throw UsageError{std::string("output ") + output + ", " + file + ", " + read.error};
    for (const std::string& note : read.notes)
        err_ << "note: " << output << ", " << file << ": " << note << "\n";
    return read.response;
}

// Works in stages: parse, build the model, get one response per output, derive the curves, then
// format them. Outputs keep the order of the command line throughout.
void Session::ResponsePaths(const Command& c) {
    const std::vector<std::string>& o = c.operands;
    // Checked here because CheckResponseOperands sees only the operands, not the session's
    // options.
    if (options_.json && !o[kResponseCsv].empty())
        throw UsageError{"--csv and --json exclude each other"};
    const char input = Letter(o[kResponseInput]);
    std::vector<char> outputs;
    ReadOutputs(o[kResponseOutput], outputs);
    std::vector<OutputFile> measured;
    std::string error;
    if (!o[kResponseMeasured].empty())
        ParseOutputFiles(o[kResponseMeasured], "--measured", measured, error);
    int perOctave = kDefaultPointsPerOctave;
    ReadPerOctave(o[kResponsePerOctave], perOctave);

    double fs = 0.0;
    const std::unique_ptr<vqm::TConfigDataUnit> model =
        ModelOf(o[kResponseSource], o[kResponseFs], fs);
    // Defaults to 10 Hz up to half the sample rate, 24000 Hz at 48 kHz; --range replaces both
    // ends.
    double lo = kDefaultLowHz, hi = fs / 2.0;
    if (!o[kResponseRange].empty()) ReadRange(o[kResponseRange], lo, hi);
    if (!(lo < fs / 2.0))
        throw UsageError{"--range starts at or above fs/2 (" + vqm::FixedText(fs / 2.0, 0) +
                         " Hz)"};
    const vqm::SignalPath path(*model, fs, vqm::LogFrequencies(lo, hi, perOctave));
    // Every curve below is indexed by this grid, one value for each frequency.
    const std::vector<double>& hz = path.Frequencies();

    std::vector<vqm::PathResponse> ways;
    std::vector<std::string> notModelled, notes;
    bool unstable = false;
    for (char out : outputs) {
        vqm::PathResponse r = path.Response(input, out);
        for (const OutputFile& m : measured) {
            if (m.output != out) continue;
            const vqm::DriverResponse d = vqm::DriverResponseOf(MeasuredDriver(out, m.file), fs);
            if (!d.note.empty())
                notes.push_back(std::string(1, out) + ", " + m.file + ": " + d.note);
            notes.push_back(std::string(1, out) + ": the predicted acoustic response through " +
                            m.file + " (its level and phase held beyond " +
                            vqm::FixedText(d.response.hz.front(), 0) + " .. " +
                            vqm::FixedText(d.response.hz.back(), 0) + " Hz)");
            // The driver is applied before the response joins ways, so --sum adds the acoustic
            // responses rather than the electrical ones.
            r = vqm::AcousticResponse(r, d.response);
        }
        // Outputs fed from one input can pass through the same blocks, so each name is kept once,
        // in order of first appearance.
        for (const std::string& s : r.notModelled)
            if (std::find(notModelled.begin(), notModelled.end(), s) == notModelled.end())
                notModelled.push_back(s);
        unstable |= r.unstable;
        ways.push_back(r);
    }
    const bool sum = !o[kResponseSum].empty();
    std::vector<Curves> curves;
    // curves[k] belongs to outputs[k]; the JSON branch relies on this pairing.
    for (const vqm::PathResponse& r : ways) curves.push_back(CurvesOf(r));
    Curves total;
    std::vector<double> power;
    if (sum) {
        // The coherent sum takes phase into account and the power sum does not: two equal ways in
        // phase add up to about 6 dB more than one in the first and about 3 dB more in the second.
        total = CurvesOf(vqm::CoherentSum(ways));
        power = vqm::PowerSumDb(ways);
    }
    // With --json the same findings go into the closing summary object instead.
    if (!options_.json) {
        for (const std::string& n : notes) err_ << "note: " << n << "\n";
        for (const std::string& s : notModelled)
            err_ << "note: not modelled (counted as passing at its path gains): " << s << "\n";
        if (unstable) err_ << "warning: an unstable biquad on the path\n";
    }

    std::string text;
    if (!options_.json) {
        text = "frequency_hz";
        // The column order must match the order in which the cells are appended further down:
        // level, phase and delay for each output, then the four sum columns.
        for (char out : outputs)
            for (const char* column : {"_db", "_phase_deg", "_group_delay_s"})
                text += std::string(",") + out + column;
        if (sum) text += ",sum_db,sum_phase_deg,sum_group_delay_s,power_sum_db";
        text += "\n";
    }
    for (std::size_t i = 0; i < hz.size(); ++i) {
        // JSON output is one object per frequency, each on its own line, followed by a summary
        // object that carries the command name.
        if (options_.json) {
            Json j;
            j["frequency_hz"] = hz[i];
            for (std::size_t k = 0; k < outputs.size(); ++k) {
                Json w;
                w["db"] = JsonNumber(curves[k].db[i]);
                w["phase_deg"] = JsonNumber(curves[k].phase[i]);
                w["group_delay_s"] = JsonNumber(curves[k].delay[i]);
                j[std::string(1, outputs[k])] = w;
            }
            if (sum) {
                Json s;
                s["db"] = JsonNumber(total.db[i]);
                s["phase_deg"] = JsonNumber(total.phase[i]);
                s["group_delay_s"] = JsonNumber(total.delay[i]);
                s["power_db"] = JsonNumber(power[i]);
                j["sum"] = s;
            }
            text += JsonLine(j) + "\n";
            continue;
        }
        // Cells without a finite value stay empty but keep their commas, so every row has as many
        // fields as the header.
        text += Cell(hz[i]);
        for (const Curves& k : curves)
            text += "," + Cell(k.db[i]) + "," + Cell(k.phase[i]) + "," + Cell(k.delay[i]);
        if (sum)
            text += "," + Cell(total.db[i]) + "," + Cell(total.phase[i]) + "," +
                    Cell(total.delay[i]) + "," + Cell(power[i]);
        text += "\n";
    }
    if (options_.json) {
        Json j;
        j["command"] = "response";
        j["input"] = std::string(1, input);
        j["outputs"] = Json::array();
        for (char out : outputs) j["outputs"].push_back(std::string(1, out));
        j["fs"] = fs;
        j["points"] = hz.size();
        j["not_modelled"] = notModelled;
        j["unstable"] = unstable;
        j["notes"] = notes;
        text += JsonLine(j) + "\n";
    }
    // Nothing is printed until all is calculated, so an error thrown earlier leaves no partial
    // table on standard output.
    Print(text);
}

void Session::PrecheckAlign(const Command& c) {
    // Without --out the command only reports, so there is no target to check.
    if (!c.operands[kAlignOut].empty()) CheckTarget(c.operands[kAlignOut]);
}

// Reads the two measurements, has AlignWays search for the correction on the model, writes the
// changed configuration if --out is given, and reports. The text and JSON reports are built side
// by side, and one of them is printed.
void Session::CmdAlign(const Command& c) {
    const std::vector<std::string>& o = c.operands;
    const char input = Letter(o[kAlignInput]);
    std::vector<OutputFile> files;
    std::string error;
    ParseOutputFiles(o[kAlignOutput], "--output", files, error);
    std::vector<vqm::AlignmentWay> ways;
    // The measurements are read before ModelOf, so a file that cannot be used is reported before
    // any transfer from the chip.
    for (const OutputFile& f : files) ways.push_back({f.output, MeasuredDriver(f.output, f.file)});
    vqm::AlignmentOptions options;
    // Options that were not given leave the defaults of AlignmentOptions in force.
    if (!o[kAlignRange].empty()) ReadRange(o[kAlignRange], options.loHz, options.hiHz);
    if (!o[kAlignSections].empty())
        options.maxSections = static_cast<int>(Number(o[kAlignSections]));
    // The flag forbids what the option allows: empty text means polarity may be inverted.
    options.allowPolarity = o[kAlignKeepPolarity].empty();

    double fs = 0.0;
    const std::unique_ptr<vqm::TConfigDataUnit> model = ModelOf(o[kAlignSource], o[kAlignFs], fs);
    const vqm::AlignmentResult r = vqm::AlignWays(*model, fs, input, ways, options);
    if (!r.ok) throw UsageError{"align: " + r.error + "; nothing written"};
    for (const std::string& note : r.notes) err_ << "note: " << note << "\n";

    const std::string& target = o[kAlignOut];
    if (!target.empty()) {
        // The alignment goes into the model first, and the file is made from the whole model, so
        // it holds the source's registers along with the changed ones. A failure here throws
        // before the target is written.
        if (!vqm::WriteAlignment(*model, r, {vqm::ChangeKind::Control, "align"}))
            throw UsageError{"align: the source has no room for the aligned registers; nothing written"};
        WriteOutput(target, model->SavedRegistersText(), "the aligned configuration");
    }

    auto name = [this](int sub) { return RegisterName(sub); };
    Json j;
    j["command"] = "align";
    j["fs"] = fs;
    // A crossover of zero or less stands for no crossing; JSON then gives null and the text report
    // leaves the phrase out.
    j["crossover_hz"] = r.crossoverHz > 0.0 ? Json(Rounded(r.crossoverHz, 1)) : Json(nullptr);
    j["region_hz"] = Json::array({Rounded(r.loHz, 1), Rounded(r.hiHz, 1)});
    j["flatness_before_db"] = Rounded(r.flatnessBeforeDb, 4);
    j["flatness_after_db"] = Rounded(r.flatnessAfterDb, 4);
    j["inverted_output"] = r.inverted ? Json(std::string(1, r.invertedOutput)) : Json(nullptr);
    j["sections"] = Json::array();
    std::string text;
    if (r.crossoverHz > 0.0) text += "crossing at " + HzText(r.crossoverHz) + "; ";
    text += "region " + HzText(r.loHz) + " .. " + HzText(r.hiHz) + "\n";
    text +=
        "sum's RMS deviation from flat over the region: " + vqm::FixedText(r.flatnessBeforeDb, 3) +
        " dB before, " + vqm::FixedText(r.flatnessAfterDb, 3) + " dB after\n";
    if (r.inverted)
        text += std::string("polarity: output ") + r.invertedOutput +
                " inverted (its input mixer word of input " + input + " negated)\n";
    for (const vqm::AllPassSection& s : r.sections) {
        // Sections count channels and biquads from 1, while BiquadSubaddress counts from 0: DAP
        // channel 1, biquad 1 is looked up as (0, 0).
        const int sub = vqm::TEQ::BiquadSubaddress(s.dapChannel - 1, s.biquad - 1);
        Json js;
        js["output"] = std::string(1, s.output);
        js["dap_channel"] = s.dapChannel;
        js["biquad"] = s.biquad;
        js["subaddress"] = SubText(sub);
        js["order"] = s.order;
        js["hz"] = Rounded(s.hz, 2);
        // A first-order all-pass is defined by its frequency alone, so Q is reported only for
        // second order.
        js["q"] = s.order == 2 ? Json(Rounded(s.q, 4)) : Json(nullptr);
        j["sections"].push_back(js);
        text += std::string("all-pass: output ") + s.output + ", DAP Ch" +
                std::to_string(s.dapChannel) + " biquad " + std::to_string(s.biquad) + " (" +
                SubText(sub) + "): " + (s.order == 1 ? "1st" : "2nd") + " order at " +
                vqm::FixedText(s.hz, 1) + " Hz" +
                (s.order == 2 ? ", Q " + vqm::FixedText(s.q, 3) : std::string()) + "\n";
    }
    j["writes"] = Json::array();
    // The writes are listed whether or not --out was given; CmdAlign itself sends none of them to
    // the chip.
    for (const vqm::RegisterWrite& w : r.writes) {
        Json jw;
        jw["subaddress"] = SubText(w.first);
        jw["name"] = name(w.first);
        AddBytes(jw, "bytes", "values", w.second);
        j["writes"].push_back(jw);
        text += "write " + SubText(w.first) + " " + HexText(w.second) + "\n";
    }
    if (r.writes.empty()) text += "nothing to change\n";
    j["out"] = target.empty() ? Json(nullptr) : Json(target);
    if (!target.empty()) text += "wrote " + target + "\n";
    Json curves;
    curves["hz"] = Json::array();
    curves["before_db"] = Json::array();
    curves["after_db"] = Json::array();
    curves["power_sum_db"] = Json::array();
    const std::vector<double> before = vqm::MagnitudeDb(r.before);
    const std::vector<double> after = vqm::MagnitudeDb(r.after);
    // These curves appear only in the JSON report. The three level arrays share the index of r.hz,
    // and a level that is not finite passes through Rounded and becomes null.
    for (std::size_t i = 0; i < r.hz.size(); ++i) {
        curves["hz"].push_back(Rounded(r.hz[i], 3));
        curves["before_db"].push_back(JsonNumber(Rounded(before[i], 4)));
        curves["after_db"].push_back(JsonNumber(Rounded(after[i], 4)));
        curves["power_sum_db"].push_back(JsonNumber(Rounded(r.powerSumDb[i], 4)));
    }
    j["sums"] = curves;
    j["notes"] = r.notes;
    if (options_.json)
        Print(JsonLine(j) + "\n");
    else
        Print(text);
}

}  // namespace vqmctl
