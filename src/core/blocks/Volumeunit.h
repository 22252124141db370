#pragma once

#include <array>
#include <functional>
#include <string>

#include <cstdint>
#include <vector>

namespace vqm {

class TConfigDataUnit;

// Volume registers: the master, and channel k (1..8) at kChannelVolumeBase + k.
constexpr int kMasterVolumeSubaddress = 0xD9;
constexpr int kChannelVolumeBase = 0xD0;
// Byte 0 holds one mute bit per channel: bit k-1 mutes channel k.
constexpr int kChannelMuteSubaddress = 0x0F;
// Every byte of the mute register at one of these: all channels silent, or all playing.
constexpr uint8_t kAllChannelsMuted = 0xFF;
constexpr uint8_t kNoChannelsMuted = 0x00;
constexpr int kVolumeChannelCount = 8;
// Above 96 kHz the chip drops these channels; 1, 2 and 8 stay.
constexpr int kFirstHighRateDroppedChannel = 3;
constexpr int kLastHighRateDroppedChannel = 7;

// Step 72 is 0 dB: the zero buttons go there.
constexpr int kZeroDecibelStep = 72;
// Steps are quarter decibels down from +18 dB.
constexpr double kTopLevelDecibels = 18.0;
constexpr double kDecibelsPerStep = 0.25;

constexpr const char* kMuteText = "MUTE";

// What register 0x0F says about the nine mute boxes.
struct MuteFlags {
    bool master = false;                               // every channel muted
    std::array<bool, kVolumeChannelCount> channels{};  // channels[k - 1] for channel k
};

// Volume and mute arithmetic of the chip: volume steps <-> register bytes <-> level texts,
// and the channel mute bits. Holds no values; everything lives in the register image.
class TVolume {
public:
    explicit TVolume(TConfigDataUnit& image);

    // The muted step: 580 is the quietest level (-127 dB), 581 and above are silence.
    static constexpr int MaxStep() { return 581; }
    static int ClampStep(int step);
    // The linear gain of a step: 10^((18 - 0.25 s) / 20), and 0 from MaxStep() on.
    static double StepGain(int step);
    // The volume register of channel k (1..8).
    static int ChannelSubaddress(int channel) { return kChannelVolumeBase + channel; }

    // The step a volume register holds: only bits 11-0 count, clamped to 0..MaxStep().
    int GetStep(int subaddress) const;
    // Stores the step as a 32-bit word, most significant byte first. Does not send.
    void SetStep(int subaddress, int step);
    // Whether the register holds a word the panel writes itself: a step 0..MaxStep(), or
    // the level-mute word one above it. Anything else (bits above the step, a larger
    // number) is shown at the nearest position, which stands for another word.
    bool HoldsStepWord(int subaddress) const;

    // The level text of a step: decibels in general number format ("18", "-0.25"), or
    // "MUTE" from MaxStep() on.
    static std::string StepText(int step);

    // Sets or clears channel k's mute bit in the image and sends register 0x0F.
    // Channels outside 1..8 change nothing.
    void SetChannelMute(int channel, bool muted);
    MuteFlags MuteStates() const;

private:
    TConfigDataUnit& image_;
};

// The step a volume register of `image` holds (what TVolume::GetStep reads), and whether
// channel k's mute bit is set, for readers that hold the image read-only.
int VolumeStepOf(const TConfigDataUnit& image, int subaddress);
bool ChannelMutedIn(const TConfigDataUnit& image, int channel);

// Every channel's mute bit set (0xFF) or clear (0x00) in every byte of register 0x0F,
// stored and sent: the bracket around loads that reconfigure the chip.
void SetAllChannelMutes(TConfigDataUnit& image, uint8_t value);
// How such a load ends: the channel mutes the file holds (the bytes a loader that kept
// them back returned) stored and sent; a file without them leaves every channel playing.
// unmuteAll, when given, is the caller's own unmute for that case.
void EndMutedLoad(TConfigDataUnit& image, const std::vector<uint8_t>& fileMutes,
                  const std::function<void()>& unmuteAll = {});

}  // namespace vqm
