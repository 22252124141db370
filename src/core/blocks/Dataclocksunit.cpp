#include "blocks/Dataclocksunit.h"

#include <vector>

#include "regimage/Configdataunit.h"
#include "regimage/RegisterLink.h"

namespace vqm {

namespace {

bool IsKnownFormat(int code) { return code >= 0 && code < kSerialFormatCount; }

}  // namespace

TDataClocks::TDataClocks(TConfigDataUnit& image, const IRegisterLink* link)
    : image_(image), link_(link) {}

int TDataClocks::SampleRateCode() const {
    return (image_.GetRegister(kClockControlSubaddress)[0] & kSampleRateMask) >> kSampleRateShift;
}

std::string TDataClocks::GetSampleRateText() {
    // A link in error would only pile up failures; the image still holds the last answer.
    if (imageOnlyDepth_ == 0 && link_ != nullptr && link_->I2cOk())
        image_.ReadRegisters(kClockControlSubaddress, kClockControlSubaddress);
    const SampleRate& rate = kSampleRates[static_cast<size_t>(SampleRateCode())];
    highRate_ = rate.highRate;
    return rate.text;
}

bool TDataClocks::ImageIsHighRate() const {
    return kSampleRates[static_cast<size_t>(SampleRateCode())].highRate;
}

double TDataClocks::GetSampleRateHz() {
    const SampleRate& rate = kSampleRates[static_cast<size_t>(SampleRateCode())];
    highRate_ = rate.highRate;
    return rate.hz;
}

std::string TDataClocks::GetMclkRatioText() const {
    const int code =
        (image_.GetRegister(kClockControlSubaddress)[0] & kMclkRatioMask) >> kMclkRatioShift;
    return kMclkRatioTexts[static_cast<size_t>(code)];
}

void TDataClocks::SetClockCodes(int sampleRateCode, int mclkRatioCode) {
    if (sampleRateCode < 0 || sampleRateCode > kMaxSampleRateCode)
        sampleRateCode = kFallbackSampleRateCode;
    if (mclkRatioCode < 0 || mclkRatioCode > kMaxMclkRatioCode)
        mclkRatioCode = kFallbackMclkRatioCode;
    RegisterBytes bytes = image_.GetRegister(kClockControlSubaddress);
    const int kept = bytes[0] & ~(kSampleRateMask | kMclkRatioMask);
    bytes[0] = static_cast<uint8_t>(kept | (sampleRateCode << kSampleRateShift) |
                                    (mclkRatioCode << kMclkRatioShift));
    image_.SetRegister(kClockControlSubaddress, bytes.data());
}

int TDataClocks::SerialFormatCode(int index) {
    return IsKnownFormat(index) ? index : kFallbackSerialFormat;
}

std::string TDataClocks::FormatTypeText(int index) {
    return kSerialFormats[static_cast<size_t>(SerialFormatCode(index))].typeText;
}

std::string TDataClocks::FormatBitsText(int index) {
    return kSerialFormats[static_cast<size_t>(SerialFormatCode(index))].bitsText;
}

void TDataClocks::SetSerialFormat(int index) {
    image_.SetRegister(kSerialFormatSubaddress,
                       std::vector<uint8_t>{static_cast<uint8_t>(SerialFormatCode(index))});
}

int TDataClocks::GetSerialFormat(int subaddress) const {
    return SerialFormatCode(image_.GetRegister(subaddress)[0]);
}

bool TDataClocks::SerialFormatFits(int subaddress) const {
    return image_.GetRegister(subaddress)[0] < kSerialFormatCount;
}

}  // namespace vqm
