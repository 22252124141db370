#include "link/TransferRing.h"

namespace vqm {

bool TransferRecord::Succeeded() const {
    if (kind == Kind::ResetPulse) return result >= 0;
    return TransferSucceeded(result, status);
}

TransferRing::TransferRing(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {
    slots_.reserve(capacity_);
}

TransferRecord& TransferRing::Append() {
    // Until the first wrap the next slot is always the one past the end.
    if (slots_.size() < capacity_) slots_.emplace_back();
    TransferRecord& slot = slots_[static_cast<size_t>((next_ - 1) % capacity_)];
    slot.sequence = next_++;
    if (Size() > capacity_) first_ = next_ - capacity_;
    return slot;
}

}  // namespace vqm
