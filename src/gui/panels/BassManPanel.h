#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/PanelView.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Mixersunit.h"
#include "panels/LazyPanel.h"

class QFrame;
class QToolButton;

namespace vqm::gui {

class IPanelHost;
struct BassManPanelUi;

// The bass-management panel: the routing gains as glyph buttons on the block diagram that
// open the gain window on their register, the jumps into the EQ and mixer panels, and the
// list of preset configurations.
class BassManPanel : public LazyPanel, public IPanelView {
    Q_OBJECT
public:
    BassManPanel(IPanelHost& main, QFrame* panel);
    ~BassManPanel() override;

    const BassManPanelUi& Ui() const {
        const_cast<BassManPanel*>(this)->EnsureBuilt();
        return *ui_;
    }
    // The bass-management part of the mixer buttons' refresh: the routing buttons named
    // in `glyphs` and the legend.
    void ShowMixerGlyphs(const std::vector<vqm::GlyphButton>& glyphs);
    // The channel-mode step: above 96 kHz only channels 1, 2 and 8 remain; the three-channel
    // picture has no routing gains, and channel 7's EQ buttons go with its row.
    void SetChannelMode(bool highRate);

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return true; }
    void InitialDisplayStep() override {}
    void RefreshFromImageStep() override {}
    void ChannelModeSourceStep(ChannelMode&) override {}
    void ChannelModeStep(const ChannelMode& mode) override { SetChannelMode(mode.highRate); }
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>& glyphs) override {
        ShowMixerGlyphs(glyphs);
    }
    void FileListsStep() override {}

    // --- handlers
    void RouteButtonClick(const vqm::BassManRoute& route);
    void EqButtonClick(const vqm::BassManEqJump& jump);
    void InputMixerBitBtnClick();
    void OutputMixerBitBtnClick();
    void BassMansuiComboBoxChange();

signals:
    // An EQ button asks the EQ panel for this "EQ" item, then this "DAP" item, and the
    // graph of the biquad then in its boxes; the EQ panel is shown right after.
    void eqJumpRequested(int channelIndex, int biquadIndex);
    // The mixer buttons ask the mixer panel for one of its two views before it is shown.
    void mixerViewRequested(bool outputView);

protected:
    void Build() override;

private:
    void ShowChannelMode(bool highRate);
    void Connect();

    IPanelHost& main_;
    std::unique_ptr<BassManPanelUi> ui_;
    bool highRate_ = false;
};

}  // namespace vqm::gui
