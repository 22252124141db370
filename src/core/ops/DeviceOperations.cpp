#include "ops/DeviceOperations.h"

#include "blocks/Volumeunit.h"
#include "coeff/Conversions.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

// Whether the last transfer went through: the link is up and the device acknowledged.
bool DeviceAnswered(const TConfigDataUnit& image) {
    const IRegisterLink* link = image.Link();
    return link != nullptr && link->UsbConnected() && link->I2cOk();
}

// One load's writes: each is counted, and with stopAtFailure the first the device did not
// take ends the load.
class LoadRun {
  public:
    LoadRun(TConfigDataUnit& image, const LoadRules& rules, LoadOutcome& outcome)
        : image_(image), rules_(rules), outcome_(outcome) {}

    // Counts a write just sent; false ends the load.
    bool Took(int subaddress) {
        ++outcome_.writesTried;
        if (!rules_.stopAtFailure || DeviceAnswered(image_)) return true;
        outcome_.failedSubaddress = subaddress;
        return false;
    }
    bool MuteAll() {
        SetAllChannelMutes(image_, kAllChannelsMuted);
        return Took(kChannelMuteSubaddress);
    }

  private:
    TConfigDataUnit& image_;
    const LoadRules& rules_;
    LoadOutcome& outcome_;
};

// The file's records; the mute has gone out before them when muted.
void LoadRecords(TConfigDataUnit& image, const std::string& content, const LoadPlacement& placement,
                 const LoadRules& rules, LoadRun& run, LoadOutcome& outcome) {
    outcome.fileMutes =
        image.LoadRecordsText(content, placement.channel, placement.base,
                              rules.muted ? kChannelMuteSubaddress : -1, [&](int subaddress) {
                                  if (!run.Took(subaddress)) return false;
                                  outcome.sent.push_back(subaddress);
                                  return true;
                              });
}

void EndMute(TConfigDataUnit& image, const LoadRules& rules, LoadRun& run, LoadOutcome& outcome) {
    if (!rules.muted) return;
    if (rules.beforeUnmute) rules.beforeUnmute();
    EndMutedLoad(image, outcome.fileMutes);
    if (!run.Took(kChannelMuteSubaddress)) return;
    // The file's mutes count among its records; a plain unmute does not.
    if (!outcome.fileMutes.empty()) outcome.sent.push_back(kChannelMuteSubaddress);
    outcome.leftMuted = false;
}

// read gives the file's text; a file it cannot give sends nothing but the mute's end.
LoadOutcome RunLoad(TConfigDataUnit& image, const LoadPlacement& placement, const LoadRules& rules,
                    const std::function<bool(std::string&)>& read) {
    LoadOutcome outcome;
    LoadRun run(image, rules, outcome);
    if (rules.muted) {
        if (!run.MuteAll()) return outcome;
        // Muted from here until the end of the mute has gone out.
        outcome.leftMuted = true;
    }
    std::string content;
    if (read(content)) {
        LoadRecords(image, content, placement, rules, run, outcome);
        if (!outcome.ok()) return outcome;
    }
    EndMute(image, rules, run, outcome);
    return outcome;
}

}  // namespace

void MuteAllChannels(TConfigDataUnit& image) { SetAllChannelMutes(image, kAllChannelsMuted); }

void UnmuteAllChannels(TConfigDataUnit& image) { SetAllChannelMutes(image, kNoChannelsMuted); }

LoadOutcome LoadConfiguration(TConfigDataUnit& image, const std::string& content,
                              const LoadPlacement& placement, const LoadRules& rules) {
    return RunLoad(image, placement, rules, [&content](std::string& text) {
        text = content;
        return true;
    });
}

LoadOutcome LoadConfigurationFile(TConfigDataUnit& image, const std::string& fileName,
                                  const LoadPlacement& placement, const LoadRules& rules) {
    TConfigDataUnit::CauseScope scope(image, {ChangeKind::FileLoad, LoadLabel(fileName)});
    return RunLoad(image, placement, rules,
                   [&fileName](std::string& text) { return ReadTextFile(fileName, text); });
}

VerifyOutcome VerifyRegisters(TConfigDataUnit& image, const RegisterContents& expected) {
    VerifyOutcome outcome;
    for (const auto& [sub, bytes] : expected) {
        image.ReadRegisters(static_cast<uint8_t>(sub), static_cast<uint8_t>(sub));
        if (!DeviceAnswered(image)) {
            outcome.failedSubaddress = sub;
            break;
        }
        ++outcome.compared;
        const RegisterBytes held = image.GetRegister(sub);
        const std::vector<uint8_t> actual(held.begin(), held.begin() + image.GetRegisterSize(sub));
        if (actual == bytes) continue;
        RegisterDifference d;
        d.subaddress = sub;
        d.name = image.GetRegisterName(sub);
        d.inFirst = d.inSecond = true;
        d.first = bytes;
        d.second = actual;
        outcome.differences.push_back(std::move(d));
    }
    return outcome;
}

std::string LeftMutedText(const TConfigDataUnit& image, const LoadOutcome& outcome) {
    if (!outcome.leftMuted) return std::string();
    std::string bytes;
    for (uint32_t i = 0; i < image.GetRegisterSize(kChannelMuteSubaddress); ++i)
        bytes += (i ? " " : "") + ByteToHexPair(kAllChannelsMuted);
    return "every channel is left muted (0x" +
           ByteToHexPair(static_cast<uint8_t>(kChannelMuteSubaddress)) + " = " + bytes + ")";
}

std::vector<uint8_t> UnmuteBytes(const TConfigDataUnit& image, const LoadOutcome& outcome) {
    if (!outcome.fileMutes.empty()) return outcome.fileMutes;
    return std::vector<uint8_t>(image.GetRegisterSize(kChannelMuteSubaddress), kNoChannelsMuted);
}

}  // namespace vqm
