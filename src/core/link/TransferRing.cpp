#include "link/TransferRing.h"

namespace vqm {

bool TransferRecord::Succeeded() const {
    if (kind == Kind::ResetPulse) return result >= 0;
    return TransferSucceeded(result, status);
}

TransferRing::TransferRing(size_t capacity) : slots_(capacity == 0 ? 1 : capacity) {}

TransferRecord& TransferRing::Append() {
    TransferRecord& slot = slots_[static_cast<size_t>((next_ - 1) % slots_.size())];
    slot.sequence = next_++;
    if (Size() > slots_.size()) first_ = next_ - slots_.size();
    return slot;
}

}  // namespace vqm
