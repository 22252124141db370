// An address map, then the register reads that commands make of it: a whole-configuration
// read back (save), a walk over every subaddress (dump 00 ff) and one read per register,
// each followed by the text written from it. A map entry that gives a register no bytes
// once reached a copy from no buffer; now every register the image lists must have bytes,
// and every refused entry must say which line it was on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "link/I2cLink.h"
#include "regimage/Configdataunit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vqm::TConfigDataUnit image;
    image.LoadAddressMapText(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& problem : image.AddressMapProblems())
        if (problem.rfind("line ", 0) != 0) __builtin_trap();

    vqm::I2cLink link(std::make_unique<vqmfuzz::AcceptingTransport>(), nullptr);
    link.CheckConnection();
    image.SetLink(&link);

    const std::vector<int> saved = image.SavedRegisterList();
    for (int sub : saved)
        if (image.GetRegisterSize(sub) == 0 || image.GetRegisterSize(sub) > vqm::kMaxRegisterBytes)
            __builtin_trap();
    if (image.ReadRegisterList(saved) != saved.size()) __builtin_trap();
    (void)image.SavedRegistersText();

    const std::vector<int> walk = vqm::TConfigDataUnit::RangeWalk(0x00, 0xFF);
    image.ReadRegisterList(walk);
    (void)image.RegisterListText(walk);
    for (int sub = 0; sub < 256; ++sub) {
        if (image.FindSlot(sub) < 0) continue;
        image.ReadRegisters(static_cast<uint8_t>(sub), static_cast<uint8_t>(sub));
        (void)image.RegisterListText({sub});
    }
    return 0;
}
