#pragma once

#include <array>
#include <memory>

#include "app/PanelView.h"
#include "blocks/Toneunit.h"
#include "panels/LazyPanel.h"

class QComboBox;
class QFrame;

namespace vqm::gui {

class IPanelHost;
struct TonePanelUi;

// The tone panel: bass and treble levels and filter sets of the four tone groups, and the
// groups' in-line/bypass switches. Levels and filter sets are stored into the register
// image and sent at once; the in-line switches keep their ON/OFF state here, since only
// their clicks change it. Its controls are built on first need (LazyPanel).
class TonePanel : public LazyPanel, public IPanelView {
    Q_OBJECT
public:
    TonePanel(IPanelHost& main, QFrame* panel);
    ~TonePanel() override;

    const TonePanelUi& Ui() const {
        const_cast<TonePanel*>(this)->EnsureBuilt();
        return *ui_;
    }
    // The state of a group's in-line switch: true for ON (tone active).
    bool InlineOn(int group) const;

    // The tone part of the main window's refresh: filter-set lists (which send nothing),
    // then the level track bars (each one that moves stores and sends its level).
    void RefreshFromImage();
    // Above 96 kHz only groups 1 and 4 exist, group 4 then serving channels 1 and 2;
    // six-channel mode shows the line-out note.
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

    // --- handlers. Groups are 1..4.
    void BassToneTrackBarChange(int group);
    void TrebleToneTrackBarChange(int group);
    void BassTonesuiScrollBarChange(int group);
    void TrebleTonesuiScrollBarChange(int group);
    void BassToneZerosuiButtonClick(int group);
    void TrebleToneZerosuiButtonClick(int group);
    // Any of the four lists of a side.
    void BassFilterSetsuiComboBoxChange();
    void TrebleFilterSetsuiComboBoxChange();
    void BassTonesuiButtonClick(int group);

protected:
    void Build() override;

private:
    void ShowImage();
    void ShowChannelMode(bool eightChannels, bool highRate);
    void TrackBarChange(vqm::ToneSide side, int group);
    void ScrollBarChange(vqm::ToneSide side, int group);
    void ZeroButtonClick(vqm::ToneSide side, int group);
    void FilterSetChange(vqm::ToneSide side);
    void ShowAndApply(vqm::ToneSide side, int group, int position);
    // Stores and sends a level, unless the refresh only shows the chip.
    void Apply(vqm::ToneSide side, int group, int position);
    // Marks the bars, lists and in-line buttons that do not show what the chip holds.
    void ShowChipMarks();
    // Whether the list's item (or typed text) stands for the group's filter-set byte.
    bool FilterSetShown(QComboBox* list, int subaddress, int group) const;
    void Connect();

    IPanelHost& main_;
    vqm::TTone& tone_;
    std::unique_ptr<TonePanelUi> ui_;
};

}  // namespace vqm::gui
