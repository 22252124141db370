#include "app/QtSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace {

// "*.cfg" -> "*.cfg *.CFG": on this platform patterns would otherwise match one case only.
QString FilterFor(const QString& pattern) {
    if (pattern.isEmpty() || !pattern.contains('*')) return QStringLiteral("All files (*)");
    QString p = QFileInfo(pattern).fileName();
    return QStringLiteral("%1 (%2 %3 %4);;All files (*)")
        .arg(p.mid(2).toUpper() + " files", p.toLower(), p.toUpper(), p);
}

bool Run(QWidget* parent, FileDialogState& state, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, state.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog.setDirectory(state.initialDir.isEmpty() ? QDir::currentPath() : state.initialDir);
    dialog.setNameFilter(FilterFor(state.fileName));
    dialog.setDefaultSuffix(state.defaultExt.toLower());
    // Overwriting is asked by the program's own question window.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!state.fileName.contains('*')) dialog.selectFile(state.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    state.fileName = dialog.selectedFiles().first();
    return true;
}

}  // namespace

bool QtDialogs::ExecuteOpen(QWidget* parent, FileDialogState& state) {
    return Run(parent, state, QFileDialog::AcceptOpen);
}

bool QtDialogs::ExecuteSave(QWidget* parent, FileDialogState& state) {
    return Run(parent, state, QFileDialog::AcceptSave);
}

int QtDialogs::Exec(QDialog& dialog) { return dialog.exec(); }

void QtDialogs::Beep() { QApplication::beep(); }

int DesktopLauncher::RunAndWait(QWidget* mainWindow, const QString& path,
                                const QString& workingDirectory) {
    QFileInfo info(path);
    if (!info.exists()) return -1;
    if (!info.isExecutable() || info.isDir()) {
        // A document: the viewer may already run, so there is nothing to wait for.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 1 : -1;
    }
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setWorkingDirectory(workingDirectory);
    process.start();
    if (!process.waitForStarted(5000)) return -1;
    if (mainWindow) mainWindow->showMinimized();
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (mainWindow) mainWindow->showNormal();
    return 1;
}
