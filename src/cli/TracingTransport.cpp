#include "TracingTransport.h"

#include <cstdio>

namespace vqmctl {

TracingTransport::TracingTransport(std::unique_ptr<vqm::IPMBusTransport> inner, std::ostream& out)
    : inner_(std::move(inner)), out_(out) {}

vqm::HResult TracingTransport::GetConnectionState(int32_t& state) {
    return inner_->GetConnectionState(state);
}

vqm::HResult TracingTransport::ResetPulse(std::string& text) { return inner_->ResetPulse(text); }

vqm::HResult TracingTransport::I2CWrite(uint8_t addr7, uint8_t sub, int32_t count,
                                        const std::vector<uint8_t>& bytes, int32_t& status) {
    vqm::HResult hr = inner_->I2CWrite(addr7, sub, count, bytes, status);
    Print('W', addr7, sub, bytes, status, hr);
    return hr;
}

vqm::HResult TracingTransport::I2CRead(uint8_t addr7, uint8_t sub, int32_t count,
                                       std::vector<uint8_t>& bytes, int32_t& status) {
    vqm::HResult hr = inner_->I2CRead(addr7, sub, count, bytes, status);
    Print('R', addr7, sub, bytes, status, hr);
    return hr;
}

void TracingTransport::Print(char direction, uint8_t addr7, uint8_t sub,
                             const std::vector<uint8_t>& bytes, int32_t status, vqm::HResult hr) {
    char head[64];
    std::snprintf(head, sizeof head, "%c addr=0x%02x sub=0x%02x", direction, addr7, sub);
    out_ << head << " [";
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out_ << (i ? " " : "") << b;
    }
    out_ << "] status=" << status;
    if (hr < 0) out_ << " hresult=" << hr;
    out_ << "\n";
}

}  // namespace vqmctl
