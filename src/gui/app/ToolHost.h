#pragma once

#include <QString>

#include <cstdint>

#include "app/Seams.h"

class QWidget;

namespace vqm {
class I2cLink;
class TConfigDataUnit;
class TDataClocks;
}  // namespace vqm

namespace vqm::gui {

class TFileExistsForm;

// What a tool window (register read/write, configuration compare, Parametric EQ, the I2C
// monitor, the exports, the simulated device) needs of the window that owns it: the
// register image and clocks, the link, the refreshes after a tool changed registers, the
// message line, the Fs poll around transfers, dialogs, the launcher and the start
// directory. The main window implements it; tool windows include this header, never the
// main window's.
class IToolHost {
public:
    virtual ~IToolHost() = default;

    // --- register image, clocks and link
    virtual vqm::TConfigDataUnit& Image() = 0;
    virtual vqm::TDataClocks& DataClocks() = 0;
    virtual vqm::I2cLink* Link() const = 0;
    // The chip's 7-bit address chosen at start (--address, VQM7740_ADDRESS).
    virtual uint8_t DeviceAddress7() const = 0;

    // --- after a tool changed registers or the device
    virtual void RefreshControlsFromImage() = 0;
    virtual void RefreshMixerButtons() = 0;
    virtual void ShowHelpfulComment(const QString& text) = 0;
    // What the platform's plug notification does: devices were added or removed.
    virtual void DeviceChangeHook() = 0;
    // Around a tool's transfers and waits, so no poll reads the chip in between (see
    // PollSuspension).
    virtual void SuspendFsPoll() = 0;
    virtual void ResumeFsPoll() = 0;

    // --- dialogs, launcher, start directory
    virtual IDialogs& Dialogs() = 0;
    // The program's own overwrite question; null before it exists.
    virtual TFileExistsForm* FileExistsForm() const = 0;
    virtual ILauncher& Launcher() = 0;
    virtual const QString& StartDirectory() const = 0;
    virtual QString StartPath(const QString& fileName) const = 0;
    // The window tool windows belong to (their parent: they close with it).
    virtual QWidget& HostWindow() = 0;
};

}  // namespace vqm::gui
