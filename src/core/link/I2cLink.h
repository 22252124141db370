#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/IPMBusTransport.h"
#include "regimage/RegisterLink.h"

namespace vqm {

class ILinkObserver;
class TDataLog;

// Texts the link shows.
inline constexpr const char* kTextUsbError = "USB error";
inline constexpr const char* kTextI2cError = "I2C Error";
inline constexpr const char* kTextNoComponent = "Unable to Connect to QBX COM Component";
inline constexpr const char* kTextNoUsb = "Unable to Connect to USB";
inline constexpr const char* kTextUsbConnected = "Connected to USB";
inline constexpr const char* kTextStatusOk = "OK";
inline constexpr const char* kTextLogEntry = "I2C Error for SubAddress";

// The device link: three flags around one adapter, every register transfer of the
// program goes through here. Failures are reported through the observer; transfers
// return nothing, callers look at the flags.
class I2cLink : public IRegisterLink {
public:
    // transport null means the adapter's component could not be created: the link then
    // never calls it and every transfer fails with "USB error". log may be null.
    I2cLink(std::unique_ptr<IPMBusTransport> transport, TDataLog* log);
    ~I2cLink() override;

    I2cLink(const I2cLink&) = delete;
    I2cLink& operator=(const I2cLink&) = delete;

    void SetObserver(ILinkObserver* observer);

    void OpenLink();         // start-up: CheckConnection, then the reset pulse
    void ResetLink();        // RESET / REINIT
    void CheckConnection();

    // address is the 8-bit device address (read/write bit position included).
    void I2CWrite(uint8_t address, uint8_t subaddress, int count, const uint8_t* bytes) override;
    void I2CRead(uint8_t address, uint8_t subaddress, int count, uint8_t* destination) override;

    // Devices were added or removed: ask the adapter for its state again.
    void DeviceChanged();

    bool UsbConnected() const override { return usbConnected_; }
    bool I2cOk() const override { return i2cOk_; }
    bool ErrorReported() const { return errorReported_; }
    bool HasTransport() const { return transport_ != nullptr; }
    IPMBusTransport* Transport() const { return transport_.get(); }
    // "Simulated device", "/dev/i2c-3", or the no-component text.
    std::string Description() const;
    // The adapter's reason for its last failure ("/dev/i2c-7: No such file or directory"),
    // or "".
    std::string LastError() const { return transport_ ? transport_->LastError() : std::string(); }

private:
    void ReportFailure(const char* statusText);
    void ResetPulse();

    std::unique_ptr<IPMBusTransport> transport_;
    TDataLog* log_;
    ILinkObserver* observer_ = nullptr;
    bool usbConnected_ = false;
    bool i2cOk_ = false;
    bool errorReported_ = false;
};

}  // namespace vqm
