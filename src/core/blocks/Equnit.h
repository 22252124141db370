#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Result.h"
#include "coeff/BiquadResponse.h"

namespace vqm {

class TConfigDataUnit;

// Biquad q (1..7) of DAP channel c (1..8) lives at kFirstBiquadSubaddress + 7 (c - 1) + q - 1,
// so 0x51-0x88 hold the 56 biquads, channel by channel.
constexpr int kFirstBiquadSubaddress = 0x51;
constexpr int kEqChannelCount = 8;
constexpr int kBiquadsPerChannel = 7;

// A biquad register is five 5.23 words, b0 b1 b2 a1 a2, most significant byte first; the
// panel shows them as twenty byte boxes (BiquadBoxes) in the same order.
using BiquadBytes = std::array<uint8_t, kBiquadByteCount>;

// The pass-through biquad: b0 = 1.0, everything else 0.
inline constexpr BiquadBytes kAllPassBiquadBytes{
    {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

// The boxes before anything was shown: the "31:24" column reads "f0", every other box "00".
// The top nibble of a 5.23 word is no part of its value, so this reads as five zeros.
constexpr const char* kInitialTopByteText = "f0";
constexpr const char* kInitialByteText = "00";

// EQ parameter files, made by the separate equalisation tool.
constexpr const char* kEqFilePattern = "*.EQ774X";
constexpr const char* kNoEqFilesMessage = "No EQ (*.EQ774X) Files Exist";

// The EQ name in the status display: before any load, and for a file of no known preset.
constexpr const char* kNoEqLoadedName = "NONE";
constexpr const char* kUnknownEqName = "N/A";

constexpr const char* kEqExamplesDocument = "VQM7740EQ.PDF";
constexpr const char* kEqExamplesErrorText = "Error Reading VQM7740EQ.PDF";

// Above 96 kHz the chip keeps only DAP channels 1, 2 and 8: the "DAP" items of channels
// 3..7 (indexes 2..6) are blank then and choosing one falls back to channel 1.
constexpr int kFirstHighRateMissingChannelIndex = 2;
constexpr int kLastHighRateMissingChannelIndex = 6;

// Equaliser arithmetic: biquad subaddresses, the byte boxes of the EQ panel, loading EQ
// parameter files into a channel and naming them. Its one piece of state is the EQ file
// list; the coefficients live in the register image.
class TEQ {
public:
    explicit TEQ(TConfigDataUnit& image);

    // The register of a biquad from the panel's two item indexes (channel 0..7, biquad
    // 0..6); an index outside its range counts as 0.
    static int BiquadSubaddress(int channelIndex, int biquadIndex);
    // The base an EQ file is loaded with: its 'Q1'..'Q7' records then land on the channel's
    // seven biquads.
    static int ChannelFileBase(int channelIndex);
    // The channel index a "DAP" choice ends up on: indexes 2..6 mean 0 at high rate.
    static int SelectableChannelIndex(int channelIndex, bool highRate);

    // The preset name of an EQ file: the first row of the name table whose texts the file
    // name contains (case matters), else "N/A". Only the last path component is looked
    // at, so a directory that happens to be called like a preset names nothing.
    static std::string EqNameOfPath(const std::string& path);

    static BiquadBoxes InitialBoxes();
    // What "AllPass BQ" writes into the boxes before applying them.
    static BiquadBoxes AllPassBoxes();
    // Each byte as two lower-case hex digits.
    static BiquadBoxes BytesToBoxes(const BiquadBytes& bytes);
    // Each box read by HexPairToByte: its first two characters, non-hex counting 0.
    static BiquadBytes BoxesToBytes(const BiquadBoxes& boxes);

    // The boxes of the register of that biquad. A register the address map made shorter
    // than 20 bytes shows "00" for the bytes it lacks.
    BiquadBoxes ShowBiquad(int channelIndex, int biquadIndex) const;
    // Stores the boxes' bytes in that biquad's register and sends it.
    void ApplyBiquad(int channelIndex, int biquadIndex, const BiquadBoxes& boxes);

    // LOAD: the file named by the combo box text (a list entry or whatever was typed) in
    // the start directory is loaded into the channel (every record stored, then sent in
    // file order); gives the EQ name to show, which is named from the text as it stands
    // whether or not the file could be read (Unreadable then). An upper-cased list entry
    // finds its file whatever the case on disk.
    Result<std::string> LoadEqFile(const std::string& startDirectory, const std::string& fileText,
                                   int channelIndex);

    // Rebuilds the EQ file list from the directory; false when it came out empty (the
    // caller then shows kNoEqFilesMessage and leaves its combo box alone).
    bool BuildFileList(const std::string& directory);
    const std::vector<std::string>& FileList() const { return fileList_; }

private:
    TConfigDataUnit& image_;
    std::vector<std::string> fileList_;
};

}  // namespace vqm
