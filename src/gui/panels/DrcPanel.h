#pragma once

#include <memory>
#include <string>

#include "app/PanelView.h"
#include "blocks/Compressionunit.h"
#include "panels/LazyPanel.h"
#include "panels/ShownRegisters.h"

class QLineEdit;
class QEvent;
class QFrame;

namespace vqm::gui {

class IPanelHost;
struct DrcPanelUi;

// The compression panel: the selected compressor's alphas as decimal texts and register
// bytes, their conversions and send, the compression mode, parameter files and the alpha
// calculator.
class DrcPanel : public LazyPanel, public IPanelView {
    Q_OBJECT
public:
    DrcPanel(IPanelHost& main, QFrame* panel);
    ~DrcPanel() override;

    const DrcPanelUi& Ui() const {
        const_cast<DrcPanel*>(this)->EnsureBuilt();
        return *ui_;
    }
    vqm::TCompression& Compression() { return *compression_; }

    // The compression step of the main window's refresh. While the panel is shown and the
    // sample rate is being followed, and whenever the host follows a change made
    // elsewhere, it fills the boxes only when the compression registers changed since
    // they were filled, so a poll cannot wipe what the user is
    // typing while an undo, a load or another window's write still shows.
    void RefreshFromImage();
    // The selected compressor's values from the register image, whatever is shown.
    void LoadFromImage();
    // While detection is on, the poll's refreshes leave the shown panel's boxes alone.
    bool RefreshKeepsBoxes() const;
    // The parameter-file list, at the first refresh and after RESET and REINIT.
    void FillFileList();
    // The channel list's items for a rate and channel mode; selecting item 0 afterwards
    // reloads the panel.
    void RebuildChannelList(bool eightChannels, bool highRate);

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return false; }
    void InitialDisplayStep() override {}
    void RefreshFromImageStep() override { RefreshFromImage(); }
    void ChannelModeSourceStep(ChannelMode&) override {}
    // The channel list, when the rate mode changed.
    void ChannelModeStep(const ChannelMode& mode) override;
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>&) override {}
    void FileListsStep() override { FillFileList(); }

    // --- handlers
    void EnterClick(vqm::DrcFilter filter);  // ENTER and every change of the alpha text
    void HexToFloatClick(vqm::DrcFilter filter);
    void DRCApplysuiButtonClick();
    void DRCCancellsuiButtonClick();
    void DRCSelectRadioGroupClick();
    void DRCControlRadioGroupClick();
    void DRCParameterssuiButtonClick();
    void DRCAlphaCalcsuiButtonClick();
    void CalculatedAlphaClick(vqm::DrcFilter filter);
    void DRCExamplesuiButtonClick();

    // The last conversion error shown, empty after a conversion that went well.
    const QString& ConversionError() const { return conversionError_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void Build() override;

private:
    vqm::DrcTexts Texts() const;
    void Show(const vqm::DrcTexts& texts);
    // The error of a strict conversion, shown in the message line and on the offending
    // box, without taking the focus from the user who may still be typing.
    void ReportConversion(const std::string& error, QLineEdit* box);
    vqm::MuteActions Muting();
    int ChannelItem() const;
    void Connect();
    // Marks the control group when the chip's control words or path gains are not the
    // selected mode's.
    void ShowModeMark();

    IPanelHost& main_;
    std::unique_ptr<vqm::TCompression> compression_;
    std::unique_ptr<DrcPanelUi> ui_;
    // The refresh selects the mode it has already written; its selection must not
    // write it a second time.
    bool selectingMode_ = false;
    ShownRegisters shown_;
    QString conversionError_;
};

}  // namespace vqm::gui
