#pragma once

#include <vector>

class QWidget;

namespace vqm {
class TConfigDataUnit;
}

namespace vqm::gui {

// A control whose positions cannot stand for what the chip holds shows the nearest one;
// read-only refreshes leave the chip alone, so the control says so instead: a dashed amber
// frame and a tool tip naming the chip's bytes. `differing` lists the registers whose
// bytes the control does not show; an empty list takes the mark away and gives the
// control its own tool tip back.
void ShowChipMark(QWidget* control, const vqm::TConfigDataUnit& image,
                  const std::vector<int>& differing);

bool HasChipMark(const QWidget* control);

// The dynamic property the style sheet draws the mark from.
inline constexpr const char* kChipMarkProperty = "chipDiffers";

}  // namespace vqm::gui
