// The monitor's recording: the ring of the last N transfers, the transport that fills
// it from every call the link makes, and the texts its table and exports show.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/I2cLink.h"
#include "link/MonitoringTransport.h"
#include "link/SimulatedDevice.h"
#include "link/TransferRing.h"
#include "link/TransferText.h"

using vqm::TransferRecord;
using vqm::TransferRing;

namespace {

TransferRecord& AppendWrite(TransferRing& ring, uint8_t sub) {
    TransferRecord& r = ring.Append();
    r.kind = TransferRecord::Kind::Write;
    r.subaddress = sub;
    return r;
}

TEST(TransferRing, KeepsTheNewestAndNumbersOnAcrossWrapAndClear) {
    TransferRing ring(3);
    for (uint8_t sub = 1; sub <= 5; ++sub) AppendWrite(ring, sub);
    EXPECT_EQ(ring.Size(), 3u);
    EXPECT_EQ(ring.FirstSequence(), 3u);
    EXPECT_EQ(ring.EndSequence(), 6u);
    EXPECT_FALSE(ring.Holds(2));
    for (uint64_t s = 3; s < 6; ++s) {
        ASSERT_TRUE(ring.Holds(s));
        EXPECT_EQ(ring.At(s).sequence, s);
        EXPECT_EQ(ring.At(s).subaddress, s);
    }
    ring.Clear();
    EXPECT_EQ(ring.Size(), 0u);
    EXPECT_FALSE(ring.Holds(5));
    EXPECT_EQ(AppendWrite(ring, 9).sequence, 6u);
    EXPECT_EQ(ring.Size(), 1u);
    EXPECT_EQ(ring.Capacity(), 3u);
}

TEST(TransferRing, HoldsAHundredThousandByDefault) {
    TransferRing ring;
    EXPECT_EQ(ring.Capacity(), 100000u);
    for (int i = 0; i < 250000; ++i) AppendWrite(ring, static_cast<uint8_t>(i));
    EXPECT_EQ(ring.Size(), 100000u);
    EXPECT_EQ(ring.At(ring.EndSequence() - 1).sequence, 250000u);
}

TEST(TransferRing, ClearedBeforeItsFirstWrapStaysInStep) {
    TransferRing ring(4);
    AppendWrite(ring, 1);
    AppendWrite(ring, 2);
    ring.Clear();
    for (uint8_t sub = 3; sub <= 9; ++sub) AppendWrite(ring, sub);
    EXPECT_EQ(ring.Size(), 4u);
    for (uint64_t s = ring.FirstSequence(); s < ring.EndSequence(); ++s) {
        EXPECT_EQ(ring.At(s).sequence, s);
        EXPECT_EQ(ring.At(s).subaddress, s);
    }
}

// Resident memory of this process in bytes, as the kernel counts it.
long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

TEST(TransferRing, HoldsNoResidentMemoryForSlotsNotYetUsed) {
    // The program makes its ring at start; a start with a few hundred transfers must not
    // pay for 100,000 records (almost 10 MB).
    const long long before = ResidentBytes();
    auto ring = std::make_unique<TransferRing>();
    for (int i = 0; i < 1000; ++i) AppendWrite(*ring, static_cast<uint8_t>(i));
    const long long grown = ResidentBytes() - before;
    EXPECT_LT(grown, 3LL * 1024 * 1024) << "resident growth " << grown << " bytes";
    EXPECT_EQ(ring->Size(), 1000u);
}

// The link over a simulated device with the monitor between them: the ring must hold
// exactly the calls the device saw (connection queries aside), results included.
class MonitoringTransportTest : public ::testing::Test {
protected:
    MonitoringTransportTest() {
        vqm::DeviceRegisters regs;
        regs[0x0F] = {0x00};
        regs[0x41] = std::vector<uint8_t>(32, 0);
        regs[0xD9] = {0x00, 0x00, 0x00, 0x48};
        auto dev = std::make_unique<vqm::SimulatedDevice>(regs);
        device = dev.get();
        link = std::make_unique<vqm::I2cLink>(
            std::make_unique<vqm::MonitoringTransport>(std::move(dev), ring), nullptr);
        link->SetObserver(&observer);
    }

    void ExpectRingEqualsTrace() const {
        std::vector<const vqm::TraceEntry*> calls;
        for (const vqm::TraceEntry& e : device->Trace())
            if (e.op != vqm::TraceEntry::Op::ConnectionState) calls.push_back(&e);
        ASSERT_EQ(ring.Size(), calls.size());
        uint64_t s = ring.FirstSequence();
        for (const vqm::TraceEntry* e : calls) {
            const TransferRecord& r = ring.At(s++);
            SCOPED_TRACE("sequence " + std::to_string(r.sequence));
            const auto kind = e->op == vqm::TraceEntry::Op::Write  ? TransferRecord::Kind::Write
                              : e->op == vqm::TraceEntry::Op::Read ? TransferRecord::Kind::Read
                                                                   : TransferRecord::Kind::ResetPulse;
            EXPECT_EQ(r.kind, kind);
            EXPECT_EQ(r.addr7, e->addr7);
            EXPECT_EQ(r.subaddress, e->subaddress);
            EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + r.storedBytes),
                      e->bytes);
            EXPECT_EQ(r.result, e->result);
            if (e->result >= 0) {
                EXPECT_EQ(r.status, e->status);
            }
        }
    }

    TransferRing ring{1000};
    vqm::SimulatedDevice* device = nullptr;
    vqmtest::RecordingObserver observer;
    std::unique_ptr<vqm::I2cLink> link;
};

TEST_F(MonitoringTransportTest, RecordsEveryCallWithItsResult) {
    link->OpenLink();
    const std::vector<uint8_t> mute{0xFF};
    link->I2CWrite(0x36, 0x0F, 1, mute.data());
    uint8_t volume[4] = {};
    link->I2CRead(0x36, 0xD9, 4, volume);
    device->SetAnswerStatus(6);
    link->I2CWrite(0x36, 0x0F, 1, mute.data());
    device->SetAnswerStatus(0);
    device->FailFromTransfer(device->TransferCount() + 1);
    link->I2CWrite(0x36, 0x41, 32, std::vector<uint8_t>(32, 0x11).data());
    // The link drops what follows a failure; neither the device nor the ring sees it.
    link->I2CWrite(0x36, 0x0F, 1, mute.data());
    link->ResetLink();
    device->FailFromTransfer(0);
    device->SetFailHResult(true);
    link->I2CRead(0x36, 0xD9, 4, volume);
    ExpectRingEqualsTrace();

    ASSERT_EQ(ring.Size(), 7u);
    EXPECT_EQ(vqm::TransferResultText(ring.At(2)), "OK");
    EXPECT_EQ(vqm::TransferResultText(ring.At(4)), "OK (status 6)");
    EXPECT_EQ(vqm::TransferResultText(ring.At(5)), "I2C Error (status 1)");
    EXPECT_FALSE(ring.At(5).Succeeded());
    EXPECT_EQ(vqm::TransferKindText(ring.At(6)), std::string("RESET"));
    EXPECT_EQ(vqm::TransferResultText(ring.At(7)), "I2C Error (call failed, 0x80004005)");
    EXPECT_EQ(ring.At(7).storedBytes, 0u);
    for (uint64_t s = 2; s <= 7; ++s) EXPECT_GE(ring.At(s).startNs, ring.At(s - 1).startNs);
}

TEST(TransferText, Texts) {
    TransferRecord r;
    r.sequence = 1;
    r.kind = TransferRecord::Kind::Write;
    r.addr7 = 0x1B;
    r.subaddress = 0x41;
    r.startNs = 1234567891;
    r.durationNs = 85349;
    const std::vector<uint8_t> bytes{0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0xAB, 0xCD};
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    r.storedBytes = static_cast<uint8_t>(bytes.size());
    r.count = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(vqm::TransferTimeText(r), "1234.567");
    EXPECT_EQ(vqm::TransferDurationText(r), "85.3");
    EXPECT_EQ(vqm::TransferAddressText(r), "0x1b");
    EXPECT_EQ(vqm::TransferSubaddressText(r), "0x41");
    EXPECT_EQ(vqm::TransferBytesText(r), "00800000 00000048 abcd");
    r.count = 60;  // longer than a record keeps
    EXPECT_EQ(vqm::TransferBytesText(r), "00800000 00000048 abcd ...");
    r.count = 10;

    EXPECT_EQ(vqm::TransferCsvLine(r, "Mixer, \"A\""),
              "1,1234.567,W,0x1b,0x41,\"Mixer, \"\"A\"\"\",10,00800000 00000048 abcd,OK,85.3");
    const nlohmann::json j = nlohmann::json::parse(vqm::TransferJsonLine(r, "Input mixer"));
    EXPECT_EQ(j["subaddress"], "0x41");
    EXPECT_EQ(j["name"], "Input mixer");
    EXPECT_EQ(j["direction"], "W");
    EXPECT_EQ(j["ok"], true);
    EXPECT_DOUBLE_EQ(j["time_ms"].get<double>(), 1234.567);
    EXPECT_DOUBLE_EQ(j["duration_us"].get<double>(), 85.3);
    // Names from the map may hold any byte; the line stays valid JSON.
    EXPECT_NO_THROW({
        const nlohmann::json parsed = nlohmann::json::parse(vqm::TransferJsonLine(r, "bad \xff byte"));
        EXPECT_FALSE(parsed.is_discarded());
    });
}

}  // namespace
