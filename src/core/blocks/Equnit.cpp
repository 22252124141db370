#include "blocks/Equnit.h"

#include <filesystem>

#include "coeff/Conversions.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/FileList.h"

namespace vqm {

// A channel file read with base 0 is channel 1's: its Q1..Q7 are that channel's biquads.
static_assert(QRecordSubaddress(0, 1) == kFirstBiquadSubaddress, "Q1 at base 0 is Ch1 BQ1");
static_assert(kChannelRecordCount == kBiquadsPerChannel, "a Q record per biquad");

namespace {

struct EqPreset {
    std::array<const char*, 5> fileNames;  // one per sample rate the presets come in
    const char* name;
};

// Tested in this order; the first row with a match names the file.
constexpr std::array<EqPreset, 5> kEqPresets{{
    {{"COUNTRY32.EQ774X", "COUNTRY44.EQ774X", "COUNTRY48.EQ774X", "COUNTRY96.EQ774X",
      "COUNTRY192.EQ774X"},
     "Country"},
    {{"HEAVYROCK32.EQ774X", "HEAVYROCK44.EQ774X", "HEAVYROCK48.EQ774X", "HEAVYROCK96.EQ774X",
      "HEAVYROCK192.EQ774X"},
     "H Rock"},
    {{"JAZZ32.EQ774X", "JAZZ44.EQ774X", "JAZZ48.EQ774X", "JAZZ96.EQ774X", "JAZZ192.EQ774X"},
     "Jazz"},
    {{"LITEROCK32.EQ774X", "LITEROCK44.EQ774X", "LITEROCK48.EQ774X", "LITEROCK96.EQ774X",
      "LITEROCK192.EQ774X"},
     "L Rock"},
    {{"RAP32.EQ774X", "RAP44.EQ774X", "RAP48.EQ774X", "RAP96.EQ774X", "RAP192.EQ774X"}, "Rap"},
}};

int IndexOrZero(int index, int count) { return (index >= 0 && index < count) ? index : 0; }

}  // namespace

TEQ::TEQ(TConfigDataUnit& image) : image_(image) {}

int TEQ::BiquadSubaddress(int channelIndex, int biquadIndex) {
    return kFirstBiquadSubaddress + kBiquadsPerChannel * IndexOrZero(channelIndex, kEqChannelCount) +
           IndexOrZero(biquadIndex, kBiquadsPerChannel);
}

int TEQ::ChannelFileBase(int channelIndex) {
    return kBiquadsPerChannel * IndexOrZero(channelIndex, kEqChannelCount);
}

int TEQ::SelectableChannelIndex(int channelIndex, bool highRate) {
    if (highRate && channelIndex >= kFirstHighRateMissingChannelIndex &&
        channelIndex <= kLastHighRateMissingChannelIndex) {
        return 0;
    }
    return channelIndex;
}

std::string TEQ::EqNameOfPath(const std::string& path) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    for (const EqPreset& preset : kEqPresets) {
        for (const char* text : preset.fileNames) {
            if (fileName.find(text) != std::string::npos) return preset.name;
        }
    }
    return kUnknownEqName;
}

BiquadBoxes TEQ::InitialBoxes() {
    BiquadBoxes boxes;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        boxes[k] = (k % 4 == 0) ? kInitialTopByteText : kInitialByteText;
    }
    return boxes;
}

BiquadBoxes TEQ::AllPassBoxes() { return BytesToBoxes(kAllPassBiquadBytes); }

BiquadBoxes TEQ::BytesToBoxes(const BiquadBytes& bytes) {
    BiquadBoxes boxes;
    for (std::size_t k = 0; k < boxes.size(); ++k) boxes[k] = ByteToHexPair(bytes[k]);
    return boxes;
}

BiquadBytes TEQ::BoxesToBytes(const BiquadBoxes& boxes) {
    BiquadBytes bytes{};
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = HexPairToByte(boxes[k]);
    return bytes;
}

BiquadBoxes TEQ::ShowBiquad(int channelIndex, int biquadIndex) const {
    const int subaddress = BiquadSubaddress(channelIndex, biquadIndex);
    const RegisterBytes data = image_.GetRegister(subaddress);
    const std::size_t size = image_.GetRegisterSize(subaddress);
    BiquadBytes bytes{};
    for (std::size_t k = 0; k < bytes.size() && k < size; ++k) bytes[k] = data[k];
    return BytesToBoxes(bytes);
}

void TEQ::ApplyBiquad(int channelIndex, int biquadIndex, const BiquadBoxes& boxes) {
    const int subaddress = BiquadSubaddress(channelIndex, biquadIndex);
    const BiquadBytes bytes = BoxesToBytes(boxes);
    // The vector form never reads past our 20 bytes, whatever size the map gave.
    image_.SetRegister(subaddress, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    image_.SendRegister(subaddress);
}

Result<std::string> TEQ::LoadEqFile(const std::string& startDirectory,
                                    const std::string& fileText, int channelIndex) {
    // Joined as text: whatever was typed is a name inside the start directory.
    const std::string path = startDirectory + "/" + fileText;
    Status loaded = image_.LoadChannelFile(ResolveListedFile(path), ChannelFileBase(channelIndex));
    // Named from the text, not from the file found: a list entry is upper case and so
    // names its preset even when the file on disk is spelled in lower case.
    return Result<std::string>(std::move(loaded), EqNameOfPath(path));
}

bool TEQ::BuildFileList(const std::string& directory) {
    fileList_ = vqm::BuildFileList(directory, kEqFilePattern);
    return !fileList_.empty();
}

}  // namespace vqm
