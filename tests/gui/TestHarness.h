#pragma once

// Builds the whole application for a GUI test, with doubles for everything outside:
//
//   TestApp app;                              // simulated device, start dir seeded from data/
//   app.Find<QPushButton>("RESETsuiButton")->click();
//   QCOMPARE(app.Writes(), (QStringList{"0f:ff", "0f:00"}));
//
// Options choose the link ("sim", "none"), prepare the simulated device before start-up
// (fault injection, reset values), and leave files out of the start directory. Dialogs are scripted:
// push the answers before the action (openAnswers/saveAnswers: a path, or "" to cancel;
// execActions: what to do with the next modal window). Every modal window shown is
// recorded in dialogs.shown. The launcher records paths and returns launcher.result.

#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/Seams.h"

using namespace vqm::gui;

namespace vqm::gui { class Application; }
namespace vqm::gui { class TMainForm; }
namespace vqm {
class SimulatedDevice;
}

// The simulated device's clock codes for 48 kHz and 192 kHz (256 x fs).
constexpr int kRate48k = 3;
constexpr int kRate192k = 7;
constexpr int kRatio256 = 3;

// The data rows of a test run at both rates: column "rate", the simulated device's code.
inline void AddRateRows() {
    QTest::addColumn<int>("rate");
    QTest::newRow("48 kHz") << kRate48k;
    QTest::newRow("192 kHz") << kRate192k;
}

// The frame's buttons of the nine block panels in their order, with the block diagram's
// after them when asked.
inline std::vector<const char*> PanelButtons(bool withBlockDiagram = false) {
    std::vector<const char*> buttons{"VolumesuiButton",        "TonesuiButton",
                                     "LoudnesssuiButton",      "DRCsuiButton",
                                     "EQsuiButton",            "ConfigControlsuiButton",
                                     "DataClockControlsuiButton", "MixersuiButton",
                                     "BassMansuiButton"};
    if (withBlockDiagram) buttons.push_back("DisplayImagesuiButton");
    return buttons;
}

class ScriptedDialogs : public IDialogs {
public:
    struct Shown {
        QString title;
        QString text;
    };

    bool ExecuteOpen(QWidget* parent, FileDialogState& state) override;
    bool ExecuteSave(QWidget* parent, FileDialogState& state) override;
    int Exec(QDialog& dialog) override;
    void Beep() override { ++beeps; }

    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<std::function<int(QDialog&)>> execActions;  // none left: the window is closed
    // Runs each time a file dialog or modal window comes up, before it answers: the time
    // the user spends in it, for tests that let something happen meanwhile.
    std::function<void()> whileShown;
    std::vector<FileDialogState> openRequests;
    std::vector<FileDialogState> saveRequests;
    std::vector<Shown> shown;
    int beeps = 0;
};

class ScriptedLauncher : public ILauncher {
public:
    int RunAndWait(QWidget*, const QString& path, const QString& workingDirectory) override {
        paths << path;
        directories << workingDirectory;
        if (whileRunning) whileRunning();
        return result;
    }
    int result = 1;
    // Runs while the document or program is "open": what the program does meanwhile.
    std::function<void()> whileRunning;
    QStringList paths;
    QStringList directories;
};

class FakeDeviceChanges : public DeviceChangeSource {
    Q_OBJECT
public:
    void Fire() { emit devicesChanged(); }
};

class TestApp {
public:
    struct Options {
        std::string link = "sim";  // "sim", "none", or "i2c:/dev/i2c-N" (a real node, or
                                   // the emulated one of tests/emu)
        std::string sysfsRoot = "/sys";  // where an i2c link reads its adapter's identity
        std::function<void(vqm::SimulatedDevice&)> prepareDevice;
        QStringList leaveOut;      // data files not copied into the start directory
        QStringList fifos;         // data files replaced by named pipes nobody writes to
        // Registers the device holds from reset on (start-up pulses the reset, so this is
        // how a test starts with chosen device contents): subaddress -> bytes.
        std::map<int, std::vector<uint8_t>> resetValues;
        ILauncher* launcher = nullptr;  // used instead of the scripted launcher
        uint8_t address7 = 0x1B;        // the chip's address, as --address gives it
    };

    // Shorthands for the usual options.
    static Options WithDevice(std::function<void(vqm::SimulatedDevice&)> prepare) {
        Options o;
        o.prepareDevice = std::move(prepare);
        return o;
    }
    static Options WithLink(std::string link) {
        Options o;
        o.link = std::move(link);
        return o;
    }
    static Options Without(const QString& dataFile) {
        Options o;
        o.leaveOut << dataFile;
        return o;
    }

    TestApp();
    explicit TestApp(Options options);
    ~TestApp();

    Application& App() { return *app_; }
    TMainForm& Main();
    vqm::SimulatedDevice& Device();  // only with the simulated link
    QString Dir() const { return dir_.path(); }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    template <class T>
    T* Find(const QString& name) const;

    // "0f:ff" / "d9:00 00 00 48": the write transfers since the last ClearTrace.
    QStringList Writes() const;
    QStringList Reads() const;  // "00", "01", ... subaddresses read
    void ClearTrace();

    ScriptedDialogs dialogs;
    ScriptedLauncher launcher;
    FakeDeviceChanges deviceChanges;

private:
    QObject* FindObject(const QString& name) const;

    Options options_;
    QTemporaryDir dir_;
    AppContext context_;
    vqm::SimulatedDevice* device_ = nullptr;
    std::unique_ptr<Application> app_;
};

template <class T>
T* TestApp::Find(const QString& name) const {
    return qobject_cast<T*>(FindObject(name));
}
