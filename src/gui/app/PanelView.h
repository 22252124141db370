#pragma once

#include <vector>

class QFrame;

namespace vqm {
struct GlyphButton;
}  // namespace vqm

namespace vqm::gui {

// The sample rate and channel count the channel-mode refresh lays the panels out for.
struct ChannelMode {
    bool eightChannels = true;
    bool highRate = false;
};

// One block panel as the main window's navigation and refresh operations see it. The main
// window keeps the panels in one ordered registry and runs each operation as one pass
// over it, so a panel's step always comes in its panel's turn. Every panel answers every
// step; one with nothing to do for a step says so with an empty body.
class IPanelView {
public:
    virtual ~IPanelView() = default;

    // The stage's frame the panel fills; navigation shows it and hides the others.
    virtual QFrame* Frame() const = 0;
    // Whether showing the panel recolours the glyph buttons too.
    virtual bool ShowsGlyphButtons() const = 0;

    // Start-up, before anything is read: the status area's texts for the design-time
    // choices.
    virtual void InitialDisplayStep() = 0;
    // The control refresh: the panel's controls follow the register image.
    virtual void RefreshFromImageStep() = 0;
    // The channel-mode refresh runs in two passes. In the first, a panel that shows the
    // rate or the channel count reads or applies it and fills in `mode`; every later
    // step lays out for what it holds then.
    virtual void ChannelModeSourceStep(ChannelMode& mode) = 0;
    virtual void ChannelModeStep(const ChannelMode& mode) = 0;
    // The glyph-button refresh: the glyph of each named button, computed once for all.
    virtual void MixerButtonsStep(const std::vector<vqm::GlyphButton>& glyphs) = 0;
    // The parameter-file lists, at the first refresh and after RESET and REINIT; a panel
    // whose directory holds none of its files says so in a message box.
    virtual void FileListsStep() = 0;
};

}  // namespace vqm::gui
