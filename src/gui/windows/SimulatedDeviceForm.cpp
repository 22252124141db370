/*
 * Lets the user change what the simulated device reports and how it behaves. The clock lists are
 * read back from the device's register, while the plugged and answering states live only in this
 * window's two flags and are pushed to the device on each click. Each link button flips its flag,
 * tells the device, then redraws the label and captions.
 */
#include "windows/SimulatedDeviceForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/ToolHost.h"
#include "blocks/Dataclocksunit.h"
#include "link/IPMBusTransport.h"
#include "link/SimulatedDevice.h"
#include "windows/SimulatedDeviceFormUi.h"

namespace vqm::gui {

// The host window is the Qt parent and deletes this one; the device is held by reference and must
// outlive it. setupUi runs before the connections because the button pointers are null until then.
// Close only hides the window, so both flags survive until it is shown again.
SimulatedDeviceForm::SimulatedDeviceForm(IToolHost& main, vqm::SimulatedDevice& device)
    : QWidget(&main.HostWindow(), Qt::Window),
      main_(main),
      device_(device),
      ui_(std::make_unique<SimulatedDeviceFormUi>()) {
    setObjectName("SimulatedDeviceForm");
    ui_->setupUi(this);
    connect(ui_->ApplyClockButton, &QPushButton::clicked, this,
            &SimulatedDeviceForm::ApplyClockButtonClick);
    connect(ui_->PlugButton, &QPushButton::clicked, this, &SimulatedDeviceForm::PlugButtonClick);
    connect(ui_->AnswerButton, &QPushButton::clicked, this,
            &SimulatedDeviceForm::AnswerButtonClick);
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QWidget::hide);
    ShowDeviceState();
}

SimulatedDeviceForm::~SimulatedDeviceForm() = default;

// Reads the device again at each showing, which also drops a list choice that was never applied.
void SimulatedDeviceForm::showEvent(QShowEvent* event) {
    ShowDeviceState();
    QWidget::showEvent(event);
}

void SimulatedDeviceForm::ShowDeviceState() {
    const std::vector<uint8_t> clock = device_.Register(vqm::kClockControlSubaddress);
    // An empty register read counts as 0, which selects the first entry of both lists. Otherwise
    // each masked and shifted field is used directly as a list index.
    const uint8_t first = clock.empty() ? 0 : clock[0];
    ui_->SampleRateComboBox->setCurrentIndex((first & vqm::kSampleRateMask) >>
                                             vqm::kSampleRateShift);
    ui_->ClockRatioComboBox->setCurrentIndex((first & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
    ShowLinkState();
}

void SimulatedDeviceForm::ShowLinkState() {
    // The label tells the present state, while each button names the opposite, the action a click
    // would take.
    ui_->DeviceStateLabel->setText(
        QStringLiteral("%1; %2.").arg(pluggedIn_ ? "Adapter plugged in" : "Adapter unplugged",
                                      answering_ ? "device answers" : "device silent"));
    ui_->PlugButton->setText(pluggedIn_ ? "Unplug" : "Plug in");
    ui_->AnswerButton->setText(answering_ ? "Stop answering" : "Answer again");
}

void SimulatedDeviceForm::ApplyClockButtonClick() {
    // The list positions are sent as the codes, the reverse of ShowDeviceState. The host is not
    // told.
    device_.SetClockCodes(static_cast<uint8_t>(ui_->SampleRateComboBox->currentIndex()),
                          static_cast<uint8_t>(ui_->ClockRatioComboBox->currentIndex()));
}

void SimulatedDeviceForm::PlugButtonClick() {
    // The device gets its new state before the host's hook runs, so whatever the hook looks up is
    // already current.
    pluggedIn_ = !pluggedIn_;
    device_.SetConnectionState(pluggedIn_ ? vqm::kStateConnected : vqm::kStateNotConnected);
    ShowLinkState();
    // What the platform's plug notification would do next.
    main_.DeviceChangeHook();
}

void SimulatedDeviceForm::AnswerButtonClick() {
    // The flag flips first, so the argument below tests the new state. With 41 transfers counted,
    // going silent passes 42; answering again passes 0.
    answering_ = !answering_;
    // From the next transfer on every one fails, as a chip that stopped acknowledging.
    device_.FailFromTransfer(answering_ ? 0 : device_.TransferCount() + 1);
    ShowLinkState();
}

}  // namespace vqm::gui
