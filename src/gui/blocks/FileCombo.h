#pragma once

#include <QString>
#include <string>
#include <vector>

class IDialogs;
class QComboBox;
class QWidget;

// Rebuilds a panel's parameter-file list from the files of the current directory that
// match `pattern` (ignoring case, upper-cased, at most the list limit). With no file at
// all the user is told `emptyMessage` and the drop-down list keeps the items it had; in
// both cases its first item is selected, silently.
void FillParameterFileCombo(IDialogs& dialogs, QWidget* parent, std::vector<std::string>& list,
                   const char* pattern, const char* emptyMessage, QComboBox* combo);
