// Feeds arbitrary bytes to both configuration loaders on an image with registers of
// varied sizes, with the simulated device taking the sends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"

namespace {

std::string& MapText() {
    static std::string text = [] {
        std::string t;
        for (int s = 0; s < 256; ++s) {
            // Varied sizes, the largest the image allows among them.
            int count = (s % 7 == 0) ? 52 : (s % 5) * 4 + 1;
            t += "#" + std::to_string(s) + " " + std::to_string(s) + " " +
                 std::to_string(count) + " !r\n";
        }
        return t;
    }();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    vqm::DeviceRegisters registers;
    auto device = std::make_unique<vqm::SimulatedDevice>(std::move(registers));
    vqm::I2cLink link(std::move(device), nullptr);
    link.OpenLink();
    vqm::TConfigDataUnit image(&link);
    image.LoadAddressMapText(MapText());
    image.LoadConfigText(content);
    int base = size > 0 ? data[0] : 0;
    image.LoadChannelText(content, base);
    (void)image.SavedRegistersText();
    return 0;
}
