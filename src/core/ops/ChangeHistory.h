#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "regimage/Configdataunit.h"
#include "regimage/RegisterChange.h"

namespace vqm {

// A register and the bytes to put in it.
using RegisterWrite = std::pair<int, std::vector<uint8_t>>;

// Writes registers through the image's normal send path, in order. With muteAround the
// channel mutes go on first and, after the other writes, come back as the list gives them
// (or as they were). Stops at the first write the device did not take; that register is
// left in the image as the device holds it. Gives the subaddresses the device took, in
// the order written, and their count as the writes; DeviceFailed names the write the
// device did not take (Refused without a link).
Result<std::vector<int>> WriteRegisters(TConfigDataUnit& image,
                                        const std::vector<RegisterWrite>& writes, bool muteAround);

// A design's registers under one cause, so the change history makes them one step: sent
// as WriteRegisters does when the image has a link (ending at the first write the device
// does not take), else stored in the image only, a configuration edited as a file. Gives
// how many were stored.
std::size_t StoreDesignWrites(TConfigDataUnit& image, const std::vector<RegisterWrite>& writes,
                              const ChangeCause& cause);

struct HistoryRegister {
    int subaddress = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
};

// One user action: every register it changed, each with the bytes before its first and
// after its last write.
struct HistoryStep {
    ChangeCause cause;
    std::vector<HistoryRegister> registers;
    uint64_t scope = 0;
    uint64_t event = 0;
    int64_t lastChangeMs = 0;
    // True when some register really ends up different.
    bool ChangesSomething() const;
};

// Undo and redo of what the device received. Listens to the image's change path. Changes
// under one cause scope are one step; panel changes coalesce into one step while they come
// within kCoalesceMs of each other and either stem from one input event or carry the same
// label (a track-bar drag, a held key, a wheel burst on one control).
class TChangeHistory {
public:
    static constexpr int64_t kCoalesceMs = 1000;
    // The oldest steps are forgotten beyond this many (a whole-file load holds a few
    // kilobytes).
    static constexpr size_t kMaxSteps = 500;
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    explicit TChangeHistory(TConfigDataUnit& image, Clock clock = {});
    ~TChangeHistory();
    TChangeHistory(const TChangeHistory&) = delete;
    TChangeHistory& operator=(const TChangeHistory&) = delete;

    // Oldest first; the step Undo takes is the last of UndoSteps, the one Redo takes the
    // last of RedoSteps.
    const std::vector<HistoryStep>& UndoSteps();
    const std::vector<HistoryStep>& RedoSteps();
    bool CanUndo() { return !UndoSteps().empty(); }
    bool CanRedo() { return !RedoSteps().empty(); }
    std::string UndoLabel();
    std::string RedoLabel();

    // Each writes the step's registers (muted around when more than one register is
    // involved). On a link failure it stops and fails as WriteRegisters does: the
    // registers the device took moved to the other list as a step of their own, the rest
    // stay where they were. Refused when there is no step to take.
    Status Undo();
    Status Redo();
    // Undoes (or redoes) until the given number of steps remain to undo; stops at a failure.
    Status GoTo(size_t undoCount);

    void Clear();
    // Which user input event (a key press, a click, a wheel turn) is being handled; panel
    // changes made while handling one event, or a run of them, join one step. 0 = unknown.
    void SetEventSource(std::function<uint64_t()> source) { eventSource_ = std::move(source); }
    // The next change starts a new step even if it could join the last one.
    void BreakCoalescing() { breakNext_ = true; }

private:
    void OnChange(const RegisterChange& change);
    void Prune();
    Status Replay(bool undo);

    TConfigDataUnit& image_;
    Clock clock_;
    std::function<uint64_t()> eventSource_;
    int observerId_;
    std::vector<HistoryStep> undo_;
    std::vector<HistoryStep> redo_;
    bool breakNext_ = false;
    // The channel mutes a replay that failed after muting meant to put back; the next
    // replay does.
    std::vector<uint8_t> muteToRestore_;
};

// Two stored states of every register a configuration file holds. Switching writes only
// the registers in which the device differs from the other snapshot.
class TSnapshots {
public:
    explicit TSnapshots(TConfigDataUnit& image) : image_(image) {}

    // which: 0 = A, 1 = B.
    void Store(int which);
    bool Has(int which) const { return !snapshots_[static_cast<size_t>(which)].empty(); }
    // The snapshot the device holds (-1 when none was stored or switched to).
    int Live() const { return live_; }
    // Registers in which the device's bytes differ from the snapshot's.
    std::vector<RegisterWrite> Differences(int which) const;
    // True when the snapshot was stored and every register holds its bytes (whoever
    // wrote them); Live() stays what was switched to even after changes made since.
    bool Holds(int which) const { return Has(which) && Differences(which).empty(); }
    // Switches to the other snapshot (to A when none is live). Gives the subaddresses
    // written; fails as WriteRegisters does, or Refused when the target was never stored.
    Result<std::vector<int>> Toggle(bool muteAround);
    // The snapshot as the text of a whole-configuration file.
    std::string ConfigText(int which) const;
    static char Letter(int which) { return which == 0 ? 'A' : 'B'; }

private:
    TConfigDataUnit& image_;
    std::array<std::vector<RegisterWrite>, 2> snapshots_;
    int live_ = -1;
};

}  // namespace vqm
