// The simulated chip: register sizes, the clock codes of register 0x00, the reset pulse,
// fault injection and the trace.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/SimulatedDevice.h"

using vqm::SimulatedDevice;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

constexpr uint8_t kAddr7 = 0x1B;

vqm::DeviceRegisters SmallDevice() {
    vqm::DeviceRegisters regs;
    regs[0x00] = {0x6F, 0x11};  // 48 kHz (code 3), 256 * fs (code 3), low bits 11
    regs[0x0E] = {0x05};
    regs[0x40] = Bytes("11 22 33 44");
    return regs;
}

std::vector<uint8_t> Read(SimulatedDevice& device, uint8_t sub, int32_t count,
                          int32_t* statusOut = nullptr) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count > 0 ? count : 0), 0);
    int32_t status = -1;
    EXPECT_EQ(device.I2CRead(kAddr7, sub, count, bytes, status), vqm::kOk);
    if (statusOut) *statusOut = status;
    return bytes;
}

int32_t Write(SimulatedDevice& device, uint8_t sub, const std::vector<uint8_t>& bytes) {
    int32_t status = -1;
    EXPECT_EQ(device.I2CWrite(kAddr7, sub, static_cast<int32_t>(bytes.size()), bytes, status),
              vqm::kOk);
    return status;
}

TEST(SimulatedDevice, ReadReturnsCountBytesPaddedOrCut) {
    struct Case {
        uint8_t sub;
        int32_t count;
        const char* expected;
    };
    const Case cases[] = {
        {0x40, 4, "11 22 33 44"}, {0x40, 2, "11 22"}, {0x40, 6, "11 22 33 44 00 00"}, {0x40, 0, ""},
        {0x41, 3, "00 00 00"},    {0x0E, 1, "05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sub) + "/" + std::to_string(c.count));
        SimulatedDevice device(SmallDevice());
        int32_t status = -1;
        EXPECT_EQ(Hex(Read(device, c.sub, c.count, &status)), c.expected);
        EXPECT_EQ(status, 0);
    }
}

TEST(SimulatedDevice, WritesStoreUpToTheRegisterSize) {
    struct Case {
        uint8_t sub;
        const char* written;
        const char* after;
    };
    const Case cases[] = {
        {0x40, "aa bb cc dd", "aa bb cc dd"},
        {0x40, "aa bb cc dd ee ff", "aa bb cc dd"},
        {0x40, "aa bb", "aa bb 33 44"},
        {0x41, "aa bb", ""},  // no register there: acknowledged and ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        SimulatedDevice device(SmallDevice());
        EXPECT_EQ(Write(device, c.sub, Bytes(c.written)), 0);
        EXPECT_EQ(Hex(device.Register(c.sub)), c.after);
    }
}

TEST(SimulatedDevice, ClockRegisterReportsTheCodesItIsGiven) {
    SimulatedDevice device(SmallDevice());
    EXPECT_EQ(Hex(Read(device, 0x00, 2)), "6f 11");

    device.SetClockCodes(6, 3);  // 176.4 kHz, 256 * fs
    EXPECT_EQ(Hex(Read(device, 0x00, 2)), "cf 11");
    device.SetClockCodes(7, 6);
    EXPECT_EQ(Hex(Read(device, 0x00, 1)), "fb");

    // The codes are status: a write changes only the other bits.
    Write(device, 0x00, Bytes("00 22"));
    EXPECT_EQ(Hex(Read(device, 0x00, 2)), "f8 22");
    Write(device, 0x00, Bytes("ff"));
    EXPECT_EQ(Hex(Read(device, 0x00, 2)), "fb 22");
}

TEST(SimulatedDevice, ResetPulseRestoresResetValuesButKeepsClockCodes) {
    SimulatedDevice device(SmallDevice());
    Write(device, 0x40, Bytes("aa bb cc dd"));
    Write(device, 0x00, Bytes("00 22"));
    device.SetClockCodes(5, 1);

    std::string text;
    EXPECT_EQ(device.ResetPulse(text), vqm::kOk);

    EXPECT_EQ(Hex(device.Register(0x40)), "11 22 33 44");
    EXPECT_EQ(Hex(device.Register(0x00)), "a7 11");
}

TEST(SimulatedDevice, SettingRegisterZeroBehindTheBackSetsTheCodes) {
    SimulatedDevice device(SmallDevice());
    device.SetRegisterBytes(0x00, {0xCC});
    std::string text;
    device.ResetPulse(text);
    EXPECT_EQ(Hex(device.Register(0x00)), "cf 11");
}

TEST(SimulatedDevice, WithoutResetValuesRegisterZeroStillHoldsTheCodes) {
    SimulatedDevice device;
    device.SetClockCodes(3, 3);
    EXPECT_EQ(Hex(Read(device, 0x00, 1)), "6c");
    EXPECT_EQ(Hex(Read(device, 0x40, 2)), "00 00");
}

TEST(SimulatedDevice, FailsFromTheNthTransferReadsAndWritesCountedTogether) {
    SimulatedDevice device(SmallDevice());
    device.FailFromTransfer(3);
    int32_t status = -1;

    EXPECT_EQ(Write(device, 0x0E, {0x01}), 0);
    Read(device, 0x0E, 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Write(device, 0x0E, {0x02}), 1);
    EXPECT_EQ(Hex(device.Register(0x0E)), "01");
    EXPECT_EQ(Hex(Read(device, 0x40, 4, &status)), "00 00 00 00");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(device.TransferCount(), 4);

    // Connection queries and reset pulses are not transfers.
    device.FailFromTransfer(0);
    int32_t state = -1;
    device.GetConnectionState(state);
    EXPECT_EQ(Write(device, 0x0E, {0x03}), 0);
    EXPECT_EQ(device.TransferCount(), 5);
}

TEST(SimulatedDevice, OtherAddressIsNotAcknowledged) {
    SimulatedDevice device(SmallDevice());
    int32_t status = -1;
    EXPECT_EQ(device.I2CWrite(0x1C, 0x0E, 1, {0x09}, status), vqm::kOk);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Hex(device.Register(0x0E)), "05");

    device.SetDeviceAddress7(0x1C);
    EXPECT_EQ(device.I2CWrite(0x1C, 0x0E, 1, {0x09}, status), vqm::kOk);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Hex(device.Register(0x0E)), "09");
}

TEST(SimulatedDevice, AnswerStatusAndConnectionState) {
    SimulatedDevice device(SmallDevice());
    int32_t state = -1;
    EXPECT_EQ(device.GetConnectionState(state), vqm::kOk);
    EXPECT_EQ(state, vqm::kStateConnected);
    device.SetConnectionState(vqm::kStateNotConnected);
    device.GetConnectionState(state);
    EXPECT_EQ(state, vqm::kStateNotConnected);

    device.SetAnswerStatus(6);
    EXPECT_EQ(Write(device, 0x0E, {0x07}), 6);
    EXPECT_EQ(Hex(device.Register(0x0E)), "07");
}

TEST(SimulatedDevice, FailedHResultForEveryCallChangesNothing) {
    SimulatedDevice device(SmallDevice());
    Write(device, 0x40, Bytes("aa bb cc dd"));
    device.SetFailHResult(true);

    int32_t state = 6;
    int32_t status = -1;
    std::string text;
    std::vector<uint8_t> bytes(4, 0);
    EXPECT_EQ(device.GetConnectionState(state), vqm::kFail);
    EXPECT_EQ(device.ResetPulse(text), vqm::kFail);
    EXPECT_EQ(device.I2CWrite(kAddr7, 0x40, 4, Bytes("01 02 03 04"), status), vqm::kFail);
    EXPECT_EQ(device.I2CRead(kAddr7, 0x40, 4, bytes, status), vqm::kFail);

    EXPECT_EQ(state, 6);
    EXPECT_EQ(Hex(bytes), "00 00 00 00");
    EXPECT_EQ(Hex(device.Register(0x40)), "aa bb cc dd");
    const std::vector<TraceEntry>& trace = device.Trace();
    ASSERT_EQ(trace.size(), 5u);
    for (size_t i = 1; i < trace.size(); ++i) EXPECT_EQ(trace[i].result, vqm::kFail);
}

TEST(SimulatedDevice, TraceRecordsEveryCall) {
    SimulatedDevice device(SmallDevice());
    device.FailFromTransfer(3);
    int32_t state = 0;
    std::string text;
    device.GetConnectionState(state);
    device.ResetPulse(text);
    Write(device, 0x40, Bytes("00 00 15 55"));
    Read(device, 0x40, 4);
    Write(device, 0x0E, {0x01});

    const std::vector<TraceEntry>& trace = device.Trace();
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[0].op, TraceEntry::Op::ConnectionState);
    EXPECT_EQ(trace[0].status, vqm::kStateConnected);
    EXPECT_EQ(trace[1].op, TraceEntry::Op::ResetPulse);
    EXPECT_EQ(trace[2].op, TraceEntry::Op::Write);
    EXPECT_EQ(trace[2].addr7, kAddr7);
    EXPECT_EQ(trace[2].subaddress, 0x40);
    EXPECT_EQ(Hex(trace[2].bytes), "00 00 15 55");
    EXPECT_EQ(trace[3].op, TraceEntry::Op::Read);
    EXPECT_EQ(Hex(trace[3].bytes), "00 00 15 55");
    EXPECT_EQ(trace[4].status, 1);
    EXPECT_EQ(Hex(trace[4].bytes), "01");

    device.ClearTrace();
    EXPECT_TRUE(device.Trace().empty());
}

TEST(SimulatedDevice, TransferDelay) {
    SimulatedDevice device(SmallDevice());
    device.SetTransferDelay(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    Write(device, 0x0E, {0x01});
    Read(device, 0x0E, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

// Biquads written in a manual bank or Update Bank mode are kept per bank; automatic mode
// and other registers keep no copy, and a reset pulse forgets them.
TEST(SimulatedDevice, KeepsBiquadsPerBank) {
    vqm::DeviceRegisters regs = SmallDevice();
    regs[0x58] = std::vector<uint8_t>(20, 0);
    regs[0x41] = {0, 0, 0, 0};
    SimulatedDevice device(regs);
    const std::vector<uint8_t> a(20, 0x11), b(20, 0x22), c(20, 0x33);
    Write(device, 0x40, Bytes("00 05 00 00"));  // Update Bank 2
    Write(device, 0x58, a);
    Write(device, 0x41, {1, 2, 3, 4});
    Write(device, 0x40, Bytes("00 00 00 00"));  // Manual Bank 1
    Write(device, 0x58, b);
    Write(device, 0x40, Bytes("00 03 00 00"));  // automatic: no bank written
    Write(device, 0x58, c);
    EXPECT_EQ(device.BankRegister(1, 0x58), a);
    EXPECT_EQ(device.BankRegister(0, 0x58), b);
    EXPECT_TRUE(device.BankRegister(2, 0x58).empty());
    EXPECT_TRUE(device.BankRegister(1, 0x41).empty());
    EXPECT_EQ(device.Register(0x58), c);
    std::string text;
    device.ResetPulse(text);
    EXPECT_TRUE(device.BankRegister(0, 0x58).empty());
}

TEST(SimulatedDevice, Description) {
    EXPECT_EQ(SimulatedDevice().Description(), "Simulated device");
}

}  // namespace
