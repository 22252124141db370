#include "regimage/DesignerFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "coeff/NumberText.h"
#include "regimage/ConfigFileReader.h"

namespace vqm {

namespace {

constexpr const char* kTag = "!PEQ";

bool Number(const std::string& token, double& value) { return ParseNumberToken(token, value); }

std::string ParameterLine(int row, const FilterParams& p) {
    std::string s = std::string(kTag) + " Q" + std::to_string(row + 1) + " " + (p.on ? "ON " : "OFF ") +
                    FilterTypeToken(p.type);
    if (p.type == FilterType::Raw || p.type == FilterType::Continued) return s;
    s += " Fc " + ExactText(p.frequencyHz) + " Gain " + ExactText(p.gainDb) + " Q " + ExactText(p.q) +
         " S " + ExactText(p.shelfSlope) + " N " + std::to_string(p.order);
    if (p.notation != TextNotation::Auto) s += std::string(" T ") + TextNotationToken(p.notation);
    return s;
}

// "!PEQ Qn ON|OFF TYPE [Fc f Gain g Q q S s N n]"
bool ParseParameterLine(const std::string& line, int& row, FilterParams& p) {
    std::istringstream in(line);
    std::string tag, q, state, type;
    if (!(in >> tag >> q >> state >> type) || tag != kTag) return false;
    if (q.size() != 2 || q[0] != 'Q' || q[1] < '1' || q[1] > '7') return false;
    row = q[1] - '1';
    if (state != "ON" && state != "OFF") return false;
    p = FilterParams{};
    p.on = state == "ON";
    if (!FilterTypeFromToken(type, p.type)) return false;
    if (p.type == FilterType::Raw || p.type == FilterType::Continued) return true;
    std::string key, value;
    int seen = 0;
    while (in >> key >> value) {
        if (key == "T") {  // how filter text spells it; optional, after the numbers
            if (!TextNotationFromToken(value, p.notation)) return false;
            continue;
        }
        double v = 0.0;
        if (!Number(value, v)) return false;
        if (key == "Fc") p.frequencyHz = v;
        else if (key == "Gain") p.gainDb = v;
        else if (key == "Q") p.q = v;
        else if (key == "S") p.shelfSlope = v;
        else if (key == "N" && v >= 1 && v <= 4) p.order = static_cast<int>(v);
        else return false;
        ++seen;
    }
    return seen == 5;
}

}  // namespace

std::string DesignerFileText(const ChannelDesign& design, const ChannelResult& result, double fs) {
    std::string out;
    out += "! One DAP channel: Q1..Q7 land on the biquads of the channel selected when loaded.\r\n";
    out += "! Made by the Parametric EQ window; the !PEQ lines hold its parameters.\r\n";
    out += std::string(kTag) + " FS " + ExactText(fs) + "\r\n";
    for (int i = 0; i < kDesignBiquads; ++i) {
        out += ParameterLine(i, design.rows[static_cast<std::size_t>(i)]) + "\r\n";
        out += "Q" + std::to_string(i + 1);
        for (uint8_t b : result.rows[static_cast<std::size_t>(i)].bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned>(b));
            out += hex;
        }
        out += "\r\n";
    }
    return out;
}

bool ReadChannelFileSections(const std::string& content,
                             std::array<SectionBytes, kDesignBiquads>& sections,
                             std::array<bool, kDesignBiquads>& present) {
    present.fill(false);
    const std::string text = NormalizeLineEnds(content);
    // Read with base 0: Qn lands where the reader places it, the design's row n - 1.
    constexpr int kFirstQ = QRecordSubaddress(0, 1);
    auto sizeOf = [](int sub) -> uint32_t {
        return sub >= kFirstQ && sub < kFirstQ + kDesignBiquads
                   ? static_cast<uint32_t>(kBiquadByteCount)
                   : 0u;
    };
    ConfigFileReader reader(text, sizeOf, true, 0);
    ConfigRecord record;
    bool any = false;
    while (reader.Next(record)) {
        const int row = record.subaddress - kFirstQ;
        if (row < 0 || row >= kDesignBiquads || record.byteCount != kBiquadByteCount) continue;
        std::copy(record.bytes.begin(), record.bytes.begin() + kBiquadByteCount,
                  sections[static_cast<std::size_t>(row)].begin());
        present[static_cast<std::size_t>(row)] = true;
        any = true;
    }
    return any;
}

DesignerFileRead ReadDesignerFile(const std::string& content, double fallbackFs) {
    DesignerFileRead r;
    std::array<SectionBytes, kDesignBiquads> bytes{};
    std::array<bool, kDesignBiquads> present{};
    if (!ReadChannelFileSections(content, bytes, present)) {
        r.error = "the file has no Q1..Q7 biquad records";
        return r;
    }
    r.sampleRateHz = fallbackFs;
    std::array<bool, kDesignBiquads> hasParams{};
    ChannelDesign params;
    std::istringstream in(NormalizeLineEnds(content));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 4, kTag) != 0) continue;
        std::istringstream words(line);
        std::string tag, key, value;
        words >> tag >> key;
        double fs = 0.0;
        if (key == "FS" && (words >> value) && Number(value, fs) && fs > 0.0) {
            r.sampleRateHz = fs;
            continue;
        }
        int row = 0;
        FilterParams p;
        if (ParseParameterLine(line, row, p)) {
            params.rows[static_cast<std::size_t>(row)] = p;
            hasParams[static_cast<std::size_t>(row)] = true;
            r.hadParameters = true;
        }
    }
    ChannelResult designed;
    if (r.hadParameters) designed = DesignChannel(params, r.sampleRateHz);
    for (std::size_t i = 0; i < kDesignBiquads; ++i) {
        FilterParams& row = r.design.rows[i];
        if (!present[i]) {
            row = FilterParams{};
            r.notes.push_back("Q" + std::to_string(i + 1) + " is not in the file: left as pass-through");
            continue;
        }
        const bool matches = hasParams[i] && designed.rows[i].ok && designed.rows[i].bytes == bytes[i];
        if (matches) {
            row = params.rows[i];
            if (row.type == FilterType::Raw) row.raw = bytes[i];
            continue;
        }
        row = FilterParams{};
        row.type = FilterType::Raw;
        row.raw = bytes[i];
        if (hasParams[i])
            r.notes.push_back("Q" + std::to_string(i + 1) +
                              ": the bytes differ from its parameters; opened as raw coefficients");
    }
    // A filter whose second section became raw is not that filter any more.
    for (std::size_t i = 0; i + 1 < kDesignBiquads; ++i) {
        if (r.design.rows[i].type != FilterType::Raw && SectionCount(r.design.rows[i]) == 2 &&
            r.design.rows[i + 1].type != FilterType::Continued) {
            FilterParams raw{};
            raw.type = FilterType::Raw;
            raw.raw = bytes[i];
            r.design.rows[i] = raw;
        }
    }
    r.ok = true;
    return r;
}

}  // namespace vqm
