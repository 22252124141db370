#pragma once

#include <QString>

#include "app/RateDependentList.h"
#include "app/Seams.h"

class QLabel;
class QWidget;

namespace vqm {
class I2cLink;
class TConfigDataUnit;
class TConfigControl;
class TDataClocks;
class TTone;
class TVolume;
}  // namespace vqm

namespace vqm::gui {

class TGainForm;
class UpDown;
struct MainFormUi;

// What a panel (and the gain window) needs of the window that hosts it: the register image
// and block objects, mute/unmute of all channels, the refresh operations, navigation, the
// message line, dialogs, the launcher and the start directory. The main window implements
// it; panels include this header, never the main window's.
class IPanelHost {
public:
    virtual ~IPanelHost() = default;

    // --- register image and blocks
    virtual vqm::TConfigDataUnit& Image() = 0;
    virtual vqm::TVolume& Volume() = 0;
    virtual vqm::TConfigControl& ConfigControl() = 0;
    virtual vqm::TDataClocks& DataClocks() = 0;
    virtual vqm::TTone& Tone() = 0;
    virtual vqm::I2cLink* Link() const = 0;
    virtual TGainForm* GainForm() const = 0;

    // --- mute and refresh
    virtual void MuteAllChannels() = 0;
    virtual void UnmuteAllChannels() = 0;
    // A refresh that only shows what was read from the chip (start-up, RESET, the Fs poll,
    // showing a panel, the register window's reads) runs under the image's ReadOnlyScope:
    // controls follow the image, the image refuses whatever their handlers would write,
    // and a control whose positions cannot show the chip's value is marked instead
    // (ChipMark). Refreshes right after the user's own writes (loads, sends, REINIT) are
    // not read-only. Besides these, the host follows every change reported on the image's
    // change path once the event that made it is handled, read-only and without reading
    // the chip, so a panel never needs to ask for a refresh only to show a write.
    virtual void RefreshControlsFromImage() = 0;
    // True while the host follows such a change: boxes the user types into and then sends
    // keep what was typed unless the registers they show changed.
    virtual bool FollowingImage() const = 0;
    virtual void RefreshChannelMode() = 0;
    virtual void RefreshMixerButtons() = 0;
    virtual RateDependentList& DrcChannelList() = 0;
    virtual RateDependentList& EqChannelList() = 0;

    // --- navigation, the frame's displays and the message line
    virtual void ShowPanel(QWidget* panel, bool refreshMixers) = 0;
    virtual const MainFormUi& Ui() const = 0;
    virtual QLabel* LabelVolumeUnits() const = 0;
    virtual UpDown* MainMasterUpDown() const = 0;
    virtual void ShowHelpfulComment(const QString& text) = 0;
    // Whether the Fs poll follows the chip's rate (the frame's detection switch).
    virtual bool AutoFsDetection() const = 0;
    // The top-level window the panels live in (placement of windows beside it, events).
    virtual QWidget& HostWindow() = 0;

    // --- dialogs, launcher, start directory
    virtual IDialogs& Dialogs() = 0;
    virtual ILauncher& Launcher() = 0;
    virtual const QString& StartDirectory() const = 0;
    virtual QString StartPath(const QString& fileName) const = 0;
};

}  // namespace vqm::gui
