#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Result.h"

namespace vqm {

class TConfigDataUnit;
struct TransferRecord;

// One register write for firmware to repeat.
struct FirmwareWrite {
    uint8_t addr7 = 0;           // 7-bit device address
    uint8_t subaddress = 0;
    std::string name;            // the register's name without the map's '!'
    std::vector<uint8_t> bytes;  // in bus order
    std::string note;            // why the write is there, when it is not a record ("" else)
};

// What an export writes, in order, and where it came from (for the file's heading).
struct WriteSequence {
    std::string source;
    std::vector<FirmwareWrite> writes;
};

enum class ExportFormat { CHeader, I2cTransferScript, Json };

// "c" / "header" / "h", "i2ctransfer" / "sh", "json"; false for anything else.
bool ParseExportFormat(const std::string& text, ExportFormat& format);
// "h", "sh", "json": the file-name extension of a format.
const char* ExportExtension(ExportFormat format);
const char* ExportFormatTitle(ExportFormat format);

// A map name as people read it: without the leading '!' and the blanks around it.
std::string DisplayRegisterName(const std::string& mapName);

// The whole configuration the image holds: the registers a configuration save writes, in
// its order, between the mute of all channels and, last, the configuration's own channel
// mutes (an unmute of all channels when the map has no mute register to save).
WriteSequence ConfigurationWrites(const TConfigDataUnit& image, const std::string& source);

// What loading this configuration-file text sends: every record with a register, in file
// order, between the mute and the unmute; the file's own channel mutes (its last 0x0F
// record) are held back and take the unmute's place. content: the file as read (CR LF or LF).
WriteSequence ConfigFileWrites(const TConfigDataUnit& image, const std::string& content,
                               const std::string& source);

// The successful writes among recorded transfers, in their order, to the device address
// of the first of them. leftOut receives how many recorded writes were not taken (failed,
// or to another address).
WriteSequence RecordedWrites(const std::vector<TransferRecord>& records,
                             const TConfigDataUnit& image, const std::string& source,
                             size_t& leftOut);

// The file text of a sequence in a format. Lines end with LF: the consumers are
// compilers, shells and JSON readers, and a shell script with CR LF does not run.
std::string RenderWrites(const WriteSequence& sequence, ExportFormat format);

// Writes the rendered text without ever leaving a half-written file; a script is made
// executable. Unwritable, "<file>: <reason>", when the file could not be written.
Status WriteExportFile(const std::string& fileName, const WriteSequence& sequence,
                       ExportFormat format);

}  // namespace vqm
