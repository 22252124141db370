#include "CtlEq.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "Json.h"
#include "coeff/Conversions.h"
#include "coeff/EqText.h"
#include "coeff/NumberText.h"
#include "coeff/FilterDesign.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/DesignerFile.h"
#include "regimage/SafeFileWriter.h"

namespace vqmctl {

namespace {

constexpr int kFirstBiquad = 0x51;

// A figure to the given decimals, as a JSON number.
double Rounded(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

std::string Fixed(double v, int decimals) { return vqm::FixedText(v, decimals); }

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
    std::string text;
    if (!vqm::ReadTextFile(source, text)) return "cannot read " + source;
    vqm::EqImport imported = vqm::ImportEqText(text, fs);
    if (!imported.ok) return source + ", " + imported.error + "; nothing written";
    vqm::NormaliseRows(imported.design);
    vqm::ChannelResult designed = vqm::DesignChannel(imported.design, fs);
    if (!designed.ok) return source + ": " + designed.error + "; nothing written";
    std::error_code ec;
    if (!force && std::filesystem::exists(target, ec))
        return target + " exists; use --force to replace it";
    if (!vqm::SafeFileWriter::Write(target, vqm::DesignerFileText(imported.design, designed, fs)))
        return "cannot write " + target;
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
    if (!vqm::ReadTextFile(source, content)) return "cannot read " + source;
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

}  // namespace

bool IsEqCommand(const std::string& name) { return name == "eq-import" || name == "eq-export"; }

std::string ParseEqOperands(const std::string& name, const std::vector<std::string>& args,
                            std::size_t& i, std::vector<std::string>& operands) {
    // eq-import: FILTERS, --fs HZ, --out FILE;  eq-export: CHANNELFILE [--fs HZ]
    operands.assign(3, "");
    const bool import = name == "eq-import";
    while (i < args.size()) {
        const std::string& t = args[i];
        if (t == "--fs" || (import && t == "--out")) {
            if (i + 1 >= args.size()) return "missing value of " + t;
            operands[t == "--fs" ? 1 : 2] = args[i + 1];
            i += 2;
        } else if (operands[0].empty() && !t.empty() && t[0] != '-') {
            operands[0] = args[i++];
        } else {
            break;
        }
    }
    if (operands[0].empty()) return name + " needs a file";
    if (import && (operands[1].empty() || operands[2].empty()))
        return "eq-import needs --fs HZ and --out FILE";
    return "";
}

std::string RunEqCommand(const std::string& name, const std::vector<std::string>& operands,
                         bool force, bool json, std::ostream& out, std::ostream& err) {
    if (name == "eq-import") return EqImport(operands, force, json, out, err);
    return EqExport(operands, json, out, err);
}

double AddChannelFileBiquads(const std::string& content, int channel,
                             std::map<int, std::vector<uint8_t>>& registers) {
    std::array<vqm::SectionBytes, vqm::kDesignBiquads> sections{};
    std::array<bool, vqm::kDesignBiquads> present{};
    if (!vqm::ReadChannelFileSections(content, sections, present)) return 0.0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!present[i]) continue;
        const int sub = kFirstBiquad + vqm::kDesignBiquads * (channel - 1) + static_cast<int>(i);
        if (registers.count(sub)) continue;  // an absolute record of the file wins
        registers[sub] = std::vector<uint8_t>(sections[i].begin(), sections[i].end());
    }
    vqm::DesignerFileRead file = vqm::ReadDesignerFile(content, 0.0);
    return file.ok ? file.sampleRateHz : 0.0;
}

}  // namespace vqmctl
