#include "TracingTransport.h"

#include <chrono>
#include <cstdio>

#include "Json.h"

namespace vqmctl {

TracingTransport::TracingTransport(std::unique_ptr<vqm::IPMBusTransport> inner, std::ostream& out,
                                   bool json)
    : inner_(std::move(inner)), out_(out), json_(json) {}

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
    if (json_) {
        // steady_clock is CLOCK_MONOTONIC: comparable between lines and runs of one boot.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        char addr[8], subText[8];
        std::snprintf(addr, sizeof addr, "0x%02x", addr7);
        std::snprintf(subText, sizeof subText, "0x%02x", sub);
        Json line;
        line["trace"] = direction == 'W' ? "write" : "read";
        line["t_us"] = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
        line["addr"] = addr;
        line["subaddress"] = subText;
        AddBytes(line, "bytes", "values", bytes);
        line["status"] = status;
        line["hresult"] = hr;
        // A busy adapter's transfer is tried again; the line says how often.
        if (inner_->LastRetries() > 0) line["retries"] = inner_->LastRetries();
        out_ << JsonLine(line) << "\n";
        return;
    }
    char head[64];
    std::snprintf(head, sizeof head, "%c addr=0x%02x sub=0x%02x", direction, addr7, sub);
    out_ << head << " [";
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out_ << (i ? " " : "") << b;
    }
    out_ << "] status=" << status;
    if (inner_->LastRetries() > 0) out_ << " retries=" << inner_->LastRetries();
    if (hr < 0) out_ << " hresult=" << hr;
    out_ << "\n";
}

}  // namespace vqmctl
