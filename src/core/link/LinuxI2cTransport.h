#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/AdapterIdentity.h"
#include "link/IPMBusTransport.h"

namespace vqm {

// One message of a combined I2C transfer, as the kernel's I2C_RDWR takes it.
struct I2cMessage {
    uint16_t addr = 0;          // 7-bit address
    uint16_t flags = 0;         // kI2cMessageRead for a read, else 0
    std::vector<uint8_t> data;  // bytes to send, or room for the bytes to receive
};

constexpr uint16_t kI2cMessageRead = 0x0001;       // the kernel's I2C_M_RD
constexpr unsigned long kI2cFunctionPlain = 0x0001;  // the kernel's I2C_FUNC_I2C

// The system calls the transport needs from an i2c-dev node, so that tests can see the
// exact messages put on the bus. Failures leave errno set, as the system calls do.
class II2cDevNode {
public:
    virtual ~II2cDevNode() = default;
    // Returns a descriptor (>= 0) or -1.
    virtual int Open(const std::string& path) = 0;
    // What the adapter can do (I2C_FUNCS): the kernel's I2C_FUNC_* bits. Negative when
    // the node does not answer the question (it is no I2C adapter).
    virtual int Functionality(int fd, unsigned long& functions) = 0;
    // All messages in one transfer, repeated start between them; received bytes land in
    // the read messages' data. Returns how many messages the adapter completed (it may
    // be fewer than given), negative on failure (no acknowledge, adapter gone).
    virtual int Transfer(int fd, std::vector<I2cMessage>& messages) = 0;
    virtual void Close(int fd) = 0;
};

// The real node: open(2), ioctl(I2C_RDWR), close(2).
std::unique_ptr<II2cDevNode> MakeSystemI2cDevNode();

// An adapter that the kernel drives: a USB-to-I2C bridge (or any bus) seen as
// /dev/i2c-N. A register write is one message [subaddress, data...]; a read writes the
// subaddress and reads the bytes after a repeated start, or, on an adapter that refuses
// the combined transfer, in a second transfer of its own.
class LinuxI2cTransport : public IPMBusTransport {
public:
    explicit LinuxI2cTransport(std::string nodePath);
    // sysfsRoot: where the adapter's name and USB identity are read ("/sys").
    LinuxI2cTransport(std::string nodePath, std::unique_ptr<II2cDevNode> node,
                      std::string sysfsRoot = "/sys");
    ~LinuxI2cTransport() override;

    LinuxI2cTransport(const LinuxI2cTransport&) = delete;
    LinuxI2cTransport& operator=(const LinuxI2cTransport&) = delete;

    // 0 while the node can be opened and offers plain I2C transfers, 7 otherwise (the
    // adapter is unplugged, the node is no adapter, or an SMBus-only bridge).
    HResult GetConnectionState(int32_t& state) override;
    // A bare I2C bus has no reset line: nothing is done, the text says so.
    HResult ResetPulse(std::string& text) override;
    HResult I2CWrite(uint8_t addr7, uint8_t sub, int32_t count, const std::vector<uint8_t>& bytes,
                     int32_t& status) override;
    HResult I2CRead(uint8_t addr7, uint8_t sub, int32_t count, std::vector<uint8_t>& bytes,
                    int32_t& status) override;
    // The node, and how reads are made when the adapter has no repeated start.
    std::string Description() const override;
    std::string LastError() const override { return lastError_; }
    int LastRetries() const override { return retries_; }

    // The desktop program follows its adapter: when the node is gone at a connection
    // query, the bus whose adapter has the same sysfs identity (USB port, serial) is
    // taken instead. Off by default: a script never changes buses by itself.
    void FollowAdapter(bool follow) { follow_ = follow; }
    // What the user should be told about the adapter since the last call ("" for
    // nothing): that it came back, and where ("The adapter is back as /dev/i2c-9 (it was
    // /dev/i2c-7): CP2112 SMBus Bridge on hidraw3, USB 1-3, serial 00A1."). Reading it
    // clears it.
    std::string TakeNotice();
    std::string NodePath() const { return nodePath_; }
    const AdapterIdentity& Identity() const { return identity_; }
    // True once the adapter refused a combined write-then-read: reads are then a write
    // and a separate read, for as long as this bus is used.
    bool SplitReads() const { return splitReads_; }

    // Attempts of a transfer the adapter answers busy (EAGAIN) before it counts as failed.
    static constexpr int kBusyAttempts = 4;

private:
    bool EnsureOpen();
    void CloseNode();
    // One I2C_RDWR, tried again while the adapter is busy. Returns the messages done, or
    // -1 with error set.
    int Transfer(std::vector<I2cMessage>& messages, int& error);
    // Records why a transfer failed, in the user's terms, and lets go of the node where
    // the error says the adapter is in trouble or gone.
    void TransferFailed(int error, uint8_t addr7, const std::vector<I2cMessage>& messages);
    // Why the adapter's kind refuses these messages, where error is how it refuses them;
    // "" when its limits do not explain the error.
    std::string LimitRefusal(int error, const std::vector<I2cMessage>& messages) const;
    void Incomplete(int done, size_t given, uint8_t addr7, const char* what);
    bool Reconnect();

    std::string nodePath_;
    std::unique_ptr<II2cDevNode> node_;
    std::string sysfsRoot_;
    int fd_ = -1;
    std::string lastError_;
    int retries_ = 0;
    bool splitReads_ = false;
    bool follow_ = false;
    bool lost_ = false;  // the node could not be used at the last look
    AdapterIdentity identity_;
    std::string notice_;
};

}  // namespace vqm
