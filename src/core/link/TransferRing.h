#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/IPMBusTransport.h"

namespace vqm {

// The bytes one record keeps: the largest register the image can hold.
constexpr size_t kRecordedBytes = 52;

// One adapter call as the monitor saw it.
struct TransferRecord {
    enum class Kind : uint8_t { Write, Read, ResetPulse };

    uint64_t sequence = 0;   // 1 for the first call of the run; never reused
    int64_t startNs = 0;     // when the call began, since the recorder's epoch
    int64_t durationNs = 0;  // how long the adapter took
    Kind kind = Kind::Write;
    uint8_t addr7 = 0;
    uint8_t subaddress = 0;
    uint8_t storedBytes = 0;  // how many of bytes are meaningful
    int32_t count = 0;        // bytes asked for; more than storedBytes only past 52
    int32_t status = 0;       // the adapter's status out-argument
    int32_t retries = 0;      // times the adapter was busy and the call was tried again
    HResult result = kOk;
    std::array<uint8_t, kRecordedBytes> bytes{};  // written, or returned by a read

    // The link's own rule: a call that ran, with status 0 or 6.
    bool Succeeded() const;
};

// The last N adapter calls in memory allocated once: appending never allocates, the
// oldest record gives way to the newest. Sequences are continuous, so a reader that
// remembers the last sequence it saw knows what is new and what was overwritten.
class TransferRing {
public:
    static constexpr size_t kDefaultCapacity = 100000;

    explicit TransferRing(size_t capacity = kDefaultCapacity);

    size_t Capacity() const { return slots_.size(); }
    // Records currently held (at most the capacity).
    size_t Size() const { return static_cast<size_t>(next_ - first_); }
    // The oldest held sequence, and one past the newest; equal when empty.
    uint64_t FirstSequence() const { return first_; }
    uint64_t EndSequence() const { return next_; }
    bool Holds(uint64_t sequence) const { return sequence >= first_ && sequence < next_; }
    // Precondition: Holds(sequence).
    const TransferRecord& At(uint64_t sequence) const {
        return slots_[static_cast<size_t>((sequence - 1) % slots_.size())];
    }

    // A slot for the next record, its sequence already set; the caller fills the rest.
    TransferRecord& Append();
    // Forgets every held record; sequences go on from where they were.
    void Clear() { first_ = next_; }

private:
    std::vector<TransferRecord> slots_;
    uint64_t first_ = 1;
    uint64_t next_ = 1;
};

}  // namespace vqm
