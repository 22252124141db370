// The defaults loader the simulated device starts from: an address map and a defaults
// file (the input split at its first NUL byte) read from disk; every register it gives
// fits a slot.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "regimage/DeviceDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string map = vqmfuzz::ScratchDirectory() + "/VQM7740.addr";
    static const std::string defaults = vqmfuzz::ScratchDirectory() + "/VQM7740Init.cfg";
    const char* text = reinterpret_cast<const char*>(data);
    size_t split = 0;
    while (split < size && data[split] != 0) ++split;
    vqmfuzz::WriteWholeFile(map, text, split);
    vqmfuzz::WriteWholeFile(defaults, text + (split < size ? split + 1 : size),
                            split < size ? size - split - 1 : 0);

    const vqm::DeviceRegisters registers = vqm::LoadDeviceDefaults(map, defaults);
    for (const std::vector<uint8_t>& r : registers)
        if (r.size() > vqm::kMaxRegisterBytes) __builtin_trap();
    return 0;
}
