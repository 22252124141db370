#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/Result.h"

namespace vqm {

class TConfigDataUnit;

// Loudness registers. They act on all DAP channels at once. LG and G are 5.23 words,
// LO and O 25.23 values; 0x95 is the loudness filter, which only filter files set.
constexpr int kLoudnessLGSubaddress = 0x91;
constexpr int kLoudnessLOSubaddress = 0x92;
constexpr int kLoudnessGSubaddress = 0x93;
constexpr int kLoudnessOSubaddress = 0x94;
constexpr int kLoudnessFilterSubaddress = 0x95;

enum class LoudnessParameter { LG, LO, G, O };

struct LoudnessParameterInfo {
    LoudnessParameter parameter;
    const char* name;     // the panel's big label
    const char* caption;  // the line under it
    int subaddress;
    std::size_t byteCount;  // 4: one 5.23 word, 8: one 25.23 value in two rows of boxes
};

// In send order, which is also the order of the subaddresses.
inline constexpr std::array<LoudnessParameterInfo, 4> kLoudnessParameters{{
    {LoudnessParameter::LG, "LG", "(Log2 Gain, Address 0x91)", kLoudnessLGSubaddress, 4},
    {LoudnessParameter::LO, "LO", "(Log2 Offset, Address 0x92)", kLoudnessLOSubaddress, 8},
    {LoudnessParameter::G, "G", "(Gain, Address 0x93)", kLoudnessGSubaddress, 4},
    {LoudnessParameter::O, "O", "(Offset, Address 0x94)", kLoudnessOSubaddress, 8},
}};

// The refresh converts in this order (the two words first, then the two wide values).
inline constexpr std::array<LoudnessParameter, 4> kLoudnessRefreshOrder{
    {LoudnessParameter::LG, LoudnessParameter::G, LoudnessParameter::LO, LoudnessParameter::O}};

// Filter files: configuration files that normally carry register 0x95. The pattern is
// matched without regard to case.
constexpr const char* kLoudnessFilePattern = "*.LD774x";
constexpr const char* kNoLoudnessFilesMessage = "No Loudness (*.LD774x) Files Exist";
constexpr const char* kLoudnessDocument = "VQM7740Loudness.PDF";
constexpr const char* kLoudnessDocumentError = "Error Reading VQM7740Loudness.PDF";

// Panel texts. A doubled ampersand shows as one.
constexpr const char* kLoudnessPanelTitle = "LOUDNESS CONTROL";
constexpr const char* kLoudnessParametersCaption = "LOUDNESS PARAMETERS (Max = 16.0)";
constexpr const char* kLoudnessWarningText = "Loudness Data applies to all DAP Channels.";
constexpr const char* kLoudnessOnText = "G > zero will turn Loudness ON.";
constexpr const char* kLoudnessOffText = "\"G=zero and O=zero\" will turn Loudness OFF.";
constexpr const char* kLoudnessEnterText = "ENTER";
constexpr const char* kLoudnessHexToFloatText = "Convert Hex To Float";
constexpr const char* kLoudnessSendText = "SEND LG,  G,  LO && O to Device";
constexpr const char* kLoudnessCancelText = "CANCEL";
constexpr const char* kLoudnessExamplesText = "LOUDNESS EXAMPLES";
constexpr const char* kLoudnessFilesCaption = "LOUDNESS FILTER FILES created in RVX (Address 0x95)";
constexpr const char* kLoudnessLoadText = "LOAD File && Apply to Device";
constexpr const char* kLoudnessLoadHint = "Send the Contents of this file to the device.";
inline constexpr std::array<const char*, 4> kLoudnessByteColumnCaptions{
    {"31:24", "23:16", "15:8", "7:0"}};
constexpr const char* kLoudnessDecimalStartText = "0.0";
constexpr const char* kLoudnessByteStartText = "00";

using LoudnessBoxes4 = std::array<std::string, 4>;
// Bytes 0-3 (first row, bits 63-32), then bytes 4-7 (second row, bits 31-0).
using LoudnessBoxes8 = std::array<std::string, 8>;

// The texts of the panel's boxes, as the user sees and edits them.
struct LoudnessTexts {
    std::string lg = kLoudnessDecimalStartText;
    std::string lo = kLoudnessDecimalStartText;
    std::string g = kLoudnessDecimalStartText;
    std::string o = kLoudnessDecimalStartText;
    LoudnessBoxes4 lgBytes{{"00", "00", "00", "00"}};
    LoudnessBoxes8 loBytes{{"00", "00", "00", "00", "00", "00", "00", "00"}};
    LoudnessBoxes4 gBytes{{"00", "00", "00", "00"}};
    LoudnessBoxes8 oBytes{{"00", "00", "00", "00", "00", "00", "00", "00"}};
};

// Loudness arithmetic: decimal texts <-> byte box texts <-> the four loudness registers.
// Whether loudness is on for every DAP channel: G or O holds anything but zero.
bool LoudnessOnIn(const TConfigDataUnit& image);

// The values live in the register image; the object keeps only the list of filter files
// the panel offers.
class TLoudness {
  public:
    explicit TLoudness(TConfigDataUnit& image);

    static const LoudnessParameterInfo& Info(LoudnessParameter parameter);

    // Decimal text -> byte box texts (saturated at the format's limits, truncated toward
    // zero) and back (display text "%2.8f").
    static LoudnessBoxes4 WordBoxes(const std::string& decimal);
    static LoudnessBoxes8 WideBoxes(const std::string& decimal);
    static std::string WordDecimal(const LoudnessBoxes4& boxes);
    static std::string WideDecimal(const LoudnessBoxes8& boxes);

    // ENTER of a parameter (also what every change of its decimal box does): its byte
    // boxes from its decimal text. Nothing is stored.
    static void Enter(LoudnessParameter parameter, LoudnessTexts& texts);
    // "Convert Hex To Float": the decimal text from the byte boxes, then the byte boxes
    // again from that text, so they show what a later ENTER would give.
    static void ConvertHexToFloat(LoudnessParameter parameter, LoudnessTexts& texts);

    // The image's bytes of a register <-> box texts. Store does not send.
    void StoreWord4(int subaddress, const LoudnessBoxes4& boxes);
    void StoreWord8(int subaddress, const LoudnessBoxes8& boxes);
    LoudnessBoxes4 ShowWord4(int subaddress) const;
    LoudnessBoxes8 ShowWord8(int subaddress) const;

    // Stores and sends LG, LO, G, O in that order, each from its byte boxes as they read;
    // the decimal texts are not consulted.
    void Send(const LoudnessTexts& texts);
    // Every box from the image: the bytes, then the decimal texts from them (which
    // rewrites the bytes through the displayed decimal text).
    void Refresh(LoudnessTexts& texts) const;

    // Stores and sends every record of a filter file (a configuration file); Unreadable
    // when it cannot be read.
    Status LoadFilterFile(const std::string& path);

    // The filter files the panel lists, as the file-list builder left them.
    std::vector<std::string>& FileList() { return files_; }
    const std::vector<std::string>& FileList() const { return files_; }

  private:
    TConfigDataUnit& image_;
    std::vector<std::string> files_;
};

}  // namespace vqm
