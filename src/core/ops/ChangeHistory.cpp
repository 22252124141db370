/*
 * Sends register writes to the device, records the resulting changes as undo and redo steps, and
 * switches between two stored snapshots. Undo, redo and snapshot switches pass through
 * WriteRegisters, which stops at the first refusal and reports which registers were taken. The
 * image reports changes to TChangeHistory::OnChange, which groups them by scope or by closeness in
 * time; Replay moves steps between the two stacks and relies on the reported list to split a step
 * that went through only partly. The cause set around a write decides whether it is recorded, so
 * it must be in place before the first send.
 */
#include "ops/ChangeHistory.h"

#include <algorithm>
#include <chrono>

#include "blocks/Volumeunit.h"
#include "coeff/Conversions.h"

namespace vqm {

namespace {

// GetRegister's container can be longer than the register, so it is cut to the register's size;
// otherwise comparisons with stored bytes would include the excess.
std::vector<uint8_t> ImageBytes(const TConfigDataUnit& image, int subaddress) {
    const RegisterBytes bytes = image.GetRegister(subaddress);
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + image.GetRegisterSize(subaddress));
}

// Sends one register; false when the device did not take it (the image then keeps what
// the device holds).
bool SendOne(TConfigDataUnit& image, int subaddress, const std::vector<uint8_t>& bytes) {
    // The image is set first because SendRegister is given only the address. Success is judged
    // from the link state after the send, and on failure the image is set back to the device's
    // bytes.
    image.SetRegister(subaddress, bytes);
    image.SendRegister(subaddress);
    if (image.Link() != nullptr && image.Link()->I2cOk()) return true;
    image.SetRegister(subaddress, image.DeviceBytes(subaddress));
    return false;
}

}  // namespace

std::size_t StoreDesignWrites(TConfigDataUnit& image, const std::vector<RegisterWrite>& writes,
                              const ChangeCause& cause) {
    if (writes.empty()) return 0;
    TConfigDataUnit::CauseScope scope(image, cause);
    // With a link the result counts the writes the device took before any refusal; without one it
    // counts those for which SetRegister returned non-zero.
    if (image.Link() != nullptr) return WriteRegisters(image, writes, false)->size();
    std::size_t stored = 0;
    for (const RegisterWrite& w : writes)
        if (image.SetRegister(w.first, w.second) != 0) ++stored;
    return stored;
}

// With muteAround the mute register is written first and last, and a mute write in the list is
// held back until the end. For the list A, mute, B the device gets all-muted, A, B, then the
// listed mute, and the result lists A, B, mute. A refusal returns at once, without the closing
// mute write, so the channels can stay muted; Replay keeps track of that case.
Result<std::vector<int>> WriteRegisters(TConfigDataUnit& image,
                                        const std::vector<RegisterWrite>& writes, bool muteAround) {
    std::vector<int> written;
    if (image.Link() == nullptr) return Status::Failure(ErrorCode::Refused, "no device link");
    auto refused = [&written](int subaddress) {
        return Result<std::vector<int>>(
            Status::Failure(ErrorCode::DeviceFailed,
                            "the device did not take the write of 0x" +
                                ByteToHexPair(static_cast<uint8_t>(subaddress)),
                            written.size()),
            written);
    };
    // Read before anything is sent, since the opening mute overwrites the image's copy. If the
    // list names the mute register several times, its last entry wins.
    std::vector<uint8_t> muteTarget = ImageBytes(image, kChannelMuteSubaddress);
    bool muteListed = false;
    for (const RegisterWrite& w : writes) {
        if (w.first == kChannelMuteSubaddress) {
            muteTarget = w.second;
            muteListed = true;
        }
    }
    if (muteAround &&
        !SendOne(image, kChannelMuteSubaddress,
                 std::vector<uint8_t>(image.GetRegisterSize(kChannelMuteSubaddress),
                                      kAllChannelsMuted)))
        return refused(kChannelMuteSubaddress);
    for (const RegisterWrite& w : writes) {
        // Sending it here would end the muting while other registers are still to be written.
        if (muteAround && w.first == kChannelMuteSubaddress) continue;
        if (!SendOne(image, w.first, w.second)) return refused(w.first);
        written.push_back(w.first);
    }
    if (muteAround) {
        if (!SendOne(image, kChannelMuteSubaddress, muteTarget))
            return refused(kChannelMuteSubaddress);
        // Reported only when the caller listed it; muting done purely as a wrapper is not part of
        // the caller's writes.
        if (muteListed) written.push_back(kChannelMuteSubaddress);
    }
    // Taken before the call because the order in which arguments are evaluated is not fixed, and
    // the vector may already have been moved from.
    const size_t count = written.size();
    return Result<std::vector<int>>(Status::Done(count), std::move(written));
}

bool HistoryStep::ChangesSomething() const {
    return std::any_of(registers.begin(), registers.end(),
                       [](const HistoryRegister& r) { return r.before != r.after; });
}

TChangeHistory::TChangeHistory(TConfigDataUnit& image, Clock clock)
    : image_(image), clock_(std::move(clock)) {
    if (!clock_) {
        // A steady clock, so setting the system time cannot stretch or shrink the interval that
        // joins control changes.
        clock_ = [] {
            using namespace std::chrono;
            return static_cast<int64_t>(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
    // The callback holds this, so the destructor has to remove it, and the image must still exist
    // at that point.
    observerId_ = image_.AddChangeObserver([this](const RegisterChange& c) { OnChange(c); });
}

TChangeHistory::~TChangeHistory() { image_.RemoveChangeObserver(observerId_); }

// A change joins the newest step when it has the same scope, or when it continues a burst of
// control changes; otherwise it opens a new step. Any change recorded here empties the redo stack.
void TChangeHistory::OnChange(const RegisterChange& change) {
    // Undo and redo move through the history; they do not add to it. A read sent nothing
    // to take back.
    if (change.cause.kind == ChangeKind::Undo || change.cause.kind == ChangeKind::Redo ||
        change.cause.kind == ChangeKind::DeviceRead)
        return;
    const int64_t now = clock_();
    HistoryStep* step = undo_.empty() ? nullptr : &undo_.back();
    const bool sameScope = step != nullptr && step->scope == change.scope;
    const uint64_t event = eventSource_ ? eventSource_() : 0;
    // A burst needs the same label or the same non-zero event, and at most kCoalesceMs since the
    // step's last change. The interval runs from the latest change, not the first, so a long
    // slider drag stays one step as long as no pause exceeds the limit. breakNext_ stops this
    // joining but not the joining by scope.
    const bool burst = step != nullptr && !breakNext_ && change.cause.kind == ChangeKind::Control &&
                       step->cause.kind == ChangeKind::Control &&
                       (step->cause.label == change.cause.label || (event != 0 && step->event == event)) &&
                       now - step->lastChangeMs <= kCoalesceMs;
    breakNext_ = false;
    if (!sameScope && !burst) {
        // Sending what the device already holds, outside a larger action, is no step.
        if (change.before == change.after) return;
        // At the limit the oldest step is lost. The erase and the push can both move the elements,
        // so the step pointer is fetched again afterwards.
        if (undo_.size() >= kMaxSteps) undo_.erase(undo_.begin());
        undo_.push_back({change.cause, {}, change.scope, event, now});
        step = &undo_.back();
    }
    redo_.clear();
    step->lastChangeMs = now;
    // The step takes on the newest scope, so later writes of the same action still join a step
    // that was reached through a burst.
    step->scope = change.scope;
    // One entry per register, keeping the first before and the latest after: 1 to 2 to 3 is held
    // as 1 to 3. A return to 1 leaves before equal to after, which Prune can then discard.
    for (HistoryRegister& r : step->registers) {
        if (r.subaddress == change.subaddress) {
            r.after = change.after;
            return;
        }
    }
    step->registers.push_back({change.subaddress, change.before, change.after});
}

// Merging can leave a step with no net effect; removing it here keeps an undo from appearing to do
// nothing.
void TChangeHistory::Prune() {
    const auto empty = [](const HistoryStep& s) { return !s.ChangesSomething(); };
    undo_.erase(std::remove_if(undo_.begin(), undo_.end(), empty), undo_.end());
    redo_.erase(std::remove_if(redo_.begin(), redo_.end(), empty), redo_.end());
}

const std::vector<HistoryStep>& TChangeHistory::UndoSteps() {
    Prune();
    return undo_;
}

const std::vector<HistoryStep>& TChangeHistory::RedoSteps() {
    Prune();
    return redo_;
}

std::string TChangeHistory::UndoLabel() { return CanUndo() ? undo_.back().cause.label : std::string(); }

std::string TChangeHistory::RedoLabel() { return CanRedo() ? redo_.back().cause.label : std::string(); }

Status TChangeHistory::Undo() { return Replay(true); }

Status TChangeHistory::Redo() { return Replay(false); }

// Takes the top step off one stack, writes its before or after bytes, and puts it on the other
// stack. After a refusal the step is divided between the two stacks, so a further call carries on
// with the remainder.
Status TChangeHistory::Replay(bool undo) {
    Prune();
    std::vector<HistoryStep>& from = undo ? undo_ : redo_;
    std::vector<HistoryStep>& to = undo ? redo_ : undo_;
    if (from.empty())
        return Status::Failure(ErrorCode::Refused, undo ? "nothing to undo" : "nothing to redo");
    HistoryStep step = from.back();
    from.pop_back();

    // Undo writes the registers back in the reverse order of their changes.
    std::vector<RegisterWrite> writes;
    std::vector<HistoryRegister> ordered = step.registers;
    if (undo) std::reverse(ordered.begin(), ordered.end());
    size_t changing = 0;
    bool muteListed = false;
    for (const HistoryRegister& r : ordered) {
        // Registers that ended where they began need no write; they also do not count towards
        // muting.
        if (r.before == r.after) continue;
        writes.emplace_back(r.subaddress, undo ? r.before : r.after);
        // Muting is used when more than one register besides the mute register changes. Two
        // biquads give 2 and are muted around; one biquad plus the mute register gives 1 and is
        // not.
        if (r.subaddress != kChannelMuteSubaddress) ++changing;
        muteListed = muteListed || r.subaddress == kChannelMuteSubaddress;
    }
    // A mute left over from an earlier failed replay is cleared by this extra write, unless the
    // step sets the mute register itself.
    if (!muteToRestore_.empty() && !muteListed) writes.emplace_back(kChannelMuteSubaddress, muteToRestore_);
    // Compared with the device's bytes after a failure, to tell whether the replay left the
    // channels muted and which bytes bring them back.
    const std::vector<uint8_t> muteBefore = image_.DeviceBytes(kChannelMuteSubaddress);
    Result<std::vector<int>> replayed;
    {
        TConfigDataUnit::CauseScope scope(
            image_, {undo ? ChangeKind::Undo : ChangeKind::Redo, step.cause.label});
        replayed = WriteRegisters(image_, writes, changing > 1);
    }
    const std::vector<int>& written = replayed.value();
    // The next control change must open its own step rather than merge into whichever step is now
    // on top.
    breakNext_ = true;
    if (replayed) {
        muteToRestore_.clear();
        to.push_back(step);
        return replayed.status();
    }
    // Muted by this replay and not put back: the next replay unmutes as intended.
    if (!muteListed && muteToRestore_.empty() &&
        image_.DeviceBytes(kChannelMuteSubaddress) != muteBefore)
        muteToRestore_ = muteBefore;
    // What the device took moves across as a step of its own; the rest stays.
    HistoryStep done = step;
    // Undoing changes to A, B, C writes C, B, A. If B is refused, C moves to the redo stack while
    // A and B stay on the undo stack.
    done.registers.clear();
    HistoryStep rest = step;
    rest.registers.clear();
    for (const HistoryRegister& r : step.registers) {
        const bool took = std::find(written.begin(), written.end(), r.subaddress) != written.end();
        (took ? done : rest).registers.push_back(r);
    }
    // Registers without a net change were never written and so land in rest; if nothing else is
    // there, it is dropped.
    if (rest.ChangesSomething()) from.push_back(rest);
    if (done.ChangesSomething()) to.push_back(done);
    return replayed.status();
}

// With 5 steps to undo and 2 to redo, a target of 3 undoes two, while a target of 9 redoes two and
// ends at 7 with success. The first failure ends the walk, leaving the history where it got to.
Status TChangeHistory::GoTo(size_t undoCount) {
    while (UndoSteps().size() > undoCount)
        if (Status undone = Undo(); !undone) return undone;
    while (UndoSteps().size() < undoCount && CanRedo())
        if (Status redone = Redo(); !redone) return redone;
    return Status();
}

void TChangeHistory::Clear() {
    // The remembered mute bytes go too, so a later replay will not write them.
    muteToRestore_.clear();
    undo_.clear();
    redo_.clear();
    breakNext_ = true;
}

// --- A/B snapshots ----------------------------------------------------------------------

void TSnapshots::Store(int which) {
    std::vector<RegisterWrite>& snap = snapshots_[static_cast<size_t>(which)];
    snap.clear();
    // The bytes come from the image, not from a read of the device, and cover only the registers
    // on the saved list.
    for (int sub : image_.SavedRegisterList()) snap.emplace_back(sub, ImageBytes(image_, sub));
    live_ = which;
}

std::vector<RegisterWrite> TSnapshots::Differences(int which) const {
    std::vector<RegisterWrite> diff;
    for (const RegisterWrite& w : snapshots_[static_cast<size_t>(which)])
        if (ImageBytes(image_, w.first) != w.second) diff.push_back(w);
    return diff;
}

Result<std::vector<int>> TSnapshots::Toggle(bool muteAround) {
    // From snapshot 0 the target is 1; from 1, or from the -1 set after a failure, it is 0.
    const int target = live_ == 0 ? 1 : 0;
    if (!Has(target))
        return Status::Failure(ErrorCode::Refused,
                               std::string("snapshot ") + Letter(target) + " was never stored");
    // Only registers that differ from the image are sent, and with no differences the muting is
    // skipped as well.
    const std::vector<RegisterWrite> diff = Differences(target);
    Result<std::vector<int>> written;
    {
        TConfigDataUnit::CauseScope scope(
            image_, {ChangeKind::Snapshot, std::string("switch to ") + Letter(target)});
        written = WriteRegisters(image_, diff, muteAround && !diff.empty());
    }
    // After a failure the device holds a mix of both.
    live_ = written ? target : -1;
    return written;
}

std::string TSnapshots::ConfigText(int which) const {
    // The text is produced from a scratch unit with the same slots and names, so the live image is
    // neither changed nor sent.
    TConfigDataUnit copy(nullptr);
    for (int i = 0; i < kSlotCount; ++i) {
        const CElements& slot = image_.Slot(i);
        copy.SetSlot(i, slot.Subaddress, slot.ByteCount);
        copy.SetRegisterName(slot.Subaddress, slot.Name);
    }
    for (const RegisterWrite& w : snapshots_[static_cast<size_t>(which)]) copy.SetRegister(w.first, w.second);
    return copy.SavedRegistersText();
}

}  // namespace vqm
