// Feeds arbitrary bytes to the address-map reader, then exercises every slot so that a
// bad count or subaddress would show up as an out-of-bounds access.
#include <cstddef>
#include <cstdint>
#include <string>

#include "regimage/Configdataunit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vqm::TConfigDataUnit image;
    image.LoadAddressMapText(std::string(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < vqm::kSlotCount; ++i) {
        const vqm::CElements& slot = image.Slot(i);
        if (slot.ByteCount > vqm::kMaxRegisterBytes) __builtin_trap();
        vqm::RegisterBytes bytes = image.GetRegister(slot.Subaddress);
        image.SetRegister(slot.Subaddress, bytes.data());
    }
    (void)image.SavedRegistersText();
    return 0;
}
