#pragma once

#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace vqm::gui {

class IDialogs;

// A panel's parameter-file list, rebuilt from the files of the current directory that
// match `pattern` (ignoring case, upper-cased, at most the list limit), in two halves.
// First the directory is read into `list`; with no file at all the user is told
// `emptyMessage`, and the result is false.
bool ScanParameterFiles(IDialogs& dialogs, QWidget* parent, std::vector<std::string>& list,
                        const char* pattern, const char* emptyMessage);
// Then the drop-down list shows what the read found; after a read that found nothing it
// keeps the items it had. In both cases its first item is selected, silently.
void ShowParameterFiles(const std::vector<std::string>& list, bool found, QComboBox* combo);

}  // namespace vqm::gui
