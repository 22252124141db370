#include "blocks/Volumeunit.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "coeff/Conversions.h"
#include "regimage/Configdataunit.h"

namespace vqm {

TVolume::TVolume(TConfigDataUnit& image) : image_(image) {}

int TVolume::ClampStep(int step) {
    if (step < 0) return 0;
    if (step > MaxStep()) return MaxStep();
    return step;
}

double TVolume::StepGain(int step) {
    const int s = ClampStep(step);
    if (s >= MaxStep()) return 0.0;
    return std::pow(10.0, (kTopLevelDecibels - kDecibelsPerStep * s) / 20.0);
}

int VolumeStepOf(const TConfigDataUnit& image, int subaddress) {
    const RegisterBytes bytes = image.GetRegister(subaddress);
    // The chip decodes twelve bits; whatever stands above them is not a level.
    return TVolume::ClampStep((bytes[2] & 0x0F) * 256 + bytes[3]);
}

bool ChannelMutedIn(const TConfigDataUnit& image, int channel) {
    if (channel < 1 || channel > kVolumeChannelCount) return false;
    return (image.GetRegister(kChannelMuteSubaddress)[0] >> (channel - 1)) & 1;
}

int TVolume::GetStep(int subaddress) const { return VolumeStepOf(image_, subaddress); }

void TVolume::SetStep(int subaddress, int step) {
    const auto word = static_cast<uint32_t>(step);
    image_.SetRegister(
        subaddress,
        std::vector<uint8_t>{static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                             static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)});
}

bool TVolume::HoldsStepWord(int subaddress) const {
    const RegisterBytes bytes = image_.GetRegister(subaddress);
    const uint32_t word = (static_cast<uint32_t>(bytes[0]) << 24) |
                          (static_cast<uint32_t>(bytes[1]) << 16) |
                          (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    return word <= static_cast<uint32_t>(MaxStep() + 1);
}

std::string TVolume::StepText(int step) {
    if (step >= MaxStep()) return kMuteText;
    return FormatGeneral(kTopLevelDecibels - kDecibelsPerStep * step);
}

void TVolume::SetChannelMute(int channel, bool muted) {
    if (channel < 1 || channel > kVolumeChannelCount) return;
    // The whole register goes back so any bytes after the mute byte keep what they hold.
    RegisterBytes bytes = image_.GetRegister(kChannelMuteSubaddress);
    const auto bit = static_cast<uint8_t>(1u << (channel - 1));
    bytes[0] = muted ? static_cast<uint8_t>(bytes[0] | bit) : static_cast<uint8_t>(bytes[0] & ~bit);
    image_.SetRegister(kChannelMuteSubaddress, bytes.data());
    image_.SendRegister(kChannelMuteSubaddress);
}

MuteFlags TVolume::MuteStates() const {
    const uint8_t mutes = image_.GetRegister(kChannelMuteSubaddress)[0];
    MuteFlags flags;
    for (int k = 1; k <= kVolumeChannelCount; ++k)
        flags.channels[static_cast<size_t>(k - 1)] = (mutes >> (k - 1)) & 1u;
    flags.master = mutes == kAllChannelsMuted;
    return flags;
}

void SetAllChannelMutes(TConfigDataUnit& image, uint8_t value) {
    image.SetRegister(kChannelMuteSubaddress,
                      std::vector<uint8_t>(image.GetRegisterSize(kChannelMuteSubaddress), value));
    image.SendRegister(kChannelMuteSubaddress);
}

void EndMutedLoad(TConfigDataUnit& image, const std::vector<uint8_t>& fileMutes,
                  const std::function<void()>& unmuteAll) {
    if (fileMutes.empty()) {
        if (unmuteAll)
            unmuteAll();
        else
            SetAllChannelMutes(image, kNoChannelsMuted);
        return;
    }
    image.SetRegister(kChannelMuteSubaddress, fileMutes);
    image.SendRegister(kChannelMuteSubaddress);
}

}  // namespace vqm
