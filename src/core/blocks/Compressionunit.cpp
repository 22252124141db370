#include "blocks/Compressionunit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "coeff/Conversions.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "blocks/ByteBoxes.h"

namespace vqm {

// A parameter file read at a compressor's fileBase puts its T, K and O on that compressor.
constexpr bool PlacesTko(const Compressor& c) {
    return TRecordSubaddress(c.fileBase) == c.threshold &&
           KRecordSubaddress(c.fileBase) == c.slope && ORecordSubaddress(c.fileBase) == c.offset;
}
static_assert(PlacesTko(kCompressors[0]) && PlacesTko(kCompressors[1]),
              "each compressor's fileBase places T, K and O on it");

namespace {

constexpr int kAlphaDecimals = 18;
constexpr int kAlphaSignificantDigits = 15;
constexpr double kSecondsPerMillisecond = 0.001;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The four boxes of one word inside a larger group of boxes.
template <std::size_t N>
std::array<std::string, 4> WordBoxes(const std::array<std::string, N>& boxes, std::size_t first) {
    return {{boxes[first], boxes[first + 1], boxes[first + 2], boxes[first + 3]}};
}

template <std::size_t N>
void PutWordBoxes(std::array<std::string, N>& boxes, std::size_t first,
                  const std::array<std::string, 4>& word) {
    for (std::size_t k = 0; k < 4; ++k) boxes[first + k] = word[k];
}

void Run(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

AlphaTexts& DrcTexts::Of(DrcFilter filter) {
    switch (filter) {
        case DrcFilter::Attack:
            return attack;
        case DrcFilter::Decay:
            return decay;
        case DrcFilter::Energy:
            break;
    }
    return energy;
}

TCompression::TCompression(TConfigDataUnit& image) : image_(image) {}

const Compressor& TCompression::SelectedCompressor(int channelItem) {
    return kCompressors[channelItem == kDrc2Item ? 1 : 0];
}

std::array<std::string, 2> TCompression::ChannelItems(bool highRate, bool eightChannels) {
    const char* first = highRate        ? kDrc1HighRateItemText
                        : eightChannels ? kDrc1EightChannelItemText
                                        : kDrc1SixChannelItemText;
    return {{first, kDrc2ItemText}};
}

bool TCompression::StrictDecimal(const std::string& text, double& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    const std::size_t end = i;
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return false;
    // An alpha or a time constant beyond the double range is no value we could use.
    const double parsed = ParseDecimal(text.substr(start, end - start));
    if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::string TCompression::ConversionErrorText(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

std::string TCompression::AlphaText(double alpha) {
    if (!std::isfinite(alpha)) return FormatGeneral(alpha);
    char buffer[400];
    const double magnitude = std::fabs(alpha);

    // Round once, at whichever comes first: the 15th significant digit or the 18th
    // decimal. Small values reach the 18th decimal before their 15th digit.
    int keep = kAlphaSignificantDigits;
    if (magnitude != 0.0) {
        // Seventeen digits keep the decimal exponent of any double.
        const auto probe = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                         std::chars_format::scientific, 16);
        int exponent = 0;
        const char* e = buffer;
        while (e < probe.ptr && *e != 'e') ++e;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), probe.ptr, exponent);
        keep = std::min(keep, kAlphaDecimals + exponent + 1);
    }
    if (magnitude == 0.0 || keep <= 1) {
        // At most one digit in reach: the correctly rounded fixed form is the answer.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, alpha,
                                     std::chars_format::fixed, kAlphaDecimals);
        std::string text(buffer, r.ptr);
        if (text.find_first_of("123456789") == std::string::npos && text[0] == '-')
            text.erase(0, 1);
        return text;
    }

    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                 std::chars_format::scientific, keep - 1);
    std::string digits;
    const char* p = buffer;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (IsDigit(*p)) digits += *p;
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, exponent);

    // digits d0 d1 ... stand for 0.d0d1... x 10^(exponent + 1).
    const int integerDigits = exponent + 1;
    std::string integerPart;
    std::string fraction;
    if (integerDigits <= 0) {
        integerPart = "0";
        fraction = std::string(static_cast<std::size_t>(-integerDigits), '0') + digits;
    } else if (static_cast<std::size_t>(integerDigits) >= digits.size()) {
        integerPart = digits + std::string(integerDigits - digits.size(), '0');
    } else {
        integerPart = digits.substr(0, static_cast<std::size_t>(integerDigits));
        fraction = digits.substr(static_cast<std::size_t>(integerDigits));
    }
    fraction.resize(kAlphaDecimals, '0');
    return (alpha < 0 ? "-" : "") + integerPart + "." + fraction;
}

std::string TCompression::Enter(AlphaTexts& texts) {
    std::array<std::string, 4> word;
    FloatToHexBoxes523(texts.alpha, word);
    PutWordBoxes(texts.bytes, 0, word);

    double alpha = 0.0;
    if (!StrictDecimal(texts.alpha, alpha)) return ConversionErrorText(texts.alpha);
    texts.complement = FormatGeneral(1.0 - alpha);
    FloatToHexBoxes523(texts.complement, word);
    PutWordBoxes(texts.bytes, 4, word);
    return {};
}

std::string TCompression::ConvertHexToFloat(AlphaTexts& texts) {
    HexBoxesToFloat523(WordBoxes(texts.bytes, 0), texts.alpha);
    // Always, not only when the alpha text changed: the boxes then never depend on what
    // the alpha box held before.
    const std::string error = Enter(texts);
    if (!error.empty()) return error;
    HexBoxesToFloat523(WordBoxes(texts.bytes, 4), texts.complement);
    return {};
}

std::array<std::string, kEnergyByteCount> TCompression::ShowEnergy(int subaddress) const {
    return ImageBoxes<kEnergyByteCount>(image_, subaddress);
}

std::array<std::string, kAttackDecayByteCount> TCompression::ShowAttackDecay(int subaddress) const {
    return ImageBoxes<kAttackDecayByteCount>(image_, subaddress);
}

void TCompression::StoreEnergy(int subaddress,
                               const std::array<std::string, kEnergyByteCount>& boxes) {
    image_.SetRegister(subaddress, BoxBytes(boxes));
}

void TCompression::StoreAttackDecay(int subaddress,
                                    const std::array<std::string, kAttackDecayByteCount>& boxes) {
    image_.SetRegister(subaddress, BoxBytes(boxes));
}

void TCompression::Send(int channelItem, const DrcTexts& texts) {
    const Compressor& c = SelectedCompressor(channelItem);
    StoreEnergy(c.energy, texts.energy.bytes);
    image_.SendRegister(c.energy);
    // Parameter files set these three; sending them here puts a compressor on the device
    // completely even when the file was loaded while the link was down.
    image_.SendRegister(c.threshold);
    image_.SendRegister(c.slope);
    image_.SendRegister(c.offset);
    std::array<std::string, kAttackDecayByteCount> attackDecay;
    for (std::size_t k = 0; k < 8; ++k) {
        attackDecay[k] = texts.attack.bytes[k];
        attackDecay[k + 8] = texts.decay.bytes[k];
    }
    StoreAttackDecay(c.attackDecay, attackDecay);
    image_.SendRegister(c.attackDecay);
}

int TCompression::GetControlMode() const {
    const RegisterBytes first = image_.GetRegister(kCompressors[0].control);
    const RegisterBytes second = image_.GetRegister(kCompressors[1].control);
    for (int mode : {kPreVolumeDrcMode, kPostVolumeDrcMode}) {
        const auto& word = kDrcControlModes[static_cast<std::size_t>(mode)].controlWord;
        if (std::equal(word.begin(), word.end(), first.begin()) &&
            std::equal(word.begin(), word.end(), second.begin()))
            return mode;
    }
    // Both compressors run in one mode; anything else (mixed words included) is no mode
    // we can name, and the safe reading of that is no compression.
    return kNoDrcMode;
}

bool TCompression::SetControlMode(int mode) {
    if (mode < 0 || mode >= static_cast<int>(kDrcControlModes.size())) return false;
    const DrcControlMode& m = kDrcControlModes[static_cast<std::size_t>(mode)];
    const std::vector<uint8_t> word(m.controlWord.begin(), m.controlWord.end());
    for (const Compressor& c : kCompressors) {
        image_.SetRegister(c.control, word);
        image_.SendRegister(c.control);
    }
    const std::vector<uint8_t> gains(m.pathGains.begin(), m.pathGains.end());
    for (int sub = kFirstDrcPathGainSubaddress; sub <= kLastDrcPathGainSubaddress; ++sub) {
        image_.SetRegister(sub, gains);
        image_.SendRegister(sub);
    }
    return true;
}

void TCompression::ChangeControlMode(int mode, const MuteActions& muting) {
    // The path gains change one channel at a time; silence avoids hearing the mixture.
    TConfigDataUnit::CauseScope scope(image_, {ChangeKind::Control, "DRC mode"});
    Run(muting.mute);
    SetControlMode(mode);
    Run(muting.unmute);
}

std::vector<int> TCompression::ControlModeDifferences(int mode) const {
    std::vector<int> differ;
    if (mode < 0 || mode >= static_cast<int>(kDrcControlModes.size())) return differ;
    const DrcControlMode& m = kDrcControlModes[static_cast<std::size_t>(mode)];
    auto check = [this, &differ](int sub, const uint8_t* expected, std::size_t count) {
        const RegisterBytes bytes = image_.GetRegister(sub);
        if (!std::equal(expected, expected + count, bytes.begin())) differ.push_back(sub);
    };
    for (const Compressor& c : kCompressors) check(c.control, m.controlWord.data(), m.controlWord.size());
    for (int sub = kFirstDrcPathGainSubaddress; sub <= kLastDrcPathGainSubaddress; ++sub)
        check(sub, m.pathGains.data(), m.pathGains.size());
    return differ;
}

int TCompression::Refresh(int channelItem, int selectedMode, DrcTexts& texts,
                          const MuteActions& muting) {
    const Compressor& c = SelectedCompressor(channelItem);
    texts.energy.bytes = ShowEnergy(c.energy);
    const auto attackDecay = ShowAttackDecay(c.attackDecay);
    for (std::size_t k = 0; k < 8; ++k) {
        texts.attack.bytes[k] = attackDecay[k];
        texts.decay.bytes[k] = attackDecay[k + 8];
    }
    const int mode = GetControlMode();
    if (mode != selectedMode) ChangeControlMode(mode, muting);
    for (DrcFilter filter : {DrcFilter::Energy, DrcFilter::Attack, DrcFilter::Decay})
        ConvertHexToFloat(texts.Of(filter));
    return mode;
}

std::string TCompression::AlphaFromTimeConstant(std::string& timeConstantMs,
                                                std::string& sampleRateHz, std::string& alpha) {
    double t = 0.0;
    double r = 0.0;
    if (!StrictDecimal(timeConstantMs, t)) return ConversionErrorText(timeConstantMs);
    if (!StrictDecimal(sampleRateHz, r)) return ConversionErrorText(sampleRateHz);
    // A zero would divide by zero below; the box shows what was used instead.
    if (t == 0.0) {
        timeConstantMs = "1";
        t = 1.0;
    }
    if (r == 0.0) {
        sampleRateHz = "1";
        r = 1.0;
    }
    const double samples = t * r * kSecondsPerMillisecond;
    alpha = AlphaText(1.0 - std::exp(-1.0 / samples));
    return {};
}

std::string TCompression::ApplyCalculatedAlpha(int channelItem, DrcFilter filter,
                                               const std::string& alphaText, DrcTexts& texts) {
    AlphaTexts& boxes = texts.Of(filter);
    boxes.alpha = alphaText;
    const std::string error = Enter(boxes);
    if (!error.empty()) return error;
    Send(channelItem, texts);
    return {};
}

}  // namespace vqm
