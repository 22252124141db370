#pragma once

#include <QObject>
#include <memory>

#include "app/PanelView.h"

class QFrame;

namespace vqm {
class TConfigControl;
class TConfigDataUnit;
class TDataClocks;
}  // namespace vqm

namespace vqm::gui {

class IPanelHost;
struct DataFormatPanelUi;

// The serial interface and clock panel: the serial data format (0x0E) and the six/eight
// channel choice (D1 of 0xE0), plus the status-area fields that show the format and
// the clocks the chip reports in 0x00.
class DataFormatPanel : public QObject, public IPanelView {
    Q_OBJECT
  public:
    // Builds its controls in the stage's PanelClockControl.
    DataFormatPanel(IPanelHost& main, QFrame* panel);
    ~DataFormatPanel() override;

    QFrame* Panel() const;
    const DataFormatPanelUi& Ui() const { return *ui_; }

    // FORMAT in the status area for the selected format item, without touching the chip
    // (start-up shows the design-time choice this way).
    void ShowSelectedFormat();
    // Fs in the status area; reads 0x00 from the chip while the link is ok and so sets
    // the high-rate flag.
    void ShowSampleRate();
    // Fs and Mclk in the status area.
    void ShowClocks();
    // The channel-count step of the channel-mode refresh: the choice goes into the image
    // and the eight-channel flag; above 96 kHz the choice is hidden.
    void ApplyChannelCount(bool highRate);
    // The clock and format step of the control refresh: Fs and Mclk, then the format and
    // channel-count selections from the image (a changed selection writes its register).
    void RefreshFromImage();

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return false; }
    void InitialDisplayStep() override { ShowSelectedFormat(); }
    void RefreshFromImageStep() override { RefreshFromImage(); }
    // The rate is read first (Fs in the status area), then the channel count applied
    // for it.
    void ChannelModeSourceStep(ChannelMode& mode) override;
    void ChannelModeStep(const ChannelMode&) override {}
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>&) override {}
    void FileListsStep() override {}

    // --- handlers
    void SerialFormatRadioGroupClick();
    void NumOfChannelsRadioGroupClick();

  private:
    void Connect();
    // Marks the format group when the chip's code is not the selected item's.
    void ShowFormatMark();

    IPanelHost& main_;
    vqm::TConfigDataUnit& image_;
    vqm::TDataClocks& clocks_;
    vqm::TConfigControl& config_;
    std::unique_ptr<DataFormatPanelUi> ui_;
};

}  // namespace vqm::gui
