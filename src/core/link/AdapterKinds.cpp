#include "link/AdapterKinds.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vqm {

namespace {

// What a bridge's driver (and the I2C core's quirk check in front of it) refuses.
MessageLimits Cp2112Limits() {
    // drivers/hid/hid-cp2112.c: cp2112_i2c_xfer takes one message or a write-then-read
    // to one address (else EOPNOTSUPP); cp2112_i2c_write_req takes data[61],
    // cp2112_i2c_write_read_req target_address[16], cp2112_read_req 1..512 bytes (EINVAL).
    // On hwversion 1 ("no repeated start in rev 1") it refuses every two-message transfer.
    MessageLimits l;
    l.maxMessages = 2;
    l.pairIsWriteThenRead = true;
    l.maxWrite = 61;
    l.maxPairWrite = 16;
    l.maxRead = 512;
    l.zeroReadRefused = true;
    l.limitError = EINVAL;
    return l;
}

MessageLimits Cp2615Limits() {
    // drivers/i2c/busses/i2c-cp2615.c: cp2615_i2c_quirks, I2C_AQ_COMB_WRITE_THEN_READ |
    // I2C_AQ_NO_ZERO_LEN, every message at most MAX_I2C_SIZE (64 - 6 - 4 = 54 bytes).
    MessageLimits l;
    l.maxMessages = 2;
    l.pairIsWriteThenRead = true;
    l.maxWrite = 54;
    l.maxPairWrite = 54;
    l.maxRead = 54;
    l.zeroReadRefused = true;
    l.zeroWriteRefused = true;
    l.limitError = EOPNOTSUPP;
    return l;
}

MessageLimits Mcp2221Limits() {
    // drivers/hid/hid-mcp2221.c: mcp_i2c_xfer takes one message or a write-then-read to
    // one address, else EOPNOTSUPP; longer messages it cuts into reports of its own.
    MessageLimits l;
    l.maxMessages = 2;
    l.pairIsWriteThenRead = true;
    l.limitError = EOPNOTSUPP;
    return l;
}

MessageLimits Ft260Limits() {
    // drivers/hid/hid-ft260.c: ft260_i2c_quirks, I2C_AQ_COMB_WRITE_THEN_READ with
    // max_comb_1st_msg_len = 2.
    MessageLimits l;
    l.maxMessages = 2;
    l.pairIsWriteThenRead = true;
    l.maxPairWrite = 2;
    l.limitError = EOPNOTSUPP;
    return l;
}

MessageLimits Dln2Limits() {
    // drivers/i2c/busses/i2c-dln2.c: dln2_i2c_quirks, max_read_len = max_write_len =
    // DLN2_I2C_MAX_XFER_SIZE (256); no combined-message flags, so the write of a pair is
    // held to max_write_len too.
    MessageLimits l;
    l.maxWrite = 256;
    l.maxPairWrite = 256;
    l.maxRead = 256;
    l.limitError = EOPNOTSUPP;
    return l;
}

uint16_t HexId(const std::string& text) {
    if (text.empty() || text.size() > 4) return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    return end && *end == '\0' ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

// How each answers a device that does not acknowledge (torvalds/linux):
//  CP2112   hid-cp2112.c cp2112_raw_event: STATUS1_TIMEOUT_NACK -> ETIMEDOUT.
//  CP2615   i2c-cp2615.c cp2615_check_status: CP2615_BUS_ERROR ("device NAK'd") -> ENXIO.
//  MCP2221  hid-mcp2221.c mcp_get_i2c_eng_state: address NACK -> ENXIO.
//  FT260    hid-ft260.c ft260_hid_output_report_check_status, ft260_i2c_read: any failed
//           status -> EIO.
//  tiny-usb i2c-tiny-usb.c usb_xfer: STATUS_ADDRESS_NAK -> ENXIO.
//  DLN-2    mfd/dln2.c _dln2_transfer: a response with an error result -> EREMOTEIO.
//  U2C-12   i2c-diolan-u2c.c diolan_usb_transfer: RESP_NACK of the address -> ENXIO.
//  OSIF     i2c-robotfuzz-osif.c osif_xfer: any failure, a NACK included -> EREMOTEIO;
//           it sends a stop after every message.
// The names are the drivers' adapter names (snprintf of adapter.name in each probe).
const std::vector<AdapterKind>& AdapterKinds() {
    // One bridge to a paragraph, in the order of AdapterKind's fields.
    // clang-format off
    static const std::vector<AdapterKind> kinds = {
        {"cp2112", "Silicon Labs CP2112", "CP2112", {"hid-cp2112"}, {{0x10c4, 0xea90}},
         "CP2112 SMBus Bridge", "CP2112 SMBus Bridge on hidraw0", ETIMEDOUT,
         "CP2112 bridges report a missing acknowledge as a timeout", Cp2112Limits(),
         RepeatedStart::NotOnFirstRevision},
        {"cp2615", "Silicon Labs CP2615", "CP2615", {"i2c-cp2615"}, {{0x10c4, 0xeac1}}, "", "",
         ENXIO, nullptr, Cp2615Limits(), RepeatedStart::StopBetween},
        {"mcp2221", "Microchip MCP2221, MCP2221A", "MCP2221", {"hid-mcp2221"},
         {{0x04d8, 0x00dd}}, "MCP2221 usb-i2c bridge", "MCP2221 usb-i2c bridge", ENXIO, nullptr,
         Mcp2221Limits(), RepeatedStart::Yes},
        {"ft260", "FTDI FT260", "FT260", {"hid-ft260"}, {{0x0403, 0x6030}}, "FT260 usb-i2c bridge",
         "FT260 usb-i2c bridge on hidraw0", EIO,
         "FT260 bridges report any missing acknowledge as an I/O error", Ft260Limits(),
         RepeatedStart::Yes},
        {"tiny-usb", "i2c-tiny-usb and compatibles", "i2c-tiny-usb", {"i2c-tiny-usb"},
         {{0x0403, 0xc631}, {0x1c40, 0x0534}}, "i2c-tiny-usb at bus",
         "i2c-tiny-usb at bus 001 device 004", ENXIO, nullptr, MessageLimits{},
         RepeatedStart::Yes},
        {"dln2", "Diolan DLN-2", "DLN-2", {"dln2", "i2c-dln2"}, {{0xa257, 0x2013}}, "dln2-i2c",
         "dln2-i2c-1-3:1.0-0", EREMOTEIO,
         "DLN-2 adapters report a missing acknowledge as a remote I/O error", Dln2Limits(),
         RepeatedStart::Yes},
        {"u2c-12", "Diolan U2C-12", "U2C-12", {"i2c-diolan-u2c"}, {{0x0abf, 0x3370}},
         "i2c-diolan-u2c at bus", "i2c-diolan-u2c at bus 001 device 004", ENXIO, nullptr,
         MessageLimits{}, RepeatedStart::Yes},
        {"osif", "RobotFuzz Open Source InterFace", "OSIF", {"i2c-robotfuzz-osif"},
         {{0x1964, 0x0001}}, "OSIF at bus", "OSIF at bus 001 device 004", EREMOTEIO,
         "OSIF adapters report any failed transfer as a remote I/O error", MessageLimits{},
         RepeatedStart::StopBetween},
    };
    // clang-format on
    return kinds;
}

std::string LimitRefusal(const AdapterKind& kind, const std::vector<MessageShape>& messages) {
    const MessageLimits& l = kind.limits;
    const std::string bridges = std::string(kind.shortName) + " bridges ";
    if (l.maxMessages > 0 && messages.size() > static_cast<size_t>(l.maxMessages))
        return bridges + "take at most " + std::to_string(l.maxMessages) + " messages a transfer";
    const bool pair = messages.size() == 2 && !messages[0].read && messages[1].read;
    if (messages.size() == 2 && !pair && l.pairIsWriteThenRead)
        return bridges + "take two messages only as a write, then a read";
    for (size_t i = 0; i < messages.size(); ++i) {
        const MessageShape& m = messages[i];
        const bool pairWrite = pair && i == 0;
        const unsigned most = m.read ? l.maxRead : pairWrite ? l.maxPairWrite : l.maxWrite;
        const char* what = m.read      ? "read messages"
                           : pairWrite ? "a write before a read"
                                       : "write messages";
        if (most > 0 && m.length > most)
            return bridges + "take " + what + " of at most " + std::to_string(most) + " bytes";
        if (m.length == 0 && (m.read ? l.zeroReadRefused : l.zeroWriteRefused))
            return bridges + "take no empty " + (m.read ? "read" : "write") + " messages";
    }
    return std::string();
}

const AdapterKind* FindAdapterKind(const std::string& vendorId, const std::string& productId,
                                   const std::string& sysfsName) {
    const uint16_t vendor = HexId(vendorId);
    const uint16_t product = HexId(productId);
    for (const AdapterKind& kind : AdapterKinds())
        for (const UsbId& id : kind.usbIds)
            if (vendor != 0 && id.vendor == vendor && id.product == product) return &kind;
    for (const AdapterKind& kind : AdapterKinds()) {
        const size_t n = std::strlen(kind.namePrefix);
        if (n > 0 && sysfsName.compare(0, n, kind.namePrefix) == 0) return &kind;
    }
    return nullptr;
}

std::string UsbIdText(const UsbId& id) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
    return text;
}

const char* ErrnoName(int error) {
    switch (error) {
        case ENXIO:
            return "ENXIO";
        case EIO:
            return "EIO";
        case ETIMEDOUT:
            return "ETIMEDOUT";
        case EREMOTEIO:
            return "EREMOTEIO";
        case EAGAIN:
            return "EAGAIN";
        case ENODEV:
            return "ENODEV";
        case EINVAL:
            return "EINVAL";
        case EOPNOTSUPP:
            return "EOPNOTSUPP";
        case ENOTTY:
            return "ENOTTY";
        case ENOENT:
            return "ENOENT";
        default:
            return "";
    }
}

}  // namespace vqm
