#include "regimage/ConfigDiff.h"

#include <map>

#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

std::string DisplayName(std::string name) {
    // The map keeps the '!' that makes the name a comment line in saved files.
    size_t start = 0;
    while (start < name.size() && (name[start] == '!' || name[start] == ' ')) ++start;
    return name.substr(start);
}

}  // namespace

RegisterContents LoadedRegisters(const std::string& text, const TConfigDataUnit& map, bool channel,
                                 int base) {
    const std::string content = NormalizeLineEnds(text);
    ConfigFileReader reader(
        content, [&map](int sub) { return map.GetRegisterSize(sub); }, channel, base);
    RegisterContents registers;
    ConfigRecord record;
    while (reader.Next(record)) {
        if (record.byteCount == 0) continue;
        registers[record.subaddress] =
            std::vector<uint8_t>(record.bytes.begin(), record.bytes.begin() + record.byteCount);
    }
    return registers;
}

std::vector<RegisterDifference> DiffConfigTexts(const std::string& first, const std::string& second,
                                                const TConfigDataUnit& map) {
    return DiffRegisters(LoadedRegisters(first, map), LoadedRegisters(second, map), map);
}

std::vector<RegisterDifference> DiffRegisters(const RegisterContents& a, const RegisterContents& b,
                                              const TConfigDataUnit& map) {
    std::vector<RegisterDifference> out;
    auto add = [&](int sub, const std::vector<uint8_t>* inA, const std::vector<uint8_t>* inB) {
        RegisterDifference d;
        d.subaddress = sub;
        d.name = DisplayName(map.GetRegisterName(sub));
        d.inFirst = inA != nullptr;
        d.inSecond = inB != nullptr;
        if (inA) d.first = *inA;
        if (inB) d.second = *inB;
        out.push_back(std::move(d));
    };
    // Both maps are ordered by subaddress: one merge walk gives the list in order.
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() || ib != b.end()) {
        if (ib == b.end() || (ia != a.end() && ia->first < ib->first)) {
            add(ia->first, &ia->second, nullptr);
            ++ia;
        } else if (ia == a.end() || ib->first < ia->first) {
            add(ib->first, nullptr, &ib->second);
            ++ib;
        } else {
            if (ia->second != ib->second) add(ia->first, &ia->second, &ib->second);
            ++ia;
            ++ib;
        }
    }
    return out;
}

ConfigDiff DiffConfigFiles(const std::string& firstFile, const std::string& secondFile,
                           const TConfigDataUnit& map) {
    ConfigDiff diff;
    const Result<std::string> first = ReadTextFile(firstFile);
    const Result<std::string> second = ReadTextFile(secondFile);
    diff.firstRead = first.ok();
    diff.secondRead = second.ok();
    if (diff.firstRead && diff.secondRead)
        diff.differences = DiffConfigTexts(first.value(), second.value(), map);
    return diff;
}

}  // namespace vqm
