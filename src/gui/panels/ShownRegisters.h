#pragma once

#include <cstdint>
#include <vector>

namespace vqm {
class TConfigDataUnit;
}

namespace vqm::gui {

// The bytes of the registers a group of edit boxes was last filled from. Boxes the user
// types into and then applies (compression, loudness, a biquad, the gain window) are
// filled again only when these registers changed since: a change elsewhere, or a poll
// that read the same bytes, leaves the typing alone, while an undo, a load or another
// window's write of these registers shows at once.
class ShownRegisters {
  public:
    void SetSubaddresses(std::vector<int> subaddresses);
    // The boxes now show what the image holds.
    void Remember(const vqm::TConfigDataUnit& image);
    // True when the image holds other bytes than the boxes were filled from (and before
    // they ever were).
    bool Changed(const vqm::TConfigDataUnit& image) const;

  private:
    std::vector<std::vector<uint8_t>> Bytes(const vqm::TConfigDataUnit& image) const;

    std::vector<int> subaddresses_;
    std::vector<std::vector<uint8_t>> shown_;
    bool remembered_ = false;
};

}  // namespace vqm::gui
