#pragma once

#include <chrono>
#include <memory>

#include "link/IPMBusTransport.h"

namespace vqm {

class TransferRing;

// Sits between the link and the real adapter and records every reset pulse, write and
// read into a ring, with its timing and result. The link does not know it is there, so
// every transfer of the program (panels, windows, loads, polls) passes one recording
// point. Connection queries are not bus traffic and are passed on unrecorded.
class MonitoringTransport : public IPMBusTransport {
public:
    MonitoringTransport(std::unique_ptr<IPMBusTransport> inner, TransferRing& ring);

    HResult GetConnectionState(int32_t& state) override;
    HResult ResetPulse(std::string& text) override;
    HResult I2CWrite(uint8_t addr7, uint8_t sub, int32_t count, const std::vector<uint8_t>& bytes,
                     int32_t& status) override;
    HResult I2CRead(uint8_t addr7, uint8_t sub, int32_t count, std::vector<uint8_t>& bytes,
                    int32_t& status) override;
    std::string Description() const override { return inner_->Description(); }
    std::string LastError() const override { return inner_->LastError(); }
    int LastRetries() const override { return inner_->LastRetries(); }
    IPMBusTransport* Inner() override { return inner_.get(); }

    // Times are counted from here (the program's start, in practice).
    std::chrono::steady_clock::time_point Epoch() const { return epoch_; }

private:
    std::unique_ptr<IPMBusTransport> inner_;
    TransferRing& ring_;
    std::chrono::steady_clock::time_point epoch_;
};

}  // namespace vqm
