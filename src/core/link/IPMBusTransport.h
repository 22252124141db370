#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqm {

// Result of an adapter call, in the manner of a COM HRESULT: negative means the call
// itself failed; zero or positive means it ran (the status out-argument then tells
// whether the bus transfer worked).
using HResult = int32_t;

constexpr HResult kOk = 0;
constexpr HResult kFail = -2147467259;  // 0x80004005

// Connection states the adapter reports.
constexpr int32_t kStateConnected = 0;
constexpr int32_t kStateNotConnected = 7;

// A transfer went through when the call ran and the adapter answered status 0 or 6.
inline bool TransferSucceeded(HResult hr, int32_t status) {
    return hr >= 0 && (status == 0 || status == 6);
}

// The four things the program asks of a USB-to-I2C adapter. Every adapter (the simulated
// device, a Linux i2c-dev bus) is one implementation; nothing else in the program knows
// which one it talks to.
class IPMBusTransport {
public:
    virtual ~IPMBusTransport() = default;

    // state: 0 connected, 7 not connected; other values mean nothing to the program.
    virtual HResult GetConnectionState(int32_t& state) = 0;
    // Pulses the device's reset line; text is informational only.
    virtual HResult ResetPulse(std::string& text) = 0;
    // Writes count bytes to subaddress sub of the device at 7-bit address addr7.
    // status: 0 (or 6) success, anything else a failed transfer.
    virtual HResult I2CWrite(uint8_t addr7, uint8_t sub, int32_t count,
                             const std::vector<uint8_t>& bytes, int32_t& status) = 0;
    // Reads count bytes from subaddress sub. bytes comes in holding count zeros and goes
    // out holding what was read (it may be shorter if the adapter returned less).
    virtual HResult I2CRead(uint8_t addr7, uint8_t sub, int32_t count,
                            std::vector<uint8_t>& bytes, int32_t& status) = 0;

    // What the user sees as the link in use, e.g. "Simulated device" or "/dev/i2c-3".
    virtual std::string Description() const = 0;
    // Why the last call failed, in the system's words ("/dev/i2c-7: No such file or
    // directory"); "" when the adapter has nothing to add to the status code.
    virtual std::string LastError() const { return std::string(); }
    // How many times the last write or read was tried again because the adapter was
    // busy; 0 for an adapter that never retries.
    virtual int LastRetries() const { return 0; }

    // A transport that wraps another (to record or print its calls) gives the wrapped
    // one here; an adapter itself has none.
    virtual IPMBusTransport* Inner() { return nullptr; }
};

// The adapter beneath any wrappers (null stays null).
inline IPMBusTransport* InnermostTransport(IPMBusTransport* transport) {
    while (transport && transport->Inner()) transport = transport->Inner();
    return transport;
}

}  // namespace vqm
