// The i2c-dev adapter: the exact messages put on the bus, the node's lifetime, and how an
// unplugged bridge looks to the link.

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "link/I2cLink.h"
#include "link/LinuxI2cTransport.h"
#include "link/MonitoringTransport.h"
#include "link/TransferRing.h"
#include "link/TransferText.h"

using vqm::I2cMessage;
using vqm::LinuxI2cTransport;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

constexpr const char* kNode = "/dev/i2c-7";

// Stands in for the kernel: records every call, fills read messages with a fixed
// answer, and can refuse to open or to transfer.
class FakeNode : public vqm::II2cDevNode {
public:
    int Open(const std::string& path) override {
        openedPaths.push_back(path);
        if (!canOpen) {
            errno = ENOENT;
            return -1;
        }
        return nextFd++;
    }
    int Functionality(int, unsigned long& f) override {
        if (!isAdapter) {
            errno = ENOTTY;
            return -1;
        }
        f = functions;
        return 0;
    }
    int Transfer(int fd, std::vector<I2cMessage>& messages) override {
        transferFds.push_back(fd);
        transfers.push_back(messages);
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            if (answer < 0) {
                errno = -answer;
                return -1;
            }
            return answer;  // fewer messages done than given
        }
        if (!acknowledge) {
            errno = EREMOTEIO;
            return -1;
        }
        for (I2cMessage& m : messages) {
            if (m.flags & vqm::kI2cMessageRead) {
                for (size_t i = 0; i < m.data.size(); ++i)
                    m.data[i] = static_cast<uint8_t>(0xA0 + i);
            }
        }
        return static_cast<int>(messages.size());
    }
    void Close(int fd) override {
        closedFds.push_back(fd);
        if (closedSink) closedSink->push_back(fd);
    }

    bool canOpen = true;
    bool isAdapter = true;
    unsigned long functions = 0x0eff0009;  // I2C, SMBus quick and block transfers
    bool acknowledge = true;
    // Scripted answers of the next transfers: -errno fails with that error, n >= 0 reports
    // n messages done (and transfers nothing). Empty: the normal answer.
    std::deque<int> answers;
    int nextFd = 10;
    std::vector<std::string> openedPaths;
    std::vector<int> transferFds;
    std::vector<std::vector<I2cMessage>> transfers;
    std::vector<int> closedFds;
    std::vector<int>* closedSink = nullptr;  // outlives the node, for the destructor test
};

std::string Describe(const I2cMessage& m) {
    return std::to_string(m.addr) + (m.flags & vqm::kI2cMessageRead ? " R [" : " W [") +
           Hex(m.data) + "]";
}

std::vector<std::string> Describe(const std::vector<I2cMessage>& messages) {
    std::vector<std::string> out;
    for (const I2cMessage& m : messages) out.push_back(Describe(m));
    return out;
}

class LinuxI2cTransportTest : public ::testing::Test {
protected:
    LinuxI2cTransportTest()
        : node_(new FakeNode), transport_(kNode, std::unique_ptr<vqm::II2cDevNode>(node_)) {}

    FakeNode* node_;  // owned by transport_
    LinuxI2cTransport transport_;
};

TEST_F(LinuxI2cTransportTest, WriteIsOneMessageOfSubaddressAndData) {
    struct Case {
        const char* bytes;
        int32_t count;
        const char* message;
    };
    const Case cases[] = {
        {"00 00 15 55", 4, "27 W [96 00 00 15 55]"},
        {"00 00 15 55", 2, "27 W [96 00 00]"},
        {"00 00 15 55", 0, "27 W [96]"},
        {"00 00 15 55", -3, "27 W [96]"},
        {"01 02", 6, "27 W [96 01 02]"},  // never past the caller's bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count));
        node_->transfers.clear();
        int32_t status = -1;
        EXPECT_EQ(transport_.I2CWrite(0x1B, 0x96, c.count, Bytes(c.bytes), status), vqm::kOk);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(node_->transfers.size(), 1u);
        EXPECT_EQ(Describe(node_->transfers[0]), std::vector<std::string>{c.message});
    }
}

TEST_F(LinuxI2cTransportTest, ReadIsSubaddressThenReadInOneTransfer) {
    std::vector<uint8_t> bytes(4, 0);
    int32_t status = -1;
    EXPECT_EQ(transport_.I2CRead(0x1B, 0x40, 4, bytes, status), vqm::kOk);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Hex(bytes), "a0 a1 a2 a3");
    ASSERT_EQ(node_->transfers.size(), 1u);
    const std::vector<std::string> expected = {"27 W [40]", "27 R [00 00 00 00]"};
    EXPECT_EQ(Describe(node_->transfers[0]), expected);
}

TEST_F(LinuxI2cTransportTest, ReadOfNothingOnlyAddressesTheRegister) {
    std::vector<uint8_t> bytes(3, 0xEE);
    int32_t status = -1;
    EXPECT_EQ(transport_.I2CRead(0x1B, 0x40, 0, bytes, status), vqm::kOk);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(node_->transfers.size(), 1u);
    EXPECT_EQ(Describe(node_->transfers[0]), std::vector<std::string>{"27 W [40]"});
}

TEST_F(LinuxI2cTransportTest, NodeIsOpenedOnceAndKept) {
    EXPECT_TRUE(node_->openedPaths.empty());
    int32_t status = -1;
    std::vector<uint8_t> bytes(1, 0);
    transport_.I2CWrite(0x1B, 0x0E, 1, {0x01}, status);
    transport_.I2CRead(0x1B, 0x0E, 1, bytes, status);
    EXPECT_EQ(node_->openedPaths, std::vector<std::string>{kNode});
    EXPECT_EQ(node_->transferFds, (std::vector<int>{10, 10}));
    EXPECT_TRUE(node_->closedFds.empty());
}

TEST_F(LinuxI2cTransportTest, FailedTransferIsNotAcknowledgedAndReopensNextTime) {
    node_->acknowledge = false;
    int32_t status = -1;
    std::vector<uint8_t> bytes(2, 0);
    EXPECT_EQ(transport_.I2CRead(0x1B, 0x40, 2, bytes, status), vqm::kOk);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Hex(bytes), "00 00");
    EXPECT_EQ(node_->closedFds, std::vector<int>{10});

    node_->acknowledge = true;
    EXPECT_EQ(transport_.I2CWrite(0x1B, 0x0E, 1, {0x01}, status), vqm::kOk);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(node_->transferFds, (std::vector<int>{10, 11}));
}

TEST_F(LinuxI2cTransportTest, NodeThatCannotBeOpenedFailsTheCall) {
    node_->canOpen = false;
    int32_t status = -1;
    std::vector<uint8_t> bytes(2, 0);
    EXPECT_LT(transport_.I2CWrite(0x1B, 0x0E, 1, {0x01}, status), 0);
    EXPECT_LT(transport_.I2CRead(0x1B, 0x40, 2, bytes, status), 0);
    EXPECT_TRUE(node_->transfers.empty());
}

TEST_F(LinuxI2cTransportTest, FailuresNameTheNodeAndTheSystemsReason) {
    struct Case {
        const char* what;
        bool canOpen, isAdapter, acknowledge;
        unsigned long functions;
        int32_t state;       // after GetConnectionState
        const char* reason;  // LastError after a write
    };
    const Case cases[] = {
        {"unplugged", false, true, true, 0x0eff0009, 7, "no adapter at /dev/i2c-7 (No such file or directory)"},
        {"no adapter", true, false, true, 0, 7,
         "/dev/i2c-7 is not an I2C adapter (Inappropriate ioctl for device)"},
        {"SMBus only", true, true, true, 0x0eff0008, 7,
         "the adapter at /dev/i2c-7 offers SMBus transfers only, not the plain I2C transfers "
         "the device's registers need"},
        {"no acknowledge", true, true, false, 0x0eff0009, 0, 
         "the device at 0x1B on /dev/i2c-7 did not acknowledge (Remote I/O error)"},
        {"working", true, true, true, 0x0eff0009, 0, ""},
    };
    for (const Case& c : cases) {
        auto* node = new FakeNode;
        node->canOpen = c.canOpen;
        node->isAdapter = c.isAdapter;
        node->acknowledge = c.acknowledge;
        node->functions = c.functions;
        LinuxI2cTransport transport(kNode, std::unique_ptr<vqm::II2cDevNode>(node));
        int32_t state = -1, status = -1;
        transport.GetConnectionState(state);
        EXPECT_EQ(state, c.state) << c.what;
        transport.I2CWrite(0x1B, 0x0E, 1, {0x01}, status);
        EXPECT_EQ(transport.LastError(), c.reason) << c.what;
        // A refused adapter is never asked to transfer, and its descriptor is closed.
        if (c.state == 7) {
            EXPECT_TRUE(node->transfers.empty()) << c.what;
            EXPECT_EQ(node->closedFds.size(), c.canOpen ? 2u : 0u) << c.what;
        }
    }
}

TEST_F(LinuxI2cTransportTest, ConnectionStateOpensTheNodeAfresh) {
    int32_t state = -1;
    EXPECT_EQ(transport_.GetConnectionState(state), vqm::kOk);
    EXPECT_EQ(state, vqm::kStateConnected);

    // Unplugged: the descriptor kept from before must not make it look connected.
    node_->canOpen = false;
    EXPECT_EQ(transport_.GetConnectionState(state), vqm::kOk);
    EXPECT_EQ(state, vqm::kStateNotConnected);
    EXPECT_EQ(node_->closedFds, std::vector<int>{10});

    node_->canOpen = true;
    transport_.GetConnectionState(state);
    EXPECT_EQ(state, vqm::kStateConnected);
    int32_t status = -1;
    transport_.I2CWrite(0x1B, 0x0E, 1, {0x01}, status);
    EXPECT_EQ(node_->transferFds, std::vector<int>{11});
}

TEST_F(LinuxI2cTransportTest, ResetPulseTouchesNothingAndSaysSo) {
    std::string text;
    EXPECT_EQ(transport_.ResetPulse(text), vqm::kOk);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(node_->openedPaths.empty());
    EXPECT_TRUE(node_->transfers.empty());
    EXPECT_EQ(transport_.Description(), kNode);
}

TEST(LinuxI2cTransportLifetime, DestructionClosesTheNode) {
    std::vector<int> closedOutside;
    {
        auto* node = new FakeNode;
        node->closedSink = &closedOutside;
        LinuxI2cTransport transport(kNode, std::unique_ptr<vqm::II2cDevNode>(node));
        int32_t state = -1;
        transport.GetConnectionState(state);
        EXPECT_TRUE(closedOutside.empty());
    }
    EXPECT_EQ(closedOutside, std::vector<int>{10});
}

// An unplugged bridge through the link: absent at start gives "USB error"; pulled out
// while connected, the first transfer fails as an I2C error and the device-change
// notification then turns it into an absent adapter.
TEST(LinuxI2cTransportLink, UnpluggedBridgeTakesTheLinksErrorPaths) {
    auto* node = new FakeNode;
    vqm::I2cLink link(
        std::make_unique<LinuxI2cTransport>(kNode, std::unique_ptr<vqm::II2cDevNode>(node)),
        nullptr);
    vqmtest::RecordingObserver observer;
    link.SetObserver(&observer);

    node->canOpen = false;
    link.OpenLink();
    EXPECT_EQ(observer.usbPanel, vqm::kTextNoUsb);
    const uint8_t data[1] = {0x01};
    link.I2CWrite(0x36, 0x0E, 1, data);
    EXPECT_EQ(observer.status, vqm::kTextUsbError);

    node->canOpen = true;
    link.DeviceChanged();
    EXPECT_EQ(observer.status, vqm::kTextStatusOk);
    link.I2CWrite(0x36, 0x0E, 1, data);
    ASSERT_EQ(node->transfers.size(), 1u);
    EXPECT_EQ(Describe(node->transfers[0]), std::vector<std::string>{"27 W [0e 01]"});

    node->acknowledge = false;
    node->canOpen = false;
    link.I2CWrite(0x36, 0x0E, 1, data);
    EXPECT_EQ(observer.status, vqm::kTextI2cError);
    link.DeviceChanged();
    EXPECT_FALSE(link.UsbConnected());
    EXPECT_EQ(observer.usbPanel, vqm::kTextNoUsb);
}

}  // namespace

namespace {

// The real system calls, on nodes every machine has: a missing node is an unplugged
// adapter; a node that is no I2C bus is refused when it is opened, with the reason.
TEST(LinuxI2cTransportSystem, MissingNodeAndNodeThatIsNoBus) {
    LinuxI2cTransport missing("/dev/vqm-no-such-i2c-node");
    int32_t state = -1;
    int32_t status = -1;
    EXPECT_EQ(missing.GetConnectionState(state), vqm::kOk);
    EXPECT_EQ(state, vqm::kStateNotConnected);
    EXPECT_LT(missing.I2CWrite(0x1B, 0x0E, 1, {0x01}, status), 0);

    EXPECT_EQ(missing.LastError(), "no adapter at /dev/vqm-no-such-i2c-node (No such file or directory)");

    LinuxI2cTransport notABus("/dev/null");
    EXPECT_EQ(notABus.GetConnectionState(state), vqm::kOk);
    EXPECT_EQ(state, vqm::kStateNotConnected);
    std::vector<uint8_t> bytes(2, 0xEE);
    EXPECT_LT(notABus.I2CRead(0x1B, 0x40, 2, bytes, status), 0);
    EXPECT_EQ(Hex(bytes), "00 00");
    EXPECT_EQ(notABus.LastError(), "/dev/null is not an I2C adapter (Inappropriate ioctl for device)");
}

}  // namespace

namespace {

struct Scripted {
    FakeNode* node = new FakeNode;
    vqm::TransferRing ring{16};
    LinuxI2cTransport* bus = nullptr;
    std::unique_ptr<vqm::MonitoringTransport> monitor;

    Scripted() {
        auto transport = std::make_unique<LinuxI2cTransport>(kNode, std::unique_ptr<vqm::II2cDevNode>(node));
        bus = transport.get();
        monitor = std::make_unique<vqm::MonitoringTransport>(std::move(transport), ring);
    }
    const vqm::TransferRecord& Last() const { return ring.At(ring.EndSequence() - 1); }
};

}  // namespace

// Only a busy adapter (EAGAIN: arbitration lost, bridge at work) is tried again, a few
// times; the monitor's record says how often.
TEST(LinuxI2cTransportAnswers, OnlyABusyAdapterIsTriedAgain) {
    struct Case {
        const char* what;
        std::deque<int> answers;
        int32_t status;
        size_t transfers;
        int retries;
        const char* result;  // the monitor's text
        const char* error;
    };
    const Case cases[] = {
        {"busy twice", {-EAGAIN, -EAGAIN}, 0, 3, 2, "OK, after 2 busy retries", ""},
        {"busy for good", {-EAGAIN, -EAGAIN, -EAGAIN, -EAGAIN, -EAGAIN}, 1, 4, 3,
         "I2C Error (status 1), after 3 busy retries",
         "the adapter of /dev/i2c-7 stayed busy (Resource temporarily unavailable, 4 attempts)"},
        {"no acknowledge", {-ENXIO}, 1, 1, 0, "I2C Error (status 1)",
         "the device at 0x1B on /dev/i2c-7 did not acknowledge (No such device or address)"},
        {"timeout", {-ETIMEDOUT}, 1, 1, 0, "I2C Error (status 1)",
         "the device at 0x1B on /dev/i2c-7 did not answer in time (Connection timed out)"},
        {"gone", {-ENODEV}, 1, 1, 0, "I2C Error (status 1)",
         "the adapter of /dev/i2c-7 is gone (No such device)"},
    };
    for (const Case& c : cases) {
        Scripted s;
        s.node->answers = c.answers;
        int32_t status = -1;
        s.monitor->I2CWrite(0x1B, 0x0E, 1, {0x01}, status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(s.node->transfers.size(), c.transfers) << c.what;
        EXPECT_EQ(s.Last().retries, c.retries) << c.what;
        EXPECT_EQ(vqm::TransferResultText(s.Last()), c.result) << c.what;
        EXPECT_EQ(s.bus->LastError(), c.error) << c.what;
        // A failed transfer lets go of the node, so that an unplugged adapter can leave.
        EXPECT_EQ(s.node->closedFds.size(), c.status == 0 ? 0u : 1u) << c.what;
    }
}

// I2C_RDWR reports how many messages it completed: fewer than given is a failure, and
// the bytes of a read that did not happen are not handed on.
TEST(LinuxI2cTransportAnswers, FewerMessagesDoneThanGivenIsAFailure) {
    for (int done : {0, 1}) {
        Scripted s;
        s.node->answers = {done};
        int32_t status = -1;
        std::vector<uint8_t> bytes(2, 0);
        EXPECT_EQ(s.bus->I2CRead(0x1B, 0x40, 2, bytes, status), vqm::kOk);
        EXPECT_EQ(status, 1) << done;
        EXPECT_EQ(Hex(bytes), "00 00");
        EXPECT_EQ(s.bus->LastError(), "the adapter of /dev/i2c-7 completed only " +
                                          std::to_string(done) +
                                          " of the 2 message(s) of the read from the device at 0x1B");
    }
    Scripted w;
    w.node->answers = {0};
    int32_t status = -1;
    w.bus->I2CWrite(0x1B, 0x0E, 1, {0x01}, status);
    EXPECT_EQ(status, 1);
}

// An adapter without repeated start refuses the combined transfer (EOPNOTSUPP): the read
// goes as a write and a separate read, from then on, and the description says so.
TEST(LinuxI2cTransportAnswers, ARefusedCombinedReadIsSplitAndRemembered) {
    Scripted s;
    s.node->answers = {-EOPNOTSUPP};
    int32_t status = -1;
    std::vector<uint8_t> bytes(2, 0);
    EXPECT_EQ(s.bus->Description(), kNode);
    s.bus->I2CRead(0x1B, 0x40, 2, bytes, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Hex(bytes), "a0 a1");
    s.bus->I2CRead(0x1B, 0x41, 1, bytes, status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> seen;
    for (const auto& t : s.node->transfers) {
        std::string line;
        for (const I2cMessage& m : t)
            line += std::string(line.empty() ? "" : " + ") +
                    ((m.flags & vqm::kI2cMessageRead) ? "R" + std::to_string(m.data.size())
                                                      : "W " + Hex(m.data));
        seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"W 40 + R2", "W 40", "R2", "W 41", "R1"}));
    EXPECT_TRUE(s.bus->SplitReads());
    EXPECT_EQ(s.bus->Description(),
              "/dev/i2c-7 (no repeated start: registers are read with a write, then a separate "
              "read)");
}
