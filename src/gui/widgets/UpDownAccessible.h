#pragma once

// What a screen reader finds in an UpDown: a spin box with the position as its value,
// named by its accessible name or the label whose buddy it is, that can be stepped
// (increase/decrease) as a click on an arrow does.

namespace vqm::gui {

// Makes Qt's accessibility layer use this interface for every UpDown (once).
void InstallUpDownAccessibility();

}  // namespace vqm::gui
