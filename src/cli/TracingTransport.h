#pragma once

#include <memory>
#include <ostream>

#include "link/IPMBusTransport.h"

namespace vqmctl {

// Passes every call on to the real adapter and prints each transfer: direction, 7-bit
// address, subaddress, bytes and status; as JSON lines, with a monotonic timestamp in
// microseconds, when json is set.
class TracingTransport : public vqm::IPMBusTransport {
public:
    TracingTransport(std::unique_ptr<vqm::IPMBusTransport> inner, std::ostream& out,
                     bool json = false);

    vqm::HResult GetConnectionState(int32_t& state) override;
    vqm::HResult ResetPulse(std::string& text) override;
    vqm::HResult I2CWrite(uint8_t addr7, uint8_t sub, int32_t count,
                          const std::vector<uint8_t>& bytes, int32_t& status) override;
    vqm::HResult I2CRead(uint8_t addr7, uint8_t sub, int32_t count, std::vector<uint8_t>& bytes,
                         int32_t& status) override;
    std::string Description() const override { return inner_->Description(); }
    std::string LastError() const override { return inner_->LastError(); }
    int LastRetries() const override { return inner_->LastRetries(); }
    vqm::IPMBusTransport* Inner() override { return inner_.get(); }

private:
    void Print(char direction, uint8_t addr7, uint8_t sub, const std::vector<uint8_t>& bytes,
               int32_t status, vqm::HResult hr);

    std::unique_ptr<vqm::IPMBusTransport> inner_;
    std::ostream& out_;
    bool json_;
};

}  // namespace vqmctl
