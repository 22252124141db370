#pragma once

#include <functional>
#include <optional>

namespace vqm::gui {

// A channel list whose items name the DAP channels the sample rate leaves in use (the
// compression and equaliser channel lists). Rebuilding such a list selects its first
// item again, which runs the list's selection handling and reloads its panel, so the
// channel-mode refresh rebuilds it only when the rate mode really changed: on the first
// refresh, and afterwards only when the high-rate flag differs from the one the list was
// last built for. A change of the channel count alone leaves it as it is.
//
// The main window keeps one of these per list, so the remembered flag lives for the
// whole run; the panel that owns the list plugs its rebuild in when it is built.
class RateDependentList {
  public:
    // Clears the items, adds the ones of this mode and selects item 0.
    using Rebuild = std::function<void(bool eightChannels, bool highRate)>;

    // A newly plugged rebuild always runs on the next refresh.
    void SetRebuild(Rebuild rebuild);
    // Rebuilds when due (nothing is plugged in: never); true when it rebuilt.
    bool Refresh(bool eightChannels, bool highRate);

  private:
    Rebuild rebuild_;
    std::optional<bool> builtForHighRate_;
};

}  // namespace vqm::gui
