#include "ops/Gainformunit.h"

#include <algorithm>

#include "coeff/Conversions.h"
#include "link/I2cLink.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

std::string UpperHexPair(uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

}  // namespace

GainWordModel::GainWordModel() : address_(kInitialGainAddressText), layout_(kGainLayouts.back()) {
    // The window is drawn with all eight groups; the first opening picks its layout.
    for (GainWordTexts& w : words_) {
        w.bytes.fill(kInitialGainByteText);
        w.decimal = kInitialGainFloatText;
        w.decibel = kInitialGainDecibelText;
        w.description = kInitialGainDescription;
    }
}

bool GainWordModel::SetGainLayout(int words) {
    for (const GainLayout& layout : kGainLayouts) {
        if (layout.words == words) {
            layout_ = layout;
            return true;
        }
    }
    return false;
}

uint8_t GainWordModel::WordSelectorOfItem(int listIndex) {
    // Item 0 and "no selection" both mean DAP channel 1, which is selector 0.
    if (listIndex < 1 || listIndex > kMaxWordSelectorItem) return 0;
    return static_cast<uint8_t>(kWordSelectorStep * listIndex);
}

void GainWordModel::ClearWordSelectors() { selectors_.fill(0); }

void GainWordModel::SetWordSelector(int word, int listIndex) {
    if (!IsWord(word)) return;
    selectors_[static_cast<std::size_t>(word - 1)] = WordSelectorOfItem(listIndex);
}

uint8_t GainWordModel::WordSelector(int word) const {
    return IsWord(word) ? selectors_[static_cast<std::size_t>(word - 1)] : 0;
}

void GainWordModel::Open(const GainWindowRequest& request, const TConfigDataUnit& image) {
    SetGainLayout(request.wordCount);
    ClearWordSelectors();
    for (std::size_t i = 0; i < request.selectorItems.size(); ++i)
        SetWordSelector(static_cast<int>(i) + 1, request.selectorItems[i]);
    OpenGainWindow(request.subaddress, request.wordCount, request.descriptions, image);
}

void GainWordModel::OpenGainWindow(int subaddress, int wordCount,
                                   const std::vector<std::string>& descriptions,
                                   const TConfigDataUnit& image) {
    const int n = std::clamp(wordCount, 0, kGainWordCount);
    const RegisterBytes copy = image.GetRegister(subaddress);
    LoadGainWords(copy.data(), n);
    for (int k = 1; k <= n && static_cast<std::size_t>(k) <= descriptions.size(); ++k)
        SetWordDescription(k, descriptions[static_cast<std::size_t>(k - 1)]);
    ShowGainAddress(subaddress);
    for (int k = 1; k <= n; ++k) HexEnter(k);
}

void GainWordModel::LoadGainWords(const uint8_t* bytes, int wordCount) {
    if (bytes == nullptr) return;
    const int n = std::clamp(wordCount, 0, kGainWordCount);
    for (int k = 1; k <= n; ++k) {
        const uint8_t* b = bytes + kGainBytesPerWord * (k - 1);
        GainWordTexts& w = At(k);
        w.bytes[0] =
            UpperHexPair(static_cast<uint8_t>((b[0] & kWordValueNibbleMask) | WordSelector(k)));
        for (int i = 1; i < kGainBytesPerWord; ++i)
            w.bytes[static_cast<std::size_t>(i)] = UpperHexPair(b[i]);
    }
}

void GainWordModel::ReloadWords(const TConfigDataUnit& image) {
    const RegisterBytes copy = image.GetRegister(GetGainAddress());
    LoadGainWords(copy.data(), layout_.words);
    for (int k = 1; k <= layout_.words; ++k) HexEnter(k);
}

void GainWordModel::SetWordDescription(int word, const std::string& text) {
    if (IsWord(word)) At(word).description = text;
}

void GainWordModel::ShowGainAddress(int subaddress) {
    address_ = ByteToHexPair(static_cast<uint8_t>(subaddress & 0xFF));
}

void GainWordModel::SetByteText(int word, int box, const std::string& text) {
    if (!IsWord(word) || box < 1 || box > kGainBytesPerWord) return;
    At(word).bytes[static_cast<std::size_t>(box - 1)] = text;
}

void GainWordModel::SetFloatText(int word, const std::string& text) {
    if (!IsWord(word) || At(word).decimal == text) return;
    At(word).decimal = text;
    FloatChange(word);
}

void GainWordModel::SetDecibelText(int word, const std::string& text) {
    if (IsWord(word)) At(word).decibel = text;
}

void GainWordModel::SetAddressText(const std::string& text) { address_ = text; }

void GainWordModel::HexEnter(int word) {
    if (!IsWord(word)) return;
    GainWordTexts& w = At(word);
    const std::array<uint8_t, 4> read = HexBoxesToFloat523(w.bytes, w.decimal);
    // Filling the decimal box converts it back into the byte boxes. That happens even
    // when the text happens to equal what the box held: otherwise the boxes would keep
    // the typed bytes or get the trip through the text depending on what the window
    // showed before, and Apply would write different values for the same register.
    FloatChange(word);
    ApplyWordSelector(word);
    // The level belongs to the bytes the user entered, not to their rounded round trip.
    w.decibel = DecibelText(read);
}

void GainWordModel::FloatEnter(int word) {
    if (IsWord(word)) FloatChange(word);
}

void GainWordModel::DecibelEnter(int word) {
    if (!IsWord(word)) return;
    GainWordTexts& w = At(word);
    if (!w.decibel.empty() && w.decibel[0] == kNoLevelInitial) return;
    w.decimal = FormatGeneral(DecibelsToLinear(w.decibel));
    // The conversion always rewrites all three forms (see HexEnter), so the second
    // conversion the window runs after a decibel entry is already contained in this one.
    FloatChange(word);
}

void GainWordModel::FloatChange(int word) {
    GainWordTexts& w = At(word);
    const std::array<uint8_t, 4> bytes = FloatToHexBoxes523(w.decimal, w.bytes);
    ApplyWordSelector(word);
    w.decibel = DecibelText(bytes);
}

void GainWordModel::ApplyWordSelector(int word) {
    std::string& first = At(word).bytes[0];
    first = ByteToHexPair(
        static_cast<uint8_t>((HexPairToByte(first) & kWordValueNibbleMask) | WordSelector(word)));
}

const GainWordTexts& GainWordModel::Word(int word) const {
    static const GainWordTexts kNone{};
    return IsWord(word) ? words_[static_cast<std::size_t>(word - 1)] : kNone;
}

int GainWordModel::GetGainAddress() const { return HexPairToByte(address_); }

std::array<uint8_t, kGainBoxBytes> GainWordModel::ReadGainBytes() const {
    std::array<uint8_t, kGainBoxBytes> bytes{};
    for (std::size_t k = 0; k < words_.size(); ++k) {
        for (std::size_t i = 0; i < kGainBytesPerWord; ++i)
            bytes[kGainBytesPerWord * k + i] = HexPairToByte(words_[k].bytes[i]);
    }
    return bytes;
}

std::vector<uint8_t> GainWordModel::RegisterBytesFor(int subaddress,
                                                     const TConfigDataUnit& image) const {
    if (image.FindSlot(subaddress) < 0) return {};
    const auto size = static_cast<std::size_t>(image.GetRegisterSize(subaddress));
    const std::array<uint8_t, kGainBoxBytes> boxes = ReadGainBytes();
    const RegisterBytes stored = image.GetRegister(subaddress);
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = i < boxes.size() ? boxes[i] : stored[i];
    return bytes;
}

bool GainWordModel::WriteGainRegister(int subaddress, TConfigDataUnit& image, I2cLink* link) const {
    const std::vector<uint8_t> bytes = RegisterBytesFor(subaddress, image);
    // No register, or one the map made empty: a write without data would only move the
    // chip's address pointer, so nothing goes out.
    if (bytes.empty()) return false;
    TConfigDataUnit::CauseScope scope(
        image, {ChangeKind::GainWindow, "gain of " + StepLabel(image.GetRegisterName(subaddress))});
    if (link != nullptr && link == image.Link()) {
        // The image's own send path, so the change is seen by whoever listens there.
        image.SetRegister(subaddress, bytes);
        image.SendRegister(subaddress);
        return true;
    }
    if (link != nullptr) {
        link->I2CWrite(image.DeviceAddress(), static_cast<uint8_t>(subaddress & 0xFF),
                       static_cast<int>(bytes.size()), bytes.data());
    }
    image.SetRegister(subaddress, bytes);
    return true;
}

bool GainWordModel::Apply(TConfigDataUnit& image, I2cLink* link) const {
    return WriteGainRegister(GetGainAddress(), image, link);
}

}  // namespace vqm
