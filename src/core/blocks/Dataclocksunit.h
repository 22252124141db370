#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vqm {

class IRegisterLink;
class TConfigDataUnit;

// Clock control: byte 0 carries the sample-rate code in bits 7-5 and the master-clock
// ratio code in bits 4-2; bits 1-0 are other clock settings we never change.
constexpr int kClockControlSubaddress = 0x00;
constexpr uint8_t kSampleRateMask = 0xE0;
constexpr int kSampleRateShift = 5;
constexpr uint8_t kMclkRatioMask = 0x1C;
constexpr int kMclkRatioShift = 2;
constexpr int kSampleRateCodeCount = 8;
constexpr int kMclkRatioCodeCount = 8;
// The highest codes SetClockCodes accepts; anything else means this code (48 kHz, 256 * fs).
constexpr int kMaxSampleRateCode = 7;
constexpr int kMaxMclkRatioCode = 6;
constexpr int kFallbackSampleRateCode = 3;
constexpr int kFallbackMclkRatioCode = 3;

// Serial data interface: byte 0 is the format code, which is also the item index of the
// format radio group.
constexpr int kSerialFormatSubaddress = 0x0E;
constexpr int kSerialFormatCount = 9;
// What an unknown format code stands for: I2S 24 bits.
constexpr int kFallbackSerialFormat = 5;

struct SampleRate {
    const char* text;  // also the caption of that rate's bank group
    double hz;
    bool highRate;  // above 96 kHz the chip processes only DAP channels 1, 2 and 8
};

// Indexed by the sample-rate code.
inline constexpr std::array<SampleRate, kSampleRateCodeCount> kSampleRates{{
    {"32k", 32000.0, false},
    {"38k", 38000.0, false},
    {"44.1k", 44100.0, false},
    {"48k", 48000.0, false},
    {"88.2k", 88200.0, false},
    {"96k", 96000.0, false},
    {"176.4k", 176400.0, true},
    {"192k", 192000.0, true},
}};

// Indexed by the ratio code; code 7 names no ratio and is shown as the common 256 * fs.
inline constexpr std::array<const char*, kMclkRatioCodeCount> kMclkRatioTexts{{
    "64 * fs",
    "128 * fs",
    "192 * fs",
    "256 * fs",
    "384 * fs",
    "512 * fs",
    "768 * fs",
    "256 * fs",
}};

struct SerialFormat {
    const char* itemText;  // the radio group item, two blanks before the parenthesis
    const char* typeText;  // status area FORMAT type
    const char* bitsText;  // status area FORMAT bits
};

// Indexed by the format code (= item index).
inline constexpr std::array<SerialFormat, kSerialFormatCount> kSerialFormats{{
    {"Right Justified 16 bits  (data=0x00)", "RJ", "16"},
    {"Right Justified 20 bits  (data=0x01)", "RJ", "20"},
    {"Right Justified 24 bits  (data=0x02)", "RJ", "24"},
    {"I2S 16 bits  (data=0x03)", "I2S", "16"},
    {"I2S 20 bits  (data=0x04)", "I2S", "20"},
    {"I2S 24 bits  (data=0x05)", "I2S", "24"},
    {"Left Justified 16 bits  (data=0x06)", "LJ", "16"},
    {"Left Justified 20 bits  (data=0x07)", "LJ", "20"},
    {"Left Justified 24 bits  (data=0x08)", "LJ", "24"},
}};

// The rate the byte of register 0x00 names (its code in bits 7-5).
inline double SampleRateHzOfClockByte(uint8_t clockByte) {
    return kSampleRates[static_cast<std::size_t>((clockByte & kSampleRateMask) >> kSampleRateShift)]
        .hz;
}

// Clock and serial-format arithmetic: decodes the sample rate and clock ratio the chip
// reports in register 0x00, rewrites those codes, and maps the serial format register to
// its radio item and status texts. Its one piece of state is the high-rate flag.
class TDataClocks {
public:
    // link may be null: the device is then never read and the image is decoded as it is.
    TDataClocks(TConfigDataUnit& image, const IRegisterLink* link);
    // The block objects come into being before the link does; it is handed over here.
    void SetLink(const IRegisterLink* link) { link_ = link; }

    // Refreshes register 0x00 from the device while the link is ok (and no ImageOnlyScope
    // lives), then decodes the image's rate and sets the high-rate flag from it.
    std::string GetSampleRateText();
    // While one lives, GetSampleRateText decodes the image without asking the device: for
    // views that follow a change the program already knows of, so that following one
    // costs no transfer. Scopes nest.
    class ImageOnlyScope {
      public:
        explicit ImageOnlyScope(TDataClocks& clocks) : clocks_(clocks) {
            ++clocks_.imageOnlyDepth_;
        }
        ~ImageOnlyScope() { --clocks_.imageOnlyDepth_; }
        ImageOnlyScope(const ImageOnlyScope&) = delete;
        ImageOnlyScope& operator=(const ImageOnlyScope&) = delete;

      private:
        TDataClocks& clocks_;
    };
    // The image's rate without a device read; sets the high-rate flag the same way.
    double GetSampleRateHz();
    // The image's ratio text; no device read, the flag is left alone.
    std::string GetMclkRatioText() const;
    // True when the last decoded rate was 176.4k or 192k. Starts false: until the chip
    // has told us otherwise we lay the panels out for an ordinary rate (the status area
    // starts at 48 kHz too).
    bool IsHighRate() const { return highRate_; }
    // Whether the image's rate is above 96 kHz, without a device read and leaving the flag
    // alone.
    bool ImageIsHighRate() const;

    // Rewrites the two codes in the image of register 0x00, keeping bits 1-0; codes out
    // of range count as the fallbacks above. Does not send.
    void SetClockCodes(int sampleRateCode, int mclkRatioCode);

    // The format code an item index stands for, and the texts shown for it; indexes
    // outside the table mean the fallback format.
    static int SerialFormatCode(int index);
    static std::string FormatTypeText(int index);
    static std::string FormatBitsText(int index);
    // Stores SerialFormatCode(index) in byte 0 of register 0x0E (further bytes, if the
    // address map gives any, keep their values). Does not send.
    void SetSerialFormat(int index);
    // The item index byte 0 of the register selects.
    int GetSerialFormat(int subaddress) const;
    // Whether the register's first byte is a format code of the list (0..8).
    bool SerialFormatFits(int subaddress) const;

private:
    int SampleRateCode() const;

    TConfigDataUnit& image_;
    const IRegisterLink* link_;
    bool highRate_ = false;
    int imageOnlyDepth_ = 0;
};

}  // namespace vqm
