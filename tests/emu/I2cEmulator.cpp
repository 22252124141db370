// An i2c-dev node for the tests, loaded with LD_PRELOAD: open/openat/ioctl/close of one
// configured path (I2CEMU_NODE) reach a model of a USB-to-I2C adapter with the VQM7740
// behind it; every other path goes to the system unchanged. The program under test keeps
// its own system calls, so the code that talks to a real /dev/i2c-N is what runs.
//
// The adapters behave as their mainline kernel drivers make them behave (core's
// link/AdapterKinds, and Profiles() here).
// Faults are injected at the K-th I2C_RDWR call (I2CEMU_FAULT). README.md in this folder
// lists the variables.

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/AdapterKinds.h"
#include "link/SimulatedDevice.h"
#include "regimage/DeviceDefaults.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned long kSmbusFunctions = I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA |
                                          I2C_FUNC_SMBUS_WORD_DATA | I2C_FUNC_SMBUS_BLOCK_DATA |
                                          I2C_FUNC_SMBUS_I2C_BLOCK;

// One adapter the node can be: a bridge of core's table (its drivers' answers are cited
// there), that bridge's first hardware revision where it differs, or one of two buses that
// are no bridge.
struct Profile {
    std::string key;                         // I2CEMU_PROFILE
    const vqm::AdapterKind* kind = nullptr;  // nullptr: not a USB bridge
    bool firstRevision = false;
    std::string adapterName;   // sysfs "name"
    unsigned long functions;   // I2C_FUNCS
    int noAck;                 // errno of a transfer the device did not acknowledge
    bool isAdapter;            // false: an ordinary character device (ioctl: ENOTTY)

    bool OnUsb() const { return kind != nullptr; }
    // Two-message transfers refused outright: no repeated start and a driver that says so.
    bool RefusesPairs() const {
        return firstRevision && kind->repeatedStart == vqm::RepeatedStart::NotOnFirstRevision;
    }
    vqm::MessageLimits Limits() const { return kind ? kind->limits : vqm::MessageLimits{}; }
};

//  smbus    an SMBus-only controller such as drivers/i2c/busses/i2c-i801.c: no I2C_FUNC_I2C
//           and no master_xfer, so I2C_RDWR gives -EOPNOTSUPP (drivers/i2c/i2c-core-base.c);
//           a device that does not answer an SMBus transfer gives -ENXIO (i801_check_post).
//  none     not an adapter at all: i2c-dev's ioctls are unknown to it (-ENOTTY).
const std::vector<Profile>& Profiles() {
    static const std::vector<Profile> profiles = [] {
        std::vector<Profile> list;
        for (const vqm::AdapterKind& kind : vqm::AdapterKinds()) {
            Profile p{kind.key, &kind, false, kind.sampleName, I2C_FUNC_I2C | kSmbusFunctions,
                      kind.noAckError, true};
            list.push_back(p);
            if (kind.repeatedStart == vqm::RepeatedStart::NotOnFirstRevision) {
                p.key += "-rev1";
                p.firstRevision = true;
                list.push_back(p);
            }
        }
        list.push_back({"smbus", nullptr, false, "SMBus I801 adapter at efa0", kSmbusFunctions,
                        ENXIO, true});
        list.push_back({"none", nullptr, false, "", 0, 0, false});
        return list;
    }();
    return profiles;
}

enum class FaultKind { None, NoAck, Timeout, Busy, Unplug, Partial };

struct Fault {
    FaultKind kind = FaultKind::None;
    long at = 0;     // first I2C_RDWR call (1-based) that fails
    long count = 1;  // how many calls fail; 0 = every call from `at` on
};

// "nack@3", "busy@2x3", "timeout@1x0", "unplug@5", "partial@4"
Fault ParseFault(const char* text) {
    Fault f;
    if (!text || !*text) return f;
    const std::string s(text);
    const size_t at = s.find('@');
    const std::string kind = s.substr(0, at);
    if (kind == "nack") f.kind = FaultKind::NoAck;
    else if (kind == "timeout") f.kind = FaultKind::Timeout;
    else if (kind == "busy") f.kind = FaultKind::Busy;
    else if (kind == "unplug") f.kind = FaultKind::Unplug;
    else if (kind == "partial") f.kind = FaultKind::Partial;
    if (at != std::string::npos) {
        f.at = std::strtol(s.c_str() + at + 1, nullptr, 10);
        const size_t x = s.find('x', at);
        if (x != std::string::npos) f.count = std::strtol(s.c_str() + x + 1, nullptr, 10);
    }
    if (f.at <= 0) f.at = 1;
    return f;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);
using CloseFn = int (*)(int);

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%s%02x", i ? " " : "", p[i]);
        s += b;
    }
    return s;
}

class Emulator {
public:
    Emulator() {
        const char* node = std::getenv("I2CEMU_NODE");
        node_ = node && *node ? node : "/dev/i2c-77";
        const char* key = std::getenv("I2CEMU_PROFILE");
        const std::string wanted = key && *key ? key : Profiles().front().key;
        profile_ = &Profiles().front();
        for (const Profile& p : Profiles())
            if (wanted == p.key) profile_ = &p;
        const char* address = std::getenv("I2CEMU_ADDRESS");
        if (address && *address) address_ = static_cast<uint16_t>(std::strtol(address, nullptr, 0));
        fault_ = ParseFault(std::getenv("I2CEMU_FAULT"));
        const char* log = std::getenv("I2CEMU_LOG");
        if (log) logPath_ = log;
        const char* state = std::getenv("I2CEMU_STATE");
        if (state) statePath_ = state;
        const char* sysfs = std::getenv("I2CEMU_SYSFS");
        if (sysfs) sysfsRoot_ = sysfs;
        const char* serial = std::getenv("I2CEMU_SERIAL");
        serial_ = serial ? serial : "EMU0001";
        const char* port = std::getenv("I2CEMU_USB_PORT");
        usbPort_ = port && *port ? port : "1-3";
        const char* data = std::getenv("I2CEMU_DATA_DIR");
        const std::string dataDir = data && *data ? data : VQM_DATA_DIR;
        device_ = std::make_unique<vqm::SimulatedDevice>(vqm::LoadDeviceDefaults(
            dataDir + "/VQM7740.addr", dataDir + "/VQM7740Init.cfg"));
        device_->SetDeviceAddress7(static_cast<uint8_t>(address_));
        LoadState();
        WriteSysfs();
    }

    bool IsNode(const char* path) const { return path && present_ && node_ == path; }
    bool IsGoneNode(const char* path) const { return path && !present_ && node_ == path; }
    bool Owns(int fd) const { return fds_.count(fd) != 0; }

    int Open(OpenFn realOpen) {
        const int fd = realOpen("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd >= 0) fds_.insert(fd);
        Log("open " + node_ + " fd=" + std::to_string(fd));
        return fd;
    }

    void Close(int fd) {
        fds_.erase(fd);
        Log("close fd=" + std::to_string(fd));
    }

    int Ioctl(int fd, unsigned long request, void* arg) {
        if (!profile_->isAdapter) return Fail(ENOTTY);
        if (!present_) return Fail(ENODEV);
        (void)fd;
        switch (request) {
            case I2C_FUNCS:
                *static_cast<unsigned long*>(arg) = profile_->functions;
                return 0;
            case I2C_SLAVE:
            case I2C_SLAVE_FORCE:
                slave_ = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(arg));
                return 0;
            case I2C_SMBUS:
                return Smbus(*static_cast<i2c_smbus_ioctl_data*>(arg));
            case I2C_TENBIT:
            case I2C_PEC:
            case I2C_RETRIES:
            case I2C_TIMEOUT:
                return 0;
            case I2C_RDWR:
                return Transfer(*static_cast<i2c_rdwr_ioctl_data*>(arg));
            default:
                return Fail(ENOTTY);
        }
    }

    // The adapter leaves: the node and its sysfs entries go, descriptors still open
    // answer ENODEV.
    void Unplug() {
        present_ = false;
        RemoveSysfs();
        Log("unplug " + node_);
    }

    // The adapter comes back, possibly as another bus number.
    void Plug(int bus) {
        if (bus >= 0) node_ = "/dev/i2c-" + std::to_string(bus);
        present_ = true;
        WriteSysfs();
        Log("plug " + node_);
    }

    std::string Node() const { return node_; }

private:
    static int Fail(int error) {
        errno = error;
        return -1;
    }

    int Transfer(i2c_rdwr_ioctl_data& request) {
        const long call = ++transfers_;
        std::string line = "rdwr #" + std::to_string(call);
        for (uint32_t i = 0; i < request.nmsgs; ++i) {
            const i2c_msg& m = request.msgs[i];
            char head[32];
            std::snprintf(head, sizeof head, " %c %02x", (m.flags & I2C_M_RD) ? 'R' : 'W', m.addr);
            line += head;
            line += (m.flags & I2C_M_RD) ? " " + std::to_string(m.len)
                                         : " [" + Hex(m.buf, m.len) + "]";
        }
        const int result = Execute(request, call);
        line += result < 0 ? std::string(" -> ") + ErrnoName(errno) : " -> " + std::to_string(result);
        const int saved = errno;
        Log(line);
        errno = saved;
        return result;
    }

    static std::string ErrnoName(int e) {
        const char* name = vqm::ErrnoName(e);
        return *name ? name : "errno";
    }

    bool FaultNow(long call) const {
        if (fault_.kind == FaultKind::None || call < fault_.at) return false;
        return fault_.count == 0 || call < fault_.at + fault_.count;
    }

    int Execute(i2c_rdwr_ioctl_data& request, long call) {
        // i2c-dev's own checks (drivers/i2c/i2c-dev.c): at most I2C_RDWR_IOCTL_MAX_MSGS
        // messages of at most 8192 bytes.
        if (request.nmsgs == 0 || request.nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) return Fail(EINVAL);
        for (uint32_t i = 0; i < request.nmsgs; ++i)
            if (request.msgs[i].len > 8192) return Fail(EINVAL);
        if (!(profile_->functions & I2C_FUNC_I2C)) return Fail(EOPNOTSUPP);
        if (profile_->RefusesPairs() && request.nmsgs > 1) return Fail(EOPNOTSUPP);
        const vqm::MessageLimits limits = profile_->Limits();
        if (limits.maxMessages && request.nmsgs > static_cast<uint32_t>(limits.maxMessages))
            return Fail(EOPNOTSUPP);
        const bool writeThenRead = request.nmsgs == 2 && !(request.msgs[0].flags & I2C_M_RD) &&
                                   (request.msgs[1].flags & I2C_M_RD) &&
                                   request.msgs[0].addr == request.msgs[1].addr;
        if (request.nmsgs == 2 && !writeThenRead && limits.pairIsWriteThenRead)
            return Fail(EOPNOTSUPP);
        for (uint32_t i = 0; i < request.nmsgs; ++i) {
            const i2c_msg& m = request.msgs[i];
            const bool read = m.flags & I2C_M_RD;
            const unsigned most = read ? limits.maxRead
                                       : writeThenRead && i == 0 ? limits.maxPairWrite
                                                                 : limits.maxWrite;
            if (most && m.len > most) return Fail(limits.limitError);
            if (m.len == 0 && (read ? limits.zeroReadRefused : limits.zeroWriteRefused))
                return Fail(limits.limitError);
        }

        if (FaultNow(call)) {
            switch (fault_.kind) {
                case FaultKind::NoAck: return Fail(profile_->noAck);
                case FaultKind::Timeout: return Fail(ETIMEDOUT);
                case FaultKind::Busy: return Fail(EAGAIN);
                case FaultKind::Unplug:
                    Unplug();
                    return Fail(ENODEV);
                case FaultKind::Partial: {
                    // The first message went out, the rest did not: what was to be read
                    // stays as the caller left it.
                    if (request.nmsgs == 1) return 0;
                    RunMessage(request.msgs[0]);
                    return 1;
                }
                case FaultKind::None: break;
            }
        }
        for (uint32_t i = 0; i < request.nmsgs; ++i) {
            if (request.msgs[i].addr != address_) return Fail(profile_->noAck);
            RunMessage(request.msgs[i]);
        }
        return static_cast<int>(request.nmsgs);
    }

    // SMBus transfers to the address set with I2C_SLAVE. Only the receive byte is carried
    // (what `adapters` asks an SMBus-only controller with): the byte at the subaddress last
    // set; another address is not acknowledged. Every other SMBus transfer is refused.
    int Smbus(i2c_smbus_ioctl_data& request) {
        char head[48];
        std::snprintf(head, sizeof head, "smbus %c %02x size %u",
                      request.read_write == I2C_SMBUS_READ ? 'R' : 'W', slave_, request.size);
        std::string line = head;
        int result = 0;
        if (!(profile_->functions & I2C_FUNC_SMBUS_READ_BYTE) ||
            request.read_write != I2C_SMBUS_READ || request.size != I2C_SMBUS_BYTE) {
            result = Fail(EOPNOTSUPP);
        } else if (slave_ != address_) {
            result = Fail(profile_->noAck);
        } else {
            int32_t status = 0;
            std::vector<uint8_t> byte(1, 0);
            device_->I2CRead(static_cast<uint8_t>(slave_), pointer_, 1, byte, status);
            request.data->byte = byte[0];
        }
        line += result < 0 ? std::string(" -> ") + ErrnoName(errno) : " -> 0";
        const int saved = errno;
        Log(line);
        errno = saved;
        return result;
    }

    // A write message sets the chip's subaddress and stores what follows it; a read
    // message returns the register at the subaddress last set.
    void RunMessage(i2c_msg& m) {
        int32_t status = 0;
        if (m.flags & I2C_M_RD) {
            std::vector<uint8_t> bytes(m.len, 0);
            device_->I2CRead(static_cast<uint8_t>(m.addr), pointer_, m.len, bytes, status);
            std::copy(bytes.begin(), bytes.end(), m.buf);
            return;
        }
        if (m.len == 0) return;
        pointer_ = m.buf[0];
        if (m.len == 1) return;
        std::vector<uint8_t> bytes(m.buf + 1, m.buf + m.len);
        device_->I2CWrite(static_cast<uint8_t>(m.addr), pointer_, static_cast<int32_t>(bytes.size()),
                          bytes, status);
        SaveState();
    }

    void Log(const std::string& line) const {
        if (logPath_.empty()) return;
        std::ofstream out(logPath_, std::ios::app);
        out << line << "\n";
    }

    // The chip keeps its registers between the processes of one test (a `load`, then a
    // `verify`), as a real chip does between two commands.
    void LoadState() {
        if (statePath_.empty()) return;
        std::ifstream in(statePath_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            unsigned sub = 0;
            if (!(words >> std::hex >> sub) || sub > 255) continue;
            std::vector<uint8_t> bytes;
            unsigned b = 0;
            while (words >> std::hex >> b) bytes.push_back(static_cast<uint8_t>(b));
            device_->SetRegisterBytes(static_cast<uint8_t>(sub), bytes);
        }
    }

    void SaveState() const {
        if (statePath_.empty()) return;
        std::ofstream out(statePath_, std::ios::trunc);
        for (int sub = 0; sub < 256; ++sub) {
            const std::vector<uint8_t> reg = device_->Register(static_cast<uint8_t>(sub));
            if (reg.empty()) continue;
            char head[8];
            std::snprintf(head, sizeof head, "%02x", sub);
            out << head << " " << Hex(reg.data(), reg.size()) << "\n";
        }
    }

    int Bus() const {
        const size_t dash = node_.rfind('-');
        return dash == std::string::npos ? -1 : std::atoi(node_.c_str() + dash + 1);
    }

    // A tree shaped like the kernel's: class/i2c-dev/i2c-N with the adapter's name and a
    // device link into devices/, where a USB bridge sits below its USB device (idVendor,
    // serial) and interface.
    void WriteSysfs() const {
        if (sysfsRoot_.empty() || !profile_->isAdapter || Bus() < 0) return;
        std::error_code ec;
        const std::string bus = "i2c-" + std::to_string(Bus());
        fs::path usbDevice = fs::path(sysfsRoot_) / "devices/pci0000:00/0000:00:14.0/usb1" / usbPort_;
        fs::path adapter = profile_->OnUsb() ? usbDevice / (usbPort_ + ":1.0") / bus
                                           : fs::path(sysfsRoot_) / "devices/pci0000:00/0000:00:1f.4" / bus;
        fs::create_directories(adapter, ec);
        // The CP2615's driver names the adapter after the USB serial number.
        const std::string name = profile_->OnUsb() && !*profile_->kind->namePrefix
                                     ? serial_
                                     : profile_->adapterName;
        if (profile_->OnUsb()) {
            const vqm::UsbId& id = profile_->kind->usbIds.front();
            char vendor[8], product[8];
            std::snprintf(vendor, sizeof vendor, "%04x", id.vendor);
            std::snprintf(product, sizeof product, "%04x", id.product);
            std::ofstream(usbDevice / "idVendor") << vendor << "\n";
            std::ofstream(usbDevice / "idProduct") << product << "\n";
            if (!serial_.empty()) std::ofstream(usbDevice / "serial") << serial_ << "\n";
        }
        std::ofstream(adapter / "name") << name << "\n";
        const fs::path classDir = fs::path(sysfsRoot_) / "class/i2c-dev" / bus;
        fs::create_directories(classDir, ec);
        std::ofstream(classDir / "name") << name << "\n";
        fs::remove(classDir / "device", ec);
        fs::create_directory_symlink(adapter, classDir / "device", ec);
    }

    void RemoveSysfs() const {
        if (sysfsRoot_.empty() || Bus() < 0) return;
        std::error_code ec;
        const std::string bus = "i2c-" + std::to_string(Bus());
        fs::remove_all(fs::path(sysfsRoot_) / "class/i2c-dev" / bus, ec);
        fs::remove_all(fs::path(sysfsRoot_) / "devices/pci0000:00/0000:00:14.0/usb1" / usbPort_, ec);
        fs::remove_all(fs::path(sysfsRoot_) / "devices/pci0000:00/0000:00:1f.4" / bus, ec);
    }

    std::string node_;
    const Profile* profile_ = nullptr;
    uint16_t address_ = 0x1B;
    uint16_t slave_ = 0;  // the address of SMBus transfers (I2C_SLAVE)
    Fault fault_;
    std::string logPath_, statePath_, sysfsRoot_, serial_, usbPort_;
    std::unique_ptr<vqm::SimulatedDevice> device_;
    std::set<int> fds_;
    long transfers_ = 0;
    uint8_t pointer_ = 0;
    bool present_ = true;
};

std::recursive_mutex& Lock() {
    static std::recursive_mutex m;
    return m;
}

// Built on first use: other libraries may open files before our constructors run.
Emulator& Emu() {
    static Emulator* emulator = new Emulator();
    return *emulator;
}

thread_local bool inside = false;

// The sysfs tree has to be there before the program looks for adapters.
__attribute__((constructor)) void StartEmulator() {
    inside = true;
    Emu();
    inside = false;
}

// Guards against our own file access (state, log, sysfs tree) coming back through the
// interposed calls.
struct Reentry {
    bool outer;
    Reentry() : outer(!inside) { inside = true; }
    ~Reentry() {
        if (outer) inside = false;
    }
};

int OpenCommon(const char* path, int flags, mode_t mode, OpenFn realOpen, bool& handled) {
    handled = false;
    if (inside || !path || std::strncmp(path, "/dev/", 5) != 0) return -1;
    Reentry guard;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    Emulator& emu = Emu();
    (void)flags;
    (void)mode;
    if (emu.IsNode(path)) {
        handled = true;
        return emu.Open(realOpen);
    }
    if (emu.IsGoneNode(path)) {
        handled = true;
        errno = ENOENT;
        return -1;
    }
    return -1;
}

mode_t ModeArgument(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int))
                                                                 : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArgument(flags, ap);
    va_end(ap);
    static OpenFn real = Next<OpenFn>("open");
    bool handled = false;
    const int fd = OpenCommon(path, flags, mode, real, handled);
    return handled ? fd : real(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArgument(flags, ap);
    va_end(ap);
    static OpenFn real = Next<OpenFn>("open64");
    bool handled = false;
    const int fd = OpenCommon(path, flags, mode, real, handled);
    return handled ? fd : real(path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArgument(flags, ap);
    va_end(ap);
    static OpenatFn real = Next<OpenatFn>("openat");
    static OpenFn realOpen = Next<OpenFn>("open");
    bool handled = false;
    const int fd = OpenCommon(path, flags, mode, realOpen, handled);
    return handled ? fd : real(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArgument(flags, ap);
    va_end(ap);
    static OpenatFn real = Next<OpenatFn>("openat64");
    static OpenFn realOpen = Next<OpenFn>("open");
    bool handled = false;
    const int fd = OpenCommon(path, flags, mode, realOpen, handled);
    return handled ? fd : real(dirfd, path, flags, mode);
}

// _FORTIFY_SOURCE builds call these when the flags are not known at compile time.
__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
    return open(path, flags);
}
__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
    return open64(path, flags);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    static IoctlFn real = Next<IoctlFn>("ioctl");
    if (!inside) {
        Reentry guard;
        std::lock_guard<std::recursive_mutex> lock(Lock());
        if (Emu().Owns(fd)) return Emu().Ioctl(fd, request, arg);
    }
    return real(fd, request, arg);
}

__attribute__((visibility("default"))) int close(int fd) {
    static CloseFn real = Next<CloseFn>("close");
    if (!inside) {
        Reentry guard;
        std::lock_guard<std::recursive_mutex> lock(Lock());
        if (Emu().Owns(fd)) Emu().Close(fd);
    }
    return real(fd);
}

// For a test in the same process (the desktop program's): pull the adapter out, plug it
// back in (bus < 0 keeps the bus number). Find them with dlsym(RTLD_DEFAULT, ...).
__attribute__((visibility("default"))) void vqm_i2cemu_unplug(void) {
    Reentry guard;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    Emu().Unplug();
}

__attribute__((visibility("default"))) void vqm_i2cemu_plug(int bus) {
    Reentry guard;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    Emu().Plug(bus);
}

}  // extern "C"
