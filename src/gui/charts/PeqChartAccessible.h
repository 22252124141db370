#pragma once

// What a screen reader finds in the Parametric EQ chart: the chart, and under it one
// slider per handle. A handle's value is its frequency; its text also gives the level.
// Moving a handle through this interface is the same as an arrow key on it.

namespace vqm::gui {

// Makes Qt's accessibility layer use these interfaces for every PeqChart (once).
void InstallPeqChartAccessibility();

}  // namespace vqm::gui
