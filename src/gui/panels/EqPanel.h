#pragma once

#include <memory>

#include "app/PanelView.h"
#include "blocks/Equnit.h"
#include "panels/LazyPanel.h"
#include "panels/ShownRegisters.h"

class QFrame;

namespace vqm::gui {

class EqChart;
class IPanelHost;
struct EqPanelUi;

// The equaliser panel: one biquad of one DAP channel at a time as twenty byte boxes,
// applied, cancelled or reset to pass-through; EQ parameter files loaded into the
// selected channel; and the response graphs of one biquad or the channel's cascade.
// The coefficients live in the register image; the panel owns the EQ file list.
class EqPanel : public LazyPanel, public IPanelView {
    Q_OBJECT
public:
    EqPanel(IPanelHost& main, QFrame* panel);
    ~EqPanel() override;

    const EqPanelUi& Ui() const {
        const_cast<EqPanel*>(this)->EnsureBuilt();
        return *ui_;
    }
    EqChart& Chart() const;
    vqm::TEQ& Eq() { return eq_; }

    void ShowBiquad();
    void ApplyBiquad();
    // Rebuilds the EQ file list and puts it in the LOAD list; an empty directory gives
    // the message box and leaves the list's items alone. Item 0 is selected either way.
    void FillFileCombo();

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return false; }
    void InitialDisplayStep() override {}
    // The channel list under its rate rule, with the rate flag of the last decoding (the
    // control refresh reads the rate only after this step); then the boxes, when the
    // biquad they show changed since they were filled (what the user typed and has not
    // applied stays until then).
    void RefreshFromImageStep() override;
    void ChannelModeSourceStep(ChannelMode&) override {}
    void ChannelModeStep(const ChannelMode& mode) override;
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>&) override {}
    void FileListsStep() override { FillFileCombo(); }

    // --- handlers
    void EQDAPCHRadioGroupClick();
    void EQEQRadioGroupClick();
    void EQBQApplysuiButtonClick();
    void EQBQCancelsuiButtonClick();
    void suiButton3Click();
    void EQFileLoadsuiButtonClick();
    void EQExamplesuiButtonClick();
    void EQBQGraphsuiButtonClick();
    void EQGraphsuiButtonClick();

signals:
    // DESIGN EQ: the Parametric EQ window, showing the panel's channel.
    void parametricEqRequested(int channelIndex);

protected:
    void Build() override;
    void CaughtUp() override;

private:
    void Connect();
    void RebuildChannelItems(bool highRate);
    vqm::BiquadBoxes Boxes() const;
    void SetBoxes(const vqm::BiquadBoxes& boxes);
    // The coefficients as the boxes stand; DummyEdit is left with a2's decimal text.
    vqm::BiquadCoefficients ReadBoxes();
    // Shows the rate in the status display and gives it.
    double PrepareGraph();
    void ShowStability(bool unstable);
    int ChannelIndex() const;
    int BiquadIndex() const;

    IPanelHost& main_;
    vqm::TEQ eq_;
    std::unique_ptr<EqPanelUi> ui_;
    // The biquad the boxes were last filled from.
    ShownRegisters shown_;
};

}  // namespace vqm::gui
