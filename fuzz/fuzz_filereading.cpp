// The way the tool reads a file: the bytes go to disk, then through the same reader and
// loaders the GUI and vqm7740ctl use (regular-file check, whole read, line ends, records).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "link/I2cLink.h"
#include "regimage/ConfigFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = vqmfuzz::ScratchDirectory() + "/input.cfg";
    vqmfuzz::WriteWholeFile(file, reinterpret_cast<const char*>(data), size);

    std::string content, error;
    if (!vqm::ReadTextFile(file, content, error)) __builtin_trap();
    if (content.size() != size) __builtin_trap();

    vqm::I2cLink link(std::make_unique<vqmfuzz::AcceptingTransport>(), nullptr);
    link.OpenLink();
    vqm::TConfigDataUnit image = vqmfuzz::MappedImage();
    image.SetLink(&link);
    if (size > 0 && (data[size - 1] & 1) != 0)
        image.LoadChannelFile(file, data[0]);
    else
        image.LoadConfigFile(file);
    return 0;
}
