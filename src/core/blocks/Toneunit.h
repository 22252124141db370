#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vqm {

class TConfigDataUnit;

// Tone registers, one byte per tone group: byte g-1 belongs to group g (1..4).
constexpr int kBassFilterSetSubaddress = 0xDA;
constexpr int kBassValueSubaddress = 0xDB;
constexpr int kTrebleFilterSetSubaddress = 0xDC;
constexpr int kTrebleValueSubaddress = 0xDD;
constexpr int kToneGroupCount = 4;

// A value byte is the track-bar position p, meaning 18 - p dB in 1 dB steps.
constexpr int kMaxTonePosition = 36;
constexpr int kZeroTonePosition = 18;  // 0 dB: where the zero buttons go

// Filter-set byte = item index + 1; a list whose text is no item writes 0, which reads
// back as set "1".
constexpr int kFilterSetCount = 5;
inline constexpr std::array<const char*, kFilterSetCount> kFilterSetItems{
    {"1", "2", "3", "4", "5"}};
constexpr int kNoFilterSetIndex = -1;

// In-line/bypass register of DAP channel c (1..8) at kToneBypassBase + c: two 5.23 words,
// the gain of the path around the tone stage, then the gain of the path through it.
constexpr int kToneBypassBase = 0x88;
constexpr size_t kToneBypassByteCount = 8;
// ON: the signal goes through the tone stage at unity gain, the bypass path is silent.
inline constexpr std::array<uint8_t, kToneBypassByteCount> kToneInlineBytes{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}};
// OFF: the tone stage is bypassed at unity gain.
inline constexpr std::array<uint8_t, kToneBypassByteCount> kToneBypassedBytes{
    {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr const char* kToneInlineText = "ON";
constexpr const char* kToneBypassedText = "OFF";

struct ToneGroup {
    const char* channelsText;    // the group's number labels, bass and treble
    const char* filterSetLabel;  // the labels of its two filter-set lists
    // Above 96 kHz; null where the group is not available then.
    const char* highRateChannelsText;
    const char* highRateFilterSetLabel;
    // The DAP channels whose in-line registers the group's button drives, in send order.
    std::array<int, 3> channels;
    int channelCount;
};

// Indexed by group - 1.
inline constexpr std::array<ToneGroup, kToneGroupCount> kToneGroups{{
    {"8", "DAP Ch 8", "8", "DAP Ch 8", {{8, 0, 0}}, 1},
    {"5,6", "DAP Ch 5,6", nullptr, nullptr, {{5, 6, 0}}, 2},
    {"3,4", "DAP Ch 3,4", nullptr, nullptr, {{3, 4, 0}}, 2},
    {"1,2,7", "DAP Ch 1,2,7", "1,2", "DAP Ch 1,2", {{1, 2, 7}}, 3},
}};

enum class ToneSide { Bass, Treble };

// Per group, group 1 first.
using ToneGroupIndexes = std::array<int, kToneGroupCount>;
using ToneGroupTexts = std::array<std::string, kToneGroupCount>;

// Tone arithmetic of the chip: track-bar positions and filter-set list items <-> the bytes
// of the four tone registers, the level texts, and the in-line/bypass registers. Holds no
// state: values and the in-line states live in the register image.
// Groups outside 1..4 change nothing and read as 0 dB and filter set "1".
class TTone {
public:
    explicit TTone(TConfigDataUnit& image);

    static int FilterSetSubaddress(ToneSide side);
    static int ValueSubaddress(ToneSide side);
    static int BypassSubaddress(int channel) { return kToneBypassBase + channel; }

    // The track-bar position of a value byte: bytes above 36 count as 36.
    static int ValueToPosition(uint8_t byte);
    // The list index of a filter-set byte: 0 and 1 are set "1", 5 and above set "5".
    static int FilterSetToIndex(uint8_t byte);
    // The index of the item equal to the list's text, or kNoFilterSetIndex.
    static int FilterSetIndexOfText(const std::string& text);
    // The value label of a position, in general number format ("18", "0", "-18").
    static std::string ShowToneValue(int position);
    // The in-line button caption of a state.
    static std::string InlineText(bool on);

    int GetToneValue(int subaddress, int group) const;
    int GetFilterSet(int subaddress, int group) const;
    // Whether the group's byte is one a position or an item stands for (0..36; 1..5).
    // Other bytes are shown at the nearest position or item, which writes another byte.
    bool ToneValueFits(int subaddress, int group) const;
    bool FilterSetFits(int subaddress, int group) const;

    // The store operations change the image only.
    // Replaces group's byte with the position (limited to 0..36); the others keep theirs.
    void SetToneValue(int subaddress, int group, int position);
    // Writes index + 1 per group; an index that is no item writes 0.
    void SetFilterSets(int subaddress, const ToneGroupIndexes& indexes);
    void SetToneBypass(int subaddress, bool on);

    // What the panel's handlers do to the registers: store, then send.
    void ApplyToneValue(ToneSide side, int group, int position);
    // From the four lists' texts, so a typed text that is no item writes 0.
    void ApplyFilterSetTexts(ToneSide side, const ToneGroupTexts& texts);
    // Stores the pattern in each of the group's in-line registers, then sends them in the
    // same order.
    void ApplyInline(int group, bool on);
    // Whether every in-line register of the group holds the ON pattern: what its button
    // shows, and the state its click turns around.
    bool InlineOf(int group) const;
    // Whether the group's registers all hold one pattern (all ON or all OFF); other bytes
    // (a gain window's, a file's) show as OFF.
    bool InlineFits(int group) const;

private:
    TConfigDataUnit& image_;
};

}  // namespace vqm
