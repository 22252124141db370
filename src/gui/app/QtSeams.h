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
