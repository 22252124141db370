#pragma once

#include <string>

namespace vqmctl {

// How a run ends early; Run turns each into its exit status.

// A usage or file problem found while parsing or running; ends the run with kExitUsage
// (or kExitDevice once the run has written to the chip).
struct UsageError {
    std::string message;
};

// A device failure; ends the run with kExitDevice.
struct DeviceError {
    std::string message;
};

// Standard output refused what the run printed (a full disk, /dev/full, a closed pipe):
// the result is lost, and the run ends with kExitDevice rather than as a success.
struct OutputError {
    std::string message;
};

}  // namespace vqmctl
