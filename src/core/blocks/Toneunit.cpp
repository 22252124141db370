#include "blocks/Toneunit.h"

#include <algorithm>
#include <vector>

#include "coeff/Conversions.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

bool IsGroup(int group) { return group >= 1 && group <= kToneGroupCount; }

int ClampPosition(int position) {
    if (position < 0) return 0;
    if (position > kMaxTonePosition) return kMaxTonePosition;
    return position;
}

}  // namespace

TTone::TTone(TConfigDataUnit& image) : image_(image) {}

int TTone::FilterSetSubaddress(ToneSide side) {
    return side == ToneSide::Bass ? kBassFilterSetSubaddress : kTrebleFilterSetSubaddress;
}

int TTone::ValueSubaddress(ToneSide side) {
    return side == ToneSide::Bass ? kBassValueSubaddress : kTrebleValueSubaddress;
}

int TTone::ValueToPosition(uint8_t byte) { return ClampPosition(byte); }

int TTone::FilterSetToIndex(uint8_t byte) {
    if (byte <= 1) return 0;
    if (byte >= kFilterSetCount) return kFilterSetCount - 1;
    return byte - 1;
}

int TTone::FilterSetIndexOfText(const std::string& text) {
    for (int i = 0; i < kFilterSetCount; ++i) {
        if (text == kFilterSetItems[static_cast<size_t>(i)]) return i;
    }
    return kNoFilterSetIndex;
}

std::string TTone::ShowToneValue(int position) {
    return FormatGeneral(static_cast<double>(kZeroTonePosition - ClampPosition(position)));
}

std::string TTone::InlineText(bool on) { return on ? kToneInlineText : kToneBypassedText; }

int TTone::GetToneValue(int subaddress, int group) const {
    if (!IsGroup(group)) return kZeroTonePosition;
    return ValueToPosition(image_.GetRegister(subaddress)[static_cast<size_t>(group - 1)]);
}

int TTone::GetFilterSet(int subaddress, int group) const {
    if (!IsGroup(group)) return 0;
    return FilterSetToIndex(image_.GetRegister(subaddress)[static_cast<size_t>(group - 1)]);
}

bool TTone::ToneValueFits(int subaddress, int group) const {
    if (!IsGroup(group)) return true;
    return image_.GetRegister(subaddress)[static_cast<size_t>(group - 1)] <= kMaxTonePosition;
}

bool TTone::FilterSetFits(int subaddress, int group) const {
    if (!IsGroup(group)) return true;
    const uint8_t byte = image_.GetRegister(subaddress)[static_cast<size_t>(group - 1)];
    return byte >= 1 && byte <= kFilterSetCount;
}

void TTone::SetToneValue(int subaddress, int group, int position) {
    if (!IsGroup(group)) return;
    RegisterBytes bytes = image_.GetRegister(subaddress);
    bytes[static_cast<size_t>(group - 1)] = static_cast<uint8_t>(ClampPosition(position));
    image_.SetRegister(subaddress, bytes.data());
}

void TTone::SetFilterSets(int subaddress, const ToneGroupIndexes& indexes) {
    std::vector<uint8_t> bytes;
    for (int index : indexes) {
        const bool item = index >= 0 && index < kFilterSetCount;
        bytes.push_back(static_cast<uint8_t>(item ? index + 1 : 0));
    }
    image_.SetRegister(subaddress, bytes);
}

void TTone::SetToneBypass(int subaddress, bool on) {
    const auto& pattern = on ? kToneInlineBytes : kToneBypassedBytes;
    image_.SetRegister(subaddress, std::vector<uint8_t>(pattern.begin(), pattern.end()));
}

void TTone::ApplyToneValue(ToneSide side, int group, int position) {
    if (!IsGroup(group)) return;
    SetToneValue(ValueSubaddress(side), group, position);
    image_.SendRegister(ValueSubaddress(side));
}

void TTone::ApplyFilterSetTexts(ToneSide side, const ToneGroupTexts& texts) {
    ToneGroupIndexes indexes{};
    for (size_t g = 0; g < indexes.size(); ++g) indexes[g] = FilterSetIndexOfText(texts[g]);
    SetFilterSets(FilterSetSubaddress(side), indexes);
    image_.SendRegister(FilterSetSubaddress(side));
}

void TTone::ApplyInline(int group, bool on) {
    if (!IsGroup(group)) return;
    const ToneGroup& g = kToneGroups[static_cast<size_t>(group - 1)];
    for (int i = 0; i < g.channelCount; ++i)
        SetToneBypass(BypassSubaddress(g.channels[static_cast<size_t>(i)]), on);
    for (int i = 0; i < g.channelCount; ++i)
        image_.SendRegister(BypassSubaddress(g.channels[static_cast<size_t>(i)]));
}

namespace {

bool Holds(const TConfigDataUnit& image, int subaddress,
           const std::array<uint8_t, kToneBypassByteCount>& pattern) {
    const RegisterBytes bytes = image.GetRegister(subaddress);
    return std::equal(pattern.begin(), pattern.end(), bytes.begin());
}

}  // namespace

bool TTone::InlineOf(int group) const {
    if (!IsGroup(group)) return false;
    const ToneGroup& g = kToneGroups[static_cast<size_t>(group - 1)];
    for (int i = 0; i < g.channelCount; ++i)
        if (!Holds(image_, BypassSubaddress(g.channels[static_cast<size_t>(i)]), kToneInlineBytes))
            return false;
    return true;
}

bool TTone::InlineFits(int group) const {
    if (!IsGroup(group)) return true;
    if (InlineOf(group)) return true;
    const ToneGroup& g = kToneGroups[static_cast<size_t>(group - 1)];
    for (int i = 0; i < g.channelCount; ++i)
        if (!Holds(image_, BypassSubaddress(g.channels[static_cast<size_t>(i)]),
                   kToneBypassedBytes))
            return false;
    return true;
}

}  // namespace vqm
