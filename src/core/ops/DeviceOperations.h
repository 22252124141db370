#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "regimage/ConfigDiff.h"

namespace vqm {

class TConfigDataUnit;

// The operations the program and vqm7740ctl both run on the chip, built on the register
// image and the block units (which hold the chip's constants). Whatever the caller shows
// of the outcome is the caller's business; the order of the writes is decided here. Each
// operation that can fail gives a Result: its status says whether it went through (and
// why not, in words to show), its value how far it got; none throws.

// Every channel muted, or every channel playing: the mute register stored and sent.
void MuteAllChannels(TConfigDataUnit& image);
void UnmuteAllChannels(TConfigDataUnit& image);

// Where a file's records land: a whole configuration at their own subaddresses, or a
// channel file at a base (blocks/ChannelFilePlacement gives the bases). A channel file's
// records are all stored before the first is sent, as its loader has always done.
struct LoadPlacement {
    bool channel = false;
    int base = 0;
};

struct LoadRules {
    // Mute every channel first and end with the file's own channel mutes, or with the
    // unmute when it has none: nothing plays half-configured, and the file's mutes are not
    // undone by the unmute.
    bool muted = true;
    // End at the first write the device did not take (vqm7740ctl). Otherwise every record
    // is tried and the link reports each failure itself (the program's status field).
    bool stopAtFailure = false;
    // Runs after the records, while every channel is still muted (the main window shows
    // the new routing before anything plays through it).
    std::function<void()> beforeUnmute;
};

// How far a load got; its status (see the loads below) says whether it went through.
struct LoadOutcome {
    std::vector<int> sent;           // the file's records sent (tried, when not stopping at
                                     // failures), in order; its mutes last
    int failedSubaddress = -1;       // the write the device did not take, when stopping
    bool leftMuted = false;          // stopped after the mute went through: all stay muted
    std::vector<uint8_t> fileMutes;  // the file's own channel mutes (held back when muted)
};

// Loads the records of a configuration or channel file's text into the image and sends
// them by the rules. The status counts every register write tried, the mute and unmute
// too. It fails (DeviceFailed) at the first write the device did not take when stopping
// there, and (Interrupted) when an exception ends the load, beforeUnmute's included: the
// channels then stay muted and the message says so.
Result<LoadOutcome> LoadConfiguration(TConfigDataUnit& image, const std::string& content,
                                      const LoadPlacement& placement, const LoadRules& rules);
// The same for a file by name, the load labelled with it for undo. The mute goes out
// before the file is read; a file that cannot be read sends nothing else but the unmute,
// and the status is Unreadable: "cannot read <file>: <reason>".
Result<LoadOutcome> LoadConfigurationFile(TConfigDataUnit& image, const std::string& fileName,
                                          const LoadPlacement& placement, const LoadRules& rules);

// The bass-management preset the configurations list's text names (blocks/Bassmanunit),
// from the program's start directory (a name whose case differs on disk is found all the
// same): a muted load labelled as a preset, beforeUnmute between the records and the end
// of the mute.
Result<LoadOutcome> LoadBassManPreset(TConfigDataUnit& image, const std::string& directory,
                                      const std::string& listText,
                                      const std::function<void()>& beforeUnmute = {});

// A compression parameter file as the compression panel loads it: muted, every record
// stored then sent with T, K and O in the compressor of the channel list's item
// (blocks/Compressionunit), then that compressor's control word as the image holds it,
// then the end of the mute. A file that cannot be read still sends the control word.
Result<LoadOutcome> LoadCompressorFile(TConfigDataUnit& image, const std::string& path,
                                       int channelItem);

struct VerifyOutcome {
    size_t compared = 0;                          // registers read and compared
    int failedSubaddress = -1;                    // the read the device did not answer
    std::vector<RegisterDifference> differences;  // by subaddress, up to the failure
};

// Reads each register the contents name from the device, in subaddress order, and compares
// it with the bytes expected; the first read the device does not answer ends the check
// (DeviceFailed). The image then holds what was read. Differences are no failure.
Result<VerifyOutcome> VerifyRegisters(TConfigDataUnit& image, const RegisterContents& expected);

// What a load that stopped after the mute leaves: "every channel is left muted (0x0f = ff)",
// empty when the channels were not left muted.
std::string LeftMutedText(const TConfigDataUnit& image, const LoadOutcome& outcome);
// The bytes that end the mute as the load would have: the file's mutes, else all playing.
std::vector<uint8_t> UnmuteBytes(const TConfigDataUnit& image, const LoadOutcome& outcome);

}  // namespace vqm
