#pragma once

#include <QDialog>
#include <memory>

#include "ops/Gainformunit.h"
#include "panels/ShownRegisters.h"

namespace vqm::gui {

class IPanelHost;
struct GainFormUi;

// The gain entry window "Mixer Settings". It lives from start-up to exit without an
// owner, so it stays beside the main window rather than on top of it, and it is only
// shown and hidden. Its widgets mirror the GainWordModel: user edits go into the model,
// and after every operation the model's texts are copied back with signals blocked.
// The widgets are built on first use (Ui, Open, any handler, a show): most runs never
// open the window, and its hundred-odd widgets cost start-up time and memory. Built,
// they start from the same state as if made with the window.
class TGainForm : public QDialog {
    Q_OBJECT
public:
    explicit TGainForm(IPanelHost& main);
    ~TGainForm() override;

    const GainFormUi& Ui() const;
    // Builds the widgets if that has not happened yet.
    void EnsureBuilt();
    const vqm::GainWordModel& Model() const { return model_; }

    // The caller's opening sequence: layout, selectors, the register loaded and shown,
    // the window shown or brought to the front, focus on the decimal box of the word the
    // user clicked with its text selected.
    void Open(const vqm::GainWindowRequest& request);
    // Applies the layout of 1, 2, 3 or 8 words; any other count changes nothing.
    void SetGainLayout(int words);

    // --- handlers. Words are 1..8.
    void HexEnterBitBtnClick(int word);
    void FloatEnterBitBtnClick(int word);
    void DBEnterBitBtnClick(int word);
    void ApplyBitBtnClick();
    void AOKBitBtnClick();
    void CancelBitBtnClick();

    // Built before it is first shown, whoever shows it.
    void setVisible(bool visible) override;

protected:
    // Escape lands here.
    void reject() override;

private:
    void Connect();
    void ShowModel();
    void PlaceButtons();
    void PlaceBesideMainWindow();
    // The window is a view of the register it was opened on: a change of it by anyone
    // else (undo, a load, the register window) loads the words again, once per event.
    // Words the user typed stay while the register holds what they were loaded from.
    void FollowImage();

    IPanelHost& main_;
    vqm::GainWordModel model_;
    std::unique_ptr<GainFormUi> ui_;
    ShownRegisters shown_;
    int openedSubaddress_ = -1;
    int observerId_ = 0;
    bool followScheduled_ = false;
};

}  // namespace vqm::gui
