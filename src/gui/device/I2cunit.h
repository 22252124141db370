#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "link/LinkObserver.h"

class QLabel;
class QStatusBar;

namespace vqm {
class I2cLink;
class IPMBusTransport;
}  // namespace vqm

namespace vqm::gui {

class ILinkHost;
class TACK_ErrorDialogForm;
class BusyCursor;

// The "USB Check" window: never shown by a menu, it owns the device link and shows its
// connection texts in the first panel of its status line. It reports link failures to
// the main window's STATUS field and through the communication error window.
class TI2CForm : public QWidget, public vqm::ILinkObserver {
    Q_OBJECT
public:
    TI2CForm(ILinkHost& mainForm, std::unique_ptr<vqm::IPMBusTransport> transport);
    ~TI2CForm() override;

    vqm::I2cLink& Link() { return *link_; }
    void SetErrorWindow(TACK_ErrorDialogForm* window) { errorWindow_ = window; }
    void SetNotificationNote(const QString& text);

    QString UsbStatusText() const;
    // The adapter's reason for its last failure, as the system gives it; "" when none.
    QString LinkErrorText() const;
    // The last thing the user was told about the adapter ("The adapter is back as
    // /dev/i2c-9 (it was /dev/i2c-7): ..."); "" when nothing happened.
    QString LinkNoticeText() const;

    // ILinkObserver
    void ShowCommunicationError() override;
    void SetStatus(const std::string& text, uint32_t colourBGR) override;
    void SetUsbStatusPanel(const std::string& text) override;
    void TransferStarting() override;

private:
    ILinkHost& mainForm_;
    std::unique_ptr<vqm::I2cLink> link_;
    TACK_ErrorDialogForm* errorWindow_ = nullptr;
    QLabel* usbStatus_;
    QLabel* serialNumber_;
    QLabel* linkText_;
    QLabel* noteText_;
    BusyCursor* busyCursor_;
    QLabel* errorText_;

    void ShowLinkError(bool linkOk);
    // The link's description changed (the adapter came back on another bus, reads are
    // split for want of a repeated start): the window title and this window follow.
    void RefreshLinkDescription();
    // Tells the user what the adapter did since the last look (it came back, and where).
    void ShowAdapterNotice();

    QLabel* noticeText_;
    std::string shownDescription_;
};

}  // namespace vqm::gui
