#include "regimage/Configdataunit.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "regimage/ConfigFileReader.h"

namespace vqm {

namespace {

// What an index outside the image reads as: subaddress 0, no bytes, name "0", and data
// that begins with the text "0".
const CElements& GuardSlot() {
    static const CElements guard = [] {
        CElements e;
        e.Subaddress = 0;
        e.ByteCount = 0;
        e.Name = "0";
        e.Data.fill(0);
        e.Data[0] = 0x30;
        return e;
    }();
    return guard;
}

// A map line is read with a fixed 128-byte line buffer: at most 127 characters, line
// feed included; a longer line arrives in pieces.
constexpr size_t kMapLinePiece = 127;

// Numbers of the map are read like scanf reads them: a leading number counts, whatever
// follows it; no number at all leaves the previous value.
bool ParseMapNumber(std::string_view token, int base, long long& value) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    if (base == 16 && i + 1 < token.size() && token[i] == '0' &&
        (token[i + 1] == 'x' || token[i + 1] == 'X')) {
        // "0x" alone still reads as the number 0, as scanf does.
        size_t j = i + 2;
        bool digitFollows = j < token.size() && std::isxdigit(static_cast<unsigned char>(token[j]));
        if (!digitFollows) {
            value = 0;
            return true;
        }
        i = j;
    }
    long long v = 0;
    bool any = false;
    const long long limit = 1LL << 40;  // far beyond any meaningful value; avoids overflow
    for (; i < token.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(token[i]);
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        any = true;
        if (v < limit) v = v * base + d;
    }
    if (!any) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace

std::string StepLabel(const std::string& registerName) {
    std::string name = registerName;
    while (!name.empty() && (name.front() == '!' || name.front() == ' ')) name.erase(0, 1);
    const size_t note = name.find(" (");
    if (note != std::string::npos) name.resize(note);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
    // The PWM outputs' volumes are the channel volumes of the volume panel.
    if (name.size() == 11 && name.compare(0, 3, "PWM") == 0 && name.compare(4, 7, " volume") == 0)
        name = "Ch" + name.substr(3);
    return name;
}

std::string LoadLabel(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return "load " + (slash == std::string::npos ? path : path.substr(slash + 1));
}

TConfigDataUnit::TConfigDataUnit(IRegisterLink* link) : link_(link) {
    for (CElements& slot : slots_) {
        slot.Subaddress = -1;
        slot.ByteCount = 0;
    }
    slotOfSubaddress_.fill(-1);
}

void TConfigDataUnit::SetDeviceAddressSource(std::function<uint8_t()> source) {
    deviceAddress_ = std::move(source);
}

uint8_t TConfigDataUnit::DeviceAddress() const {
    return deviceAddress_ ? deviceAddress_() : kDefaultDeviceAddress;
}

const CElements& TConfigDataUnit::Slot(int index) const {
    if (index < 0 || index >= kSlotCount) return GuardSlot();
    return slots_[static_cast<size_t>(index)];
}

void TConfigDataUnit::SetSlot(int index, int32_t subaddress, uint32_t byteCount) {
    if (index < 0 || index >= kSlotCount) return;
    CElements& slot = slots_[static_cast<size_t>(index)];
    const int32_t previous = slot.Subaddress;
    slot.Subaddress = subaddress;
    slot.ByteCount = byteCount > kMaxRegisterBytes ? kMaxRegisterBytes : byteCount;
    // Keep the index of the highest slot per subaddress current. The slot's old
    // subaddress may now be found lower down (or nowhere).
    if (previous != subaddress && previous >= 0 && previous < kSlotCount &&
        slotOfSubaddress_[static_cast<size_t>(previous)] == index) {
        int16_t lower = -1;
        for (int i = index - 1; i >= 0; --i) {
            if (slots_[static_cast<size_t>(i)].Subaddress == previous) {
                lower = static_cast<int16_t>(i);
                break;
            }
        }
        slotOfSubaddress_[static_cast<size_t>(previous)] = lower;
    }
    if (subaddress >= 0 && subaddress < kSlotCount) {
        int16_t& highest = slotOfSubaddress_[static_cast<size_t>(subaddress)];
        if (highest < index) highest = static_cast<int16_t>(index);
    }
}

int TConfigDataUnit::FindSlot(int subaddress) const {
    // Every register operation asks this: the usual subaddresses come from an index,
    // anything else an address map may hold from a scan.
    if (subaddress >= 0 && subaddress < kSlotCount)
        return slotOfSubaddress_[static_cast<size_t>(subaddress)];
    for (int i = kSlotCount - 1; i >= 0; --i) {
        if (slots_[static_cast<size_t>(i)].Subaddress == subaddress) return i;
    }
    return -1;
}

uint32_t TConfigDataUnit::GetRegisterSize(int subaddress) const {
    return Slot(FindSlot(subaddress)).ByteCount;
}

RegisterBytes TConfigDataUnit::GetRegister(int subaddress) const {
    return Slot(FindSlot(subaddress)).Data;
}

uint32_t TConfigDataUnit::SetRegister(int subaddress, const uint8_t* buffer) {
    int index = FindSlot(subaddress);
    if (index < 0 || buffer == nullptr) return 0;
    const uint32_t count = slots_[static_cast<size_t>(index)].ByteCount;
    if (RefuseStore(index, buffer, count)) return 0;
    StoreBytes(index, buffer, count);
    return count;
}

uint32_t TConfigDataUnit::SetRegister(int subaddress, const std::vector<uint8_t>& buffer) {
    int index = FindSlot(subaddress);
    if (index < 0) return 0;
    const uint32_t count = slots_[static_cast<size_t>(index)].ByteCount;
    // A short buffer changes only the bytes it has.
    const size_t n = std::min<size_t>(count, buffer.size());
    if (RefuseStore(index, buffer.data(), n)) return 0;
    StoreBytes(index, buffer.data(), n);
    return count;
}

void TConfigDataUnit::StoreBytes(int slotIndex, const uint8_t* buffer, size_t count) {
    // An empty buffer may have no storage at all, which memcpy must not be given.
    if (count > 0) std::memcpy(slots_[static_cast<size_t>(slotIndex)].Data.data(), buffer, count);
}

bool TConfigDataUnit::RefuseStore(int slotIndex, const uint8_t* buffer, size_t count) {
    if (!ReadOnly() || count == 0) return false;
    // Storing what the register already holds changes nothing; a handler that only picks
    // the choice the image stands for is no write.
    if (std::memcmp(slots_[static_cast<size_t>(slotIndex)].Data.data(), buffer, count) == 0)
        return false;
    ++refusedWrites_;
    return true;
}

std::string TConfigDataUnit::GetRegisterName(int subaddress) const {
    return Slot(FindSlot(subaddress)).Name;
}

void TConfigDataUnit::SetRegisterName(int subaddress, const std::string& name) {
    int index = FindSlot(subaddress);
    if (index < 0) return;
    slots_[static_cast<size_t>(index)].Name = name;
}

void TConfigDataUnit::SendRegister(int subaddress) {
    if (ReadOnly()) {
        ++refusedWrites_;
        return;
    }
    if (!link_) return;
    const int index = FindSlot(subaddress);
    const CElements& slot = Slot(index);
    link_->I2CWrite(DeviceAddress(), static_cast<uint8_t>(slot.Subaddress & 0xFF),
                    static_cast<int>(slot.ByteCount), slot.Data.data());
    // A write the device did not take changed nothing there.
    if (index >= 0 && link_->I2cOk()) NotifyChange(index);
}

void TConfigDataUnit::NotifyChange(int slotIndex) {
    const size_t i = static_cast<size_t>(slotIndex);
    const CElements& slot = slots_[i];
    RegisterChange change;
    change.subaddress = slot.Subaddress;
    change.before.assign(device_[i].begin(), device_[i].begin() + slot.ByteCount);
    change.after.assign(slot.Data.begin(), slot.Data.begin() + slot.ByteCount);
    device_[i] = slot.Data;
    if (observers_.empty()) return;
    if (scopeDepth_ > 0) {
        change.cause = scopeCause_;
        change.scope = scopeId_;
    } else {
        if (defaultCause_) {
            change.cause = defaultCause_(slot.Subaddress);
        } else {
            change.cause = {ChangeKind::Control, StepLabel(slot.Name)};
        }
        change.scope = nextScopeId_++;
    }
    Report(change);
}

void TConfigDataUnit::NotifyRead(int slotIndex) {
    const size_t i = static_cast<size_t>(slotIndex);
    const CElements& slot = slots_[i];
    const bool same =
        std::equal(slot.Data.begin(), slot.Data.begin() + slot.ByteCount, device_[i].begin());
    RegisterChange change;
    change.subaddress = slot.Subaddress;
    change.before.assign(device_[i].begin(), device_[i].begin() + slot.ByteCount);
    change.after.assign(slot.Data.begin(), slot.Data.begin() + slot.ByteCount);
    device_[i] = slot.Data;
    if (same || observers_.empty()) return;
    // Whatever scope is open, a read is no part of what it sends.
    change.cause = {ChangeKind::DeviceRead, StepLabel(slot.Name)};
    change.scope = nextScopeId_++;
    Report(change);
}

void TConfigDataUnit::Report(RegisterChange& change) {
    // An observer may add or remove observers; walk a copy.
    const std::vector<Observer> observers = observers_;
    for (const Observer& o : observers) o.callback(change);
}

int TConfigDataUnit::AddChangeObserver(ChangeObserver observer) {
    observers_.push_back({nextObserverId_, std::move(observer)});
    return nextObserverId_++;
}

void TConfigDataUnit::RemoveChangeObserver(int id) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [id](const Observer& o) { return o.id == id; }),
                     observers_.end());
}

void TConfigDataUnit::SetDefaultCauseSource(std::function<ChangeCause(int)> source) {
    defaultCause_ = std::move(source);
}

std::vector<uint8_t> TConfigDataUnit::DeviceBytes(int subaddress) const {
    const int index = FindSlot(subaddress);
    if (index < 0) return {};
    const RegisterBytes& bytes = device_[static_cast<size_t>(index)];
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + slots_[static_cast<size_t>(index)].ByteCount);
}

void TConfigDataUnit::StoreDeviceRead(int subaddress, const std::vector<uint8_t>& bytes) {
    const int index = FindSlot(subaddress);
    if (index < 0) return;
    StoreBytes(index, bytes.data(),
               std::min<size_t>(slots_[static_cast<size_t>(index)].ByteCount, bytes.size()));
    NotifyRead(index);
}

TConfigDataUnit::Contents TConfigDataUnit::SnapshotContents() const {
    Contents c;
    for (size_t i = 0; i < slots_.size(); ++i) c.slotBytes[i] = slots_[i].Data;
    c.deviceBytes = device_;
    return c;
}

void TConfigDataUnit::RestoreContents(const Contents& contents) {
    for (size_t i = 0; i < slots_.size(); ++i) slots_[i].Data = contents.slotBytes[i];
    device_ = contents.deviceBytes;
}

TConfigDataUnit::CauseScope::CauseScope(TConfigDataUnit& image, ChangeCause cause) : image_(image) {
    if (image_.scopeDepth_++ == 0) {
        image_.scopeCause_ = std::move(cause);
        image_.scopeId_ = image_.nextScopeId_++;
    }
}

TConfigDataUnit::CauseScope::~CauseScope() { --image_.scopeDepth_; }

TConfigDataUnit::ReadOnlyScope::ReadOnlyScope(TConfigDataUnit& image) : image_(image) {
    ++image_.readOnlyDepth_;
}

TConfigDataUnit::ReadOnlyScope::~ReadOnlyScope() { --image_.readOnlyDepth_; }

TConfigDataUnit::ReadOnlyPause::ReadOnlyPause(TConfigDataUnit& image)
    : image_(image), depth_(image.readOnlyDepth_) {
    image_.readOnlyDepth_ = 0;
}

TConfigDataUnit::ReadOnlyPause::~ReadOnlyPause() { image_.readOnlyDepth_ = depth_; }

void TConfigDataUnit::ReadRegisters(uint8_t first, uint8_t last) {
    ReadRegisterList(RangeWalk(first, last));
}

std::vector<int> TConfigDataUnit::RangeWalk(uint8_t first, uint8_t last) {
    std::vector<int> subs;
    for (int sub = first;; ++sub) {
        subs.push_back(sub);
        if (sub + 1 > last || sub + 1 >= 0xFF) break;
    }
    return subs;
}

size_t TConfigDataUnit::ReadRegisterList(const std::vector<int>& subaddresses) {
    if (!link_) return 0;
    for (size_t i = 0; i < subaddresses.size(); ++i) {
        const int sub = subaddresses[i];
        RegisterBytes current = GetRegister(sub);
        uint32_t count = GetRegisterSize(sub);
        std::vector<uint8_t> buffer(current.begin(), current.begin() + count);
        link_->I2CRead(DeviceAddress(), static_cast<uint8_t>(sub), static_cast<int>(count),
                       buffer.data());
        // A failed read hands back the adapter's zeros, not the chip's bytes: the image
        // keeps what it last knew of the chip (a rate poll after an unplug would otherwise
        // show 32k and 64 * fs until the adapter returns).
        if (!link_->I2cOk()) return i;
        const int index = FindSlot(sub);
        if (index < 0) continue;
        StoreBytes(index, buffer.data(), count);
        NotifyRead(index);
    }
    return subaddresses.size();
}

std::vector<int> TConfigDataUnit::SavedRegisterList() const {
    std::vector<int> subs;
    std::array<bool, kSlotCount> seen{};
    for (const CElements& slot : slots_) {
        const int sub = slot.Subaddress;
        if (sub < 0 || sub >= kSlotCount || !IsSavedRegister(sub) || seen[static_cast<size_t>(sub)])
            continue;
        seen[static_cast<size_t>(sub)] = true;
        subs.push_back(sub);
    }
    return subs;
}

Status TConfigDataUnit::LoadAddressMap(const std::string& fileName) {
    const Result<std::string> content = ReadTextFile(fileName);
    if (!content)
        return Status::Failure(ErrorCode::Unreadable, "cannot read " + content.message());
    LoadAddressMapText(content.value());
    return Status();
}

void TConfigDataUnit::LoadAddressMapText(const std::string& text) {
    const std::string content = NormalizeLineEnds(text);
    mapProblems_.clear();
    long long subaddress = 0;
    // Whether names ('!' text) go to a register: not before the first entry, and not after
    // an entry that was passed over, whose name would otherwise rename the one before.
    bool haveEntry = false;
    size_t lineNumber = 1;

    size_t pos = 0;
    while (pos < content.size()) {
        // One piece: up to 127 characters, ending after a line feed if one comes first.
        size_t end = pos;
        while (end < content.size() && end - pos < kMapLinePiece) {
            if (content[end++] == '\n') break;
        }
        std::string_view line(content.data() + pos, end - pos);
        pos = end;
        const size_t pieceLine = lineNumber;
        if (!line.empty() && line.back() == '\n') ++lineNumber;
        // The line buffer is a C string: a NUL ends it.
        size_t nul = line.find('\0');
        if (nul != std::string_view::npos) line = line.substr(0, nul);

        size_t i = 0;
        auto skipSpaces = [&] {
            while (i < line.size() && line[i] == ' ') ++i;
        };
        auto token = [&] {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\n') ++i;
            return line.substr(start, i - start);
        };
        while (i < line.size() && line[i] != '\n' && line[i] != '!') {
            if (line[i] != '#') {
                ++i;
                continue;
            }
            const size_t entryStart = i;
            ++i;
            long long slotIndex = 0, sub = 0, byteCount = 0;
            skipSpaces();
            const std::string_view slotText = token();
            const bool slotRead = ParseMapNumber(slotText, 10, slotIndex);
            skipSpaces();
            const std::string_view subText = token();
            const bool subRead = ParseMapNumber(subText, 16, sub);
            skipSpaces();
            const std::string_view countText = token();
            const bool countRead = ParseMapNumber(countText, 10, byteCount);
            // A field that is no number would leave the entry to an earlier line's value:
            // a register that shadows another, or one of no bytes that reads and saves
            // nothing. Such an entry is refused, and says why.
            std::string why;
            if (!slotRead) {
                why = "the slot \"" + std::string(slotText) + "\" is not a number";
            } else if (!subRead) {
                why = "the subaddress \"" + std::string(subText) + "\" is not a number";
            } else if (!countRead) {
                why = "the byte count \"" + std::string(countText) + "\" is not a number";
            } else if (slotIndex < 0 || slotIndex >= kSlotCount) {
                why = "the slot " + std::to_string(slotIndex) + " is outside 0.." +
                      std::to_string(kSlotCount - 1);
            } else if (byteCount == 0) {
                why = "a register of no bytes";
            }
            if (!why.empty()) {
                std::string entry(line.substr(entryStart, i - entryStart));
                for (char& c : entry)
                    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
                mapProblems_.push_back("line " + std::to_string(pieceLine) + ": " + entry + ": " +
                                       why + "; passed over");
                haveEntry = false;
                continue;
            }
            subaddress = sub;
            haveEntry = true;
            // A count beyond the room of a slot would overrun it: clamp. Negative counts
            // read as huge unsigned ones and clamp the same way.
            const uint32_t count = byteCount < 0 || byteCount > kMaxRegisterBytes
                                       ? kMaxRegisterBytes
                                       : static_cast<uint32_t>(byteCount);
            if (sub > INT32_MAX) sub = INT32_MAX;
            if (sub < INT32_MIN) sub = INT32_MIN;
            SetSlot(static_cast<int>(slotIndex), static_cast<int32_t>(sub), count);
        }
        if (i < line.size() && line[i] == '!' && haveEntry) {
            size_t nameEnd = line.find('\n', i);
            std::string name(line.substr(i, nameEnd == std::string_view::npos
                                                ? std::string_view::npos
                                                : nameEnd - i));
            long long named = subaddress;
            if (named >= INT32_MIN && named <= INT32_MAX)
                SetRegisterName(static_cast<int>(named), name);
        }
    }
}

}  // namespace vqm
