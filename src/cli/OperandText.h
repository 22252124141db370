#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vqmctl {

// The texts of operands: subaddresses, numbers and bytes, read from the command line and
// written into messages. A text that is not what it should be throws UsageError.

// Bytes as "00 80 00 00".
std::string Hex(const uint8_t* bytes, size_t count);
// A subaddress as "0x0f".
std::string SubText(int sub);
// One or two hexadecimal digits: a byte of write or convert.
bool IsHexByteToken(const std::string& t);
// "0f", "f" or "0x0f".
int ParseSubaddress(const std::string& text);
// Decimal, or hexadecimal with 0x; `what` names the operand in the message.
int ParseInteger(const std::string& text, const char* what);
// The BASE of load-channel and verify-channel, 0..255.
int ParseBase(const std::string& text);

}  // namespace vqmctl
