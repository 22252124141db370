#pragma once

#include <QString>
#include <memory>

#include "app/Seams.h"

class QFileDialog;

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

// The production launcher: documents through the desktop's viewer, programs as child
// processes (never through a shell) waited for while the main window is minimised.
class DesktopLauncher : public ILauncher {
public:
    int RunAndWait(QWidget* mainWindow, const QString& path,
                   const QString& workingDirectory) override;
};
