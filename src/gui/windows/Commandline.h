#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "app/Seams.h"

class QLineEdit;

namespace vqm::gui {

class IToolHost;
struct CommandLineFormUi;

// The engineer's direct access to the chip: one register read or written by hand, a
// range read into the register image and dumped to a file, a configuration file sent.
// It also holds the device address every transfer of the program goes to.
// The widgets are built on first use (Ui, any handler, a show): most runs never open the
// window, and its widgets cost start-up time and memory. Until then the address is the
// one the field starts with.
class TCommandLineForm : public QDialog {
    Q_OBJECT
  public:
    explicit TCommandLineForm(IToolHost& main);
    ~TCommandLineForm() override;

    const CommandLineFormUi& Ui() const;
    // Builds the widgets if that has not happened yet.
    void EnsureBuilt();

    // The 8-bit device address: the two hexadecimal characters after "0x" in IIC ADDR.
    uint8_t GetDeviceAddress() const;
    // The field's first text: the address chosen at start, in the 8-bit form it shows.
    QString InitialAddressText() const;

    // --- handlers
    void suitempGOBitBtnClick();
    void suitempRegAddrEditChange();
    void suitempZeroWriteDataBitBtnClick();
    void suitempZeroReadDataBitBtnClick();
    void suitempBlockStartAddrEditChange();
    void suitempBlockStopAddrEditChange();
    void suitempBlockWriteBitBtnClick();
    void suitempBlockReadBitBtnClick();
    void suitempCloseButtonClick();

    // Built before it is first shown, whoever shows it.
    void setVisible(bool visible) override;

  private:
    void ReadOneRegister(uint8_t subaddress, uint8_t address, uint32_t size);
    void WriteOneRegister(uint8_t subaddress, uint8_t address, uint32_t size);
    void ShowRegisterInfo(uint8_t subaddress);
    void ShowBlockBytes();
    // The read column is a view of the register last read from the chip: a change of it by
    // anyone (undo, a load, a panel) shows there once the event is handled.
    void FollowImage();
    void ShowReadBytes(const uint8_t* bytes, uint32_t size);

    IToolHost& main_;
    // The register the read column shows (-1: none, or one of another address).
    int shownRead_ = -1;
    int observerId_ = 0;
    bool followScheduled_ = false;
    std::unique_ptr<CommandLineFormUi> ui_;
    // Each block button keeps the folder its dialog was last left in.
    FileDialogState blockWriteDialog_;
    FileDialogState blockReadDialog_;
};

}  // namespace vqm::gui
