#pragma once

#include <QList>

class QWidget;

// Keyboard focus in a panel follows what the user sees: Tab moves through its controls in
// reading order (rows from top to bottom, each row from left to right).

namespace vqm::gui {

// The controls of container that take focus by Tab and are shown, in reading order. Two
// controls share a row when their vertical centres lie within half the smaller one's
// height of each other.
QList<QWidget*> FocusableInReadingOrder(QWidget* container);

// Chains those controls with QWidget::setTabOrder (again after a panel shows other
// controls); the focus stays where it is.
void OrderFocus(QWidget* container);

// Chains them and gives the first one the focus.
// Returns that control, or nullptr when the container has none.
QWidget* OrderFocusAndEnter(QWidget* container);

}  // namespace vqm::gui
