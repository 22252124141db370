#include "app/QtSeams.h"

#include "app/Style.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <utility>

#include "widgets/WindowOwner.h"

namespace vqm::gui {

namespace {

bool Run(QWidget* parent, FileDialogState& state, bool save) {
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(parent, state, save);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
    state.fileName = dialog->selectedFiles().first();
    return true;
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialogState& state,
                                            bool save) {
    // No parent widget: the program's style sheet cascades to children, and the standard
    // dialog keeps its own legible look. The window system still ties it to our window
    // (a transient parent), so compositors keep it with it and tiling ones float it.
    auto dialog = std::make_unique<QFileDialog>(nullptr, state.title);
    dialog->setFont(DesktopFont());
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDirectory(state.initialDir.isEmpty() ? QDir::currentPath() : state.initialDir);
    dialog->setNameFilter(state.nameFilter.isEmpty() ? FileDialogFilter(state.fileName)
                                                     : state.nameFilter);
    dialog->setDefaultSuffix(state.defaultExt.toLower());
    // Overwriting is asked by the program's own question window.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!state.fileName.contains('*')) dialog->selectFile(state.fileName);
    if (parent) {
        QWidget* owner = parent->window();
        TieToOwnerWindow(*dialog, owner);
        // Over the owner where the window system lets a program place windows (X11);
        // Wayland compositors place it themselves.
        dialog->adjustSize();
        dialog->move(owner->frameGeometry().center() - dialog->rect().center());
    }
    return dialog;
}

QString FileDialogFilter(const QString& pattern) {
    if (pattern.isEmpty() || !pattern.contains('*')) return QStringLiteral("All files (*)");
    const QString p = QFileInfo(pattern).fileName();
    // "*.cfg" -> "*.cfg *.CFG": on this platform a pattern would otherwise match one case
    // only; a pattern in mixed case ("*.LD774x") is kept as a third form.
    QStringList forms{p.toLower(), p.toUpper(), p};
    forms.removeDuplicates();
    return QStringLiteral("%1 (%2);;All files (*)").arg(p.mid(2).toUpper() + " files", forms.join(' '));
}

bool QtDialogs::ExecuteOpen(QWidget* parent, FileDialogState& state) {
    return Run(parent, state, false);
}

bool QtDialogs::ExecuteSave(QWidget* parent, FileDialogState& state) {
    return Run(parent, state, true);
}

int QtDialogs::Exec(QDialog& dialog) { return dialog.exec(); }

void QtDialogs::Beep() { QApplication::beep(); }

namespace {

// Waits for a started process while the window keeps painting (user input waits too).
// The window is minimised from minimiseAfterMs on and restored when the process ends.
// True when the process ended normally with exit status 0.
bool WaitFor(QProcess& process, QWidget* mainWindow, int minimiseAfterMs) {
    bool minimised = false;
    QTimer minimise;
    minimise.setSingleShot(true);
    QObject::connect(&minimise, &QTimer::timeout, [&] {
        if (mainWindow && process.state() != QProcess::NotRunning) {
            mainWindow->showMinimized();
            minimised = true;
        }
    });
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) {
        minimise.start(minimiseAfterMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (minimised) mainWindow->showNormal();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

DesktopLauncher::DesktopLauncher(QString opener) : opener_(std::move(opener)) {}

int DesktopLauncher::RunAndWait(QWidget* mainWindow, const QString& path,
                                const QString& workingDirectory) {
    QFileInfo info(path);
    if (!info.exists()) return -1;
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    if (!info.isExecutable() || info.isDir()) {
        // A document: xdg-open hands it to the viewer (or to one already running) and
        // returns, so the window is minimised only when it takes longer than that.
        process.setProgram(opener_);
        process.setArguments({info.absoluteFilePath()});
        process.start();
        if (!process.waitForStarted(5000)) return -1;
        return WaitFor(process, mainWindow, 1000) ? 1 : -1;
    }
    process.setProgram(info.absoluteFilePath());
    process.start();
    if (!process.waitForStarted(5000)) return -1;
    // A program ran: what it reported is its own business.
    WaitFor(process, mainWindow, 0);
    return 1;
}

}  // namespace vqm::gui
