#include "link/LinuxI2cTransport.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "link/AdapterKinds.h"

namespace vqm {

namespace {

static_assert(kI2cMessageRead == I2C_M_RD, "read flag must match the kernel's");
static_assert(kI2cFunctionPlain == I2C_FUNC_I2C, "function bit must match the kernel's");

constexpr int32_t kStatusDone = 0;
constexpr int32_t kStatusNoAck = 1;
constexpr const char* kTextNoResetLine = "No reset line on an I2C bus: reset pulse not sent";
constexpr const char* kTextSplitReads =
    "no repeated start: registers are read with a write, then a separate read";
// Between two attempts of a transfer the adapter answered busy.
constexpr long kBusyPauseNs = 2000000;

std::string DeviceText(uint8_t addr7) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", addr7);
    return text;
}

void PauseForBusyAdapter() {
    timespec pause{0, kBusyPauseNs};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

class SystemI2cDevNode : public II2cDevNode {
public:
    int Open(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); }

    int Functionality(int fd, unsigned long& functions) override {
        return ::ioctl(fd, I2C_FUNCS, &functions);
    }

    int Transfer(int fd, std::vector<I2cMessage>& messages) override {
        std::vector<i2c_msg> raw(messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].data.size() > std::numeric_limits<uint16_t>::max()) {
                errno = EINVAL;
                return -1;
            }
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

LinuxI2cTransport::LinuxI2cTransport(std::string nodePath, std::unique_ptr<II2cDevNode> node,
                                     std::string sysfsRoot)
    : nodePath_(std::move(nodePath)), node_(std::move(node)), sysfsRoot_(std::move(sysfsRoot)) {}

LinuxI2cTransport::~LinuxI2cTransport() { CloseNode(); }

bool LinuxI2cTransport::EnsureOpen() {
    if (fd_ >= 0) return true;
    const int fd = node_->Open(nodePath_);
    if (fd < 0) {
        const int error = errno;
        lastError_ = (error == ENOENT ? "no adapter at " : "cannot open ") + nodePath_ + " (" +
                     std::strerror(error) + ")";
        return false;
    }
    // A bridge that speaks SMBus only cannot carry the multi-byte register transfers:
    // refuse it once here rather than fail on every transfer later.
    unsigned long functions = 0;
    if (node_->Functionality(fd, functions) < 0) {
        lastError_ = nodePath_ + " is not an I2C adapter (" + std::strerror(errno) + ")";
        node_->Close(fd);
        return false;
    }
    const AdapterIdentity identity = ReadAdapterIdentity(sysfsRoot_, nodePath_);
    if ((functions & kI2cFunctionPlain) == 0) {
        lastError_ = "the adapter at " + nodePath_ +
                     (identity.name.empty() ? std::string() : " (" + identity.name + ")") +
                     " offers SMBus transfers only, not the plain I2C transfers the device's "
                     "registers need";
        node_->Close(fd);
        return false;
    }
    // Following an adapter means keeping the identity it was first met with; otherwise the
    // node is what counts, and its adapter may be another one after a replug.
    if (identity.Known() && (!follow_ || !identity_.Known())) identity_ = identity;
    fd_ = fd;
    return true;
}

void LinuxI2cTransport::CloseNode() {
    if (fd_ >= 0) node_->Close(fd_);
    fd_ = -1;
}

std::string LinuxI2cTransport::TakeNotice() {
    std::string notice;
    notice.swap(notice_);
    return notice;
}

// The node is gone or holds another adapter now: look for ours on every bus.
bool LinuxI2cTransport::Reconnect() {
    const std::string found = FindAdapterNode(sysfsRoot_, identity_);
    if (found.empty()) return false;
    const std::string previous = nodePath_;
    nodePath_ = found;
    if (!EnsureOpen()) {
        nodePath_ = previous;
        return false;
    }
    return true;
}

HResult LinuxI2cTransport::GetConnectionState(int32_t& state) {
    // Asked at start, on reset and when devices come and go. A descriptor kept from
    // before an unplug would still look fine, so the node is opened afresh each time.
    CloseNode();
    lastError_.clear();
    const std::string before = nodePath_;
    bool open = EnsureOpen();
    if (follow_ && identity_.Known()) {
        // Another adapter may have taken the bus number ours had.
        if (open && !ReadAdapterIdentity(sysfsRoot_, nodePath_).SameAdapter(identity_)) {
            CloseNode();
            open = false;
        }
        if (!open) {
            const std::string why = lastError_;
            open = Reconnect();
            if (!open) lastError_ = why;
        }
    }
    if (open && (lost_ || nodePath_ != before)) {
        // Where it is comes first: the message line may not show the whole text.
        notice_ = "The adapter is back" +
                  (nodePath_ != before ? " as " + nodePath_ + " (it was " + before + ")"
                                       : " on " + nodePath_) +
                  (identity_.Known() ? ": " + identity_.Text() : std::string()) + ".";
    }
    lost_ = !open;
    state = open ? kStateConnected : kStateNotConnected;
    return kOk;
}

HResult LinuxI2cTransport::ResetPulse(std::string& text) {
    text = kTextNoResetLine;
    return kOk;
}

int LinuxI2cTransport::Transfer(std::vector<I2cMessage>& messages, int& error) {
    for (int attempt = 1;; ++attempt) {
        const int done = node_->Transfer(fd_, messages);
        if (done >= 0) return done;
        error = errno;
        // A lost arbitration or a busy bridge passes; every other error is an answer.
        if (error != EAGAIN || attempt >= kBusyAttempts) return -1;
        ++retries_;
        PauseForBusyAdapter();
    }
}

std::string LinuxI2cTransport::LimitRefusal(int error,
                                            const std::vector<I2cMessage>& messages) const {
    const AdapterKind* kind =
        FindAdapterKind(identity_.vendorId, identity_.productId, identity_.name);
    // Drivers refuse the shape of a transfer with EOPNOTSUPP, its lengths with their own.
    if (!kind || (error != EOPNOTSUPP && error != kind->limits.limitError)) return std::string();
    std::vector<MessageShape> shapes;
    for (const I2cMessage& m : messages)
        shapes.push_back({(m.flags & kI2cMessageRead) != 0, m.data.size()});
    return vqm::LimitRefusal(*kind, shapes);
}

void LinuxI2cTransport::TransferFailed(int error, uint8_t addr7,
                                       const std::vector<I2cMessage>& messages) {
    const std::string device = "the device at " + DeviceText(addr7) + " on " + nodePath_;
    const std::string system = std::strerror(error);
    const AdapterKind* kind =
        FindAdapterKind(identity_.vendorId, identity_.productId, identity_.name);
    const std::string refusal = LimitRefusal(error, messages);
    if (!refusal.empty()) {
        lastError_ = "the adapter of " + nodePath_ + " refused the transfer to the device at " +
                     DeviceText(addr7) + " (" + system + ": " + refusal + ")";
    } else if (kind && kind->noAckExplanation && error == kind->noAckError) {
        lastError_ =
            device + " did not acknowledge (" + system + ": " + kind->noAckExplanation + ")";
    } else if (error == ENXIO || error == EREMOTEIO) {
        lastError_ = device + " did not acknowledge (" + system + ")";
    } else if (error == ETIMEDOUT) {
        lastError_ = device + " did not answer in time (" + system + ")";
    } else if (error == ENODEV) {
        lastError_ = "the adapter of " + nodePath_ + " is gone (" + system + ")";
    } else if (error == EAGAIN) {
        lastError_ = "the adapter of " + nodePath_ + " stayed busy (" + system + ", " +
                     std::to_string(kBusyAttempts) + " attempts)";
    } else {
        lastError_ = "the transfer to " + device + " failed (" + system + ")";
    }
    // An open descriptor keeps the kernel from removing an adapter that is in trouble or
    // unplugged (ENODEV, EIO, ETIMEDOUT above all): let go of it at the first failure; the
    // next transfer or connection query opens the node again.
    CloseNode();
    if (error == ENODEV) lost_ = true;
}

void LinuxI2cTransport::Incomplete(int done, size_t given, uint8_t addr7, const char* what) {
    lastError_ = "the adapter of " + nodePath_ + " completed only " + std::to_string(done) +
                 " of the " + std::to_string(given) + " message(s) of the " + what +
                 " the device at " + DeviceText(addr7);
}

HResult LinuxI2cTransport::I2CWrite(uint8_t addr7, uint8_t sub, int32_t count,
                                    const std::vector<uint8_t>& bytes, int32_t& status) {
    retries_ = 0;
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
    int error = 0;
    const int done = Transfer(messages, error);
    status = kStatusNoAck;
    if (done < 0) {
        TransferFailed(error, addr7, messages);
    } else if (static_cast<size_t>(done) < messages.size()) {
        Incomplete(done, messages.size(), addr7, "write to");
    } else {
        status = kStatusDone;
    }
    return kOk;
}

HResult LinuxI2cTransport::I2CRead(uint8_t addr7, uint8_t sub, int32_t count,
                                   std::vector<uint8_t>& bytes, int32_t& status) {
    retries_ = 0;
    const size_t n = static_cast<size_t>(std::max(count, 0));
    bytes.assign(n, 0);
    if (!EnsureOpen()) {
        status = kStatusNoAck;
        return kFail;
    }
    status = kStatusNoAck;
    I2cMessage address{addr7, 0, {sub}};
    I2cMessage read{addr7, kI2cMessageRead, std::vector<uint8_t>(n, 0)};
    int error = 0;
    if (!splitReads_ || n == 0) {
        std::vector<I2cMessage> messages{address};
        // Nothing to read: the subaddress write alone still tells whether the device answers.
        if (n > 0) messages.push_back(read);
        const int done = Transfer(messages, error);
        if (done >= 0 && static_cast<size_t>(done) < messages.size()) {
            Incomplete(done, messages.size(), addr7, "read from");
            return kOk;
        }
        if (done >= 0) {
            if (n > 0) std::copy_n(messages[1].data.begin(), n, bytes.begin());
            status = kStatusDone;
            return kOk;
        }
        // An adapter without repeated start (a first CP2112, among others) refuses the
        // combined transfer before anything reaches the bus: read it in two. A refusal its
        // limits explain is no sign of that: the read would fail as two all the same.
        if (error != EOPNOTSUPP || n == 0 || !LimitRefusal(error, messages).empty()) {
            TransferFailed(error, addr7, messages);
            return kOk;
        }
        splitReads_ = true;
    }
    std::vector<I2cMessage> first{address};
    int done = Transfer(first, error);
    if (done < 0) {
        TransferFailed(error, addr7, first);
        return kOk;
    }
    if (done < 1) {
        Incomplete(0, 2, addr7, "read from");
        return kOk;
    }
    std::vector<I2cMessage> second{read};
    done = Transfer(second, error);
    if (done < 0) {
        TransferFailed(error, addr7, second);
        return kOk;
    }
    if (done < 1) {
        Incomplete(1, 2, addr7, "read from");
        return kOk;
    }
    std::copy_n(second[0].data.begin(), n, bytes.begin());
    status = kStatusDone;
    return kOk;
}

std::string LinuxI2cTransport::Description() const {
    return splitReads_ ? nodePath_ + " (" + kTextSplitReads + ")" : nodePath_;
}

}  // namespace vqm
