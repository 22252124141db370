#include "blocks/Loudnessunit.h"

#include <cstdint>
#include <vector>

#include "coeff/Conversions.h"
#include "regimage/Configdataunit.h"
#include "blocks/ByteBoxes.h"

namespace vqm {

namespace {

}  // namespace

bool LoudnessOnIn(const TConfigDataUnit& image) {
    for (int sub : {kLoudnessGSubaddress, kLoudnessOSubaddress}) {
        const RegisterBytes bytes = image.GetRegister(sub);
        const uint32_t size = image.GetRegisterSize(sub);
        for (uint32_t i = 0; i < size && i < bytes.size(); ++i)
            if (bytes[i] != 0) return true;
    }
    return false;
}

TLoudness::TLoudness(TConfigDataUnit& image) : image_(image) {}

const LoudnessParameterInfo& TLoudness::Info(LoudnessParameter parameter) {
    for (const LoudnessParameterInfo& info : kLoudnessParameters) {
        if (info.parameter == parameter) return info;
    }
    return kLoudnessParameters[0];
}

LoudnessBoxes4 TLoudness::WordBoxes(const std::string& decimal) {
    LoudnessBoxes4 boxes;
    FloatToHexBoxes523(decimal, boxes);
    return boxes;
}

LoudnessBoxes8 TLoudness::WideBoxes(const std::string& decimal) {
    LoudnessBoxes8 boxes;
    FloatToHexBoxes2523(decimal, boxes);
    return boxes;
}

std::string TLoudness::WordDecimal(const LoudnessBoxes4& boxes) {
    std::string decimal;
    HexBoxesToFloat523(boxes, decimal);
    return decimal;
}

std::string TLoudness::WideDecimal(const LoudnessBoxes8& boxes) {
    std::string decimal;
    HexBoxesToFloat2523(boxes, decimal);
    return decimal;
}

void TLoudness::Enter(LoudnessParameter parameter, LoudnessTexts& texts) {
    switch (parameter) {
        case LoudnessParameter::LG:
            texts.lgBytes = WordBoxes(texts.lg);
            break;
        case LoudnessParameter::LO:
            texts.loBytes = WideBoxes(texts.lo);
            break;
        case LoudnessParameter::G:
            texts.gBytes = WordBoxes(texts.g);
            break;
        case LoudnessParameter::O:
            texts.oBytes = WideBoxes(texts.o);
            break;
    }
}

void TLoudness::ConvertHexToFloat(LoudnessParameter parameter, LoudnessTexts& texts) {
    switch (parameter) {
        case LoudnessParameter::LG:
            texts.lg = WordDecimal(texts.lgBytes);
            break;
        case LoudnessParameter::LO:
            texts.lo = WideDecimal(texts.loBytes);
            break;
        case LoudnessParameter::G:
            texts.g = WordDecimal(texts.gBytes);
            break;
        case LoudnessParameter::O:
            texts.o = WideDecimal(texts.oBytes);
            break;
    }
    // Always, not only when the decimal text changed: otherwise whether the boxes show
    // the bytes as read or as the decimal text gives them would depend on what the
    // decimal box happened to hold before.
    Enter(parameter, texts);
}

void TLoudness::StoreWord4(int subaddress, const LoudnessBoxes4& boxes) {
    image_.SetRegister(subaddress, BoxBytes(boxes));
}

void TLoudness::StoreWord8(int subaddress, const LoudnessBoxes8& boxes) {
    image_.SetRegister(subaddress, BoxBytes(boxes));
}

LoudnessBoxes4 TLoudness::ShowWord4(int subaddress) const {
    return ImageBoxes<4>(image_, subaddress);
}

LoudnessBoxes8 TLoudness::ShowWord8(int subaddress) const {
    return ImageBoxes<8>(image_, subaddress);
}

void TLoudness::Send(const LoudnessTexts& texts) {
    StoreWord4(kLoudnessLGSubaddress, texts.lgBytes);
    image_.SendRegister(kLoudnessLGSubaddress);
    StoreWord8(kLoudnessLOSubaddress, texts.loBytes);
    image_.SendRegister(kLoudnessLOSubaddress);
    StoreWord4(kLoudnessGSubaddress, texts.gBytes);
    image_.SendRegister(kLoudnessGSubaddress);
    StoreWord8(kLoudnessOSubaddress, texts.oBytes);
    image_.SendRegister(kLoudnessOSubaddress);
}

void TLoudness::Refresh(LoudnessTexts& texts) const {
    texts.lgBytes = ShowWord4(kLoudnessLGSubaddress);
    texts.loBytes = ShowWord8(kLoudnessLOSubaddress);
    texts.gBytes = ShowWord4(kLoudnessGSubaddress);
    texts.oBytes = ShowWord8(kLoudnessOSubaddress);
    for (LoudnessParameter parameter : kLoudnessRefreshOrder) ConvertHexToFloat(parameter, texts);
}

Status TLoudness::LoadFilterFile(const std::string& path) { return image_.LoadConfigFile(path); }

}  // namespace vqm
