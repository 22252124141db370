#pragma once

// The GUI's seams to the outside world: file dialogs and modal windows, the launcher of
// documents and programs, and the notification that devices came or went. Production
// code passes the Qt implementations; tests pass doubles (tests/gui/TestHarness.h).

#include <QObject>
#include <QString>

class QDialog;
class QWidget;

namespace vqm::gui {

// The settings of the one shared open dialog or save dialog, kept between uses.
struct FileDialogState {
    QString defaultExt;   // e.g. "CFG": added to a name typed without extension
    QString fileName;     // a pattern such as "*.cfg" before, the chosen full path after
    QString initialDir;   // empty: the current directory
    QString title;
    // The dialog's file types ("Measurements (*.txt *.csv);;All files (*)"); empty: the
    // pattern in fileName and all files.
    QString nameFilter;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Show the dialog; on OK store the chosen path in state.fileName and return true.
    virtual bool ExecuteOpen(QWidget* parent, FileDialogState& state) = 0;
    virtual bool ExecuteSave(QWidget* parent, FileDialogState& state) = 0;
    // Run a modal window (About box, overwrite question, message) and return its result.
    virtual int Exec(QDialog& dialog) = 0;
    virtual void Beep() = 0;
};

class ILauncher {
public:
    virtual ~ILauncher() = default;
    // Opens a document with the desktop's viewer or starts a program; -1 when that
    // could not be done, 1 otherwise. Programs are waited for.
    virtual int RunAndWait(QWidget* mainWindow, const QString& path,
                           const QString& workingDirectory) = 0;
};

// Tells that devices were added or removed (adapter plugged or unplugged).
class DeviceChangeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A text for the "USB Check" window when plug notifications are not available.
    virtual QString Availability() const { return QString(); }

signals:
    void devicesChanged();
};

}  // namespace vqm::gui
