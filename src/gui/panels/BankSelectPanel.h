#pragma once

#include <QObject>
#include <memory>

#include "app/PanelView.h"

class QFrame;

namespace vqm {
class TConfigControl;
class TConfigDataUnit;
}  // namespace vqm

namespace vqm::gui {

class IPanelHost;
struct BankSelectPanelUi;

// The bank selection panel: the bank mode and the rate-to-bank table, both in register
// 0x40, and the BANK field of the status area. The groups show the register as the image
// holds it; every click writes the whole register from all nine groups.
class BankSelectPanel : public QObject, public IPanelView {
    Q_OBJECT
  public:
    // Builds its controls in the stage's PanelConfigControl.
    BankSelectPanel(IPanelHost& main, QFrame* panel);
    ~BankSelectPanel() override;

    QFrame* Panel() const;
    const BankSelectPanelUi& Ui() const { return *ui_; }

    // BANK texts of the selected mode, leaving their colour as it is (start-up).
    void ShowSelectedMode();

    // The nine groups and the BANK field from register 0x40, writing nothing. A mode byte
    // no item stands for shows as the first mode, and a rate whose bit is set for two
    // banks as bank 1; the mode group is marked then.
    void RefreshFromImage();

    // --- its steps of the main window's operations
    QFrame* Frame() const override { return Panel(); }
    bool ShowsGlyphButtons() const override { return false; }
    void InitialDisplayStep() override { ShowSelectedMode(); }
    void RefreshFromImageStep() override { RefreshFromImage(); }
    void ChannelModeSourceStep(ChannelMode&) override {}
    void ChannelModeStep(const ChannelMode&) override {}
    void MixerButtonsStep(const std::vector<vqm::GlyphButton>&) override {}
    void FileListsStep() override {}

    // --- handler of the mode group and of the eight rate groups
    void BankSelectRadioGroupClick();

  private:
    void Connect();
    void ShowModeColour(int mode);

    IPanelHost& main_;
    vqm::TConfigDataUnit& image_;
    vqm::TConfigControl& config_;
    std::unique_ptr<BankSelectPanelUi> ui_;
    // Set while the refresh moves the groups: their selection handling would write the
    // register from groups not all moved yet.
    bool showing_ = false;
};

}  // namespace vqm::gui
