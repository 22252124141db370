#pragma once

// The gain entry window ("Mixer Settings") without its widgets: every text its boxes show
// and every byte its Apply writes. The window edits one register of one, two, three or
// eight 5.23 gain words; each word is shown as four byte boxes, a decimal box and a
// decibel box, and each form converts into the other two.
//
// The GUI keeps its widgets as mirrors of this model: a user's edit goes in through the
// Set...Text operations (connect textEdited, not textChanged, so that mirroring the
// model's texts back into the widgets runs nothing), a button goes in through the
// ...Enter operations, and afterwards the GUI copies all texts back out.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/GainWindowRequest.h"

namespace vqm {

class TConfigDataUnit;
class I2cLink;

// The window holds eight words of four bytes (kGainWordCount, kGainBytesPerWord); nothing
// reads or writes beyond them.
constexpr int kGainBoxBytes = kGainWordCount * kGainBytesPerWord;  // 32

constexpr const char* kGainWindowTitle = "Mixer Settings";
inline constexpr std::array<const char*, kGainWordCount> kGainWordCaptions{
    {"1st 32 bit Word", "2nd 32 bit Word", "3rd 32 bit Word", "4th 32 bit Word", "5th 32 bit Word",
     "6th 32 bit Word", "7th 32 bit Word", "8th 32 bit Word"}};
inline constexpr std::array<const char*, kGainBytesPerWord> kGainByteLabels{
    {"31:24", "23:16", "15:8", "7:0"}};

// What the boxes hold before the first opening.
constexpr const char* kInitialGainByteText = "00";
constexpr const char* kInitialGainFloatText = "0.00";
constexpr const char* kInitialGainDecibelText = "0";
constexpr const char* kInitialGainDescription = "Description";
constexpr const char* kInitialGainAddressText = "00";

// A decibel box whose text starts with this letter ("Negative Infinity") has no level to
// convert; its button does nothing.
constexpr char kNoLevelInitial = 'N';

// Which word groups are visible and how large the window is, by the register's word count.
struct GainLayout {
    int words;  // groups 1..words are visible
    int width;  // pixels
    int height;
};
inline constexpr std::array<GainLayout, 4> kGainLayouts{{
    {1, 471, 193},
    {2, 471, 193},
    {3, 557, 193},
    {8, 715, 329},
}};

// The texts of one word group.
struct GainWordTexts {
    std::array<std::string, kGainBytesPerWord> bytes;  // "31:24" .. "7:0"
    std::string decimal;
    std::string decibel;
    std::string description;
};


// The window's state: the texts of its eight word groups and of its address box, the
// eight word selectors and the current layout. Words are numbered 1..8 as the window
// numbers them; an operation on any other word number does nothing.
class GainWordModel {
  public:
    GainWordModel();

    // --- layout
    // The layout of the table for 1, 2, 3 or 8 words; any other count changes nothing
    // and gives false.
    bool SetGainLayout(int words);
    const GainLayout& Layout() const { return layout_; }
    bool IsWordVisible(int word) const { return word >= 1 && word <= layout_.words; }

    // --- word selectors
    static uint8_t WordSelectorOfItem(int listIndex);
    void ClearWordSelectors();
    void SetWordSelector(int word, int listIndex);
    uint8_t WordSelector(int word) const;

    // --- the opening sequence
    // Layout, selectors cleared and set from the request, then OpenGainWindow.
    void Open(const GainWindowRequest& request, const TConfigDataUnit& image);
    // A copy of the register is loaded into words 1..wordCount, described, the address
    // shown and every loaded word converted from its bytes. Words above wordCount keep
    // their texts.
    void OpenGainWindow(int subaddress, int wordCount, const std::vector<std::string>& descriptions,
                        const TConfigDataUnit& image);
    // Words 1..wordCount from the bytes: first box (byte AND 0x0F) OR selector, the
    // others as stored, in upper-case hex. bytes must hold 4 * wordCount bytes.
    void LoadGainWords(const uint8_t* bytes, int wordCount);
    // The shown words loaded again from the register the address box names and converted,
    // as opening loads them; selectors, descriptions and the layout stay. For a register
    // that changed while the window showed it.
    void ReloadWords(const TConfigDataUnit& image);
    void SetWordDescription(int word, const std::string& text);
    void ShowGainAddress(int subaddress);

    // --- what the user types (no conversion runs, except for the decimal box, whose
    // change converts the word as soon as its text differs)
    void SetByteText(int word, int box, const std::string& text);  // box 1..4
    void SetFloatText(int word, const std::string& text);
    void SetDecibelText(int word, const std::string& text);
    void SetAddressText(const std::string& text);

    // --- the "<-" buttons
    void HexEnter(int word);
    void FloatEnter(int word);
    void DecibelEnter(int word);

    // --- texts
    const GainWordTexts& Word(int word) const;
    const std::string& AddressText() const { return address_; }

    // --- apply
    // HexPairToByte of the address box.
    int GetGainAddress() const;
    // Every byte box, word 1 box 1 first, hidden words included.
    std::array<uint8_t, kGainBoxBytes> ReadGainBytes() const;
    // The bytes Apply writes to a register: as many as the register image gives it. The
    // first 32 come from the boxes as they read; a register longer than the window's 32
    // bytes keeps the rest of its stored bytes, so Apply never cuts it short nor invents
    // bytes. Empty for a subaddress without a register: nothing is written then.
    std::vector<uint8_t> RegisterBytesFor(int subaddress, const TConfigDataUnit& image) const;
    // Writes those bytes to the device directly (link may be null), then stores them in
    // the image. Gives false when the subaddress has no register and nothing happened.
    // The caller refreshes its controls afterwards.
    bool WriteGainRegister(int subaddress, TConfigDataUnit& image, I2cLink* link) const;
    // Apply: WriteGainRegister of GetGainAddress.
    bool Apply(TConfigDataUnit& image, I2cLink* link) const;

  private:
    static bool IsWord(int word) { return word >= 1 && word <= kGainWordCount; }
    GainWordTexts& At(int word) { return words_[static_cast<std::size_t>(word - 1)]; }
    void FloatChange(int word);
    void ApplyWordSelector(int word);

    std::array<GainWordTexts, kGainWordCount> words_;
    std::array<uint8_t, kGainWordCount> selectors_{};
    std::string address_;
    GainLayout layout_;
};

}  // namespace vqm
