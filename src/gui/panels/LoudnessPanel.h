#pragma once

#include <memory>

#include "app/PanelView.h"
#include "blocks/Loudnessunit.h"
#include "panels/LazyPanel.h"
#include "panels/ShownRegisters.h"

class QFrame;

namespace vqm::gui {

class IPanelHost;
struct LoudnessPanelUi;

// The loudness panel: the four loudness parameters as decimal texts and register bytes,
// their conversions, the send of all four, and the loudness filter files.
class LoudnessPanel : public LazyPanel, public IPanelView {
    Q_OBJECT
public:
    LoudnessPanel(IPanelHost& main, QFrame* panel);
    ~LoudnessPanel() override;

    const LoudnessPanelUi& Ui() const {
        const_cast<LoudnessPanel*>(this)->EnsureBuilt();
        return *ui_;
    }
    vqm::TLoudness& Loudness() { return *loudness_; }

    // The loudness step of the main window's refresh. While the panel is shown and the
    // sample rate is being followed, and whenever the host follows a change made
    // elsewhere, it fills the boxes only when the loudness registers changed since they
    // were filled, so a poll cannot wipe what the user is typing while
    // an undo, a load or another window's write still shows.
    void RefreshFromImage();
    // The filter-file list, at the first refresh and after RESET and REINIT.
    void FillFileList();

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return false; }
    void InitialDisplayStep() override {}
    void RefreshFromImageStep() override { RefreshFromImage(); }
    void ChannelModeSourceStep(ChannelMode&) override {}
    void ChannelModeStep(const ChannelMode&) override {}
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>&) override {}
    void FileListsStep() override { FillFileList(); }

    // --- handlers
    void EnterClick(vqm::LoudnessParameter parameter);  // ENTER and every decimal change
    void HexToFloatClick(vqm::LoudnessParameter parameter);
    void LoudnessApplysuiButtonClick();
    void LoudnessCancelsuiButtonClick();
    void LoudnessFileLoadsuiButtonClick();
    void LoudnessExamplesuiButtonClick();

protected:
    void Build() override;

private:
    vqm::LoudnessTexts Texts() const;
    void Show(const vqm::LoudnessTexts& texts);
    void Connect();

    IPanelHost& main_;
    std::unique_ptr<vqm::TLoudness> loudness_;
    std::unique_ptr<LoudnessPanelUi> ui_;
    ShownRegisters shown_;
};

}  // namespace vqm::gui
