// Feeds arbitrary bytes to the REW / Equalizer APO filter-text reader and the designer
// channel-file reader, then designs whatever they accepted, so parameters that only a
// malformed file can carry reach the design code as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coeff/EqText.h"
#include "regimage/DesignerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (double fs : {48000.0, 192000.0}) {
        vqm::EqImport imported = vqm::ImportEqText(text, fs);
        if (imported.ok) {
            vqm::DesignChannel(imported.design, fs);
            std::vector<std::string> notes;
            vqm::ExportEqText(imported.design, fs, notes);
        }
    }
    vqm::DesignerFileRead file = vqm::ReadDesignerFile(text, 48000.0);
    if (file.ok) vqm::DesignChannel(file.design, file.sampleRateHz);
    return 0;
}
