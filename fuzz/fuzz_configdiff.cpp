// Two configuration texts (split at the first NUL byte) compared as the compare window
// does; a text compared with itself must show no difference.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "regimage/ConfigDiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : input.substr(split + 1);
    const vqm::TConfigDataUnit& map = vqmfuzz::MappedImage();

    for (const vqm::RegisterDifference& d : vqm::DiffConfigTexts(first, second, map)) {
        if (!d.inFirst && !d.inSecond) __builtin_trap();
        if (d.inFirst && d.inSecond && d.first == d.second) __builtin_trap();
        if (d.first.size() > vqm::kMaxRegisterBytes || d.second.size() > vqm::kMaxRegisterBytes)
            __builtin_trap();
    }
    if (!vqm::DiffConfigTexts(first, first, map).empty()) __builtin_trap();
    return 0;
}
