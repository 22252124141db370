/*
 * Loads configuration, preset and compressor files into the chip through the register image, and
 * checks registers against expected bytes. The loads all end in RunLoad, which mutes, reads the
 * text, sends the records, runs an optional extra step and then ends the mute. A LoadRun counts
 * the writes and notes a refused one in the LoadOutcome, which the later steps consult before they
 * send more. The outcome is returned on failure too, so a caller can tell how far the load got and
 * whether the channels stayed muted.
 */
#include "ops/DeviceOperations.h"

#include <exception>
#include <filesystem>

#include "blocks/Bassmanunit.h"
#include "blocks/Compressionunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/Conversions.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/FileList.h"

namespace vqm {

namespace {

// Whether the last transfer went through: the link is up and the device acknowledged.
bool DeviceAnswered(const TConfigDataUnit& image) {
    // The link reports on its latest transfer, so this has to be asked straight after the write or
    // read in question. An image without a link counts as no answer: a load that stops at failures
    // then ends at its first write.
    const IRegisterLink* link = image.Link();
    return link != nullptr && link->UsbConnected() && link->I2cOk();
}

std::string SubaddressText(int subaddress) {
    return "0x" + ByteToHexPair(static_cast<uint8_t>(subaddress));
}

// One load's writes: each is counted, and with stopAtFailure the first the device did not
// take ends the load.
class LoadRun {
  public:
    // Keeps references only, so the image, the rules and the outcome must outlive the run.
    LoadRun(TConfigDataUnit& image, const LoadRules& rules, LoadOutcome& outcome)
        : image_(image), rules_(rules), outcome_(outcome) {}

    // Counts a write just sent; false ends the load.
    bool Took(int subaddress) {
        // Counted before the check, so a write the device refused is in the total as well.
        ++writes_;
        // Without stopAtFailure the link is not asked at all: the result is true for every write
        // and failedSubaddress keeps its -1, which lets the rest of the load go on.
        if (!rules_.stopAtFailure || DeviceAnswered(image_)) return true;
        outcome_.failedSubaddress = subaddress;
        return false;
    }
    bool MuteAll() {
        SetAllChannelMutes(image_, kAllChannelsMuted);
        return Took(kChannelMuteSubaddress);
    }
    size_t Writes() const { return writes_; }

  private:
    TConfigDataUnit& image_;
    const LoadRules& rules_;
    LoadOutcome& outcome_;
    size_t writes_ = 0;
};

// The file's records; the mute has gone out before them when muted.
void LoadRecords(TConfigDataUnit& image, const std::string& content, const LoadPlacement& placement,
                 const LoadRules& rules, LoadRun& run, LoadOutcome& outcome) {
    // With a muted load the mute register's subaddress is passed along, so the file's own mutes
    // come back here instead of being sent among the records; -1 holds nothing back. The callback
    // runs after each record sent. A refused record ends the load before it reaches the sent list,
    // though it is counted.
    outcome.fileMutes =
        image.LoadRecordsText(content, placement.channel, placement.base,
                              rules.muted ? kChannelMuteSubaddress : -1, [&](int subaddress) {
                                  if (!run.Took(subaddress)) return false;
                                  outcome.sent.push_back(subaddress);
                                  return true;
                              });
}

// Ends the mute with the file's own mutes or a plain unmute. leftMuted is cleared last, once the
// write has been accepted, so an exception from beforeUnmute or a refused write leaves it true and
// the caller's message says the channels are still muted.
void EndMute(TConfigDataUnit& image, const LoadRules& rules, LoadRun& run, LoadOutcome& outcome) {
    if (!rules.muted) return;
    if (rules.beforeUnmute) rules.beforeUnmute();
    EndMutedLoad(image, outcome.fileMutes);
    if (!run.Took(kChannelMuteSubaddress)) return;
    // The file's mutes count among its records; a plain unmute does not.
    if (!outcome.fileMutes.empty()) outcome.sent.push_back(kChannelMuteSubaddress);
    outcome.leftMuted = false;
}

// What ended a load part way, with the channels' state when they were left muted.
Status Stopped(const TConfigDataUnit& image, const LoadOutcome& outcome, size_t writes,
               ErrorCode code, const std::string& why) {
    // Empty unless the load's mute is still in force, in which case the reason is followed by a
    // semicolon and the state of the channels.
    const std::string muted = LeftMutedText(image, outcome);
    return Status::Failure(code, muted.empty() ? why : why + "; " + muted, writes);
}

// read gives the file's text; a file it cannot give sends nothing but the mute's end.
// afterRecords runs after the records (read or not), before the end of the mute.
Result<LoadOutcome> RunLoad(TConfigDataUnit& image, const LoadPlacement& placement,
                            const LoadRules& rules,
                            const std::function<Result<std::string>()>& read,
                            const std::function<void(LoadRun&)>& afterRecords = {}) {
    // Declared outside the try block so that the handlers below can still report what was sent.
    LoadOutcome outcome;
    LoadRun run(image, rules, outcome);
    Status readStatus;
    // Nothing thrown inside (a caller's beforeUnmute, a failed allocation) leaves the
    // library: the load ends there, and says so.
    try {
        if (rules.muted) {
            // leftMuted is still false here, so a refused first mute is reported without claiming
            // that the channels are muted.
            if (!run.MuteAll()) {
                return Result<LoadOutcome>(
                    Status::Failure(ErrorCode::DeviceFailed,
                                    "the device did not take the write of " +
                                        SubaddressText(outcome.failedSubaddress),
                                    run.Writes()),
                    outcome);
            }
            // Muted from here until the end of the mute has gone out.
            outcome.leftMuted = true;
        }
        Result<std::string> content = read();
        if (content.ok()) {
            LoadRecords(image, content.value(), placement, rules, run, outcome);
        } else {
            // Kept for later instead of returned at once: the channels are muted by now, and the
            // extra step and the unmute still have to run.
            readStatus = content.status();
        }
        // After a refused write neither this step nor the end of the mute is sent, so the channels
        // stay muted over a half-loaded configuration.
        if (outcome.failedSubaddress < 0 && afterRecords) afterRecords(run);
        if (outcome.failedSubaddress < 0) EndMute(image, rules, run, outcome);
    } catch (const std::exception& e) {
        return Result<LoadOutcome>(
            Stopped(image, outcome, run.Writes(), ErrorCode::Interrupted, e.what()), outcome);
    } catch (...) {
        return Result<LoadOutcome>(
            Stopped(image, outcome, run.Writes(), ErrorCode::Interrupted, "an unexpected error"),
            outcome);
    }
    // Tested before the read error, so when the file was unreadable and a later write was refused
    // too, the device failure is the one reported.
    if (outcome.failedSubaddress >= 0) {
        return Result<LoadOutcome>(Stopped(image, outcome, run.Writes(), ErrorCode::DeviceFailed,
                                           "the device did not take the write of " +
                                               SubaddressText(outcome.failedSubaddress)),
                                   outcome);
    }
    if (!readStatus.ok()) {
        return Result<LoadOutcome>(
            Status::Failure(ErrorCode::Unreadable, "cannot read " + readStatus.message(),
                            run.Writes()),
            outcome);
    }
    return Result<LoadOutcome>(Status::Done(run.Writes()), outcome);
}

}  // namespace

void MuteAllChannels(TConfigDataUnit& image) { SetAllChannelMutes(image, kAllChannelsMuted); }

void UnmuteAllChannels(TConfigDataUnit& image) { SetAllChannelMutes(image, kNoChannelsMuted); }

Result<LoadOutcome> LoadConfiguration(TConfigDataUnit& image, const std::string& content,
                                      const LoadPlacement& placement, const LoadRules& rules) {
    // Capturing by reference is enough, since RunLoad calls the reader before it returns.
    return RunLoad(image, placement, rules, [&content] { return Result<std::string>(content); });
}

Result<LoadOutcome> LoadConfigurationFile(TConfigDataUnit& image, const std::string& fileName,
                                          const LoadPlacement& placement, const LoadRules& rules) {
    // The scope lasts until the return, so every write of the load, mute and unmute included,
    // falls under this one cause.
    TConfigDataUnit::CauseScope scope(image, {ChangeKind::FileLoad, LoadLabel(fileName)});
    return RunLoad(image, placement, rules, [&fileName] { return ReadTextFile(fileName); });
}

Result<LoadOutcome> LoadBassManPreset(TConfigDataUnit& image, const std::string& directory,
                                      const std::string& listText,
                                      const std::function<void()>& beforeUnmute) {
    // The presets are looked up beside the program, not in whatever directory happens to
    // be current.
    const std::string path = ResolveListedFile(
        (std::filesystem::path(directory) / TBassMan::PresetFileOfText(listText)).string());
    TConfigDataUnit::CauseScope scope(image, {ChangeKind::Preset, LoadLabel(path)});
    // The defaults hold: the load is muted and does not stop at a write the device refuses.
    LoadRules rules;
    rules.beforeUnmute = beforeUnmute;
    return LoadConfigurationFile(image, path, LoadPlacement{}, rules);
}

Result<LoadOutcome> LoadCompressorFile(TConfigDataUnit& image, const std::string& path,
                                       int channelItem) {
    // Supplies both the base where the file's records land and the control register sent after
    // them.
    const Compressor& compressor = TCompression::SelectedCompressor(channelItem);
    TConfigDataUnit::CauseScope scope(image, {ChangeKind::Preset, LoadLabel(path)});
    LoadRules rules;
    return RunLoad(
        image, LoadPlacement{true, compressor.fileBase}, rules,
        [&path] { return ReadTextFile(path); },
        [&image, &compressor](LoadRun& run) {
            // Sends the control word the image holds at this point, after the records and before
            // the unmute. It adds to the write count but not to the sent list, which is for the
            // file's records. Took's result can be dropped because these rules do not stop at
            // failures.
            image.SendRegister(compressor.control);
            run.Took(compressor.control);
        });
}

Result<VerifyOutcome> VerifyRegisters(TConfigDataUnit& image, const RegisterContents& expected) {
    VerifyOutcome outcome;
    for (const auto& [sub, bytes] : expected) {
        // One register per read, so that a missing answer can be pinned to its subaddress.
        image.ReadRegisters(static_cast<uint8_t>(sub), static_cast<uint8_t>(sub));
        if (!DeviceAnswered(image)) {
            outcome.failedSubaddress = sub;
            return Result<VerifyOutcome>(
                Status::Failure(ErrorCode::DeviceFailed,
                                "the device did not answer the read of " + SubaddressText(sub)),
                std::move(outcome));
        }
        ++outcome.compared;
        // The read has just replaced the image's copy, so this is what the device holds. The
        // buffer can be longer than the register and is cut to the register's size; expected bytes
        // of another length therefore count as a difference.
        const RegisterBytes held = image.GetRegister(sub);
        const std::vector<uint8_t> actual(held.begin(), held.begin() + image.GetRegisterSize(sub));
        if (actual == bytes) continue;
        RegisterDifference d;
        d.subaddress = sub;
        d.name = image.GetRegisterName(sub);
        // Both sides have the register; first is the expected value and second the one read from
        // the device.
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
    // One byte per byte of the mute register, separated by spaces: a size of 1 gives "ff", a size
    // of 2 would give "ff ff".
    for (uint32_t i = 0; i < image.GetRegisterSize(kChannelMuteSubaddress); ++i)
        bytes += (i ? " " : "") + ByteToHexPair(kAllChannelsMuted);
    return "every channel is left muted (0x" +
           ByteToHexPair(static_cast<uint8_t>(kChannelMuteSubaddress)) + " = " + bytes + ")";
}

std::vector<uint8_t> UnmuteBytes(const TConfigDataUnit& image, const LoadOutcome& outcome) {
    // Empty means the file had no mutes of its own, the same test EndMute uses.
    if (!outcome.fileMutes.empty()) return outcome.fileMutes;
    return std::vector<uint8_t>(image.GetRegisterSize(kChannelMuteSubaddress), kNoChannelsMuted);
}

}  // namespace vqm
