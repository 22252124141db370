#pragma once

#include <QDialog>
#include <memory>

#include "app/Seams.h"

class QComboBox;

namespace vqm::gui {

class IToolHost;
struct ConfigCompareFormUi;

// Up to three lists of configuration files, A, B and C, each sent to the chip with one
// click so configurations can be switched and listened to; the external comparison
// program; and a list of the registers two slots' files set differently.
// The widgets are built on first use (Ui, any handler, a show), from the same starting
// state: most runs never open the window.
class TConfigCompareForm : public QDialog {
    Q_OBJECT
  public:
    explicit TConfigCompareForm(IToolHost& main);
    ~TConfigCompareForm() override;

    const ConfigCompareFormUi& Ui() const;
    // Builds the widgets if that has not happened yet.
    void EnsureBuilt();

    // --- handlers
    void ABrowsesuiButtonClick() { Browse(0); }
    void BBrowsesuiButtonClick() { Browse(1); }
    void CBrowsesuiButtonClick() { Browse(2); }
    void ASendsuiButtonClick() { Send(0); }
    void BSendsuiButtonClick() { Send(1); }
    void CSendsuiButtonClick() { Send(2); }
    void AClearsuiButtonClick() { Clear(0); }
    void BClearsuiButtonClick() { Clear(1); }
    void CClearsuiButtonClick() { Clear(2); }
    void EditsuiButtonClick();
    void CloseButtonClick();
    // Lists the registers the current files of two slots set differently.
    void CompareSlots(int first, int second);

    // Built before it is first shown, whoever shows it.
    void setVisible(bool visible) override;

  private:
    void Browse(int slot);
    void Send(int slot);
    void Clear(int slot);
    QComboBox* List(int slot) const;

    IToolHost& main_;
    std::unique_ptr<ConfigCompareFormUi> ui_;
    // One open dialog serves all three slots.
    FileDialogState openDialog_;
};

}  // namespace vqm::gui
