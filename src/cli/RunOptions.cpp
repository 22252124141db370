#include "RunOptions.h"

namespace vqmctl {

const std::vector<GlobalOption>& GlobalOptions() {
    // clang-format off
    static const std::vector<GlobalOption> options = {
        {"--link", nullptr, "LINK", Global::Link,
         "the adapter: i2c:/dev/i2c-N, auto (the first USB-backed i2c-dev\n"
         "bus), sim (the simulated device; sim:fail-at=K fails transfer K and\n"
         "every later one), none. Default: $VQM7740_LINK, else auto. Without\n"
         "an adapter the run fails: the simulated device is used only when asked.",
         "sim sim:fail-at= auto none BUSES"},
        {"--address", nullptr, "ADDR", Global::Address,
         "the chip's 7-bit I2C address, 0x03..0x77, as 0x1c or 28\n"
         "(default: $VQM7740_ADDRESS, else 0x1b, that is 0x36 with the\n"
         "read/write bit): for a chip strapped to another address",
         // The chip's own address; others are typed.
         "0x1b"},
        {"--dir", nullptr, "DIR", Global::Dir,
         "where VQM7740.addr and VQM7740Init.cfg are (default: the current\n"
         "directory if it holds VQM7740.addr, else $VQM7740_HOME or ~/VQM7740,\n"
         "else the installed data directory)",
         "DIR"},
        {"--trace", nullptr, nullptr, Global::Trace, "print every transfer on standard error"},
        {"--json", nullptr, nullptr, Global::Json,
         "one JSON object per result line on standard output"},
        {"--no-mute", nullptr, nullptr, Global::NoMute,
         "load without muting all channels around the records"},
        {"--force", nullptr, nullptr, Global::Force,
         "let save, dump, export, the eq commands and align replace an existing file"},
        {"--help", "-h", nullptr, Global::Help, "this text"},
        {"--version", "-V", nullptr, Global::Version, "the version"},
    };
    // clang-format on
    return options;
}

}  // namespace vqmctl
