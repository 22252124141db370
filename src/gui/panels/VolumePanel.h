#pragma once

#include <QObject>
#include <memory>

#include "app/PanelView.h"

class QFrame;
class QString;
class QWidget;

namespace vqm {
class TConfigDataUnit;
class TVolume;
}  // namespace vqm

namespace vqm::gui {

class IPanelHost;
struct VolumePanelUi;

// The volume panel: master and eight channel levels, mutes, and the main window's master
// display. Every change is stored into the register image and sent at once; the controls
// only mirror the image.
class VolumePanel : public QObject, public IPanelView {
    Q_OBJECT
public:
    VolumePanel(IPanelHost& main, QWidget* stage);
    ~VolumePanel() override;

    QFrame* Panel() const;
    const VolumePanelUi& Ui() const { return *ui_; }

    // The volume and mute part of the main window's refresh: track bars from the volume
    // registers (each moved one stores and sends its step), then the mute boxes.
    void RefreshFromImage();
    // Six-channel mode shows the line-out note; above 96 kHz channels 3-7 give way to a
    // notice.
    void SetChannelMode(bool eightChannels, bool highRate);

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return false; }
    void InitialDisplayStep() override {}
    void RefreshFromImageStep() override { RefreshFromImage(); }
    void ChannelModeSourceStep(ChannelMode&) override {}
    void ChannelModeStep(const ChannelMode& mode) override {
        SetChannelMode(mode.eightChannels, mode.highRate);
    }
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>&) override {}
    void FileListsStep() override {}

    // --- handlers. Channels are 1..8.
    void MasterVTrackBarChange();
    void ChVTrackBarChange(int channel);
    void MasterVZerosuiButtonClick();
    void ChVZerosuiButtonClick(int channel);
    void MasterUpDownVolumeClick();
    void ChUpDownVolumeClick(int channel);
    void MainMasterUpDownClick();
    void MasterVMuteCheckBoxClick();
    void ChVMuteCheckBoxClick(int channel);
    void MasterVMutesuiButtonClick();
    void ChVMutesuiButtonClick(int channel);

private:
    // Strip 0 is the master, strip k channel k.
    static int Subaddress(int strip);
    void LevelChange(int strip);
    // Marks the track bar when the chip's word is not the one its position writes.
    void ShowStripMark(int strip);
    void ZeroButtonClick(int strip);
    void ShowLevel(int strip, const QString& text);
    void Connect();

    IPanelHost& main_;
    vqm::TConfigDataUnit& image_;
    vqm::TVolume& volume_;
    std::unique_ptr<VolumePanelUi> ui_;
    // Until the first refresh the labels show the form's placeholder texts.
    bool levelsShown_ = false;
};

}  // namespace vqm::gui
