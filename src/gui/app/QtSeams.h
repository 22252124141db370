#pragma once

#include "app/Seams.h"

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
