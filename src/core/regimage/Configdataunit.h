#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "regimage/Elementsunit.h"

namespace vqm {

class I2cLink;

constexpr int kSlotCount = 256;
constexpr uint8_t kDefaultDeviceAddress = 0x36;

// The 52 bytes of a register as the image hands them out (a copy).
using RegisterBytes = std::array<uint8_t, kMaxRegisterBytes>;

// Asked before an existing file is replaced; true means go on (YES).
using OverwriteQuestion = std::function<bool(const std::string& fileName)>;

// The program's copy of every device register: 256 slots shaped by the address map.
// Operations by subaddress scan all slots and use the last match.
class TConfigDataUnit {
public:
    // link may be null (no device: sends and reads do nothing).
    explicit TConfigDataUnit(I2cLink* link = nullptr);

    void SetLink(I2cLink* link) { link_ = link; }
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
    uint32_t SetRegister(int subaddress, const uint8_t* buffer);
    uint32_t SetRegister(int subaddress, const std::vector<uint8_t>& buffer);
    std::string GetRegisterName(int subaddress) const;
    void SetRegisterName(int subaddress, const std::string& name);
    void SendRegister(int subaddress);

    // Reads first..last from the device (never reaching 0xFF from below), stopping at
    // the first failure.
    void ReadRegisters(uint8_t first, uint8_t last);
    // The subaddresses ReadRegisters visits: first always, then upward while at most last
    // and below 0xFF.
    static std::vector<int> RangeWalk(uint8_t first, uint8_t last);
    // Reads each register with its own transfer, in order, stopping at the first failure
    // (whose bytes are stored all the same). Returns how many were read without failure.
    size_t ReadRegisterList(const std::vector<int>& subaddresses);
    // The registers a whole-configuration file holds, each once, in slot order.
    std::vector<int> SavedRegisterList() const;

    // --- address map
    bool LoadAddressMap(const std::string& fileName);
    void LoadAddressMapText(const std::string& content);

    // --- configuration files
    void LoadConfigFile(const std::string& fileName);
    void LoadChannelFile(const std::string& fileName, int base);
    // Returns true when the file was written; false when the answer was NO or writing failed.
    bool SaveConfigFile(const std::string& fileName, const OverwriteQuestion& ask);
    bool SaveStateFile(const std::string& fileName);
    bool SaveRegisterRange(const std::string& fileName, int firstSlot, int lastSlot,
                           const OverwriteQuestion& ask);
    // The registers named, in that order, in the written form of a dump; subaddresses
    // without a register are left out.
    bool SaveRegisterList(const std::string& fileName, const std::vector<int>& subaddresses,
                          const OverwriteQuestion& ask, std::string* error = nullptr);
    static bool IsSavedRegister(int subaddress);

    // The same loaders and writers on text already in memory.
    void LoadConfigText(const std::string& content);
    void LoadChannelText(const std::string& content, int base);
    std::string SavedRegistersText() const;
    std::string RegisterRangeText(int firstSlot, int lastSlot) const;
    std::string RegisterListText(const std::vector<int>& subaddresses) const;

private:
    std::string RegisterText(int subaddress) const;

    std::array<CElements, kSlotCount> slots_;
    I2cLink* link_;
    std::function<uint8_t()> deviceAddress_;
};

}  // namespace vqm
