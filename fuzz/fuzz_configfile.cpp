// Feeds arbitrary bytes to one of the two configuration loaders on an image with
// registers of varied sizes, with an adapter that takes every send.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "link/I2cLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    vqm::I2cLink link(std::make_unique<vqmfuzz::AcceptingTransport>(), nullptr);
    link.OpenLink();
    vqm::TConfigDataUnit image = vqmfuzz::MappedImage();
    image.SetLink(&link);
    // One loader per input, chosen by the last byte, halves the work of a run without
    // losing either loader: the mutations reach both. The writer is left to
    // fuzz_addressmap: with this fixed map its work does not depend on the input.
    if (size > 0 && (data[size - 1] & 1) != 0)
        image.LoadChannelText(content, data[0]);
    else
        image.LoadConfigText(content);
    return 0;
}
