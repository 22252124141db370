/*
 * Owns the device link and, as its observer, turns the link's callbacks into text for the user.
 * Status and error texts go to this window's labels and on to the main window through ILinkHost,
 * whose STATUS field and hint are what the user sees. The link's description is compared with
 * shownDescription_, the copy last put on display, so that the title changes only when the
 * description does.
 */
#include "device/I2cunit.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/LinkHost.h"
#include "app/Style.h"
#include "device/BusyCursor.h"
#include "dialogs/AckErrorDialog.h"
#include "link/I2cLink.h"
#include "link/IPMBusTransport.h"
#include "link/LinuxI2cTransport.h"

namespace vqm::gui {

namespace {

// A blocking sequence of transfers longer than this shows the wait cursor.
constexpr int kBusyCursorDelayMs = 100;

}  // namespace

TI2CForm::TI2CForm(ILinkHost& mainForm, std::unique_ptr<vqm::IPMBusTransport> transport)
    : QWidget(nullptr), mainForm_(mainForm) {
    setObjectName("I2CForm");
    setWindowTitle("USB Check");
    StyleWindow(*this);
    busyCursor_ = new BusyCursor(kBusyCursorDelayMs, this);
    resize(420, 140);

    link_ = std::make_unique<vqm::I2cLink>(std::move(transport), &mainForm_.DataLog());
    link_->SetObserver(this);
    // The desktop program stays with its adapter when it comes back on another bus number
    // after an unplug; a script never does (the CLI leaves this off).
    if (auto* bus = dynamic_cast<vqm::LinuxI2cTransport*>(vqm::InnermostTransport(link_->Transport())))
        bus->FollowAdapter(true);
    // Kept as the text to look for when the description in the main window's title has to be
    // replaced.
    shownDescription_ = link_->Description();

    auto* layout = new QVBoxLayout(this);
    linkText_ = new QLabel(this);
    linkText_->setObjectName("LinkDescriptionLabel");
    linkText_->setText(QStringLiteral("Link: %1").arg(QString::fromStdString(link_->Description())));
    noteText_ = new QLabel(this);
    noteText_->setObjectName("NotificationNoteLabel");
    noteText_->setWordWrap(true);
    errorText_ = new QLabel(this);
    errorText_->setObjectName("LinkErrorLabel");
    errorText_->setWordWrap(true);
    noticeText_ = new QLabel(this);
    noticeText_->setObjectName("LinkNoticeLabel");
    noticeText_->setWordWrap(true);
    layout->addWidget(linkText_);
    layout->addWidget(noticeText_);
    layout->addWidget(noteText_);
    layout->addWidget(errorText_);
    layout->addStretch();
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    usbStatus_ = new QLabel("USB Status", status);
    usbStatus_->setObjectName("UsbStatusPanel");
    serialNumber_ = new QLabel("USB Serial Number", status);
    serialNumber_->setObjectName("UsbSerialNumberPanel");
    status->addWidget(usbStatus_, 1);
    status->addWidget(serialNumber_, 1);
    layout->addWidget(status);
}

// link_ is destroyed after this body has run, so it is detached first and cannot call back into a
// half-destroyed window.
TI2CForm::~TI2CForm() { link_->SetObserver(nullptr); }

void TI2CForm::SetNotificationNote(const QString& text) { noteText_->setText(text); }

QString TI2CForm::UsbStatusText() const { return usbStatus_->text(); }

void TI2CForm::ShowCommunicationError() {
    // The error window is optional: until SetErrorWindow has supplied one, the failure shows only
    // in the status texts.
    if (errorWindow_) errorWindow_->ShowOnTop();
}

QString TI2CForm::LinkErrorText() const { return errorText_->text(); }

void TI2CForm::ShowLinkError(bool linkOk) {
    // A good link gives an empty reason, which clears both the label and the hint left by an
    // earlier failure.
    const QString reason = linkOk ? QString() : QString::fromStdString(link_->LastError());
    errorText_->setText(reason);
    // This window is never shown; the STATUS field's hint carries the reason to the user.
    if (QLabel* status = mainForm_.LabelStatusUnits()) status->setToolTip(reason);
}

void TI2CForm::SetStatus(const std::string& text, uint32_t colourBGR) {
    // The colour carries the verdict: lime means the link is good, and any other colour counts as
    // a failure and brings up the link's last error.
    mainForm_.SetStatus(QString::fromStdString(text), colourBGR == vqm::kColourLime);
    ShowLinkError(colourBGR == vqm::kColourLime);
}

void TI2CForm::TransferStarting() {
    busyCursor_->TransferStarting();
    RefreshLinkDescription();
}

void TI2CForm::SetUsbStatusPanel(const std::string& text) {
    usbStatus_->setText(QString::fromStdString(text));
    // The order matters, because both calls write the STATUS field's hint: an adapter notice, when
    // there is one, must replace the text set by ShowLinkError.
    ShowLinkError(text == vqm::kTextUsbConnected);
    ShowAdapterNotice();
}

QString TI2CForm::LinkNoticeText() const { return noticeText_->text(); }

void TI2CForm::RefreshLinkDescription() {
    const std::string description = link_->Description();
    if (description == shownDescription_) return;
    // The brackets are part of the search, so the description is replaced only where the title
    // shows it in that form. The old text comes from shownDescription_, which is therefore updated
    // last.
    const QString before = QStringLiteral("[%1]").arg(QString::fromStdString(shownDescription_));
    const QString after = QStringLiteral("[%1]").arg(QString::fromStdString(description));
    mainForm_.ReplaceInTitle(before, after);
    linkText_->setText(QStringLiteral("Link: %1").arg(QString::fromStdString(description)));
    shownDescription_ = description;
}

void TI2CForm::ShowAdapterNotice() {
    // Done before the early return, so the title follows a changed description even when there is
    // no notice.
    RefreshLinkDescription();
    auto* bus = dynamic_cast<vqm::LinuxI2cTransport*>(vqm::InnermostTransport(link_->Transport()));
    const std::string notice = bus ? bus->TakeNotice() : std::string();
    // Without news the previous notice stays in its label.
    if (notice.empty()) return;
    noticeText_->setText(QString::fromStdString(notice));
    // This window is never shown: the main window's message line and the STATUS field's
    // hint tell the user.
    mainForm_.ShowHelpfulComment(noticeText_->text());
    if (QLabel* status = mainForm_.LabelStatusUnits()) status->setToolTip(noticeText_->text());
}

}  // namespace vqm::gui
