#include "link/I2cLink.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "link/Datalog.h"
#include "link/LinkObserver.h"

namespace vqm {

namespace {

// Preset for the connection query: a state that changes nothing, so a call that
// fails without writing its out-argument leaves the flags alone.
constexpr int32_t kStateUnknown = 6;

}  // namespace

I2cLink::I2cLink(std::unique_ptr<IPMBusTransport> transport, TDataLog* log)
    : transport_(std::move(transport)), log_(log) {
    if (transport_) {
        i2cOk_ = true;
        errorReported_ = false;
    }
}

I2cLink::~I2cLink() = default;

void I2cLink::SetObserver(ILinkObserver* observer) { observer_ = observer; }

std::string I2cLink::Description() const {
    return transport_ ? transport_->Description() : std::string(kTextNoComponent);
}

void I2cLink::OpenLink() {
    CheckConnection();
    ResetPulse();
}

void I2cLink::ResetLink() {
    usbConnected_ = false;
    CheckConnection();
    i2cOk_ = true;
    errorReported_ = false;
    ResetPulse();
}

void I2cLink::CheckConnection() {
    int32_t state = kStateUnknown;
    const HResult hr = transport_ ? transport_->GetConnectionState(state) : kFail;
    if (hr < 0) {
        if (observer_) observer_->SetUsbStatusPanel(kTextNoComponent);
        return;
    }
    if (state == kStateConnected) {
        usbConnected_ = true;
        i2cOk_ = true;
    } else if (state == kStateNotConnected) {
        usbConnected_ = false;
        i2cOk_ = false;
        if (observer_) observer_->SetUsbStatusPanel(kTextNoUsb);
    }
}

void I2cLink::ResetPulse() {
    if (!transport_) return;
    // The adapter's answer is informational; a failed pulse leaves the link as it is and
    // the next transfer shows whether the device is there.
    std::string text;
    transport_->ResetPulse(text);
}

void I2cLink::I2CWrite(uint8_t address, uint8_t subaddress, int count, const uint8_t* bytes) {
    if (!usbConnected_ || !transport_) {
        ReportFailure(kTextUsbError);
        return;
    }
    if (!i2cOk_) {
        if (log_) {
            log_->LogEntry(kTextLogEntry, subaddress);
            log_->LogEnd(' ');
        }
        return;
    }
    const int n = std::max(count, 0);
    std::vector<uint8_t> data;
    if (bytes != nullptr)
        data.assign(bytes, bytes + n);
    else
        data.assign(static_cast<size_t>(n), 0);

    int32_t status = -1;
    if (observer_) observer_->TransferStarting();
    const HResult hr =
        transport_->I2CWrite(static_cast<uint8_t>(address >> 1), subaddress, n, data, status);
    if (TransferSucceeded(hr, status))
        i2cOk_ = true;
    else
        ReportFailure(kTextI2cError);
}

void I2cLink::I2CRead(uint8_t address, uint8_t subaddress, int count, uint8_t* destination) {
    if (!usbConnected_ || !transport_) {
        ReportFailure(kTextUsbError);
        return;
    }
    if (!i2cOk_) return;

    const int n = std::max(count, 0);
    std::vector<uint8_t> data(static_cast<size_t>(n), 0);
    int32_t status = -1;
    if (observer_) observer_->TransferStarting();
    const HResult hr =
        transport_->I2CRead(static_cast<uint8_t>(address >> 1), subaddress, n, data, status);
    // Whatever came back is handed on even when the status says the transfer failed;
    // only a call that did not run at all leaves the destination alone.
    if (hr >= 0 && destination != nullptr) {
        const size_t copied = std::min(static_cast<size_t>(n), data.size());
        std::copy_n(data.begin(), copied, destination);
    }
    if (TransferSucceeded(hr, status))
        i2cOk_ = true;
    else
        ReportFailure(kTextI2cError);
}

void I2cLink::DeviceChanged() {
    // Without a component no notification was ever asked for.
    if (!transport_) return;
    int32_t state = kStateUnknown;
    transport_->GetConnectionState(state);
    if (state == kStateConnected) {
        usbConnected_ = true;
        i2cOk_ = true;
        if (observer_) {
            observer_->SetStatus(kTextStatusOk, kColourLime);
            observer_->SetUsbStatusPanel(kTextUsbConnected);
        }
    } else if (state == kStateNotConnected) {
        usbConnected_ = false;
        i2cOk_ = false;
        if (observer_) observer_->SetUsbStatusPanel(kTextNoUsb);
    }
}

void I2cLink::ReportFailure(const char* statusText) {
    if (!errorReported_ && observer_) observer_->ShowCommunicationError();
    errorReported_ = true;
    i2cOk_ = false;
    if (observer_) observer_->SetStatus(statusText, kColourRed);
}

}  // namespace vqm
