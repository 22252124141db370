#include "link/MonitoringTransport.h"

#include <algorithm>
#include <cstring>

#include "link/TransferRing.h"

namespace vqm {

namespace {

using Clock = std::chrono::steady_clock;

int64_t Nanoseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

void Record(TransferRing& ring, Clock::time_point epoch, Clock::time_point start,
            Clock::time_point end, TransferRecord::Kind kind, uint8_t addr7, uint8_t sub,
            int32_t count, const std::vector<uint8_t>& bytes, int32_t status, HResult hr,
            int retries = 0) {
    TransferRecord& r = ring.Append();
    r.startNs = Nanoseconds(start - epoch);
    r.durationNs = Nanoseconds(end - start);
    r.kind = kind;
    r.addr7 = addr7;
    r.subaddress = sub;
    r.count = count;
    r.status = status;
    r.result = hr;
    r.retries = retries;
    const size_t n = std::min({bytes.size(), static_cast<size_t>(std::max(count, 0)), kRecordedBytes});
    if (n) std::memcpy(r.bytes.data(), bytes.data(), n);
    r.storedBytes = static_cast<uint8_t>(n);
}

}  // namespace

MonitoringTransport::MonitoringTransport(std::unique_ptr<IPMBusTransport> inner, TransferRing& ring)
    : inner_(std::move(inner)), ring_(ring), epoch_(Clock::now()) {}

HResult MonitoringTransport::GetConnectionState(int32_t& state) {
    return inner_->GetConnectionState(state);
}

HResult MonitoringTransport::ResetPulse(std::string& text) {
    const Clock::time_point start = Clock::now();
    const HResult hr = inner_->ResetPulse(text);
    Record(ring_, epoch_, start, Clock::now(), TransferRecord::Kind::ResetPulse, 0, 0, 0, {}, 0, hr);
    return hr;
}

HResult MonitoringTransport::I2CWrite(uint8_t addr7, uint8_t sub, int32_t count,
                                      const std::vector<uint8_t>& bytes, int32_t& status) {
    const Clock::time_point start = Clock::now();
    const HResult hr = inner_->I2CWrite(addr7, sub, count, bytes, status);
    Record(ring_, epoch_, start, Clock::now(), TransferRecord::Kind::Write, addr7, sub, count,
           bytes, status, hr, inner_->LastRetries());
    return hr;
}

HResult MonitoringTransport::I2CRead(uint8_t addr7, uint8_t sub, int32_t count,
                                     std::vector<uint8_t>& bytes, int32_t& status) {
    const Clock::time_point start = Clock::now();
    const HResult hr = inner_->I2CRead(addr7, sub, count, bytes, status);
    // A call that did not run returned nothing, whatever the buffer still holds.
    static const std::vector<uint8_t> kNothing;
    Record(ring_, epoch_, start, Clock::now(), TransferRecord::Kind::Read, addr7, sub, count,
           hr >= 0 ? bytes : kNothing, status, hr, inner_->LastRetries());
    return hr;
}

}  // namespace vqm
