#include "link/SimulatedDevice.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "link/AdapterList.h"

namespace vqm {

namespace {

// The clock register's sample-rate and clock-ratio codes, as the data-clocks unit reads
// them. The chip derives both from its inputs, so they are status, not settings.
constexpr uint8_t kClockRegister = static_cast<uint8_t>(kClockControlSubaddress);
constexpr uint8_t kRateShift = kSampleRateShift;
constexpr uint8_t kRatioShift = kMclkRatioShift;
constexpr uint8_t kCodeMask = kSampleRateMask >> kSampleRateShift;
static_assert(kCodeMask == (kMclkRatioMask >> kMclkRatioShift), "both codes are three bits");
constexpr uint8_t kClockCodeBits = kSampleRateMask | kMclkRatioMask;

// What the adapter answers for a transfer the device did not acknowledge.
constexpr int32_t kStatusNoAck = 1;

}  // namespace

SimulatedDevice::SimulatedDevice(DeviceRegisters resetValues)
    : resetValues_(std::move(resetValues)), addr7_(kDefaultDeviceAddress7) {
    // The clock codes have to live somewhere even when no address map was supplied.
    if (resetValues_[kClockRegister].empty()) resetValues_[kClockRegister].push_back(0);
    const uint8_t clock = resetValues_[kClockRegister][0];
    sampleRateCode_ = static_cast<uint8_t>((clock >> kRateShift) & kCodeMask);
    clockRatioCode_ = static_cast<uint8_t>((clock >> kRatioShift) & kCodeMask);
    registers_ = resetValues_;
}

void SimulatedDevice::ApplyClockCodes() {
    uint8_t& clock = registers_[kClockRegister][0];
    clock = static_cast<uint8_t>((clock & ~kClockCodeBits) | (sampleRateCode_ << kRateShift) |
                                 (clockRatioCode_ << kRatioShift));
}

HResult SimulatedDevice::GetConnectionState(int32_t& state) {
    TraceEntry entry{TraceEntry::Op::ConnectionState, 0, 0, {}};
    if (failHResult_) {
        entry.result = kFail;
        trace_.push_back(entry);
        return kFail;
    }
    state = connectionState_;
    entry.status = state;
    trace_.push_back(entry);
    return kOk;
}

HResult SimulatedDevice::ResetPulse(std::string& text) {
    TraceEntry entry{TraceEntry::Op::ResetPulse, 0, 0, {}};
    if (failHResult_) {
        entry.result = kFail;
        trace_.push_back(entry);
        return kFail;
    }
    registers_ = resetValues_;
    banks_ = {};
    ApplyClockCodes();
    text = "Reset pulse sent";
    trace_.push_back(entry);
    return kOk;
}

bool SimulatedDevice::NextTransferFails() {
    ++transfers_;
    const bool fails = failFrom_ > 0 && transfers_ >= failFrom_;
    if (fails)
        lastError_ = "simulated device: transfer " + std::to_string(transfers_) +
                     " fails (failing from transfer " + std::to_string(failFrom_) + " on)";
    return fails;
}

void SimulatedDevice::KeepBankCopy(uint8_t sub) {
    constexpr int kLastCoefficient =
        kFirstBiquadSubaddress + kEqChannelCount * kBiquadsPerChannel - 1;
    if (sub < kFirstBiquadSubaddress || sub > kLastCoefficient) return;
    const std::vector<uint8_t>& control = registers_[kBankControlSubaddress];
    if (control.size() <= kBankModeByte) return;
    const int mode = control[kBankModeByte];
    // Manual bank n and Update Bank n both write to bank n; the automatic mode and the
    // map-only modes write to none.
    const int bank = mode < kBankCount ? mode : mode - kFirstUpdateBankMode;
    if (bank < 0 || bank >= kBankCount) return;
    banks_[static_cast<std::size_t>(bank)][sub] = registers_[sub];
}

std::vector<uint8_t> SimulatedDevice::BankRegister(int bank, uint8_t sub) const {
    if (bank < 0 || bank >= kBankCount) return {};
    return banks_[static_cast<std::size_t>(bank)][sub];
}

HResult SimulatedDevice::I2CWrite(uint8_t addr7, uint8_t sub, int32_t count,
                                  const std::vector<uint8_t>& bytes, int32_t& status) {
    const bool injectedFailure = NextTransferFails();
    if (delay_.count() > 0) std::this_thread::sleep_for(delay_);

    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), bytes.size());
    TraceEntry entry{TraceEntry::Op::Write, addr7, sub,
                     std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n))};
    if (failHResult_) {
        entry.result = kFail;
        trace_.push_back(std::move(entry));
        return kFail;
    }
    if (injectedFailure || addr7 != addr7_) {
        status = kStatusNoAck;
    } else {
        std::vector<uint8_t>& reg = registers_[sub];
        const uint8_t oldClock = sub == kClockRegister ? reg[0] : 0;
        std::copy_n(bytes.begin(), std::min(n, reg.size()), reg.begin());
        if (sub == kClockRegister) {
            reg[0] = static_cast<uint8_t>((reg[0] & ~kClockCodeBits) | (oldClock & kClockCodeBits));
        }
        KeepBankCopy(sub);
        status = answerStatus_;
    }
    entry.status = status;
    trace_.push_back(std::move(entry));
    return kOk;
}

HResult SimulatedDevice::I2CRead(uint8_t addr7, uint8_t sub, int32_t count,
                                 std::vector<uint8_t>& bytes, int32_t& status) {
    const bool injectedFailure = NextTransferFails();
    if (delay_.count() > 0) std::this_thread::sleep_for(delay_);

    TraceEntry entry{TraceEntry::Op::Read, addr7, sub, {}};
    if (failHResult_) {
        entry.result = kFail;
        trace_.push_back(std::move(entry));
        return kFail;
    }
    // A device that does not answer leaves the zeros the caller passed in.
    bytes.assign(static_cast<size_t>(std::max(count, 0)), 0);
    if (injectedFailure || addr7 != addr7_) {
        status = kStatusNoAck;
    } else {
        const std::vector<uint8_t>& reg = registers_[sub];
        std::copy_n(reg.begin(), std::min(reg.size(), bytes.size()), bytes.begin());
        status = answerStatus_;
    }
    entry.bytes = bytes;
    entry.status = status;
    trace_.push_back(std::move(entry));
    return kOk;
}

std::string SimulatedDevice::Description() const { return "Simulated device"; }

void SimulatedDevice::SetConnectionState(int32_t state) { connectionState_ = state; }
void SimulatedDevice::FailFromTransfer(int n) { failFrom_ = std::max(n, 0); }
void SimulatedDevice::SetAnswerStatus(int32_t status) { answerStatus_ = status; }
void SimulatedDevice::SetFailHResult(bool fail) { failHResult_ = fail; }
void SimulatedDevice::SetTransferDelay(std::chrono::microseconds delay) { delay_ = delay; }
void SimulatedDevice::SetDeviceAddress7(uint8_t addr7) { addr7_ = addr7; }

void SimulatedDevice::SetClockCodes(uint8_t sampleRateCode, uint8_t clockRatioCode) {
    sampleRateCode_ = static_cast<uint8_t>(sampleRateCode & kCodeMask);
    clockRatioCode_ = static_cast<uint8_t>(clockRatioCode & kCodeMask);
    ApplyClockCodes();
}

std::vector<uint8_t> SimulatedDevice::Register(uint8_t sub) const { return registers_[sub]; }

void SimulatedDevice::SetRegisterBytes(uint8_t sub, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t>& reg = registers_[sub];
    std::copy_n(bytes.begin(), std::min(bytes.size(), reg.size()), reg.begin());
    // Setting register 0x00 directly is how a test says "the chip now sees this clock".
    if (sub == kClockRegister && !bytes.empty()) {
        SetClockCodes(static_cast<uint8_t>(bytes[0] >> kRateShift),
                      static_cast<uint8_t>(bytes[0] >> kRatioShift));
    }
}

}  // namespace vqm
