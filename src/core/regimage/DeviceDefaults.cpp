#include "regimage/DeviceDefaults.h"

#include "regimage/Configdataunit.h"

namespace vqm {

DeviceRegisters LoadDeviceDefaults(const std::string& addressMapFile,
                                   const std::string& defaultsFile) {
    TConfigDataUnit image(nullptr);
    // A file that cannot be read leaves its part at zeros, as said above.
    static_cast<void>(image.LoadAddressMap(addressMapFile));
    static_cast<void>(image.LoadConfigFile(defaultsFile));

    DeviceRegisters registers;
    for (int sub = 0; sub < 256; ++sub) {
        uint32_t size = image.GetRegisterSize(sub);
        if (size == 0) continue;
        RegisterBytes data = image.GetRegister(sub);
        registers[static_cast<size_t>(sub)].assign(data.begin(), data.begin() + size);
    }
    return registers;
}

}  // namespace vqm
