#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vqm {

class TConfigDataUnit;

// One register on which two configuration files disagree.
struct RegisterDifference {
    int subaddress = 0;
    std::string name;      // from the address map, without its leading '!'
    bool inFirst = false;  // the first file sets the register
    bool inSecond = false;
    std::vector<uint8_t> first;  // what loading the first file leaves in it; empty if absent
    std::vector<uint8_t> second;
};

// What two files would do differently to the chip.
struct ConfigDiff {
    bool firstRead = false;  // false: the file could not be opened
    bool secondRead = false;
    std::vector<RegisterDifference> differences;  // by subaddress
};

// What loading a configuration text (or a channel file's, placed at base) leaves in each
// register it names, with the loader's own parser and the sizes of `map`'s address map. A
// register set twice counts with its last record, as the chip ends up holding it; records
// of subaddresses the map does not know carry no data and are left out.
using RegisterContents = std::map<int, std::vector<uint8_t>>;
RegisterContents LoadedRegisters(const std::string& text, const TConfigDataUnit& map,
                                 bool channel = false, int base = 0);

// The registers two such contents disagree on, by subaddress: set by one only, or to other
// bytes.
std::vector<RegisterDifference> DiffRegisters(const RegisterContents& first,
                                              const RegisterContents& second,
                                              const TConfigDataUnit& map);

// Compares the register contents two configuration texts would load, record by record
// with the loader's own parser and the sizes of `map`'s address map. A register set
// twice counts with its last record, as the chip ends up holding it; records of
// subaddresses the map does not know carry no data and are left out. Nothing is sent.
std::vector<RegisterDifference> DiffConfigTexts(const std::string& first, const std::string& second,
                                                const TConfigDataUnit& map);

// The same for two files. When either cannot be read there is nothing to compare and
// the list stays empty.
ConfigDiff DiffConfigFiles(const std::string& firstFile, const std::string& secondFile,
                           const TConfigDataUnit& map);

}  // namespace vqm
