#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "regimage/Configdataunit.h"

namespace vqm {

class TConfigDataUnit;

// Channel configuration: bit 1 of byte 3 (D1 of the word) set means six-channel mode,
// where DAP channels 5 and 6 become line outputs.
constexpr int kChannelConfigSubaddress = 0xE0;
constexpr size_t kSixChannelByte = 3;
constexpr uint8_t kSixChannelBit = 0x02;

// Item indexes of the channel-count radio group.
constexpr int kEightChannelItem = 0;
constexpr int kSixChannelItem = 1;
inline constexpr std::array<const char*, 2> kChannelCountItems{{"8 Channel", "6 Channel"}};

// Bank switch control: byte 0 is not ours, byte 1 the bank mode, bytes 2 and 3 one bit
// per sample rate (32k in bit 7 down to 192k in bit 0). A rate is on bank 1 with its bit
// set in byte 2 only, on bank 2 with it set in byte 3 only, on bank 3 with both clear.
constexpr int kBankControlSubaddress = 0x40;
constexpr size_t kBankModeByte = 1;
constexpr size_t kBankOneBitsByte = 2;
constexpr size_t kBankTwoBitsByte = 3;
constexpr int kBankRateCount = 8;  // in the order of the sample-rate codes, 32k first
constexpr uint8_t kFirstRateBankBit = 0x80;

// Item indexes of each rate's bank group ("1", "2", "3").
constexpr int kBankOneItem = 0;
constexpr int kBankTwoItem = 1;
constexpr int kBankThreeItem = 2;
inline constexpr std::array<const char*, 3> kBankItems{{"1", "2", "3"}};

// Colours as 0xBBGGRR: the modes that take effect at once in aqua, the ones that only
// record (nothing audible until another mode is chosen) in red.
constexpr uint32_t kBankColourAqua = 0xFFFF00;
constexpr uint32_t kBankColourRed = 0x0000FF;

struct BankMode {
    const char* itemText;      // the bank selection radio item
    const char* statusText;    // status area, beside BANK
    uint32_t colour;           // of statusText
    const char* selectedText;  // the bank the status area names
};

// Indexed by the mode (= item index = byte 1 of the register).
constexpr int kBankModeCount = 8;
inline constexpr std::array<BankMode, kBankModeCount> kBankModes{{
    {"Manual Bank 1", "MAN", kBankColourAqua, "1"},
    {"Manual Bank 2", "MAN", kBankColourAqua, "2"},
    {"Manual Bank 3", "MAN", kBankColourAqua, "3"},
    {"Automatic Bank Selection ON", "AUTO", kBankColourAqua, "0"},
    {"Update Bank 1 ON", "UPDATE", kBankColourRed, "1"},
    {"Update Bank 2 ON", "UPDATE", kBankColourRed, "2"},
    {"Update Bank 3 ON", "UPDATE", kBankColourRed, "3"},
    {"Update Map Only", "SET", kBankColourRed, " "},
}};

// A mode outside the table is shown and written as this one.
constexpr int kFallbackBankMode = 0;

// The chip's coefficient banks; "Update Bank n ON" is mode kFirstUpdateBankMode + n - 1.
constexpr int kBankCount = 3;
constexpr int kFirstUpdateBankMode = 4;

// Bank item index of each rate, 32k first, as the eight rate groups hold them.
using RateBanks = std::array<int, kBankRateCount>;

// Configuration arithmetic: the six/eight channel choice and the bank switch register.
// Its one piece of state is the eight-channel flag.
class TConfigControl {
public:
    explicit TConfigControl(TConfigDataUnit& image);

    // Clear or set D1 of register 0xE0 in the image, keeping the other 31 bits, and set
    // the flag. Neither sends: the channel-mode refresh uses them on the image alone.
    void SelectEightChannels();
    void SelectSixChannels();
    // The channel-count item index the register's D1 selects.
    int GetChannelCountSelection(int subaddress) const;
    // Starts true, matching the channel-count group's initial item; only the two
    // selections above change it.
    bool IsEightChannel() const { return eightChannel_; }

    static std::string BankModeText(int mode);
    static uint32_t BankModeColour(int mode);
    static std::string SelectedBankText(int mode);
    // Composes register 0x40 from the mode and the rates' bank items and stores it; byte 0
    // keeps its image value. A bank item other than bank 1 or 2 (none selected) counts as
    // bank 3, which needs no bit. Does not send.
    void SetBankControl(int mode, const RateBanks& banks);
    // The rates' bank items as register 0x40's bytes give them. SetBankControl never sets
    // a rate's bit in both bytes; a register that does reads as bank 1.
    static RateBanks RateBanksOf(const RegisterBytes& bankControl);

private:
    void SetSixChannelBit(bool set);

    TConfigDataUnit& image_;
    bool eightChannel_ = true;
};

}  // namespace vqm
