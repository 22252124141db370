#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqm {

// The USB-to-I2C bridges with a driver in the mainline kernel, as their drivers make them
// behave. This table is the one place that knows them: the transport explains errors with
// it, the emulated node of the tests answers like it, and a test holds the udev rule and
// the documents' tables to it.

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;
};

// Whether a write-then-read goes out with a repeated start between its two messages.
enum class RepeatedStart {
    Yes,
    // The first hardware revision has none and its driver refuses two-message transfers
    // (EOPNOTSUPP); later revisions do it.
    NotOnFirstRevision,
    // The driver takes the transfer but ends each message with a stop (which the device
    // answers alike: its subaddress stays set).
    StopBetween,
};

// Per message, in bytes; 0 means no limit. What a message beyond a limit gets is
// limitError: EINVAL where the driver checks, EOPNOTSUPP where the I2C core's quirk check
// refuses it.
struct MessageLimits {
    int maxMessages = 0;               // in one transfer; 0: any number
    bool pairIsWriteThenRead = false;  // two messages: a write, then a read of the same address
    unsigned maxWrite = 0;             // a write message other than the write of a pair
    unsigned maxPairWrite = 0;         // the write message of a write-then-read
    unsigned maxRead = 0;
    bool zeroReadRefused = false;
    bool zeroWriteRefused = false;
    int limitError = 0;

    bool None() const {
        return maxMessages == 0 && !pairIsWriteThenRead && maxWrite == 0 && maxPairWrite == 0 &&
               maxRead == 0 && !zeroReadRefused && !zeroWriteRefused;
    }
};

struct AdapterKind {
    const char* key;                   // a short stable name: "cp2112" (the emulator's profile)
    const char* product;               // "Silicon Labs CP2112"
    const char* shortName;             // "CP2112", as messages and tables name it
    std::vector<const char*> drivers;  // kernel modules: {"hid-cp2112"}
    std::vector<UsbId> usbIds;
    // The start of the sysfs name the driver gives the adapter ("CP2112 SMBus Bridge on
    // hidraw3"): how an adapter is known where its USB ids cannot be read. "" where the
    // name tells nothing (the CP2615 takes its USB serial number).
    const char* namePrefix;
    const char* sampleName;  // a whole name as the driver formats it; "" where namePrefix is
    int noAckError;          // errno of a transfer the device did not acknowledge
    // Why that errno means a missing acknowledge, where it is not the kernel's usual
    // ENXIO; nullptr for ENXIO.
    const char* noAckExplanation;
    MessageLimits limits;
    RepeatedStart repeatedStart;
};

const std::vector<AdapterKind>& AdapterKinds();

// One message of a transfer, as far as the limits look at it.
struct MessageShape {
    bool read = false;
    size_t length = 0;
};

// Why a bridge of this kind refuses a transfer of these messages, in the user's terms
// ("CP2112 bridges take write messages of at most 61 bytes"); "" when its limits allow it.
std::string LimitRefusal(const AdapterKind& kind, const std::vector<MessageShape>& messages);

// The kind of an adapter: by its USB device's ids ("10c4", "ea90", as sysfs writes them),
// else by the start of its sysfs name. nullptr when the table does not know it.
const AdapterKind* FindAdapterKind(const std::string& vendorId, const std::string& productId,
                                   const std::string& sysfsName);

// "10c4:ea90".
std::string UsbIdText(const UsbId& id);

// "ETIMEDOUT" for the errnos the table and the bridges' answers use; "" for others.
const char* ErrnoName(int error);

}  // namespace vqm
