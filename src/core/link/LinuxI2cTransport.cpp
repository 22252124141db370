#include "link/LinuxI2cTransport.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

namespace vqm {

namespace {

static_assert(kI2cMessageRead == I2C_M_RD, "read flag must match the kernel's");
static_assert(kI2cFunctionPlain == I2C_FUNC_I2C, "function bit must match the kernel's");

constexpr int32_t kStatusDone = 0;
constexpr int32_t kStatusNoAck = 1;
constexpr const char* kTextNoResetLine = "No reset line on an I2C bus: reset pulse not sent";

class SystemI2cDevNode : public II2cDevNode {
public:
    int Open(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); }

    int Functionality(int fd, unsigned long& functions) override {
        return ::ioctl(fd, I2C_FUNCS, &functions);
    }

    int Transfer(int fd, std::vector<I2cMessage>& messages) override {
        std::vector<i2c_msg> raw(messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].data.size() > std::numeric_limits<uint16_t>::max()) return -1;
            raw[i].addr = messages[i].addr;
            raw[i].flags = messages[i].flags;
            raw[i].len = static_cast<uint16_t>(messages[i].data.size());
            raw[i].buf = messages[i].data.data();
        }
        i2c_rdwr_ioctl_data request{};
        request.msgs = raw.data();
        request.nmsgs = static_cast<uint32_t>(raw.size());
        return ::ioctl(fd, I2C_RDWR, &request);
    }

    void Close(int fd) override { ::close(fd); }
};

}  // namespace

std::unique_ptr<II2cDevNode> MakeSystemI2cDevNode() { return std::make_unique<SystemI2cDevNode>(); }

LinuxI2cTransport::LinuxI2cTransport(std::string nodePath)
    : LinuxI2cTransport(std::move(nodePath), MakeSystemI2cDevNode()) {}

LinuxI2cTransport::LinuxI2cTransport(std::string nodePath, std::unique_ptr<II2cDevNode> node)
    : nodePath_(std::move(nodePath)), node_(std::move(node)) {}

LinuxI2cTransport::~LinuxI2cTransport() { CloseNode(); }

bool LinuxI2cTransport::EnsureOpen() {
    if (fd_ >= 0) return true;
    const int fd = node_->Open(nodePath_);
    if (fd < 0) {
        lastError_ = nodePath_ + ": " + std::strerror(errno);
        return false;
    }
    // A bridge that speaks SMBus only cannot carry the multi-byte register transfers:
    // refuse it once here rather than fail on every transfer later.
    unsigned long functions = 0;
    if (node_->Functionality(fd, functions) < 0) {
        lastError_ = nodePath_ + ": not an I2C adapter (" + std::strerror(errno) + ")";
        node_->Close(fd);
        return false;
    }
    if ((functions & kI2cFunctionPlain) == 0) {
        lastError_ = nodePath_ +
                     ": the adapter offers SMBus transfers only, not the plain I2C transfers "
                     "the device's registers need";
        node_->Close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void LinuxI2cTransport::CloseNode() {
    if (fd_ >= 0) node_->Close(fd_);
    fd_ = -1;
}

HResult LinuxI2cTransport::GetConnectionState(int32_t& state) {
    // Asked at start, on reset and when devices come and go. A descriptor kept from
    // before an unplug would still look fine, so the node is opened afresh each time.
    CloseNode();
    lastError_.clear();
    state = EnsureOpen() ? kStateConnected : kStateNotConnected;
    return kOk;
}

HResult LinuxI2cTransport::ResetPulse(std::string& text) {
    text = kTextNoResetLine;
    return kOk;
}

HResult LinuxI2cTransport::I2CWrite(uint8_t addr7, uint8_t sub, int32_t count,
                                    const std::vector<uint8_t>& bytes, int32_t& status) {
    if (!EnsureOpen()) {
        status = kStatusNoAck;
        return kFail;
    }
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), bytes.size());
    std::vector<I2cMessage> messages(1);
    messages[0].addr = addr7;
    messages[0].data.reserve(n + 1);
    messages[0].data.push_back(sub);
    messages[0].data.insert(messages[0].data.end(), bytes.begin(),
                            bytes.begin() + static_cast<std::ptrdiff_t>(n));
    if (node_->Transfer(fd_, messages) < 0) {
        lastError_ = nodePath_ + ": " + std::strerror(errno);
        CloseNode();
        status = kStatusNoAck;
        return kOk;
    }
    status = kStatusDone;
    return kOk;
}

HResult LinuxI2cTransport::I2CRead(uint8_t addr7, uint8_t sub, int32_t count,
                                   std::vector<uint8_t>& bytes, int32_t& status) {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    bytes.assign(n, 0);
    if (!EnsureOpen()) {
        status = kStatusNoAck;
        return kFail;
    }
    std::vector<I2cMessage> messages(1);
    messages[0].addr = addr7;
    messages[0].data.push_back(sub);
    // Nothing to read: the subaddress write alone still tells whether the device answers.
    if (n > 0) messages.push_back(I2cMessage{addr7, kI2cMessageRead, std::vector<uint8_t>(n, 0)});
    if (node_->Transfer(fd_, messages) < 0) {
        lastError_ = nodePath_ + ": " + std::strerror(errno);
        CloseNode();
        status = kStatusNoAck;
        return kOk;
    }
    if (n > 0) {
        const std::vector<uint8_t>& received = messages[1].data;
        std::copy_n(received.begin(), std::min(n, received.size()), bytes.begin());
    }
    status = kStatusDone;
    return kOk;
}

std::string LinuxI2cTransport::Description() const { return nodePath_; }

}  // namespace vqm
