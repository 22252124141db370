/*
 * Keeps a copy of the bytes of a chosen list of registers and compares later images with it;
 * Changed can return false only after Remember has run for the current list.
 */
#include "panels/ShownRegisters.h"

#include <utility>

#include "regimage/Configdataunit.h"

namespace vqm::gui {

void ShownRegisters::SetSubaddresses(std::vector<int> subaddresses) {
    // Setting the same list again keeps the copy, while other subaddresses, or the same ones in
    // another order, drop it.
    if (subaddresses == subaddresses_) return;
    subaddresses_ = std::move(subaddresses);
    remembered_ = false;
}

void ShownRegisters::Remember(const vqm::TConfigDataUnit& image) {
    shown_ = Bytes(image);
    remembered_ = true;
}

bool ShownRegisters::Changed(const vqm::TConfigDataUnit& image) const {
    return !remembered_ || Bytes(image) != shown_;
}

std::vector<std::vector<uint8_t>> ShownRegisters::Bytes(const vqm::TConfigDataUnit& image) const {
    std::vector<std::vector<uint8_t>> bytes;
    bytes.reserve(subaddresses_.size());
    for (int sub : subaddresses_) {
        const vqm::RegisterBytes held = image.GetRegister(sub);
        bytes.emplace_back(held.begin(), held.begin() + image.GetRegisterSize(sub));
    }
    return bytes;
}

}  // namespace vqm::gui
