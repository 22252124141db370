#include "Json.h"

#include "coeff/Conversions.h"

namespace vqmctl {

std::string JsonLine(const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string HexText(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) s += ' ';
        s += vqm::ByteToHexPair(bytes[i]);
    }
    return s;
}

void AddBytes(Json& object, const char* key, const char* numbersKey,
              const std::vector<uint8_t>& bytes) {
    object[key] = HexText(bytes);
    object[numbersKey] = bytes;
}

}  // namespace vqmctl
