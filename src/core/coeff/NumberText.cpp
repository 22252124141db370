#include "coeff/NumberText.h"

#include <charconv>
#include <cmath>

namespace vqm {

bool ParseNumberToken(const std::string& token, double& value) {
    if (token.empty() || token.size() > 40) return false;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (*begin == '+') ++begin;  // from_chars takes no plus sign; files do write one
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

std::string FixedText(double value, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

std::string GeneralText(double value, int digits) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

std::string ExactText(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);  // shortest round trip
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

}  // namespace vqm
