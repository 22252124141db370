#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "regimage/Elementsunit.h"
#include "regimage/RegisterChange.h"
#include "regimage/RegisterLink.h"

namespace vqm {

constexpr int kSlotCount = 256;
constexpr uint8_t kDefaultDeviceAddress = 0x36;

// The 52 bytes of a register as the image hands them out (a copy).
using RegisterBytes = std::array<uint8_t, kMaxRegisterBytes>;

// Asked before an existing file is replaced; true means go on (YES).
using OverwriteQuestion = std::function<bool(const std::string& fileName)>;

// The name of a register as an undo step shows it: "PWM3 volume" -> "Ch3 volume",
// "Channel mutes (bit k-1 mutes channel k)" -> "Channel mutes".
std::string StepLabel(const std::string& registerName);
// The name of a step that loads a file: "load JAZZ48.EQ774X".
std::string LoadLabel(const std::string& path);

// The program's copy of every device register: 256 slots shaped by the address map.
// Operations by subaddress scan all slots and use the last match.
class TConfigDataUnit {
public:
    // link may be null (no device: sends and reads do nothing).
    explicit TConfigDataUnit(IRegisterLink* link = nullptr);

    void SetLink(IRegisterLink* link) { link_ = link; }
    IRegisterLink* Link() const { return link_; }
    // Where the 8-bit device address comes from at each transfer (the register window's
    // address field); 0x36 until set.
    void SetDeviceAddressSource(std::function<uint8_t()> source);
    uint8_t DeviceAddress() const;

    // --- by slot index (guarded: outside 0..255 reads the guard values, writes nothing)
    const CElements& Slot(int index) const;
    void SetSlot(int index, int32_t subaddress, uint32_t byteCount);

    // --- by subaddress
    int FindSlot(int subaddress) const;
    uint32_t GetRegisterSize(int subaddress) const;
    RegisterBytes GetRegister(int subaddress) const;
    // Stores bytes into the register and gives its byte count; 0 when there is no such
    // register or the store was refused (while read-only, see ReadOnlyScope).
    uint32_t SetRegister(int subaddress, const uint8_t* buffer);
    uint32_t SetRegister(int subaddress, const std::vector<uint8_t>& buffer);
    std::string GetRegisterName(int subaddress) const;
    void SetRegisterName(int subaddress, const std::string& name);
    // Sends the register as the image holds it. A send the device took is reported to
    // every change observer with the bytes the device held before and the cause in force.
    // Refused while read-only.
    void SendRegister(int subaddress);

    // --- refreshes that only read
    // While a scope lives, the image takes only what is read from the device: every
    // SetRegister that would change bytes and every SendRegister is refused (nothing is
    // stored, nothing goes to the device, no change is reported) and counted. So a refresh
    // that follows a read cannot write, whatever the handlers it sets off do. Scopes nest.
    class ReadOnlyScope {
    public:
        explicit ReadOnlyScope(TConfigDataUnit& image);
        ~ReadOnlyScope();
        ReadOnlyScope(const ReadOnlyScope&) = delete;
        ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

    private:
        TConfigDataUnit& image_;
    };
    // Lifts every ReadOnlyScope while it lives: for a load the program decides on in the
    // middle of a read (the defaults file, when the device cannot be read), which stores
    // and sends like any load.
    class ReadOnlyPause {
    public:
        explicit ReadOnlyPause(TConfigDataUnit& image);
        ~ReadOnlyPause();
        ReadOnlyPause(const ReadOnlyPause&) = delete;
        ReadOnlyPause& operator=(const ReadOnlyPause&) = delete;

    private:
        TConfigDataUnit& image_;
        int depth_;
    };
    bool ReadOnly() const { return readOnlyDepth_ > 0; }
    // How many stores and sends read-only scopes refused since the image was made: a
    // handler that tried to write during a refresh that only read.
    uint64_t RefusedWrites() const { return refusedWrites_; }

    // --- the one observable path of register changes
    using ChangeObserver = std::function<void(const RegisterChange&)>;
    int AddChangeObserver(ChangeObserver observer);
    void RemoveChangeObserver(int id);
    // The cause of changes made outside any CauseScope (a panel control); by default a
    // Control cause labelled with the register's name.
    void SetDefaultCauseSource(std::function<ChangeCause(int subaddress)> source);
    // The bytes the device holds as far as the program knows: its last successful send or
    // read of the register (empty when the subaddress has no register).
    std::vector<uint8_t> DeviceBytes(int subaddress) const;
    // Stores bytes just read from the device; when they differ from what the program knew
    // the device held, that is reported as a DeviceRead change.
    void StoreDeviceRead(int subaddress, const std::vector<uint8_t>& bytes);

    // Every slot's bytes and what the device holds, as they stand (the address map's
    // layout is not part of it).
    struct Contents {
        std::array<RegisterBytes, kSlotCount> slotBytes{};
        std::array<RegisterBytes, kSlotCount> deviceBytes{};
        bool operator==(const Contents& other) const {
            return slotBytes == other.slotBytes && deviceBytes == other.deviceBytes;
        }
    };
    Contents SnapshotContents() const;
    // Puts back bytes taken by SnapshotContents: nothing is sent and no change is
    // reported. For showing what the image held at an earlier moment, then restoring.
    void RestoreContents(const Contents& contents);

    // Every change sent while a scope lives carries its cause; nested scopes keep the
    // outermost one (a file load's mute writes belong to the load).
    class CauseScope {
    public:
        CauseScope(TConfigDataUnit& image, ChangeCause cause);
        ~CauseScope();
        CauseScope(const CauseScope&) = delete;
        CauseScope& operator=(const CauseScope&) = delete;

    private:
        TConfigDataUnit& image_;
    };

    // Reads first..last from the device (never reaching 0xFF from below), stopping at
    // the first failure. Registers found other than known are reported as DeviceRead.
    void ReadRegisters(uint8_t first, uint8_t last);
    // The subaddresses ReadRegisters visits: first always, then upward while at most last
    // and below 0xFF.
    static std::vector<int> RangeWalk(uint8_t first, uint8_t last);
    // Reads each register with its own transfer, in order, stopping at the first failure,
    // which stores nothing: the image keeps what it last knew of that register. Returns how
    // many were read without failure.
    size_t ReadRegisterList(const std::vector<int>& subaddresses);
    // The registers a whole-configuration file holds, each once, in slot order.
    std::vector<int> SavedRegisterList() const;

    // --- address map
    // A map that cannot be read changes nothing: Unreadable, "cannot read <file>: <reason>".
    Status LoadAddressMap(const std::string& fileName);
    // An entry whose slot, subaddress or byte count is not a number, whose slot is outside
    // the image, or that gives a register no bytes is passed over (with the name that
    // follows it): each says why in AddressMapProblems().
    void LoadAddressMapText(const std::string& content);
    // "line 74: #70 l 0x46 32: the subaddress \"l\" is not a number; passed over", one per
    // entry the last map left out.
    const std::vector<std::string>& AddressMapProblems() const { return mapProblems_; }

    // --- configuration files
    // A file that cannot be read loads nothing: Unreadable, "cannot read <file>: <reason>".
    Status LoadConfigFile(const std::string& fileName);
    Status LoadChannelFile(const std::string& fileName, int base);
    // The writers never leave a half-written file. Unwritable with "<file>: <reason>" when
    // writing failed; Refused when there is no name or the answer to replacing was NO.
    Status SaveConfigFile(const std::string& fileName, const OverwriteQuestion& ask);
    Status SaveStateFile(const std::string& fileName);
    Status SaveRegisterRange(const std::string& fileName, int firstSlot, int lastSlot,
                             const OverwriteQuestion& ask);
    // The registers named, in that order, in the written form of a dump; subaddresses
    // without a register are left out.
    Status SaveRegisterList(const std::string& fileName, const std::vector<int>& subaddresses,
                            const OverwriteQuestion& ask);
    static bool IsSavedRegister(int subaddress);

    // The same loaders and writers on text already in memory.
    void LoadConfigText(const std::string& content);
    void LoadChannelText(const std::string& content, int base);

    // The one record walk of every loader above and of the device operations' loads
    // (ops/DeviceOperations): stores the records and sends them in file order, a channel
    // file's (channel true, placed at base) all stored before the first is sent: a
    // register it sets twice goes out with its last bytes both times. Records of
    // heldSubaddress (-1: none) are neither stored nor sent, so a load between a mute and
    // an unmute of all channels can keep the file's own channel mutes for last; returns
    // their bytes from the file's last record of it, empty when it holds none. afterSend,
    // when given, hears of each register sent and ends the walk by returning false.
    std::vector<uint8_t> LoadRecordsText(const std::string& content, bool channel, int base,
                                         int heldSubaddress,
                                         const std::function<bool(int subaddress)>& afterSend = {});
    std::string SavedRegistersText() const;
    std::string RegisterRangeText(int firstSlot, int lastSlot) const;
    std::string RegisterListText(const std::vector<int>& subaddresses) const;

private:
    std::string RegisterText(int subaddress) const;
    // Stores bytes into a slot, read-only or not: the way of what was read from the device.
    void StoreBytes(int slotIndex, const uint8_t* buffer, size_t count);
    // True when a read-only scope refuses changing count bytes of the slot to buffer's.
    bool RefuseStore(int slotIndex, const uint8_t* buffer, size_t count);
    void NotifyChange(int slotIndex);
    // A read stored in the slot: reported when the device held other bytes than known.
    void NotifyRead(int slotIndex);
    void Report(RegisterChange& change);

    struct Observer {
        int id;
        ChangeObserver callback;
    };
    std::vector<Observer> observers_;
    int nextObserverId_ = 1;
    std::function<ChangeCause(int)> defaultCause_;
    int scopeDepth_ = 0;
    int readOnlyDepth_ = 0;
    uint64_t refusedWrites_ = 0;
    ChangeCause scopeCause_;
    uint64_t scopeId_ = 0;
    uint64_t nextScopeId_ = 1;
    // What the device holds per slot, as far as the program knows.
    std::array<RegisterBytes, kSlotCount> device_{};

    std::array<CElements, kSlotCount> slots_;
    // For subaddresses 0..255: the highest slot carrying it, -1 for none.
    std::array<int16_t, kSlotCount> slotOfSubaddress_;
    std::vector<std::string> mapProblems_;
    IRegisterLink* link_;
    std::function<uint8_t()> deviceAddress_;
};

}  // namespace vqm
