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

    const vqm::Result<std::string> content = vqm::ReadTextFile(file);
    if (!content) __builtin_trap();
    if (content.value().size() != size) __builtin_trap();

    vqm::I2cLink link(std::make_unique<vqmfuzz::AcceptingTransport>(), nullptr);
    link.OpenLink();
    vqm::TConfigDataUnit image = vqmfuzz::MappedImage();
    image.SetLink(&link);
    const vqm::Status loaded = size > 0 && (data[size - 1] & 1) != 0
                                   ? image.LoadChannelFile(file, data[0])
                                   : image.LoadConfigFile(file);
    if (!loaded) __builtin_trap();
    return 0;
}
