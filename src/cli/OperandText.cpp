/*
 * Turns operand words into numbers and bytes into text. The parsers check the whole word and throw
 * UsageError quoting it as typed.
 */
#include "OperandText.h"

#include <cctype>
#include <cstdio>

#include "CtlErrors.h"
#include "coeff/Conversions.h"

namespace vqmctl {

std::string Hex(const uint8_t* bytes, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += vqm::ByteToHexPair(bytes[i]);
    }
    return s;
}

std::string SubText(int sub) {
    // The mask keeps the text at four characters, so it fits the buffer; -1 becomes 0xff.
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", sub & 0xFF);
    return buf;
}

bool IsHexByteToken(const std::string& t) {
    if (t.empty() || t.size() > 2) return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int ParseSubaddress(const std::string& text) {
    std::string t = text;
    // A bare "0x" is not stripped and fails below at the x.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
    if (t.empty() || t.size() > 2) throw UsageError{"not a subaddress (00..ff): " + text};
    // Checked before stoi, which would also accept a sign or leading blank, as in "+f".
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw UsageError{"not a subaddress (00..ff): " + text};
    return static_cast<int>(std::stoi(t, nullptr, 16));
}

int ParseInteger(const std::string& text, const char* what) {
    try {
        size_t used = 0;
        int base =
            (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 16 : 10;
        int v = std::stoi(text, &used, base);
        // Caught just below, so trailing characters, overflow and words without digits all give
        // the same message. "010" is decimal 10.
        if (used != text.size()) throw UsageError{""};
        return v;
    } catch (...) {
        throw UsageError{std::string("not a number for ") + what + ": " + text};
    }
}

int ParseBase(const std::string& text) {
    const int base = ParseInteger(text, "BASE");
    if (base < 0 || base > 255) throw UsageError{"BASE takes 0..255: " + text};
    return base;
}

}  // namespace vqmctl
