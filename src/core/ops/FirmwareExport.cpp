/*
 * Turns register contents into a list of I2C writes and renders that list as a C header, a shell
 * script or JSON. The list comes from the image, from a configuration file's text or from recorded
 * transfers. The first two are framed as a load would send them, with all channels muted first and
 * the configuration's own mutes or an unmute last; a recording keeps its own order and gets
 * nothing added. The image is only read, and nothing is sent to a device here.
 */
#include "ops/FirmwareExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "blocks/Volumeunit.h"
#include "link/TransferRing.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/SafeFileWriter.h"

namespace vqm {

namespace {

// The renderers put these notes into C and shell comments without passing them through
// CommentSafe, so they must stay on one line and free of a comment end.
constexpr const char* kMuteNote = "mute all channels while the registers change";
constexpr const char* kUnmuteNote = "unmute all channels";
constexpr const char* kOwnMutesNote = "the channel mutes of the configuration, sent last";
constexpr size_t kBytesPerLine = 8;

// The mask keeps the result at two digits whatever is passed in: 0x1A gives "1a", 0x134 gives
// "34".
std::string Hex2(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", value & 0xFFu);
    return buf;
}

std::string SpacedHex(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) s += (i ? " " : "") + Hex2(bytes[i]);
    return s;
}

// Text from files and names goes into comments: keep it printable and on one line, and
// unable to end a C comment early.
std::string CommentSafe(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Plain char may be signed, and then bytes from 0x80 up would compare as less than 0x20
        // and be blanked; as unsigned they pass through unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    for (size_t at = out.find("*/"); at != std::string::npos; at = out.find("*/", at))
        out.replace(at, 2, "* /");
    return out;
}

uint8_t DeviceAddress7(const TConfigDataUnit& image) {
    // The image keeps the address in its 8-bit form, with the read/write bit lowest; 0x36 becomes
    // 0x1b.
    return static_cast<uint8_t>(image.DeviceAddress() >> 1);
}

FirmwareWrite ImageWrite(const TConfigDataUnit& image, int sub) {
    FirmwareWrite w;
    w.addr7 = DeviceAddress7(image);
    w.subaddress = static_cast<uint8_t>(sub);
    w.name = DisplayRegisterName(image.GetRegisterName(sub));
    const RegisterBytes data = image.GetRegister(sub);
    // GetRegister's buffer can be longer than the register, so only the register's own size is
    // copied.
    w.bytes.assign(data.begin(), data.begin() + image.GetRegisterSize(sub));
    return w;
}

// The mute register filled with one value, as the load sends it around the records.
void AddMute(const TConfigDataUnit& image, uint8_t value, const char* note,
             std::vector<FirmwareWrite>& writes) {
    const uint32_t size = image.GetRegisterSize(kChannelMuteSubaddress);
    // A map without the mute register gives size 0, and then no mute write is added at all.
    if (size == 0) return;
    FirmwareWrite w;
    w.addr7 = DeviceAddress7(image);
    w.subaddress = static_cast<uint8_t>(kChannelMuteSubaddress);
    w.name = DisplayRegisterName(image.GetRegisterName(kChannelMuteSubaddress));
    w.bytes.assign(size, value);
    w.note = note;
    writes.push_back(std::move(w));
}

std::string RenderCHeader(const WriteSequence& seq) {
    // Starts at 1 because this becomes an array size in the header, and C has no arrays of size
    // zero.
    size_t longest = 1;
    for (const FirmwareWrite& w : seq.writes) longest = std::max(longest, w.bytes.size());
    // The header has a single address for all entries, taken from the first write. The three
    // builders below each give all their writes the same address.
    const unsigned addr7 = seq.writes.empty() ? 0u : seq.writes.front().addr7;

    std::string s;
    s += "/*\n";
    s += " * VQM7740 register writes from " + CommentSafe(seq.source) + ".\n";
    s += " * Made by the DAP and PWM Configuration Tool. Send the entries in order, each as\n";
    s += " * one I2C write to VQM7740_I2C_ADDRESS: the subaddress, then length bytes.\n";
    s += " */\n";
    s += "#ifndef VQM7740_CONFIG_H\n#define VQM7740_CONFIG_H\n\n#include <stdint.h>\n\n";
    s += "/* 7-bit device address; 0x" + Hex2(addr7 << 1) + " with the read/write bit. */\n";
    s += "#define VQM7740_I2C_ADDRESS 0x" + Hex2(addr7) + "u\n";
    s += "#define VQM7740_CONFIG_WRITE_COUNT " + std::to_string(seq.writes.size()) + "u\n";
    s += "#define VQM7740_CONFIG_MAX_BYTES " + std::to_string(longest) + "u\n\n";
    s += "struct vqm7740_register_write {\n    uint8_t subaddress;\n    uint8_t length;\n"
         "    uint8_t bytes[VQM7740_CONFIG_MAX_BYTES];\n};\n\n";
    // Without writes the array is left out, since its size would be 0; the macros and the struct
    // are still there, with a count of 0.
    if (!seq.writes.empty()) {
        s += "static const struct vqm7740_register_write "
             "vqm7740_config_writes[VQM7740_CONFIG_WRITE_COUNT] = {\n";
        for (const FirmwareWrite& w : seq.writes) {
            s += "    /* " + CommentSafe(w.name.empty() ? "(no name)" : w.name);
            if (!w.note.empty()) s += ": " + w.note;
            // The length is what counts on the receiving side: each entry's array has room for the
            // longest write, and C fills the unused bytes with zeros.
            s += " */\n    { 0x" + Hex2(w.subaddress) + "u, " + std::to_string(w.bytes.size()) +
                 "u, {";
            // Short registers on one line; longer ones eight bytes a line.
            const bool oneLine = w.bytes.size() <= kBytesPerLine;
            for (size_t i = 0; i < w.bytes.size(); ++i) {
                // A 20-byte register breaks before bytes 0, 8 and 16, giving lines of 8, 8 and 4.
                s += (!oneLine && i % kBytesPerLine == 0) ? "\n        " : " ";
                s += "0x" + Hex2(w.bytes[i]) + "u";
                if (i + 1 < w.bytes.size()) s += ',';
            }
            // Gives the initialiser a value to hold, because empty braces are not valid in older C
            // standards; the length stays 0.
            if (w.bytes.empty()) s += " 0u";
            s += oneLine ? " } },\n" : "\n    } },\n";
        }
        s += "};\n\n";
    }
    s += "#endif /* VQM7740_CONFIG_H */\n";
    return s;
}

// A text as one shell word that the shell takes literally.
std::string ShellQuoted(const std::string& text) {
    // Nothing is special to the shell inside single quotes except the quote itself, which is
    // written by closing the quotes, adding an escaped quote and opening them again: it's becomes
    // 'it'\''s'.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string RenderScript(const WriteSequence& seq) {
    std::string s;
    s += "#!/bin/sh\n";
    s += "# VQM7740 register writes from " + CommentSafe(seq.source) + ".\n";
    s += "# Made by the DAP and PWM Configuration Tool; needs i2ctransfer (i2c-tools).\n";
    s += "# Usage: sh THIS-FILE BUS   (BUS: the adapter's bus number, as in /dev/i2c-BUS)\n";
    s += "# Stops at the first write that fails and names it.\n";
    s += "set -e\n";
    s += "if [ \"$#\" -ne 1 ]; then\n";
    s += "    echo \"usage: $0 BUS (the I2C bus number, as in /dev/i2c-BUS)\" >&2\n";
    s += "    exit 2\nfi\n";
    s += "case \"$1\" in\n";
    // Rejects an empty argument and one with any character that is not a digit, before the value
    // is used as a bus.
    s += "    ''|*[!0-9]*) echo \"$0: BUS must be a bus number\" >&2; exit 2 ;;\nesac\n";
    s += "BUS=\"$1\"\n";
    // How to give the channels back when the script stops between the mute and the end:
    // the configuration's own mutes, else all channels on.
    const std::string muteSub = "0x" + Hex2(kChannelMuteSubaddress);
    // Each write to the mute register replaces the text of the one before, so what remains is the
    // last one. In a sequence built from the image or a file that is the write that ends the mute,
    // not the mute at the start.
    std::string unmute;
    uint8_t address = kDefaultDeviceAddress >> 1;
    for (const FirmwareWrite& w : seq.writes) {
        if (w.subaddress != kChannelMuteSubaddress) continue;
        address = w.addr7;
        // The count after w covers the subaddress as well as the data, so a one-byte mute register
        // gives w2.
        unmute = "w" + std::to_string(w.bytes.size() + 1) + "@0x" + Hex2(w.addr7) + " " + muteSub;
        for (uint8_t b : w.bytes) unmute += " 0x" + Hex2(b);
    }
    if (unmute.empty())
        unmute = "w2@0x" + Hex2(address) + " " + muteSub + " 0x" + Hex2(kNoChannelsMuted);
    // The script tracks at run time whether the channels are muted, so failed adds the unmute
    // advice only when it applies.
    s += "MUTED=0\n";
    s += "failed() {\n";
    s += "    echo \"$0: the write to $1 ($2) failed on bus $BUS; the writes before it were made\" "
         ">&2\n";
    s += "    if [ \"$MUTED\" = 1 ]; then\n";
    s += "        echo \"$0: every channel is left muted (" + muteSub + " = " +
         Hex2(kAllChannelsMuted) + "): run the script again, or unmute with: i2ctransfer -y $BUS " +
         unmute + "\" >&2\n";
    s += "    fi\n";
    s += "    exit 1\n}\n\n";
    for (const FirmwareWrite& w : seq.writes) {
        const std::string name = w.name.empty() ? "(no name)" : w.name;
        s += "# " + CommentSafe(name);
        if (!w.note.empty()) s += ": " + w.note;
        // As i2ctransfer wants it: the number of bytes with the subaddress included, the 7-bit
        // address, then the bytes. A register of 4 bytes gives w5.
        s += "\ni2ctransfer -y \"$BUS\" w" + std::to_string(w.bytes.size() + 1) + "@0x" +
             Hex2(w.addr7) + " 0x" + Hex2(w.subaddress);
        for (uint8_t b : w.bytes) s += " 0x" + Hex2(b);
        // The name is an argument here rather than a comment, so it is quoted too; otherwise a
        // space or a dollar sign in it would change the command.
        s += " || failed 0x" + Hex2(w.subaddress) + " " + ShellQuoted(CommentSafe(name)) + "\n";
        // The assignment follows the write's own line, and failed exits, so MUTED changes only
        // after the write went through. Every byte has to be the all-muted value; a partial mute
        // sets 0.
        if (w.subaddress == kChannelMuteSubaddress) {
            bool all = !w.bytes.empty();
            for (uint8_t b : w.bytes) all = all && b == kAllChannelsMuted;
            s += all ? "MUTED=1\n" : "MUTED=0\n";
        }
    }
    return s;
}

std::string RenderJson(const WriteSequence& seq) {
    // The ordered type keeps the keys as they are added; the plain json type would sort them by
    // name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FirmwareWrite& w : seq.writes) {
        nlohmann::ordered_json entry;
        entry["subaddress"] = "0x" + Hex2(w.subaddress);
        // The name goes in as it is, without CommentSafe, because the JSON writer does its own
        // escaping.
        entry["name"] = w.name;
        entry["bytes"] = SpacedHex(w.bytes);
        entry["address"] = "0x" + Hex2(w.addr7);
        if (!w.note.empty()) entry["note"] = w.note;
        list.push_back(std::move(entry));
    }
    // Names come from a text file and may hold any byte; never refuse to write them.
    return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

// The match is exact, case included. For an unknown text the format is left as the caller had it.
bool ParseExportFormat(const std::string& text, ExportFormat& format) {
    if (text == "c" || text == "header" || text == "h") {
        format = ExportFormat::CHeader;
    } else if (text == "i2ctransfer" || text == "sh") {
        format = ExportFormat::I2cTransferScript;
    } else if (text == "json") {
        format = ExportFormat::Json;
    } else {
        return false;
    }
    return true;
}

// The extension comes without its dot. The return after the switch is for a value that is none of
// the enumerators.
const char* ExportExtension(ExportFormat format) {
    switch (format) {
        case ExportFormat::CHeader: return "h";
        case ExportFormat::I2cTransferScript: return "sh";
        case ExportFormat::Json: return "json";
    }
    return "";
}

const char* ExportFormatTitle(ExportFormat format) {
    switch (format) {
        case ExportFormat::CHeader: return "C header";
        case ExportFormat::I2cTransferScript: return "i2ctransfer script";
        case ExportFormat::Json: return "JSON";
    }
    return "";
}

std::string DisplayRegisterName(const std::string& mapName) {
    // Exclamation marks, spaces and tabs are dropped from the front in any mix, and whitespace
    // from the end: "! Master volume " becomes "Master volume". A name made of nothing else comes
    // out empty, and the header and the script then show "(no name)".
    size_t first = 0;
    while (first < mapName.size() && (mapName[first] == '!' || mapName[first] == ' ' ||
                                      mapName[first] == '\t'))
        ++first;
    size_t last = mapName.size();
    while (last > first && std::isspace(static_cast<unsigned char>(mapName[last - 1]))) --last;
    return mapName.substr(first, last - first);
}

WriteSequence ConfigurationWrites(const TConfigDataUnit& image, const std::string& source) {
    WriteSequence seq;
    seq.source = source;
    AddMute(image, kAllChannelsMuted, kMuteNote, seq.writes);
    bool ownMutes = false;
    // Goes by slot rather than by subaddress, so the writes come out in the order of the register
    // map.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CElements& e = image.Slot(slot);
        // A negative subaddress marks a slot without a register, and is tested first so that the
        // saved-register check is not asked about it.
        if (e.Subaddress < 0 || !TConfigDataUnit::IsSavedRegister(e.Subaddress)) continue;
        // A register the map lists twice is written where a save writes it: at each slot,
        // with the bytes every operation by subaddress sees.
        if (image.GetRegisterSize(e.Subaddress) == 0) continue;
        // The configuration's own mutes would let channels play while the rest changes,
        // and the unmute would then undo them: they take the unmute's place at the end.
        if (e.Subaddress == kChannelMuteSubaddress) {
            // Only a flag is kept, so the mutes are written once at the end even if the map lists
            // their register more than once.
            ownMutes = true;
            continue;
        }
        seq.writes.push_back(ImageWrite(image, e.Subaddress));
    }
    if (ownMutes) {
        FirmwareWrite w = ImageWrite(image, kChannelMuteSubaddress);
        w.note = kOwnMutesNote;
        seq.writes.push_back(std::move(w));
    } else {
        AddMute(image, kNoChannelsMuted, kUnmuteNote, seq.writes);
    }
    return seq;
}

// Here the image supplies only the register sizes, the names and the device address; the bytes
// come from the file's text, and the image's own contents are neither used nor changed.
WriteSequence ConfigFileWrites(const TConfigDataUnit& image, const std::string& content,
                               const std::string& source) {
    WriteSequence seq;
    seq.source = source;
    AddMute(image, kAllChannelsMuted, kMuteNote, seq.writes);
    const std::string text = NormalizeLineEnds(content);
    ConfigFileReader reader(text, [&image](int sub) { return image.GetRegisterSize(sub); }, false);
    ConfigRecord record;
    std::vector<FirmwareWrite> ownMutes;  // the file's last 0x0F record, if any
    while (reader.Next(record)) {
        // A record for a subaddress the map does not know carries no bytes; the chip has
        // nothing to receive for it.
        if (record.byteCount == 0) continue;
        FirmwareWrite w;
        w.addr7 = DeviceAddress7(image);
        w.subaddress = static_cast<uint8_t>(record.subaddress);
        w.name = DisplayRegisterName(image.GetRegisterName(record.subaddress));
        // Takes only the bytes the record carries; the rest of the reader's buffer does not belong
        // to it.
        w.bytes.assign(record.bytes.begin(), record.bytes.begin() + record.byteCount);
        // Held back to the end, as a load does, in place of the unmute.
        if (record.subaddress == kChannelMuteSubaddress) {
            w.note = kOwnMutesNote;
            // Replaces any earlier record held back, so with two mute records in the file the
            // later one counts.
            ownMutes.assign(1, std::move(w));
            continue;
        }
        seq.writes.push_back(std::move(w));
    }
    if (ownMutes.empty())
        AddMute(image, kNoChannelsMuted, kUnmuteNote, seq.writes);
    else
        seq.writes.push_back(std::move(ownMutes.front()));
    return seq;
}

WriteSequence RecordedWrites(const std::vector<TransferRecord>& records,
                             const TConfigDataUnit& image, const std::string& source,
                             size_t& leftOut) {
    WriteSequence seq;
    seq.source = source;
    leftOut = 0;
    // The first write that succeeded decides which device the sequence is for. With a failed
    // write, then good ones to 0x1b, 0x1a and 0x1b, the two to 0x1b are kept and leftOut is 2.
    int device = -1;
    for (const TransferRecord& r : records) {
        // Reads are passed over without being counted in leftOut.
        if (r.kind != TransferRecord::Kind::Write) continue;
        if (device < 0 && r.Succeeded()) device = r.addr7;
        // A record that stored fewer bytes than were transferred cannot be repeated in full, so it
        // is left out rather than exported short.
        if (!r.Succeeded() || r.addr7 != device || r.storedBytes < r.count) {
            ++leftOut;
            continue;
        }
        FirmwareWrite w;
        w.addr7 = r.addr7;
        w.subaddress = r.subaddress;
        w.name = DisplayRegisterName(image.GetRegisterName(r.subaddress));
        // A subaddress the map has no size for gets no name, whatever text the lookup gave; the
        // write itself stays in the sequence.
        if (image.GetRegisterSize(r.subaddress) == 0) w.name.clear();
        w.bytes.assign(r.bytes.begin(), r.bytes.begin() + r.storedBytes);
        seq.writes.push_back(std::move(w));
    }
    return seq;
}

std::string RenderWrites(const WriteSequence& sequence, ExportFormat format) {
    switch (format) {
        case ExportFormat::CHeader: return RenderCHeader(sequence);
        case ExportFormat::I2cTransferScript: return RenderScript(sequence);
        case ExportFormat::Json: return RenderJson(sequence);
    }
    return std::string();
}

Status WriteExportFile(const std::string& fileName, const WriteSequence& sequence,
                       ExportFormat format) {
    Status written = SafeFileWriter::Write(fileName, RenderWrites(sequence, format));
    // Returns before the permissions are touched, so a failed write reports its own status.
    if (!written) return written;
    if (format == ExportFormat::I2cTransferScript) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Adds the execute bits to whatever permissions the file has. With the error code passed
        // in, a refusal does not throw, and the export still counts as done: the script can be run
        // through sh without those bits.
        fs::permissions(fileName,
                        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    }
    return Status();
}

}  // namespace vqm
