#include "blocks/Mixersunit.h"

#include <algorithm>

#include "blocks/Bassmanunit.h"
#include "coeff/Conversions.h"
#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

bool IsChannel(int n) { return n >= 1 && n <= kMixerChannelCount; }

const OutputMapping* Output(int output) {
    if (output < 1 || output > kOutputCount) return nullptr;
    return &kOutputMappings[static_cast<std::size_t>(output - 1)];
}

bool IsOutputWord(int output, int word) {
    const OutputMapping* m = Output(output);
    return m != nullptr && word >= 1 && word <= m->wordCount;
}

std::size_t WordOffset(int word) {
    return static_cast<std::size_t>(kGainBytesPerWord * (word - 1));
}

}  // namespace

TMixers::TMixers(const TConfigDataUnit& image) : image_(image) {}

int TMixers::InputMixerSubaddress(int dapChannel) { return kInputMixerBase + dapChannel; }

std::string TMixers::InputWordDescription(int dapChannel, int input) {
    if (!IsChannel(dapChannel) || input < 1 || input > kInputMixerWordCount) return {};
    return std::string("r_") + kInputLetters[static_cast<std::size_t>(input - 1)] + "_to_ipmix[" +
           std::to_string(dapChannel) + "]";
}

std::string TMixers::OutputWordDescription(int output) {
    const OutputMapping* m = Output(output);
    return m ? std::string(kOutputWordDescriptionPrefix) + m->letter : std::string();
}

std::string TMixers::InputButtonName(int dapChannel, int input) {
    if (!IsChannel(dapChannel) || input < 1 || input > kInputMixerWordCount) return {};
    return "DAP" + std::to_string(dapChannel) + "Ch" + std::to_string(input) + "SpeedButton";
}

std::string TMixers::OutputButtonName(int output, int word) {
    if (!IsOutputWord(output, word)) return {};
    return "PWM" + std::to_string(output) + "DAPCH" +
           kOutputWordLetters[static_cast<std::size_t>(word - 1)] + "SpeedButton";
}

std::string TMixers::OutputListName(int output, int word) {
    if (!IsOutputWord(output, word)) return {};
    return "PWM" + std::to_string(output) + "DAP" +
           kOutputWordLetters[static_cast<std::size_t>(word - 1)] + "suiComboBox";
}

const char* TMixers::GlyphFileName(GainGlyph glyph) {
    switch (glyph) {
        case GainGlyph::Zero:
            return kZeroGlyphFile;
        case GainGlyph::One:
            return kOneGlyphFile;
        case GainGlyph::Other:
            break;
    }
    return kOtherGlyphFile;
}

GainGlyph TMixers::GlyphOfWord(const uint8_t* word) {
    if (std::equal(kUnityGainWord.begin(), kUnityGainWord.end(), word)) return GainGlyph::One;
    if (std::all_of(word, word + kGainBytesPerWord, [](uint8_t b) { return b == 0; }))
        return GainGlyph::Zero;
    return GainGlyph::Other;
}

GainGlyph TMixers::GlyphOfMappedGain(const uint8_t* word) {
    const uint8_t gain[kGainBytesPerWord] = {static_cast<uint8_t>(word[0] & kWordValueNibbleMask),
                                             word[1], word[2], word[3]};
    return GlyphOfWord(gain);
}

GainGlyph TMixers::InputGlyph(int dapChannel, int input) const {
    if (!IsChannel(dapChannel) || input < 1 || input > kInputMixerWordCount) return GainGlyph::Zero;
    const RegisterBytes copy = image_.GetRegister(InputMixerSubaddress(dapChannel));
    return GlyphOfWord(copy.data() + WordOffset(input));
}

GainGlyph TMixers::OutputGlyph(int output, int word) const {
    if (!IsOutputWord(output, word)) return GainGlyph::Zero;
    const RegisterBytes copy = image_.GetRegister(Output(output)->subaddress);
    return GlyphOfMappedGain(copy.data() + WordOffset(word));
}

std::vector<GlyphButton> TMixers::MixerButtonGlyphs() const {
    std::vector<GlyphButton> buttons;
    for (const BassManRoute& route : kBassManRoutes) {
        const RegisterBytes copy = image_.GetRegister(route.subaddress);
        buttons.push_back({route.buttonName, GlyphOfWord(copy.data())});
    }
    for (int n = 1; n <= kMixerChannelCount; ++n) {
        for (int k = 1; k <= kInputMixerWordCount; ++k)
            buttons.push_back({InputButtonName(n, k), InputGlyph(n, k)});
    }
    for (int p = 1; p <= kOutputCount; ++p) {
        for (int x = 1; x <= Output(p)->wordCount; ++x)
            buttons.push_back({OutputButtonName(p, x), OutputGlyph(p, x)});
    }
    return buttons;
}

GainWindowRequest TMixers::InputCellRequest(int dapChannel, int input) {
    GainWindowRequest request;
    if (!IsChannel(dapChannel) || input < 1 || input > kInputMixerWordCount) return request;
    request.subaddress = InputMixerSubaddress(dapChannel);
    request.wordCount = kInputMixerWordCount;
    for (int k = 1; k <= kInputMixerWordCount; ++k)
        request.descriptions.push_back(InputWordDescription(dapChannel, k));
    request.focusWord = input;
    return request;
}

GainWindowRequest TMixers::OutputWordRequest(int output, int word,
                                             const std::vector<int>& listIndexes) {
    GainWindowRequest request;
    if (!IsOutputWord(output, word)) return request;
    const OutputMapping& m = *Output(output);
    request.subaddress = m.subaddress;
    request.wordCount = m.wordCount;
    request.descriptions.assign(static_cast<std::size_t>(m.wordCount),
                                OutputWordDescription(output));
    // A missing list counts as "no selection", which is DAP channel 1 like item 0.
    request.selectorItems.assign(static_cast<std::size_t>(m.wordCount), -1);
    const std::size_t given = std::min(listIndexes.size(), request.selectorItems.size());
    std::copy_n(listIndexes.begin(), given, request.selectorItems.begin());
    request.focusWord = word;
    return request;
}

double TMixers::InputGain(int dapChannel, int input) const {
    if (dapChannel < 1 || dapChannel > kMixerChannelCount || input < 1 ||
        input > kInputMixerWordCount)
        return 0.0;
    const RegisterBytes copy = image_.GetRegister(InputMixerSubaddress(dapChannel));
    return Word523Value(copy.data() + WordOffset(input));
}

std::vector<OutputWordRoute> TMixers::OutputRoutes(int output) const {
    if (output < 1 || output > kOutputCount) return {};
    const OutputMapping& m = kOutputMappings[static_cast<std::size_t>(output - 1)];
    const RegisterBytes copy = image_.GetRegister(m.subaddress);
    std::vector<OutputWordRoute> routes;
    for (int x = 1; x <= m.wordCount; ++x) {
        const uint8_t* word = copy.data() + WordOffset(x);
        const auto selector = static_cast<uint8_t>(word[0] & kChannelSelectorMask);
        OutputWordRoute r;
        if (selector <= kHighestChannelSelector) r.dapChannel = selector / kWordSelectorStep + 1;
        // The selector is no part of the gain: the low 28 bits carry it with their own sign.
        r.gain = Word523Value(word);
        routes.push_back(r);
    }
    return routes;
}

int TMixers::MapSelectionOfByte(uint8_t firstByte) {
    const auto selector = static_cast<uint8_t>(firstByte & kChannelSelectorMask);
    if (selector > kHighestChannelSelector) return 0;
    return selector / kWordSelectorStep;
}

std::vector<int> TMixers::GetMapSelections(int subaddress) const {
    const auto m =
        std::find_if(kOutputMappings.begin(), kOutputMappings.end(),
                     [subaddress](const OutputMapping& o) { return o.subaddress == subaddress; });
    if (m == kOutputMappings.end()) return {};
    const RegisterBytes copy = image_.GetRegister(subaddress);
    std::vector<int> selections;
    for (int x = 1; x <= m->wordCount; ++x)
        selections.push_back(MapSelectionOfByte(copy[WordOffset(x)]));
    return selections;
}

std::vector<bool> TMixers::MapSelectorsFit(int subaddress) const {
    const auto m =
        std::find_if(kOutputMappings.begin(), kOutputMappings.end(),
                     [subaddress](const OutputMapping& o) { return o.subaddress == subaddress; });
    if (m == kOutputMappings.end()) return {};
    const RegisterBytes copy = image_.GetRegister(subaddress);
    std::vector<bool> fit;
    for (int x = 1; x <= m->wordCount; ++x) fit.push_back(copy[WordOffset(x)] < 0x80);
    return fit;
}

bool TMixers::MapListsFollowImage(bool mixerPanelVisible, bool rateDetectionOn) {
    return !(mixerPanelVisible && rateDetectionOn);
}

}  // namespace vqm
