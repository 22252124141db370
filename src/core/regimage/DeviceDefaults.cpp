#include "regimage/DeviceDefaults.h"

#include "regimage/Configdataunit.h"

namespace vqm {

DeviceRegisters LoadDeviceDefaults(const std::string& addressMapFile,
                                   const std::string& defaultsFile) {
    TConfigDataUnit image(nullptr);
    image.LoadAddressMap(addressMapFile);
    image.LoadConfigFile(defaultsFile);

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
