#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/IPMBusTransport.h"
#include "regimage/DeviceDefaults.h"

namespace vqm {

// One adapter call as the simulated device saw it.
struct TraceEntry {
    enum class Op { ConnectionState, ResetPulse, Write, Read };
    Op op;
    uint8_t addr7 = 0;             // Write/Read only
    uint8_t subaddress = 0;        // Write/Read only
    std::vector<uint8_t> bytes;    // written bytes, or the bytes returned by a read
    int32_t status = 0;            // status out-argument (state for ConnectionState)
    HResult result = kOk;
};

// A model of the chip behind the adapter interface: the register file with its reset
// values, register 0x00 reporting settable clock codes, fault injection and a trace of
// every call. It is the link used when no adapter is present, and the oracle of tests.
class SimulatedDevice : public IPMBusTransport {
public:
    // resetValues: the device's registers after a reset pulse (sizes and bytes).
    explicit SimulatedDevice(DeviceRegisters resetValues = {});

    HResult GetConnectionState(int32_t& state) override;
    HResult ResetPulse(std::string& text) override;
    HResult I2CWrite(uint8_t addr7, uint8_t sub, int32_t count, const std::vector<uint8_t>& bytes,
                     int32_t& status) override;
    HResult I2CRead(uint8_t addr7, uint8_t sub, int32_t count, std::vector<uint8_t>& bytes,
                    int32_t& status) override;
    std::string Description() const override;
    std::string LastError() const override { return lastError_; }

    // --- fault injection
    void SetConnectionState(int32_t state);          // reported by GetConnectionState; 0 at start
    void FailFromTransfer(int n);                    // transfer n (1-based, reads and writes
                                                     // counted together) and all later ones
                                                     // fail with status 1; 0 = never
    void SetAnswerStatus(int32_t status);            // status of a working transfer (0 or 6)
    void SetFailHResult(bool fail);                  // every call returns a negative HRESULT
    void SetTransferDelay(std::chrono::microseconds delay);
    void SetDeviceAddress7(uint8_t addr7);           // transfers to another address fail
                                                     // (no acknowledge); 0x1B at start

    // --- device state
    // The sample-rate and clock-ratio codes register 0x00 reports (3 bits each). They
    // start as the reset value of 0x00 gives them; writes and reset pulses keep them.
    void SetClockCodes(uint8_t sampleRateCode, uint8_t clockRatioCode);
    std::vector<uint8_t> Register(uint8_t sub) const;
    // Behind the tool's back; up to the register's size. For 0x00 the first byte also sets
    // the clock codes.
    void SetRegisterBytes(uint8_t sub, const std::vector<uint8_t>& bytes);

    // --- coefficient banks
    // The chip keeps up to three banks of coefficients. A biquad register (0x51-0x88)
    // written while register 0x40 selects a manual bank (modes 0-2) or Update Bank
    // (modes 4-6) is kept in that bank's copy too, so tests can check each bank's bytes.
    // Empty for a register not written to that bank since the last reset pulse.
    std::vector<uint8_t> BankRegister(int bank, uint8_t sub) const;

    // --- trace
    const std::vector<TraceEntry>& Trace() const { return trace_; }
    void ClearTrace() { trace_.clear(); }
    int TransferCount() const { return transfers_; }

private:
    bool NextTransferFails();
    void ApplyClockCodes();  // puts the clock codes into register 0x00's first byte
    void KeepBankCopy(uint8_t sub);

    DeviceRegisters resetValues_;
    DeviceRegisters registers_;
    std::array<DeviceRegisters, 3> banks_{};
    std::vector<TraceEntry> trace_;
    int32_t connectionState_ = kStateConnected;
    int failFrom_ = 0;
    int transfers_ = 0;
    int32_t answerStatus_ = 0;
    bool failHResult_ = false;
    std::chrono::microseconds delay_{0};
    uint8_t addr7_;  // the chip's own address until set
    uint8_t sampleRateCode_ = 0;
    uint8_t clockRatioCode_ = 0;
    std::string lastError_;
};

}  // namespace vqm
