#include "blocks/Bassmanunit.h"

#include <algorithm>

#include "blocks/Equnit.h"
#include "coeff/Conversions.h"
#include "regimage/Configdataunit.h"

namespace vqm {

double RouteGainIn(const TConfigDataUnit& image, int routeIndex) {
    if (routeIndex < 0 || routeIndex >= kBassManRouteCount) return 0.0;
    return Word523Value(
        image.GetRegister(kBassManRoutes[static_cast<std::size_t>(routeIndex)].subaddress).data());
}

const BassManRoute* TBassMan::FindRoute(const std::string& buttonName) {
    const auto it = std::find_if(kBassManRoutes.begin(), kBassManRoutes.end(),
                                 [&](const BassManRoute& r) { return buttonName == r.buttonName; });
    return it == kBassManRoutes.end() ? nullptr : &*it;
}

const BassManEqJump* TBassMan::FindEqJump(const std::string& buttonName) {
    const auto it =
        std::find_if(kBassManEqJumps.begin(), kBassManEqJumps.end(),
                     [&](const BassManEqJump& j) { return buttonName == j.buttonName; });
    return it == kBassManEqJumps.end() ? nullptr : &*it;
}

GainWindowRequest TBassMan::RouteRequest(const BassManRoute& route) {
    GainWindowRequest request;
    request.subaddress = route.subaddress;
    request.wordCount = 1;
    request.descriptions = {route.description};
    request.focusWord = 1;
    return request;
}

EqJumpTarget TBassMan::JumpTarget(const BassManEqJump& jump, bool highRate) {
    const int channel = TEQ::SelectableChannelIndex(jump.channelIndex, highRate);
    return {channel, jump.biquadIndex, TEQ::BiquadSubaddress(channel, jump.biquadIndex)};
}

const char* TBassMan::PictureFile(bool highRate) {
    return highRate ? kBassManPicture3Ch : kBassManPicture8Ch;
}

const char* TBassMan::PresetFileOfItem(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kBassManPresets.size()))
        return kBassManPresets.front().fileName;
    return kBassManPresets[static_cast<std::size_t>(itemIndex)].fileName;
}

const char* TBassMan::PresetFileOfText(const std::string& listText) {
    const auto it = std::find_if(kBassManPresets.begin(), kBassManPresets.end(),
                                 [&](const BassManPreset& p) { return listText == p.text; });
    return it == kBassManPresets.end() ? kBassManPresets.front().fileName : it->fileName;
}

}  // namespace vqm
