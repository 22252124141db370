#include "app/RateDependentList.h"

#include <utility>

namespace vqm::gui {

void RateDependentList::SetRebuild(Rebuild rebuild) {
    rebuild_ = std::move(rebuild);
    builtForHighRate_.reset();
}

bool RateDependentList::Refresh(bool eightChannels, bool highRate) {
    if (!rebuild_) return false;
    if (builtForHighRate_ == highRate) return false;
    builtForHighRate_ = highRate;
    rebuild_(eightChannels, highRate);
    return true;
}

}  // namespace vqm::gui
