#pragma once

#include <QString>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace vqm {
struct WriteSequence;
enum class ExportFormat;
}  // namespace vqm

namespace vqm::gui {

class IToolHost;

// Asks where to save a file of the given extension ("h", "csv", ...), with the program's
// own overwrite question, and lets write produce it. Returns a sentence for the message
// line saying what happened ("" when the dialog was cancelled or the answer was NO).
QString SaveExportFile(IToolHost& main, QWidget* parent, const QString& title,
                       const QString& extension,
                       const std::function<bool(const std::string& fileName)>& write,
                       const QString& what);

// Saves a write sequence in a format through SaveExportFile.
QString SaveWriteSequence(IToolHost& main, QWidget* parent, const vqm::WriteSequence& writes,
                          vqm::ExportFormat format);

// File > Export with one item per format: the whole configuration the image holds. The
// submenu goes into fileMenu before the item before.
void InstallFirmwareExportMenu(IToolHost& main, QMenu* fileMenu, QAction* before);

}  // namespace vqm::gui
