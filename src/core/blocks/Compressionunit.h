#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vqm {

class TConfigDataUnit;

// The registers of one compressor. Energy is two 5.23 words (alpha E, 1 - alpha E);
// attack and decay four (alpha A, 1 - alpha A, alpha D, 1 - alpha D). T, K and O have the
// widths the address map gives them: we only store and send what parameter files hold.
struct Compressor {
    const char* name;
    int control;
    int energy;
    int threshold;  // "T"
    int slope;      // "K"
    int offset;     // "O"
    int attackDecay;
    // What parameter files are read with, so that their T, K and O records land in this
    // compressor's registers.
    int fileBase;
};

// DRC1 serves DAP channels 1-7 (as many of them as the channel mode keeps), DRC2 channel 8.
inline constexpr std::array<Compressor, 2> kCompressors{{
    {"DRC1", 0x96, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0},
    {"DRC2", 0x97, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1, 5},
}};
// Item of the channel list that selects DRC2; every other item (or none) means DRC1.
constexpr int kDrc2Item = 1;

constexpr std::size_t kEnergyByteCount = 8;
constexpr std::size_t kAttackDecayByteCount = 16;

// Each DAP channel's pair of path gains (direct, compressed), written with the mode.
constexpr int kFirstDrcPathGainSubaddress = 0xA2;
constexpr int kLastDrcPathGainSubaddress = 0xA9;
constexpr std::size_t kDrcPathGainByteCount = 8;
// The path gains of DAP channel n (1..8): the eight registers in channel order.
constexpr int DrcPathGainSubaddress(int dapChannel) {
    return kFirstDrcPathGainSubaddress + dapChannel - 1;
}

struct DrcControlMode {
    const char* itemText;
    std::array<uint8_t, 4> controlWord;                    // both 0x96 and 0x97
    std::array<uint8_t, kDrcPathGainByteCount> pathGains;  // each of 0xA2 .. 0xA9
};

// Indexed by the mode, which is the item index of the control radio group.
constexpr int kNoDrcMode = 0;
constexpr int kPreVolumeDrcMode = 1;
constexpr int kPostVolumeDrcMode = 2;
inline constexpr std::array<DrcControlMode, 3> kDrcControlModes{{
    // Straight through at unity, nothing from the compressed path.
    {"No DRC", {{0x00, 0x00, 0x00, 0x00}}, {{0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
    // Only the compressed path, at unity.
    {"Pre-Volume DRC",
     {{0x00, 0x00, 0x15, 0x55}},
     {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}}},
    {"Post-Volume DRC",
     {{0x00, 0x00, 0x2A, 0xAA}},
     {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}}},
}};

// Items of the "DRC (DAP Channel)" list, item 0 (DRC1) by rate and channel mode.
constexpr const char* kDrc1HighRateItemText = "DRC1(1,2)";
constexpr const char* kDrc1EightChannelItemText = "DRC1(1,2,3,4,5,6,7)";
constexpr const char* kDrc1SixChannelItemText = "DRC1(1,2,3,4,7)";
constexpr const char* kDrc2ItemText = "DRC2(8)";
// Until the first channel-mode refresh rebuilds the list.
inline constexpr std::array<const char*, 2> kDrcChannelStartItems{
    {"DRC1 (1,2,3,4,5,6,7)", "DRC2 (8)"}};

// Parameter files: channel records T, K, O plus absolute records; the pattern is matched
// without regard to case.
constexpr const char* kDrcFilePattern = "*.DRC774x";
constexpr const char* kNoDrcFilesMessage = "No DRC (*.DRC774x) Files Exist";
constexpr const char* kDrcDocument = "VQM7740DRC.PDF";
constexpr const char* kDrcDocumentError = "Error Reading VQM7740DRC.PDF";

// Panel texts. A doubled ampersand shows as one.
constexpr const char* kDrcPanelTitle = "DYNAMIC RANGE COMPRESSION";
constexpr const char* kDrcEnergyCaption = "ENERGY (Address: DRC1=0x98, DRC2=0x9D) (Max Alpha = 16)";
constexpr const char* kDrcAttackDecayCaption =
    "ATTACK && DECAY (Address: DRC1=0x9C, DRC2=0xA1) (Max=16)";
constexpr const char* kDrcChannelCaption = "DRC (DAP Channel)";
constexpr const char* kDrcControlCaption = "DRC Control (0x96, 0x97)";
constexpr const char* kDrcEnterText = "ENTER";
constexpr const char* kDrcEnterHint = "Update Hex and Send Data to Device";
constexpr const char* kDrcHexToFloatText = "Convert Hex to Float";
constexpr const char* kDrcHexToFloatHint = "Update Float value";
constexpr const char* kDrcSendText = "SEND Alpha E, A && D To Device";
constexpr const char* kDrcCancelText = "CANCEL";
constexpr const char* kDrcFilesCaption = "DRC PARAMETER FILES created in RVX";
constexpr const char* kDrcLoadText = "LOAD File && Apply to Device";
constexpr const char* kDrcLoadHint = "Send the Contents of this file to the device.";
constexpr const char* kDrcTimeConstantLabel = "Time Constant (ms)";
constexpr const char* kDrcDataRateLabel = "Data Rate (Hz)";
constexpr const char* kDrcAlphaLabel = "Alpha";
constexpr const char* kDrcSendAlphaLabel = "Send Alpha E, A or D to Device";
constexpr const char* kDrcCalculateText = "Calculate";
constexpr const char* kDrcExamplesText = "DRC EXAMPLES";
constexpr const char* kTimeConstantStartText = "0";
constexpr const char* kSampleRateStartText = "48000";
constexpr const char* kAlphaStartText = "0";
constexpr const char* kDrcDecimalStartText = "0.0";
constexpr const char* kDrcByteStartText = "00";

// The three time constants of a compressor.
enum class DrcFilter { Energy, Attack, Decay };

struct DrcFilterTexts {
    DrcFilter filter;
    const char* alphaCaption;       // "Alpha E"
    const char* roleCaption;        // "(ENERGY)"
    const char* complementCaption;  // "1 - Alpha E"
    const char* updateButtonText;   // the calculator's button for this alpha
    const char* updateButtonHint;
};
inline constexpr std::array<DrcFilterTexts, 3> kDrcFilters{{
    {DrcFilter::Energy, "Alpha E", "(ENERGY)", "1 - Alpha E", "Alpha E",
     "Update Alpha E Float and Hex and Send Data to Device"},
    {DrcFilter::Attack, "Alpha A", "(ATTACK)", "1 - Alpha A", "Alpha A",
     "Update Alpha A Float and Hex and Send Data to Device"},
    {DrcFilter::Decay, "Alpha D", "(DECAY)", "1 - Alpha D", "Alpha D",
     "Update Alpha D Float and Hex and Send Data to Device"},
}};

// The boxes of one alpha: boxes 0-3 alpha, boxes 4-7 its complement 1 - alpha.
struct AlphaTexts {
    std::string alpha = kDrcDecimalStartText;
    std::string complement = kDrcDecimalStartText;
    std::array<std::string, 8> bytes{{"00", "00", "00", "00", "00", "00", "00", "00"}};
};

struct DrcTexts {
    AlphaTexts energy;
    AlphaTexts attack;
    AlphaTexts decay;
    AlphaTexts& Of(DrcFilter filter);
};

// Whatever silences all channels around a change that reconfigures the signal path (the
// main window's mute-all and unmute-all). Empty functions are skipped.
struct MuteActions {
    std::function<void()> mute;
    std::function<void()> unmute;
};

// Compression arithmetic: alpha texts <-> bytes <-> the compressor registers, the control
// modes, parameter files and the alpha calculator. Every value lives in the register
// image; the object keeps only the list of parameter files the panel offers.
//
// Operations that read a decimal text strictly give an error text instead of failing:
// empty when all went well, otherwise the message to show (the remaining steps were then
// skipped). Showing it without interrupting the user is the panel's business.
class TCompression {
  public:
    explicit TCompression(TConfigDataUnit& image);

    static const Compressor& SelectedCompressor(int channelItem);
    // The two items of the channel list for a rate and channel mode.
    static std::array<std::string, 2> ChannelItems(bool highRate, bool eightChannels);

    // A whole decimal number: optional blanks, sign, digits with an optional '.',
    // optional exponent, blanks; nothing else, and finite. The value is read with '.' as
    // the decimal point whatever the locale.
    static bool StrictDecimal(const std::string& text, double& value);
    static std::string ConversionErrorText(const std::string& text);
    // 18 decimals, of which only the first 15 significant digits carry the value.
    static std::string AlphaText(double alpha);

    // ENTER (also every change of the alpha box): bytes 0-3 from the alpha text, then the
    // complement text and bytes 4-7 from the alpha read strictly. On an error bytes 0-3
    // are already rewritten and the complement boxes keep what they held.
    static std::string Enter(AlphaTexts& texts);
    // "Convert Hex to Float": alpha from bytes 0-3, bytes 0-3 again from that text, the
    // complement and bytes 4-7 from alpha, then the complement text from bytes 4-7.
    static std::string ConvertHexToFloat(AlphaTexts& texts);

    // The image's bytes <-> box texts (boxes 0-7 energy; attack boxes 0-7 then decay 0-7).
    // Store does not send.
    std::array<std::string, kEnergyByteCount> ShowEnergy(int subaddress) const;
    std::array<std::string, kAttackDecayByteCount> ShowAttackDecay(int subaddress) const;
    void StoreEnergy(int subaddress, const std::array<std::string, kEnergyByteCount>& boxes);
    void StoreAttackDecay(int subaddress,
                          const std::array<std::string, kAttackDecayByteCount>& boxes);

    // SEND for the selected compressor: energy from its boxes, then T, K and O as the image
    // holds them, then attack and decay from their boxes. Decimal texts are not consulted.
    void Send(int channelItem, const DrcTexts& texts);

    // 1 or 2 when both control words hold that mode's word, 0 otherwise.
    int GetControlMode() const;
    // Stores and sends 0x96, 0x97, then 0xA2 .. 0xA9. A mode outside the table does
    // nothing and gives false.
    bool SetControlMode(int mode);
    // What choosing a mode in the panel does: mute, SetControlMode, unmute.
    void ChangeControlMode(int mode, const MuteActions& muting);

    // The registers a mode writes (0x96, 0x97, 0xA2 .. 0xA9) whose bytes in the image are
    // not that mode's: empty when the chip is exactly in the mode the group shows.
    std::vector<int> ControlModeDifferences(int mode) const;

    // The panel from the image for the selected compressor: the byte boxes, then the mode
    // (a mode other than selectedMode is selected, which writes it like a user's choice;
    // a read-only image refuses those writes), then "Convert Hex to Float" of E, A and D.
    // Gives the mode now selected.
    int Refresh(int channelItem, int selectedMode, DrcTexts& texts, const MuteActions& muting);

    // A parameter file's load is a device operation (ops/DeviceOperations:
    // LoadCompressorFile): T, K and O land at the selected compressor's fileBase.

    // The calculator: alpha = 1 - exp(-1 / (samples in the time constant)). A time
    // constant or rate of 0 is first set to 1 in its box. On an error nothing changes.
    static std::string AlphaFromTimeConstant(std::string& timeConstantMs, std::string& sampleRateHz,
                                             std::string& alpha);
    // "Alpha E/A/D": the calculator's alpha into that filter's boxes, ENTER, then SEND.
    // Nothing is sent when the alpha text is no number.
    std::string ApplyCalculatedAlpha(int channelItem, DrcFilter filter,
                                     const std::string& alphaText, DrcTexts& texts);

    // The parameter files the panel lists, as the file-list builder left them.
    std::vector<std::string>& FileList() { return files_; }
    const std::vector<std::string>& FileList() const { return files_; }

  private:
    TConfigDataUnit& image_;
    std::vector<std::string> files_;
};

}  // namespace vqm
