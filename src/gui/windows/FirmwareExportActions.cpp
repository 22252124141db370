/*
 * Adds an Export submenu to a file menu and writes the register image out in the format picked
 * there. A menu action first collects the register writes, then SaveWriteSequence supplies the
 * title, extension and writer for the format, and SaveExportFile handles the dialog and the
 * overwrite question. The outcome travels back as a message string, which the action shows.
 */
#include "windows/FirmwareExportActions.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "app/Seams.h"
#include "app/ToolHost.h"
#include "dialogs/Fileexistsunit.h"
#include "ops/FirmwareExport.h"
#include "regimage/Configdataunit.h"

namespace vqm::gui {

// An empty return means the user backed out, either in the dialog or at the overwrite question,
// and nothing was written. Success and a failed write both return a message. An extension of
// "json" gives the pattern "*.json" and the default extension "JSON".
QString SaveExportFile(IToolHost& main, QWidget* parent, const QString& title,
                       const QString& extension,
                       const std::function<bool(const std::string& fileName)>& write,
                       const QString& what) {
    FileDialogState state;
    state.defaultExt = extension.toUpper();
    state.fileName = "*." + extension;
    state.title = title;
    if (!main.Dialogs().ExecuteSave(parent, state)) return QString();
    const QString name = state.fileName;
    // Without an overwrite form the question is skipped and the file is written directly.
    if (main.FileExistsForm() && !main.FileExistsForm()->ConfirmOverwrite(name)) return QString();
    const QString shortName = QFileInfo(name).fileName();
    if (!write(name.toStdString())) return QStringLiteral("Could not write %1").arg(shortName);
    return QStringLiteral("%1 saved to %2").arg(what, shortName);
}

QString SaveWriteSequence(IToolHost& main, QWidget* parent, const vqm::WriteSequence& writes,
                          vqm::ExportFormat format) {
    const QString title = QStringLiteral("Export as %1").arg(vqm::ExportFormatTitle(format));
    // The writer may capture by reference because it is called before SaveExportFile returns.
    return SaveExportFile(
        main, parent, title, QString::fromLatin1(vqm::ExportExtension(format)),
        [&](const std::string& file) { return vqm::WriteExportFile(file, writes, format).ok(); },
        QStringLiteral("%1 register writes").arg(writes.writes.size()));
}

void InstallFirmwareExportMenu(IToolHost& main, QMenu* fileMenu, QAction* before) {
    auto* menu = new QMenu("Ex&port", fileMenu);
    menu->setObjectName("ExportMenu");
    fileMenu->insertMenu(before, menu);
    struct Item {
        const char* name;
        const char* caption;
        vqm::ExportFormat format;
    };
    const Item items[] = {
        {"ExportCHeader", "&C Header...", vqm::ExportFormat::CHeader},
        {"ExportI2cTransfer", "&i2ctransfer Script...", vqm::ExportFormat::I2cTransferScript},
        {"ExportJson", "&JSON...", vqm::ExportFormat::Json},
    };
    for (const Item& item : items) {
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(item.name);
        // Copied for the lambda, as the table of items is gone when the action fires.
        const vqm::ExportFormat format = item.format;
        // The host is held by reference and must outlive the menu; with the menu as context, the
        // connection ends when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu, [&main, format] {
            // Collected at the click, so the export holds the image as it is then. The empty case
            // is caught before a file name is asked for.
            const vqm::WriteSequence writes =
                vqm::ConfigurationWrites(main.Image(), "the configuration tool's register image");
            if (writes.writes.empty()) {
                main.ShowHelpfulComment("Nothing to export: the address map names no registers");
                return;
            }
            const QString message = SaveWriteSequence(main, &main.HostWindow(), writes, format);
            if (!message.isEmpty()) main.ShowHelpfulComment(message);
        });
    }
}

}  // namespace vqm::gui
