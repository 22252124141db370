#pragma once

class QWidget;

namespace vqm::gui {

// Makes owner's window the transient parent of a top-level window that has no parent
// widget: the window system keeps it with its owner (above it, on the owner's output;
// tiling Wayland compositors float it instead of tiling it) while nothing of the owner's
// style sheet cascades into it, as it would into a child widget. Does nothing without an
// owner. Call it before showing the window.
void TieToOwnerWindow(QWidget& window, QWidget* owner);

}  // namespace vqm::gui
