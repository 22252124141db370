#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vqmctl {

// Keys come out in the order they were added, so lines read the same on every run.
using Json = nlohmann::ordered_json;

// One line of JSON, pure ASCII: non-ASCII text is \u-escaped, and bytes that are not
// UTF-8 (a register name from an address map in another encoding) become U+FFFD instead
// of invalid output.
std::string JsonLine(const Json& value);

// Bytes as the lower-case hex text ("00 80 00 00") under key and as numbers under
// numbersKey.
void AddBytes(Json& object, const char* key, const char* numbersKey,
              const std::vector<uint8_t>& bytes);

std::string HexText(const std::vector<uint8_t>& bytes);

}  // namespace vqmctl
