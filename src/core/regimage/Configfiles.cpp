// Configuration files: the record reader, the two loaders and the writers of the
// register image.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "coeff/Conversions.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/SafeFileWriter.h"

namespace vqm {

namespace {

constexpr int kEnd = -1;
// A comment is skipped with one fixed-size line read; the rest of a longer line is
// read as content.
constexpr int kCommentSkipLimit = 254;
// The byte a data position keeps when a record letter stands where a digit should be.
constexpr uint8_t kUnreadByte = 0x30;

bool IsRecordLetter(int c) {
    switch (c) {
        case 'X': case 'x': case 'T': case 't': case 'K': case 'k':
        case 'O': case 'o': case 'L': case 'l': case 'Q': case 'q':
            return true;
        default:
            return false;
    }
}

int DigitValue(int c) { return c == kEnd ? 0 : HexDigitValue(static_cast<char>(c)); }

}  // namespace

namespace {

const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

Result<std::string> ReadTextFile(const std::string& fileName) {
    if (fileName.empty()) return Status::Failure(ErrorCode::Unreadable, "no file name");
    auto fail = [&](const std::string& why) -> Result<std::string> {
        return Status::Failure(ErrorCode::Unreadable, fileName + ": " + why);
    };
    // Only regular files are read. A FIFO or a device node would block the program (or
    // have side effects on opening), so it is refused before it is opened; the open
    // itself never waits, and the descriptor is checked again in case the name changed.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(std::string(KindOfFile(st.st_mode)) + ", not a file");
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        ::close(fd);
        return fail(std::string(KindOfFile(st.st_mode)) + ", not a file");
    }
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            return fail(std::strerror(saved));
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

std::string NormalizeLineEnds(const std::string& raw) {
    std::string content;
    content.reserve(raw.size());
    // Copies the runs between CR LF pairs whole; a lone CR stays.
    size_t from = 0;
    for (size_t cr = raw.find('\r'); cr != std::string::npos; cr = raw.find('\r', cr + 1)) {
        if (cr + 1 < raw.size() && raw[cr + 1] == '\n') {
            content.append(raw, from, cr - from);
            from = cr + 1;
        }
    }
    content.append(raw, from, std::string::npos);
    return content;
}

ConfigFileReader::ConfigFileReader(const std::string& content, SizeOf sizeOf, bool channelRecords,
                                   int base)
    : content_(content),
      sizeOf_(std::move(sizeOf)),
      channelRecords_(channelRecords),
      // Only the base's low byte reaches a subaddress; keeping just that byte keeps the
      // record arithmetic below from overflowing for any base.
      base_(static_cast<int>(static_cast<unsigned>(base) & 0xFFu)) {}

int ConfigFileReader::Get() {
    if (pos_ >= content_.size()) return kEnd;
    return static_cast<unsigned char>(content_[pos_++]);
}

void ConfigFileReader::SkipComment() {
    for (int i = 0; i < kCommentSkipLimit; ++i) {
        int c = Get();
        if (c == kEnd || c == '\n') return;
    }
}

void ConfigFileReader::ReadData(ConfigRecord& record) {
    record.bytes.fill(kUnreadByte);
    uint32_t count = sizeOf_(record.subaddress);
    if (count > kMaxRegisterBytes) count = kMaxRegisterBytes;
    record.byteCount = count;

    auto nextDigit = [this]() {
        int c;
        do {
            c = Get();
        } while (c == ' ' || c == '\n');
        return c;
    };

    for (uint32_t i = 0; i < count; ++i) {
        int hi = nextDigit();
        if (IsRecordLetter(hi)) continue;
        int lo = hi == kEnd ? kEnd : nextDigit();
        if (IsRecordLetter(lo)) continue;
        record.bytes[i] = static_cast<uint8_t>(DigitValue(hi) * 16 + DigitValue(lo));
        if (lo == kEnd) return;  // the bytes after the end keep their placeholder
    }
}

bool ConfigFileReader::Next(ConfigRecord& record) {
    for (;;) {
        int c = Get();
        if (c == kEnd) return false;
        int subaddress = -1;
        bool isRecord = false;
        const char letter = static_cast<char>(std::toupper(c));
        switch (c) {
            case '!':
            case '/':
                SkipComment();
                continue;
            case 'X':
            case 'x': {
                int d1 = Get();
                int d2 = Get();
                // A record whose address the end of the file cut off addresses nothing
                // (the end-of-file rule for missing digits is about data bytes).
                if (d1 == kEnd || d2 == kEnd) return false;
                subaddress = DigitValue(d1) * 16 + DigitValue(d2);
                isRecord = true;
                break;
            }
            case 'Q':
            case 'q':
                if (!channelRecords_) continue;
                {
                    int d = Get();
                    if (d == kEnd) return false;  // the biquad number was cut off
                    if (d >= '1' && d < '1' + kChannelRecordCount) {
                        subaddress = QRecordSubaddress(base_, d - '0');
                    } else {
                        // Keeps the previous record's register; with none before it the
                        // record addresses nothing and its bytes are read as text.
                        subaddress = previousSubaddress_;
                    }
                }
                isRecord = true;
                break;
            case 'T':
            case 't':
                if (!channelRecords_) continue;
                subaddress = TRecordSubaddress(base_);
                isRecord = true;
                break;
            case 'K':
            case 'k':
                if (!channelRecords_) continue;
                subaddress = KRecordSubaddress(base_);
                isRecord = true;
                break;
            case 'O':
            case 'o':
                if (!channelRecords_) continue;
                subaddress = ORecordSubaddress(base_);
                isRecord = true;
                break;
            default:
                continue;
        }
        if (!isRecord) continue;
        Get();  // the separator, whatever it is
        if (subaddress < 0) continue;
        record.subaddress = subaddress;
        record.letter = letter;
        previousSubaddress_ = subaddress;
        ReadData(record);
        return true;
    }
}

// ---------------------------------------------------------------------------------
// Loaders

std::vector<uint8_t> TConfigDataUnit::LoadRecordsText(const std::string& text, bool channel,
                                                      int base, int heldSubaddress,
                                                      const std::function<bool(int)>& afterSend) {
    const std::string content = NormalizeLineEnds(text);
    auto sizeOf = [this](int sub) { return GetRegisterSize(sub); };
    auto held = [heldSubaddress](const ConfigRecord& r) {
        return heldSubaddress >= 0 && r.subaddress == heldSubaddress && r.byteCount > 0;
    };
    ConfigRecord record;
    std::vector<uint8_t> heldBytes;
    if (channel) {
        ConfigFileReader store(content, sizeOf, true, base);
        while (store.Next(record))
            if (!held(record)) SetRegister(record.subaddress, record.bytes.data());
    }
    ConfigFileReader reader(content, sizeOf, channel, base);
    while (reader.Next(record)) {
        if (held(record)) {
            heldBytes.assign(record.bytes.begin(), record.bytes.begin() + record.byteCount);
            continue;
        }
        if (!channel) SetRegister(record.subaddress, record.bytes.data());
        SendRegister(record.subaddress);
        if (afterSend && !afterSend(record.subaddress)) break;
    }
    return heldBytes;
}

void TConfigDataUnit::LoadConfigText(const std::string& text) {
    LoadRecordsText(text, false, 0, -1);
}

void TConfigDataUnit::LoadChannelText(const std::string& text, int base) {
    LoadRecordsText(text, true, base, -1);
}

namespace {

Status CannotRead(const Status& read) {
    return Status::Failure(ErrorCode::Unreadable, "cannot read " + read.message());
}

}  // namespace

Status TConfigDataUnit::LoadConfigFile(const std::string& fileName) {
    const Result<std::string> content = ReadTextFile(fileName);
    if (!content.ok()) return CannotRead(content.status());
    CauseScope scope(*this, {ChangeKind::FileLoad, LoadLabel(fileName)});
    LoadConfigText(content.value());
    return Status();
}

Status TConfigDataUnit::LoadChannelFile(const std::string& fileName, int base) {
    const Result<std::string> content = ReadTextFile(fileName);
    if (!content.ok()) return CannotRead(content.status());
    CauseScope scope(*this, {ChangeKind::FileLoad, LoadLabel(fileName)});
    LoadChannelText(content.value(), base);
    return Status();
}

// ---------------------------------------------------------------------------------
// Writers

bool TConfigDataUnit::IsSavedRegister(int subaddress) {
    // Clock status, the chip's internal registers and the upper control block change on
    // their own or must not be restored blindly; they stay out of saved configurations.
    if (subaddress >= 0x00 && subaddress <= 0x02) return false;
    if (subaddress >= 0x24 && subaddress <= 0x3F) return false;
    if (subaddress >= 0xB2 && subaddress <= 0xCE) return false;
    if (subaddress >= 0xE1 && subaddress <= 0xFF) return false;
    return true;
}

std::string TConfigDataUnit::RegisterText(int subaddress) const {
    static const char kDigits[] = "0123456789abcdef";
    const CElements& slot = Slot(FindSlot(subaddress));
    const uint32_t count = std::min(slot.ByteCount, kMaxRegisterBytes);
    // "\r\nX" + subaddress + the bytes, each two digits and a blank, + "\r\n"
    char line[3 + 3 * (1 + kMaxRegisterBytes) + 2];
    char* p = line;
    *p++ = '\r';
    *p++ = '\n';
    *p++ = 'X';
    auto putHex = [&p](unsigned value) {
        *p++ = kDigits[(value >> 4) & 0x0F];
        *p++ = kDigits[value & 0x0F];
        *p++ = ' ';
    };
    putHex(static_cast<unsigned>(subaddress & 0xFF));
    for (uint32_t i = 0; i < count; ++i) putHex(slot.Data[i]);
    *p++ = '\r';
    *p++ = '\n';
    std::string text;
    text.reserve(slot.Name.size() + static_cast<size_t>(p - line));
    text += slot.Name;
    text.append(line, static_cast<size_t>(p - line));
    return text;
}

std::string TConfigDataUnit::SavedRegistersText() const {
    std::string text;
    text.reserve(16384);  // the shipped map's whole configuration is about 12 KB
    for (const CElements& slot : slots_) {
        if (slot.Subaddress < 0 || !IsSavedRegister(slot.Subaddress)) continue;
        text += RegisterText(slot.Subaddress);
    }
    return text;
}

std::string TConfigDataUnit::RegisterRangeText(int firstSlot, int lastSlot) const {
    if (firstSlot > lastSlot) firstSlot = lastSlot;
    std::string text;
    for (int i = firstSlot; i <= lastSlot; ++i) {
        if (i < 0 || i >= kSlotCount) continue;
        const CElements& slot = slots_[static_cast<size_t>(i)];
        if (slot.Subaddress < 0) continue;
        text += RegisterText(slot.Subaddress);
    }
    return text;
}

std::string TConfigDataUnit::RegisterListText(const std::vector<int>& subaddresses) const {
    std::string text;
    for (int sub : subaddresses) {
        if (FindSlot(sub) < 0) continue;
        text += RegisterText(sub);
    }
    return text;
}

namespace {

// Every writer's way: no name, a NO to replacing and a failed write each say so.
Status SaveText(const std::string& fileName, const OverwriteQuestion& ask,
                const std::function<std::string()>& text) {
    if (fileName.empty()) return Status::Failure(ErrorCode::Refused, "no file name");
    std::error_code ec;
    if (ask && std::filesystem::exists(fileName, ec) && !ask(fileName))
        return Status::Failure(ErrorCode::Refused, fileName + ": not replaced");
    return SafeFileWriter::Write(fileName, text());
}

}  // namespace

Status TConfigDataUnit::SaveRegisterList(const std::string& fileName,
                                         const std::vector<int>& subaddresses,
                                         const OverwriteQuestion& ask) {
    return SaveText(fileName, ask, [&] { return RegisterListText(subaddresses); });
}

Status TConfigDataUnit::SaveConfigFile(const std::string& fileName, const OverwriteQuestion& ask) {
    return SaveText(fileName, ask, [this] { return SavedRegistersText(); });
}

Status TConfigDataUnit::SaveStateFile(const std::string& fileName) {
    return SaveText(fileName, {}, [this] { return SavedRegistersText(); });
}

Status TConfigDataUnit::SaveRegisterRange(const std::string& fileName, int firstSlot, int lastSlot,
                                          const OverwriteQuestion& ask) {
    return SaveText(fileName, ask, [&] { return RegisterRangeText(firstSlot, lastSlot); });
}

}  // namespace vqm
