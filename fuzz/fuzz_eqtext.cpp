// Feeds arbitrary bytes to the REW / Equalizer APO filter-text reader and the designer
// channel-file reader, then designs whatever they accepted, so parameters that only a
// malformed file can carry reach the design code as well.
//
// Designing a channel is most of the cost of an input (every rounding candidate of every
// filter is judged on a grid of points), and an export designs each row again for every
// digit it tries, so every input is read at both rates, while the export (read back) and
// the design run for one input in eight, at one of the two rates,
// and the channel-file reader (which designs the file's parameter lines) for one in four,
// all chosen by a hash of the bytes: the same input always takes the same path, and the
// mutations of an input spread over the rates and paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coeff/EqText.h"
#include "regimage/DesignerFile.h"

namespace {

uint32_t Hash(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint32_t h = Hash(data, size);
    const bool design = (h & 7u) == 0u;
    const double designRate = (h & 8u) ? 192000.0 : 48000.0;
    vqm::EqImportOptions options;
    options.firstActive = static_cast<int>((h >> 8) % 8u);  // 0: a text of more than 7 is refused
    for (double fs : {48000.0, 192000.0}) {
        vqm::EqImport imported = vqm::ImportEqText(text, fs, options);
        if (imported.ok && design && fs == designRate) {
            std::vector<std::string> notes;
            const std::string exported = vqm::ExportEqText(imported.design, fs, notes);
            // What was exported reads back.
            if (!vqm::ImportEqText(exported, fs).ok && notes.empty()) __builtin_trap();
            vqm::DesignChannel(imported.design, fs);
        }
    }
    // Reading a channel file designs its parameter lines to compare them with its bytes;
    // one input in four goes that way too.
    if ((h & 0x30u) == 0u) {
        vqm::DesignerFileRead file = vqm::ReadDesignerFile(text, 48000.0);
        if (file.ok && design) vqm::DesignChannel(file.design, file.sampleRateHz);
    }
    return 0;
}
