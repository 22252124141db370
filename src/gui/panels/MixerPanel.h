#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/PanelView.h"
#include "blocks/Mixersunit.h"
#include "panels/LazyPanel.h"
#include "panels/ShownRegisters.h"

class QFrame;
class QToolButton;

namespace vqm::gui {

class IPanelHost;
struct MixerPanelUi;

// The mixer panel: the input mixer's 64 cells and the output mapping's words as glyph
// buttons that open the gain window on their register, the output words' channel lists,
// and the two views sharing one place. It computes no register values; the gain window
// writes when the user applies.
class MixerPanel : public LazyPanel, public IPanelView {
    Q_OBJECT
public:
    MixerPanel(IPanelHost& main, QFrame* panel);
    ~MixerPanel() override;

    const MixerPanelUi& Ui() const {
        const_cast<MixerPanel*>(this)->EnsureBuilt();
        return *ui_;
    }

    // The output lists from the image. While the panel is up and the rate poll runs, and
    // whenever the host follows a change made elsewhere, they follow only a change of the
    // mapping registers since they were set: a poll would
    // otherwise undo a choice the user has not applied yet.
    void RefreshMapSelections(bool rateDetectionOn);
    // The channel-mode step: every input-mixer column shown.
    void SetChannelMode();

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return true; }
    void InitialDisplayStep() override {}
    void RefreshFromImageStep() override;
    void ChannelModeSourceStep(ChannelMode&) override {}
    void ChannelModeStep(const ChannelMode&) override { SetChannelMode(); }
    // The input mixer's and the output mapping's buttons named in `glyphs`, and the two
    // legends; the glyph files are read once per call.
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>& glyphs) override;
    void FileListsStep() override {}

    // --- handlers
    void InputCellClick(int dapChannel, int input);
    void OutputWordClick(int output, int word);
    void MixerInputsuiButtonClick();
    void MixerOutputsuiButtonClick();

protected:
    void Build() override;

private:
    void ShowGlyphs(const std::vector<vqm::GlyphButton>& glyphs);
    void ShowMapSelections();
    void ShowChannelMode();
    void Connect();
    std::vector<int> ListIndexes(int output) const;

    IPanelHost& main_;
    vqm::TMixers mixers_;
    std::unique_ptr<MixerPanelUi> ui_;
    ShownRegisters shown_;
};

}  // namespace vqm::gui
