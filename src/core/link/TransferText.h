#pragma once

#include <string>

namespace vqm {

struct TransferRecord;

// The texts the I2C monitor shows for a recorded transfer, shared by its table and its
// CSV and JSON-lines exports.

// "W", "R" or "RESET".
const char* TransferKindText(const TransferRecord& r);
// Milliseconds since the start with microsecond resolution: "1234.567".
std::string TransferTimeText(const TransferRecord& r);
// Microseconds with one decimal: "85.3".
std::string TransferDurationText(const TransferRecord& r);
// "0x1b"; "" for a reset pulse.
std::string TransferAddressText(const TransferRecord& r);
std::string TransferSubaddressText(const TransferRecord& r);
// The bytes grouped by 32-bit word, most significant first as on the bus:
// "00000048 00800000"; a shorter tail stands as its own group; "..." marks bytes beyond
// what a record keeps.
std::string TransferBytesText(const TransferRecord& r);
// "OK", "OK (status 6)", "I2C Error (status 1)", "I2C Error (call failed, 0x80004005)";
// ", after 2 busy retries" follows when the adapter was busy and the call made again.
std::string TransferResultText(const TransferRecord& r);

// The columns of both exports, in order.
std::string TransferCsvHeader();
std::string TransferCsvLine(const TransferRecord& r, const std::string& name);
std::string TransferJsonLine(const TransferRecord& r, const std::string& name);

}  // namespace vqm
