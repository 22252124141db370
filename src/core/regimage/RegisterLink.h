#pragma once

#include <cstdint>

namespace vqm {

// What the register image needs of the device to send and read its registers, so the
// image knows nothing of adapters: the link implements it. A transfer reports nothing
// itself; afterwards the flags say whether it went through.
class IRegisterLink {
public:
    virtual ~IRegisterLink() = default;

    // address is the 8-bit device address (read/write bit position included).
    virtual void I2CWrite(uint8_t address, uint8_t subaddress, int count, const uint8_t* bytes) = 0;
    virtual void I2CRead(uint8_t address, uint8_t subaddress, int count, uint8_t* destination) = 0;
    virtual bool UsbConnected() const = 0;
    // The last transfer was acknowledged.
    virtual bool I2cOk() const = 0;
};

}  // namespace vqm
