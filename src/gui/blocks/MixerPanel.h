#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "blocks/LazyPanel.h"
#include "blocks/Mixersunit.h"

class BassManPanel;
class QFrame;
class QToolButton;
class IPanelHost;
struct MixerPanelUi;

// The mixer panel: the input mixer's 64 cells and the output mapping's words as glyph
// buttons that open the gain window on their register, the output words' channel lists,
// and the two views sharing one place. It computes no register values; the gain window
// writes when the user applies.
class MixerPanel : public LazyPanel {
    Q_OBJECT
public:
    MixerPanel(IPanelHost& main, QFrame* panel);
    ~MixerPanel() override;

    const MixerPanelUi& Ui() const {
        const_cast<MixerPanel*>(this)->EnsureBuilt();
        return *ui_;
    }

    // Recolours every glyph button from the register image, in the block's order: the
    // bass-management panel's routing buttons, the input mixer, the output mapping; the
    // two legends too. The glyph files are read once per call.
    void RefreshMixerButtons(BassManPanel& bassMan);
    // The output lists from the image, unless the panel is up while the rate poll runs:
    // a poll would otherwise undo a choice the user has not applied yet.
    void RefreshMapSelections(bool rateDetectionOn);
    // The channel-mode step: every input-mixer column shown.
    void SetChannelMode();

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
};
