// The device link: its three flags, what reaches the adapter, and what the user is shown.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "link/Datalog.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"

using vqm::I2cLink;
using vqm::SimulatedDevice;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

constexpr uint8_t kDeviceAddress = 0x36;

vqm::DeviceRegisters SmallDevice() {
    vqm::DeviceRegisters regs;
    regs[0x00] = {0x6F};
    regs[0x0E] = {0x05};
    regs[0x40] = {0x12, 0x34, 0x56, 0x78};
    regs[0x96] = {0x00, 0x00, 0x00, 0x00};
    return regs;
}

std::vector<TraceEntry> Transfers(const SimulatedDevice& device) {
    std::vector<TraceEntry> out;
    for (const TraceEntry& e : device.Trace()) {
        if (e.op == TraceEntry::Op::Write || e.op == TraceEntry::Op::Read) out.push_back(e);
    }
    return out;
}

// The link over a simulated device, with a recording observer and a data log in a
// temporary directory.
class I2cLinkTest : public ::testing::Test {
protected:
    I2cLinkTest()
        : log_(dir_.Path()),
          device_(new SimulatedDevice(SmallDevice())),
          link_(std::unique_ptr<vqm::IPMBusTransport>(device_), &log_) {
        link_.SetObserver(&observer_);
    }

    void Write(uint8_t sub, const std::vector<uint8_t>& bytes) {
        link_.I2CWrite(kDeviceAddress, sub, static_cast<int>(bytes.size()), bytes.data());
    }

    vqmtest::TempDir dir_;
    vqm::TDataLog log_;
    vqmtest::RecordingObserver observer_;
    SimulatedDevice* device_;  // owned by link_
    I2cLink link_;
};

TEST_F(I2cLinkTest, NoAdapterShowsTheErrorWindowOnceAndSendsNothing) {
    device_->SetConnectionState(vqm::kStateNotConnected);
    link_.OpenLink();
    EXPECT_EQ(observer_.usbPanel, vqm::kTextNoUsb);

    for (int i = 0; i < 3; ++i) Write(0x0E, {0x01});

    EXPECT_EQ(observer_.errorWindows, 1);
    EXPECT_EQ(observer_.status, vqm::kTextUsbError);
    EXPECT_EQ(observer_.statusColour, vqm::kColourRed);
    EXPECT_TRUE(Transfers(*device_).empty());
    EXPECT_TRUE(link_.ErrorReported());
}

TEST_F(I2cLinkTest, WriteInErrorIsDroppedAndLoggedWithItsSubaddress) {
    link_.OpenLink();
    ASSERT_EQ(log_.ToggleLog(), vqm::kTextDataLogOn);
    device_->FailFromTransfer(1);

    Write(0x0E, {0x01});  // fails on the bus: reported, not logged
    ASSERT_EQ(observer_.status, vqm::kTextI2cError);
    const int statusChangesAfterFailure = observer_.statusChanges;
    Write(0x0E, {0x02});
    Write(0x96, Bytes("00 00 15 55"));

    ASSERT_EQ(Transfers(*device_).size(), 1u);
    EXPECT_EQ(vqmtest::ReadFile(log_.FilePath()),
              "0 I2C Error for SubAddress = 0x0e  \r\n"
              "2 I2C Error for SubAddress = 0x96  \r\n");
    EXPECT_EQ(observer_.statusChanges, statusChangesAfterFailure);
    EXPECT_EQ(observer_.errorWindows, 1);
    EXPECT_TRUE(link_.UsbConnected());
    EXPECT_FALSE(link_.I2cOk());
}

TEST_F(I2cLinkTest, SuccessIsStatusZeroOrSixWithANonNegativeResult) {
    struct Case {
        int32_t status;
        bool failHResult;
        bool ok;
    };
    const Case cases[] = {
        {0, false, true},  {6, false, true},  {1, false, false},  {2, false, false},
        {5, false, false}, {7, false, false}, {-1, false, false}, {0, true, false},
    };
    for (const Case& c : cases) {
        for (bool read : {false, true}) {
            SCOPED_TRACE("status " + std::to_string(c.status) +
                         (c.failHResult ? " failed call" : "") + (read ? " read" : " write"));
            device_->SetFailHResult(false);
            device_->SetAnswerStatus(0);
            link_.ResetLink();
            observer_ = vqmtest::RecordingObserver();
            device_->SetAnswerStatus(c.status);
            device_->SetFailHResult(c.failHResult);

            uint8_t buffer[4] = {};
            if (read)
                link_.I2CRead(kDeviceAddress, 0x40, 4, buffer);
            else
                Write(0x40, Bytes("01 02 03 04"));

            EXPECT_EQ(link_.I2cOk(), c.ok);
            EXPECT_EQ(link_.ErrorReported(), !c.ok);
            EXPECT_EQ(observer_.errorWindows, c.ok ? 0 : 1);
            EXPECT_EQ(observer_.status, c.ok ? "" : vqm::kTextI2cError);
        }
    }
}

TEST_F(I2cLinkTest, ReadWithFailingStatusStillCopiesTheBytes) {
    link_.OpenLink();
    device_->SetAnswerStatus(3);
    uint8_t buffer[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

    link_.I2CRead(kDeviceAddress, 0x40, 4, buffer);

    EXPECT_EQ(Hex({buffer, buffer + 6}), "12 34 56 78 aa aa");
    EXPECT_EQ(observer_.status, vqm::kTextI2cError);
    EXPECT_FALSE(link_.I2cOk());
}

TEST_F(I2cLinkTest, ReadLeavesTheDestinationAloneWhenTheCallFailsOrIsSkipped) {
    link_.OpenLink();
    uint8_t buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};

    device_->SetFailHResult(true);
    link_.I2CRead(kDeviceAddress, 0x40, 4, buffer);
    EXPECT_EQ(Hex({buffer, buffer + 4}), "aa aa aa aa");
    EXPECT_EQ(observer_.status, vqm::kTextI2cError);

    // Now in error: the next read is not even passed on.
    device_->SetFailHResult(false);
    device_->ClearTrace();
    link_.I2CRead(kDeviceAddress, 0x40, 4, buffer);
    EXPECT_EQ(Hex({buffer, buffer + 4}), "aa aa aa aa");
    EXPECT_TRUE(device_->Trace().empty());
}

// An adapter that answers reads with a fixed array, longer or shorter than asked for.
class FixedAnswerTransport : public vqm::IPMBusTransport {
public:
    explicit FixedAnswerTransport(std::vector<uint8_t> answer) : answer_(std::move(answer)) {}
    vqm::HResult GetConnectionState(int32_t& state) override {
        state = vqm::kStateConnected;
        return vqm::kOk;
    }
    vqm::HResult ResetPulse(std::string&) override { return vqm::kOk; }
    vqm::HResult I2CWrite(uint8_t, uint8_t, int32_t, const std::vector<uint8_t>&,
                          int32_t& status) override {
        status = 0;
        return vqm::kOk;
    }
    vqm::HResult I2CRead(uint8_t, uint8_t, int32_t, std::vector<uint8_t>& bytes,
                         int32_t& status) override {
        bytes = answer_;
        status = 0;
        return vqm::kOk;
    }
    std::string Description() const override { return "fixed"; }

private:
    std::vector<uint8_t> answer_;
};

TEST(I2cLinkRead, CopiesNoMoreThanAskedForAndNoMoreThanReturned) {
    struct Case {
        const char* answer;
        const char* expected;  // 8-byte destination, 4 bytes asked for
    };
    const Case cases[] = {
        {"01 02 03 04 05 06", "01 02 03 04 aa aa aa aa"},
        {"01 02", "01 02 aa aa aa aa aa aa"},
        {"", "aa aa aa aa aa aa aa aa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        I2cLink link(std::make_unique<FixedAnswerTransport>(Bytes(c.answer)), nullptr);
        link.OpenLink();
        std::vector<uint8_t> buffer(8, 0xAA);
        link.I2CRead(kDeviceAddress, 0x40, 4, buffer.data());
        EXPECT_EQ(Hex(buffer), c.expected);
    }
}

TEST_F(I2cLinkTest, ReplugRestoresOkWithoutResetButTheErrorWindowWaitsForReset) {
    device_->SetConnectionState(vqm::kStateNotConnected);
    link_.OpenLink();
    Write(0x0E, {0x01});
    ASSERT_EQ(observer_.errorWindows, 1);

    device_->SetConnectionState(vqm::kStateConnected);
    link_.DeviceChanged();
    EXPECT_EQ(observer_.status, vqm::kTextStatusOk);
    EXPECT_EQ(observer_.statusColour, vqm::kColourLime);
    EXPECT_EQ(observer_.usbPanel, vqm::kTextUsbConnected);
    EXPECT_TRUE(link_.UsbConnected());
    EXPECT_TRUE(link_.I2cOk());

    Write(0x0E, {0x02});
    ASSERT_EQ(Transfers(*device_).size(), 1u);
    EXPECT_EQ(Hex(device_->Register(0x0E)), "02");

    device_->FailFromTransfer(2);
    Write(0x0E, {0x03});
    EXPECT_EQ(observer_.status, vqm::kTextI2cError);
    EXPECT_EQ(observer_.errorWindows, 1);

    link_.ResetLink();
    Write(0x0E, {0x04});
    EXPECT_EQ(observer_.errorWindows, 2);
}

TEST_F(I2cLinkTest, UnplugClearsTheFlagsButLeavesStatusAndErrorWindowAlone) {
    link_.OpenLink();
    Write(0x0E, {0x01});
    device_->SetConnectionState(vqm::kStateNotConnected);
    observer_.status = "before";

    link_.DeviceChanged();

    EXPECT_FALSE(link_.UsbConnected());
    EXPECT_FALSE(link_.I2cOk());
    EXPECT_FALSE(link_.ErrorReported());
    EXPECT_EQ(observer_.usbPanel, vqm::kTextNoUsb);
    EXPECT_EQ(observer_.status, "before");
    EXPECT_EQ(observer_.errorWindows, 0);

    Write(0x0E, {0x02});
    EXPECT_EQ(observer_.status, vqm::kTextUsbError);
    EXPECT_EQ(observer_.errorWindows, 1);
}

TEST_F(I2cLinkTest, DeviceChangeWithAnotherStateOrAFailedCallChangesNothing) {
    link_.OpenLink();
    Write(0x0E, {0x01});
    device_->FailFromTransfer(1);
    Write(0x0E, {0x02});
    ASSERT_FALSE(link_.I2cOk());
    observer_ = vqmtest::RecordingObserver();

    device_->SetConnectionState(3);
    link_.DeviceChanged();
    device_->SetConnectionState(vqm::kStateConnected);
    device_->SetFailHResult(true);
    link_.DeviceChanged();

    EXPECT_TRUE(link_.UsbConnected());
    EXPECT_FALSE(link_.I2cOk());
    EXPECT_EQ(observer_.statusChanges, 0);
    EXPECT_EQ(observer_.usbPanel, "");
}

TEST_F(I2cLinkTest, DeviceAddressReachesTheAdapterShiftedRight) {
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x36, 0x1B}, {0x37, 0x1B}, {0xFE, 0x7F}, {0x01, 0x00}};
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(address));
        link_.ResetLink();
        device_->ClearTrace();
        const uint8_t data[1] = {0x09};
        uint8_t buffer[1] = {};
        link_.I2CWrite(address, 0x0E, 1, data);
        link_.ResetLink();
        link_.I2CRead(address, 0x0E, 1, buffer);
        const std::vector<TraceEntry> transfers = Transfers(*device_);
        ASSERT_EQ(transfers.size(), 2u);
        EXPECT_EQ(transfers[0].addr7, expected);
        EXPECT_EQ(transfers[1].addr7, expected);
    }
}

TEST_F(I2cLinkTest, WriteSendsExactlyTheCountBytes) {
    link_.OpenLink();
    const std::vector<uint8_t> data = Bytes("00 00 15 55 ff");

    link_.I2CWrite(kDeviceAddress, 0x96, 4, data.data());

    const std::vector<TraceEntry> transfers = Transfers(*device_);
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].subaddress, 0x96);
    EXPECT_EQ(Hex(transfers[0].bytes), "00 00 15 55");
    EXPECT_EQ(Hex(device_->Register(0x96)), "00 00 15 55");
}

TEST_F(I2cLinkTest, OpenAndResetQueryTheAdapterThenPulseReset) {
    link_.OpenLink();
    link_.ResetLink();
    std::vector<TraceEntry::Op> ops;
    for (const TraceEntry& e : device_->Trace()) ops.push_back(e.op);
    const std::vector<TraceEntry::Op> expected = {
        TraceEntry::Op::ConnectionState, TraceEntry::Op::ResetPulse,
        TraceEntry::Op::ConnectionState, TraceEntry::Op::ResetPulse};
    EXPECT_EQ(ops, expected);
}

// Where each way into the link leaves the three flags, and what the USB panel shows.
TEST(I2cLinkStates, StateTable) {
    struct Case {
        const char* name;
        bool withComponent;
        std::function<void(SimulatedDevice*, I2cLink&)> steps;
        bool usb, i2c, reported;
        const char* panel;
    };
    const Case cases[] = {
        {"after creation", true, [](SimulatedDevice*, I2cLink&) {}, false, true, false, ""},
        {"connected", true, [](SimulatedDevice*, I2cLink& l) { l.OpenLink(); }, true, true, false,
         ""},
        {"connected, in error", true,
         [](SimulatedDevice* d, I2cLink& l) {
             l.OpenLink();
             d->FailFromTransfer(1);
             l.I2CWrite(kDeviceAddress, 0x0E, 0, nullptr);
         },
         true, false, true, ""},
        {"adapter absent", true,
         [](SimulatedDevice* d, I2cLink& l) {
             d->SetConnectionState(vqm::kStateNotConnected);
             l.OpenLink();
         },
         false, false, false, vqm::kTextNoUsb},
        {"adapter absent, then reset", true,
         [](SimulatedDevice* d, I2cLink& l) {
             d->SetConnectionState(vqm::kStateNotConnected);
             l.OpenLink();
             l.I2CWrite(kDeviceAddress, 0x0E, 0, nullptr);
             l.ResetLink();
         },
         false, true, false, vqm::kTextNoUsb},
        {"state neither 0 nor 7", true,
         [](SimulatedDevice* d, I2cLink& l) {
             d->SetConnectionState(3);
             l.OpenLink();
         },
         false, true, false, ""},
        {"connection query fails", true,
         [](SimulatedDevice* d, I2cLink& l) {
             d->SetFailHResult(true);
             l.OpenLink();
         },
         false, true, false, vqm::kTextNoComponent},
        {"in error, then reset", true,
         [](SimulatedDevice* d, I2cLink& l) {
             l.OpenLink();
             d->FailFromTransfer(1);
             l.I2CWrite(kDeviceAddress, 0x0E, 0, nullptr);
             d->FailFromTransfer(0);
             l.ResetLink();
         },
         true, true, false, ""},
        {"component missing", false, [](SimulatedDevice*, I2cLink& l) { l.OpenLink(); }, false,
         false, false, vqm::kTextNoComponent},
        {"component missing, then reset", false,
         [](SimulatedDevice*, I2cLink& l) {
             l.OpenLink();
             l.ResetLink();
         },
         false, true, false, vqm::kTextNoComponent},
        {"component missing, device change", false,
         [](SimulatedDevice*, I2cLink& l) { l.DeviceChanged(); }, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedDevice* device = c.withComponent ? new SimulatedDevice(SmallDevice()) : nullptr;
        I2cLink link(std::unique_ptr<vqm::IPMBusTransport>(device), nullptr);
        vqmtest::RecordingObserver observer;
        link.SetObserver(&observer);
        c.steps(device, link);
        EXPECT_EQ(link.UsbConnected(), c.usb);
        EXPECT_EQ(link.I2cOk(), c.i2c);
        EXPECT_EQ(link.ErrorReported(), c.reported);
        EXPECT_EQ(observer.usbPanel, c.panel);
    }
}

TEST(I2cLinkStates, MissingComponentFailsEveryTransferWithUsbError) {
    I2cLink link(nullptr, nullptr);
    vqmtest::RecordingObserver observer;
    link.SetObserver(&observer);
    link.OpenLink();
    EXPECT_EQ(link.Description(), vqm::kTextNoComponent);

    const uint8_t data[1] = {0x01};
    uint8_t buffer[1] = {0xAA};
    link.I2CWrite(kDeviceAddress, 0x0E, 1, data);
    link.I2CRead(kDeviceAddress, 0x0E, 1, buffer);
    EXPECT_EQ(observer.status, vqm::kTextUsbError);
    EXPECT_EQ(observer.errorWindows, 1);
    EXPECT_EQ(buffer[0], 0xAA);

    // A reset clears ErrorReported, so the next failure shows the window again.
    link.ResetLink();
    link.I2CWrite(kDeviceAddress, 0x0E, 1, data);
    EXPECT_EQ(observer.errorWindows, 2);
    EXPECT_EQ(observer.status, vqm::kTextUsbError);
}

TEST(I2cLinkStates, WorksWithoutAnObserver) {
    auto device = std::make_unique<SimulatedDevice>(SmallDevice());
    device->SetConnectionState(vqm::kStateNotConnected);
    I2cLink link(std::move(device), nullptr);
    link.OpenLink();
    const uint8_t data[1] = {0x01};
    link.I2CWrite(kDeviceAddress, 0x0E, 1, data);
    link.DeviceChanged();
    EXPECT_TRUE(link.ErrorReported());
    EXPECT_EQ(link.Description(), "Simulated device");
}

}  // namespace
