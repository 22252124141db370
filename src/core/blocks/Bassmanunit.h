#pragma once

#include <array>
#include <string>

#include "blocks/GainWindowRequest.h"

namespace vqm {

class TConfigDataUnit;

// The eight routing gains, one 5.23 word each, in the order RefreshMixerButtons sets
// their buttons. Our reading of the routing (documented with the presets in
// data/tools/make_bassman_presets.py): ipmix_n is the input mixer's output of DAP channel
// n; the mains' sums take the centre and the sub (0x4B, 0x4E), the sub's sum takes the
// mains' sums (0x49, 0x4A); channels 7 and 8 each add a path through their biquad 2
// (inline) and a path around it (bypass).
struct BassManRoute {
    const char* buttonName;
    int subaddress;
    const char* description;  // the word's description in the gain window
    const char* caption;      // the label beside the button
};
constexpr int kBassManRouteCount = 8;
inline constexpr std::array<BassManRoute, kBassManRouteCount> kBassManRoutes{{
    {"BassManCh1toCh8MixButton", 0x49, "r_ipmix_1_to_Ch8", "0x49"},
    {"BassManCh2toCh8MixButton", 0x4A, "r_ipmix_2_to_Ch8", "0x4A"},
    {"BassManCh7toCh1and2MixButton", 0x4B, "r_ipmix_7_to_Ch01", "0x4B"},
    {"BassManCh7EQ2BypassButton", 0x4C, "r_Ch7_bp_bq2", "0x4C"},
    {"BassManCh7EQ2InlineButton", 0x4D, "r_Ch7_bq2", "0x4D"},
    {"BassManCh8toCh1and2MixButton", 0x4E, "r_ipmix_8_to_Ch01", "0x4E"},
    {"BassManCh8EQ2BypassButton", 0x4F, "r_Ch8_bp_bq2", "0x4F"},
    {"BassManCh8EQ2InlineButton", 0x50, "r_Ch8_bq2", "0x50"},
}};

// The routes by role, as indexes into kBassManRoutes. The signal path model reads the
// routing as the panel draws it, which differs from the reading above in where the sub's
// routes tap the mains (see ops/SignalPath.h).
constexpr int kRouteMainLeftToSub = 0;
constexpr int kRouteMainRightToSub = 1;
constexpr int kRouteCentreToMains = 2;
constexpr int kRouteCentreAroundSplit = 3;
constexpr int kRouteCentreThroughSplit = 4;
constexpr int kRouteSubToMains = 5;
constexpr int kRouteSubAroundSplit = 6;
constexpr int kRouteSubThroughSplit = 7;

// The DAP channels the routing joins, and the biquads (1..kSplitBiquadCount) of the
// centre and the sub that lie on the path the inline gain weights; the bypass gain
// weights the path around them, and the remaining biquads follow both.
constexpr int kMainLeftChannel = 1;
constexpr int kMainRightChannel = 2;
constexpr int kCentreChannel = 7;
constexpr int kSubChannel = 8;
constexpr int kSplitBiquadCount = 2;

// The gain of route i of kBassManRoutes (its one 5.23 word); 0 for an index outside.
double RouteGainIn(const TConfigDataUnit& image, int routeIndex);

// The buttons that jump into the EQ panel at the biquads of a routing: the EQ panel's
// "DAP" and "EQ" item indexes they select.
struct BassManEqJump {
    const char* buttonName;
    const char* caption;
    int channelIndex;      // "Ch1" = 0 .. "Ch8" = 7
    int biquadIndex;       // "BQ1" = 0 ..
    bool shownAtHighRate;  // channel 7 is gone above 96 kHz
};
inline constexpr std::array<BassManEqJump, 6> kBassManEqJumps{{
    {"EQDAPCh1EQ7BitBtn", "BQ1-7", 0, 0, true},
    {"EQDAPCh2EQ7BitBtn", "BQ1-7", 1, 0, true},
    {"EQDAPCh7EQ2BitBtn", "BQ1-2", 6, 0, false},
    {"EQDAPCh7EQ5BitBtn", "BQ3-7", 6, 2, false},
    {"EQDAPCh8EQ2BitBtn", "BQ1-2", 7, 0, true},
    {"EQDAPCh8EQ5BitBtn", "BQ3-7", 7, 2, true},
}};

// Where an EQ jump lands: the items the EQ panel ends up on and the biquad it graphs.
struct EqJumpTarget {
    int channelIndex;
    int biquadIndex;
    int subaddress;
};

// The configurations list: item i loads file i; a text that is no item loads the first.
struct BassManPreset {
    const char* text;
    const char* fileName;
};
inline constexpr std::array<BassManPreset, 3> kBassManPresets{{
    {"Bass Management 1", "VQM7740BassManOne.cfg"},
    {"Bass Management 2", "VQM7740BassManTwo.cfg"},
    {"Bass Management 3", "VQM7740BassManThree.cfg"},
}};
constexpr const char* kBassManStartText = "Bass Management 1";

// The block-diagram pictures: three channels (1, 2, 8) above 96 kHz, eight otherwise.
constexpr const char* kBassManPicture8Ch = "VQM7740BassMan8Ch.jpg";
constexpr const char* kBassManPicture3Ch = "VQM7740BassMan3Ch.jpg";

constexpr const char* kBassManTitle = "BASS MANAGEMENT CONTROL";
constexpr const char* kBassManOptionsCaption = "Bass Management Options";
constexpr const char* kBassManOptionsNote =
    "Each option will reconfigure the device by loading a predefined CFG file";
constexpr const char* kBassManOtherChannelsNote =
    "For Bass Management Control of Channels 3,4,5, and 6 use the Input Mixer Panel, EQ "
    "Panel and Output Mixer Panel.";

// Bass management: the routing gains and their gain-window openings, the EQ jumps, and
// the presets list. Holds no values; everything lives in the register image.
class TBassMan {
  public:
    static const BassManRoute* FindRoute(const std::string& buttonName);
    static const BassManEqJump* FindEqJump(const std::string& buttonName);

    // One word, its description, focus on it, no selector.
    static GainWindowRequest RouteRequest(const BassManRoute& route);
    // The channel item is chosen after the biquad item, so above 96 kHz a channel the
    // chip has dropped falls back to channel 1 the way the EQ panel's own list does.
    static EqJumpTarget JumpTarget(const BassManEqJump& jump, bool highRate);

    static const char* PictureFile(bool highRate);
    // The file of list item i; anything but an item loads the first preset.
    static const char* PresetFileOfItem(int itemIndex);
    // The file of the list's text: the item equal to it, else the first preset. The
    // preset's load is a device operation (ops/DeviceOperations: LoadBassManPreset).
    static const char* PresetFileOfText(const std::string& listText);
};

}  // namespace vqm
