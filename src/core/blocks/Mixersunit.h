#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/GainWindowRequest.h"

namespace vqm {

class TConfigDataUnit;

// Input mixer: DAP channel n (1..8) at kInputMixerBase + n, eight 5.23 words; word k is
// the gain of serial input k (lettered A..H) into that channel.
constexpr int kInputMixerBase = 0x40;
constexpr int kMixerChannelCount = 8;
constexpr int kInputMixerWordCount = 8;
inline constexpr std::array<char, kInputMixerWordCount> kInputLetters{
    {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}};

// The four serial inputs and the two channels each carries, as the panel labels them.
struct SerialInputLabels {
    const char* input;
    const char* firstChannel;
    const char* secondChannel;
};
inline constexpr std::array<SerialInputLabels, 4> kSerialInputLabels{{
    {"SDIN1", "CH1 (A)", "CH2 (B)"},
    {"SDIN2", "CH3 (C)", "CH4 (D)"},
    {"SDIN3", "CH5 (E)", "CH6 (F)"},
    {"SDIN4", "CH7 (G)", "CH8 (H)"},
}};

// Output mapping: one register per PWM output p (1..8). Each word carries a DAP channel
// number 0..7 in bits 31-28 and a gain in bits 27-0 (the low 28 bits of a 5.23 word).
struct OutputMapping {
    int subaddress;
    char letter;
    int wordCount;
    const char* caption;  // the output's group box
};
constexpr int kOutputCount = 8;
constexpr int kMaxOutputWords = 3;
inline constexpr std::array<OutputMapping, kOutputCount> kOutputMappings{{
    {0xAA, 'S', 2, "PWM 1 (S) (0xAA)"},
    {0xAB, 'T', 2, "PWM 2 (T) (0xAB)"},
    {0xAC, 'U', 2, "PWM 3 (U) (0xAC)"},
    {0xAD, 'V', 2, "PWM 4 (V) (0xAD)"},
    {0xAE, 'W', 2, "PWM 5 (W) (0xAE)"},
    {0xAF, 'X', 2, "PWM 6 (X) (0xAF)"},
    {0xB0, 'Y', 3, "PWM 7 (Y) (0xB0)"},
    {0xB1, 'Z', 3, "PWM 8 (Z) (0xB1)"},
}};
constexpr const char* kOutputWordDescriptionPrefix = "sel op1-8 and Mix to ";
inline constexpr std::array<char, kMaxOutputWords> kOutputWordLetters{{'a', 'b', 'c'}};

// The channel lists of the output words; item i selects DAP channel i + 1. The two
// trailing blanks are part of the texts.
inline constexpr std::array<const char*, kMixerChannelCount> kMapListItems{
    {"DAP Ch1  ", "DAP Ch2  ", "DAP Ch3  ", "DAP Ch4  ", "DAP Ch5  ", "DAP Ch6  ", "DAP Ch7  ",
     "DAP Ch8  "}};
constexpr uint8_t kChannelSelectorMask = 0xF0;
// Selector nibbles above this name no DAP channel; their lists show channel 1.
constexpr uint8_t kHighestChannelSelector = 0x70;

constexpr const char* kInputMixerCaption = "INPUT MIXER";
constexpr const char* kOutputMixerCaption = "OUTPUT MIXER";
constexpr const char* kMixerBlankCaption = "DAP Ch 3-7 not available at Fs>96KHz";

// What a gain glyph tells: gain 0, exactly 1.0, or anything else.
enum class GainGlyph { Zero, One, Other };
constexpr const char* kZeroGlyphFile = "RedMultiply.BMP";
constexpr const char* kOneGlyphFile = "GreenMultiply.BMP";
constexpr const char* kOtherGlyphFile = "BlueMultiply.BMP";
inline constexpr std::array<uint8_t, 4> kUnityGainWord{{0x00, 0x80, 0x00, 0x00}};

// One glyph button as RefreshMixerButtons leaves it.
struct GlyphButton {
    std::string buttonName;
    GainGlyph glyph;
};

// Input mixer and output mapping: which register and word each cell stands for, how
// the gain window is opened on it, the glyph of every gain word and the channel
// selections of the output lists. Holds no values; everything lives in the register image.
// Channel, input and output numbers count from 1; a number outside its range gives an
// empty text, a request with no words, or the Zero glyph.
// One word of an output-mapping register as the chip routes it: the DAP channel it takes
// (1..8; 0 when its selector names no channel) and the gain, the word's low 28 bits read
// as a 5.23 value.
struct OutputWordRoute {
    int dapChannel = 0;
    double gain = 0.0;
};

class TMixers {
  public:
    explicit TMixers(const TConfigDataUnit& image);

    // --- routing values
    // The gain of serial input `input` (1..8, A..H) into DAP channel n; 0 outside range.
    double InputGain(int dapChannel, int input) const;
    // The words of PWM output p (1..8), a first; empty outside range.
    std::vector<OutputWordRoute> OutputRoutes(int output) const;

    // --- tables
    static int InputMixerSubaddress(int dapChannel);
    // "r_C_to_ipmix[3]" for input C of DAP channel 3.
    static std::string InputWordDescription(int dapChannel, int input);
    static std::string OutputWordDescription(int output);
    // "DAP3Ch5SpeedButton", "PWM7DAPCHbSpeedButton", "PWM7DAPbsuiComboBox"; word 1..3
    // stands for a..c.
    static std::string InputButtonName(int dapChannel, int input);
    static std::string OutputButtonName(int output, int word);
    static std::string OutputListName(int output, int word);
    static const char* GlyphFileName(GainGlyph glyph);

    // --- glyphs
    // The whole word decides: only 00 80 00 00 is One, only four zeros are Zero.
    static GainGlyph GlyphOfWord(const uint8_t* word);
    // The same on the gain bits only (bits 31-28 are the channel selector).
    static GainGlyph GlyphOfMappedGain(const uint8_t* word);
    GainGlyph InputGlyph(int dapChannel, int input) const;
    GainGlyph OutputGlyph(int output, int word) const;
    // Every glyph button of the mixer and bass-management panels, in the order
    // RefreshMixerButtons sets them: the eight bass-management buttons, then the input
    // mixer DAP1 input 1 .. DAP8 input 8, then the output words PWM1 a .. PWM8 c. Each
    // from a fresh copy of its register.
    std::vector<GlyphButton> MixerButtonGlyphs() const;

    // --- opening the gain window
    // The whole eight-word register of DAP channel n, focus on word k; no selectors.
    static GainWindowRequest InputCellRequest(int dapChannel, int input);
    // The output's register, focus on word `word` (1..3); the words' selectors come from
    // the list indexes of the output's lists (a, b, c order), which replace the stored
    // channels only when the gain window applies.
    static GainWindowRequest OutputWordRequest(int output, int word,
                                               const std::vector<int>& listIndexes);

    // --- output lists
    // The list index a word's first byte selects: its top nibble 0..7, 8..15 as 0.
    static int MapSelectionOfByte(uint8_t firstByte);
    // The list indexes of the output register's words (two or three); empty for a
    // subaddress that is no output register.
    std::vector<int> GetMapSelections(int subaddress) const;
    // Per word of an output-mapping register: whether its channel selector (bits 31-28) is
    // one of the lists' items (0..7). Selectors 8..15 are shown as "DAP Ch1".
    std::vector<bool> MapSelectorsFit(int subaddress) const;
    // Whether the control refresh sets the output lists from the image. While the mixer
    // panel is visible and the sample-rate poll runs, it does not, so that a poll
    // every five seconds cannot undo a choice the user has not applied yet.
    static bool MapListsFollowImage(bool mixerPanelVisible, bool rateDetectionOn);

  private:
    const TConfigDataUnit& image_;
};

}  // namespace vqm
