#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqm {

// A gain register as the gain entry window ("Mixer Settings", ops/Gainformunit) edits it:
// up to eight 5.23 words of four bytes.
constexpr int kGainWordCount = 8;
constexpr int kGainBytesPerWord = 4;

// Word selectors live in bits 31-28 of a word's first byte: list item i (1..7) is 0x10 i.
constexpr uint8_t kWordSelectorStep = 0x10;
constexpr int kMaxWordSelectorItem = 7;
constexpr uint8_t kWordValueNibbleMask = 0x0F;

// What a caller (mixer or bass-management button) asks the window to show. The caller
// builds it from its block's tables; the window's GainWordModel::Open runs the opening
// sequence with it; the GUI then shows the window and focuses focusWord's decimal box.
struct GainWindowRequest {
    int subaddress = 0;
    int wordCount = 0;
    std::vector<std::string> descriptions;  // one per word
    // List indexes of the channel lists for words 1, 2 (and 3); empty for callers whose
    // words carry no selector, which then write 0 into bits 31-28.
    std::vector<int> selectorItems;
    int focusWord = 1;
};

}  // namespace vqm
