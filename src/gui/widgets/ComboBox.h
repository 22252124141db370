#pragma once

#include <functional>

class QComboBox;

namespace vqm::gui {

// Drop-down lists run their change handling only for the user's own choice or typing;
// selections set by the program run nothing. An editable list never adds typed text as an
// item, and Enter (on text handled while it was typed) runs nothing.
void ConnectUserChange(QComboBox* combo, const std::function<void()>& handler);

// The index of the item equal to the current text, or -1 (an editable list keeps its
// old index while the user types, so the text decides).
int ComboItemIndex(const QComboBox* combo);

// Makes a list editable as QComboBox::setEditable does, without building its popup list
// at once (setEditable does, to set the popup's scrolling): the popup is then built when
// the list first opens, with the same scrolling. Each popup is eight widgets, otherwise
// made, styled and polished at start whether the list is ever opened or not.
void MakeEditable(QComboBox* combo);

}  // namespace vqm::gui
