#pragma once

#include <string>
#include <vector>

namespace vqmctl {

// The file whose presence marks a data directory.
inline constexpr const char* kAddressMapFile = "VQM7740.addr";
// The chip's defaults, as a configuration file beside it.
inline constexpr const char* kDefaultsFile = "VQM7740Init.cfg";

// The first of `directories` that holds the address map; "." when none does (the run then
// says where it looked once it needs the map).
std::string FindDataDirectory(const std::vector<std::string>& directories);

}  // namespace vqmctl
