#pragma once

#include <QString>
#include <memory>

#include "app/Seams.h"

class QFileDialog;

namespace vqm::gui {

// The file-type filter for a pattern such as "*.cfg": every case form once, then all files.
QString FileDialogFilter(const QString& pattern);

// Qt's own file dialog as the program shows it (open or save), ready to run.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialogState& state,
                                            bool save);

// The production dialogs: Qt's own file dialogs and modal execution.
class QtDialogs : public IDialogs {
public:
    bool ExecuteOpen(QWidget* parent, FileDialogState& state) override;
    bool ExecuteSave(QWidget* parent, FileDialogState& state) override;
    int Exec(QDialog& dialog) override;
    void Beep() override;
};

// The production launcher: documents through the desktop's opener (xdg-open), programs
// as child processes (never through a shell). Both are waited for: the opener's exit
// status tells whether a viewer took the document (non-zero when nothing can open it).
// The main window is minimised while a program runs, and while an opener still runs
// after a moment (an opener that keeps the viewer in the foreground).
class DesktopLauncher : public ILauncher {
public:
    explicit DesktopLauncher(QString opener = QStringLiteral("xdg-open"));
    int RunAndWait(QWidget* mainWindow, const QString& path,
                   const QString& workingDirectory) override;

private:
    QString opener_;
};

}  // namespace vqm::gui
