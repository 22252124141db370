#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/Result.h"
#include "regimage/Elementsunit.h"

namespace vqm {

// Reads a whole file as it is on disk (the loaders turn CR LF into LF themselves).
// Unreadable, with the message "<file>: <reason>" ("no file name" for an empty name), when
// the file cannot be opened or read, or names a directory.
// Only regular files are read: a FIFO, a device node or a directory is refused at once,
// never waited on.
Result<std::string> ReadTextFile(const std::string& fileName);
// Turns each CR LF into LF, as a text-mode read would.
std::string NormalizeLineEnds(const std::string& raw);

// One register record of a configuration file.
struct ConfigRecord {
    int subaddress = 0;
    // The record's letter: 'X' for an absolute record; 'Q', 'T', 'K' or 'O' for one placed
    // relative to the channel base.
    char letter = 'X';
    uint32_t byteCount = 0;
    std::array<uint8_t, kMaxRegisterBytes> bytes{};
};

// Where a channel file's placed records land for a base (modulo 256, as the loader has
// always wrapped them): "Qn" (n 1..7) at base + 0x50 + n, "T", "K" and "O" at base - 103,
// - 102 and - 101. The block units hold the chip's side: that base 0 puts Q1..Q7 on
// channel 1's biquads and T, K, O on the first compressor.
constexpr int kChannelRecordCount = 7;  // Q1..Q7
constexpr int QRecordSubaddress(int base, int n) { return (base + 0x50 + n) & 0xFF; }
constexpr int TRecordSubaddress(int base) { return (base - 103) & 0xFF; }
constexpr int KRecordSubaddress(int base) { return (base - 102) & 0xFF; }
constexpr int ORecordSubaddress(int base) { return (base - 101) & 0xFF; }

// The record syntax shared by every configuration-type file: comments from '!' or '/'
// (at most 254 characters skipped), absolute records 'X' + two hex digits, and, for
// channel files, 'Q1'..'Q7', 'T', 'K', 'O' relative to a base subaddress. How many data
// bytes a record has is decided by the register image (sizeOf), never by the line.
class ConfigFileReader {
public:
    using SizeOf = std::function<uint32_t(int subaddress)>;

    // content: with line ends already normalised. channelRecords false: only 'X' records
    // count (whole configurations).
    ConfigFileReader(const std::string& content, SizeOf sizeOf, bool channelRecords, int base = 0);

    // Reads the next record; false at the end of the content.
    bool Next(ConfigRecord& record);

private:
    int Get();
    void SkipComment();
    void ReadData(ConfigRecord& record);

    const std::string& content_;
    size_t pos_ = 0;
    SizeOf sizeOf_;
    bool channelRecords_;
    int base_;
    int previousSubaddress_ = -1;
};

}  // namespace vqm
