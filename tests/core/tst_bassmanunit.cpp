// Bass management: the routing buttons and EQ jumps, the preset list, the order in which a
// preset reaches the device, and the shipped presets themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Bassmanunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/BiquadResponse.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "ops/DeviceOperations.h"
#include "ops/Gainformunit.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

using vqm::TBassMan;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

const std::string kDataDir = VQM_DATA_DIR;
const std::string kMapFile = kDataDir + "/VQM7740.addr";
const std::string kDefaultsFile = kDataDir + "/VQM7740Init.cfg";

using Strings = std::vector<std::string>;

struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig(std::string(), true) { device->ClearTrace(); }
};

// The records of one of our preset files as "sub:bytes", in file order. The files are
// written in the tool's own record form (one record per line), so a line reader will do.
Strings PresetRecords(const std::string& path) {
    Strings records;
    std::istringstream in(vqmtest::ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] != 'X') continue;
        std::string bytes = line.substr(4);
        while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
        std::string sub = line.substr(1, 2);
        records.push_back(sub + ":" + bytes);
    }
    return records;
}

std::string PresetPath(int item) { return kDataDir + "/" + TBassMan::PresetFileOfItem(item); }

// The complex response at f Hz (48 kHz) of the cascade BQ1, BQ2 of a DAP channel, read
// from the image the way the EQ graph reads the panel's boxes.
std::complex<double> CrossoverResponse(const vqm::TConfigDataUnit& image, int channel, int f) {
    std::complex<double> h = 1.0;
    for (int q = 0; q < 2; ++q) {
        const vqm::RegisterBytes r = image.GetRegister(vqm::TEQ::BiquadSubaddress(channel - 1, q));
        vqm::BiquadBytes bytes{};
        std::copy(r.begin(), r.begin() + bytes.size(), bytes.begin());
        std::string decimal;
        const vqm::BiquadCoefficients c =
            vqm::ReadBiquadBoxes(vqm::TEQ::BytesToBoxes(bytes), decimal);
        std::vector<double> frequencies;
        std::vector<std::complex<double>> response;
        vqm::EvaluateBiquad(c, 48000.0, f, frequencies, response);
        h *= response.back();
    }
    return h;
}

double Db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

}  // namespace

TEST(BassManRoutes, RoutingButtonOpensItsOneWord) {
    Rig rig;
    const vqm::BassManRoute* route = TBassMan::FindRoute("BassManCh7toCh1and2MixButton");
    ASSERT_NE(route, nullptr);
    vqm::GainWordModel window;
    window.Open(TBassMan::RouteRequest(*route), *rig.image);
    EXPECT_EQ(window.Layout().words, 1);
    EXPECT_EQ(window.AddressText(), "4b");
    EXPECT_EQ(window.Word(1).description, "r_ipmix_7_to_Ch01");
    EXPECT_EQ(window.Word(1).decibel, "Negative Infinity");
    EXPECT_EQ(TBassMan::RouteRequest(*route).focusWord, 1);
    EXPECT_TRUE(rig.Writes().empty());
    EXPECT_EQ(TBassMan::FindRoute("DAP3Ch5SpeedButton"), nullptr);
}

TEST(BassManRoutes, GlyphFollowsTheWholeFirstWord) {
    struct Case {
        const char* word;
        vqm::GainGlyph glyph;
    };
    const Case cases[] = {{"00 80 00 00", vqm::GainGlyph::One},
                          {"00 00 00 00", vqm::GainGlyph::Zero},
                          {"00 40 00 00", vqm::GainGlyph::Other},
                          {"10 80 00 00", vqm::GainGlyph::Other}};
    for (const Case& c : cases) {
        Rig rig;
        rig.image->SetRegister(0x4D, Bytes(c.word));
        vqm::TMixers mixers(*rig.image);
        for (const vqm::GlyphButton& b : mixers.MixerButtonGlyphs()) {
            if (b.buttonName == "BassManCh7EQ2InlineButton") {
                EXPECT_EQ(b.glyph, c.glyph) << c.word;
            }
        }
    }
}

TEST(BassManRoutes, EqJumpsLandOnTheirBiquads) {
    struct Case {
        const char* button;
        bool highRate;
        int channel;
        int biquad;
        int subaddress;
    };
    const Case cases[] = {
        {"EQDAPCh8EQ5BitBtn", false, 7, 2, 0x84},
        {"EQDAPCh8EQ5BitBtn", true, 7, 2, 0x84},
        {"EQDAPCh8EQ2BitBtn", false, 7, 0, 0x82},
        {"EQDAPCh7EQ5BitBtn", false, 6, 2, 0x7D},
        // Channel 7 is gone above 96 kHz; the EQ panel falls back to channel 1.
        {"EQDAPCh7EQ5BitBtn", true, 0, 2, 0x53},
        {"EQDAPCh2EQ7BitBtn", false, 1, 0, 0x58},
    };
    for (const Case& c : cases) {
        const vqm::BassManEqJump* jump = TBassMan::FindEqJump(c.button);
        ASSERT_NE(jump, nullptr) << c.button;
        const vqm::EqJumpTarget t = TBassMan::JumpTarget(*jump, c.highRate);
        EXPECT_EQ(t.channelIndex, c.channel) << c.button << " " << c.highRate;
        EXPECT_EQ(t.biquadIndex, c.biquad) << c.button << " " << c.highRate;
        EXPECT_EQ(t.subaddress, c.subaddress) << c.button << " " << c.highRate;
    }
}

TEST(BassManPresets, ListTextChoosesTheFile) {
    struct Case {
        const char* text;
        const char* file;
    };
    const Case cases[] = {
        {"Bass Management 1", "VQM7740BassManOne.cfg"},
        {"Bass Management 2", "VQM7740BassManTwo.cfg"},
        {"Bass Management 3", "VQM7740BassManThree.cfg"},
        // Typed texts that are no item.
        {"Bass Management 4", "VQM7740BassManOne.cfg"},
        {"bass management 3", "VQM7740BassManOne.cfg"},
        {"Bass Management 3 ", "VQM7740BassManOne.cfg"},
        {"", "VQM7740BassManOne.cfg"},
    };
    for (const Case& c : cases) EXPECT_STREQ(TBassMan::PresetFileOfText(c.text), c.file) << c.text;
    EXPECT_STREQ(TBassMan::PresetFileOfItem(-1), "VQM7740BassManOne.cfg");
    EXPECT_STREQ(TBassMan::PresetFileOfItem(2), "VQM7740BassManThree.cfg");
}

TEST(BassManPresets, PresetIsMutedLoadedRefreshedAndUnmuted) {
    Rig rig;
    vqmtest::TempDir dir;
    // The file as a case-insensitive file system would have found it.
    vqmtest::WriteFile(dir.File("vqm7740bassmanthree.cfg"), vqmtest::ReadFile(PresetPath(2)));
    rig.image->SetRegister(vqm::kChannelMuteSubaddress, Bytes("04"));  // channel 3 muted before

    std::size_t writesAtMixerRefresh = 0;
    std::string mutesAtMixerRefresh;
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadBassManPreset(*rig.image, dir.Path(), "Bass Management 3", [&] {
            writesAtMixerRefresh = rig.Writes().size();
            mutesAtMixerRefresh = rig.Stored(vqm::kChannelMuteSubaddress);
        });

    EXPECT_TRUE(loaded) << loaded.message();
    const Strings records = PresetRecords(PresetPath(2));
    ASSERT_FALSE(records.empty());
    Strings expected{"0f:ff"};
    expected.insert(expected.end(), records.begin(), records.end());
    expected.push_back("0f:00");
    EXPECT_EQ(rig.Writes(), expected);
    EXPECT_EQ(loaded.writes(), expected.size());
    EXPECT_EQ(writesAtMixerRefresh, records.size() + 1);
    EXPECT_EQ(mutesAtMixerRefresh, "ff");
    // The mute boxes are set from the image after the load: they must see the channels
    // playing.
    EXPECT_EQ(rig.Stored(vqm::kChannelMuteSubaddress), "00");
    EXPECT_EQ(rig.Stored(0x4B), "00 5a 82 79");
}

// A preset missing from the start directory still ends unmuted, and says it could not be
// read instead of passing for a load.
TEST(BassManPresets, MissingFileStillEndsUnmutedAndSaysSo) {
    Rig rig;
    vqmtest::TempDir dir;
    int refreshes = 0;
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadBassManPreset(*rig.image, dir.Path(), "Bass Management 2", [&] { ++refreshes; });
    EXPECT_EQ(rig.Writes(), (Strings{"0f:ff", "0f:00"}));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(loaded.code(), vqm::ErrorCode::Unreadable);
    EXPECT_EQ(loaded.message(), "cannot read " + dir.File("VQM7740BassManTwo.cfg") +
                                    ": No such file or directory");
}

// What stops the load between the mute and its end leaves every channel muted, and the
// result says so rather than the load ending unseen.
TEST(BassManPresets, AnErrorEndsTheLoadMutedAndSaysSo) {
    Rig rig;
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadBassManPreset(*rig.image, kDataDir, "Bass Management 2",
                               [] { throw std::runtime_error("refresh failed"); });
    EXPECT_EQ(loaded.code(), vqm::ErrorCode::Interrupted);
    EXPECT_EQ(loaded.message(), "refresh failed; every channel is left muted (0x0f = ff)");
    EXPECT_TRUE(loaded->leftMuted);
    const Strings writes = rig.Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "0f:ff");
    EXPECT_NE(writes.back(), "0f:00");
    EXPECT_EQ(loaded.writes(), writes.size());
}

TEST(BassManPresets, ShippedPresetsLoadAndSetOnlyBassManagement) {
    // Records of exactly their register's size (the loader would otherwise borrow bytes
    // from the next record), and nothing outside the routing gains and the crossover
    // biquads BQ1-BQ2 of channels 1, 2, 7 and 8.
    std::set<int> allowed;
    for (const vqm::BassManRoute& r : vqm::kBassManRoutes) allowed.insert(r.subaddress);
    for (int channel : {1, 2, 7, 8}) {
        for (int q : {0, 1}) allowed.insert(vqm::TEQ::BiquadSubaddress(channel - 1, q));
    }
    vqm::TConfigDataUnit mapOnly;
    ASSERT_TRUE(mapOnly.LoadAddressMap(kMapFile));
    for (int item = 0; item < 3; ++item) {
        const Strings records = PresetRecords(PresetPath(item));
        std::set<int> seen;
        for (const std::string& r : records) {
            const int sub = std::stoi(r.substr(0, 2), nullptr, 16);
            seen.insert(sub);
            EXPECT_EQ(Bytes(r.substr(3)).size(), mapOnly.GetRegisterSize(sub)) << item << " " << r;
        }
        EXPECT_EQ(seen, allowed) << "preset " << item;
    }
}

TEST(BassManPresets, FirstPresetRestoresTheDefaults) {
    Rig defaults;
    Rig rig;
    for (int sub = 0x49; sub <= 0x88; ++sub) rig.image->SetRegister(sub, Bytes("00 12 34 56"));
    ASSERT_TRUE(rig.image->LoadConfigFile(PresetPath(0)));
    for (const std::string& r : PresetRecords(PresetPath(0))) {
        const int sub = std::stoi(r.substr(0, 2), nullptr, 16);
        EXPECT_EQ(rig.Stored(sub), defaults.Stored(sub)) << r;
    }
}

TEST(BassManPresets, CrossoverPresetsSplitAt80HzAndSumFlat) {
    for (int item : {1, 2}) {
        Rig rig;
        ASSERT_TRUE(rig.image->LoadConfigFile(PresetPath(item)));
        // Linkwitz-Riley: both halves -6 dB at the corner, in phase, summing to 0 dB.
        EXPECT_NEAR(Db(CrossoverResponse(*rig.image, 1, 80)), -6.02, 0.05) << item;
        EXPECT_NEAR(Db(CrossoverResponse(*rig.image, 8, 80)), -6.02, 0.05) << item;
        EXPECT_NEAR(Db(CrossoverResponse(*rig.image, 1, 2000)), 0.0, 0.01) << item;
        EXPECT_NEAR(Db(CrossoverResponse(*rig.image, 8, 5)), 0.0, 0.01) << item;
        EXPECT_LT(Db(CrossoverResponse(*rig.image, 8, 1000)), -40.0) << item;
        for (int f : {20, 40, 63, 80, 100, 160, 300, 1000}) {
            const std::complex<double> sum =
                CrossoverResponse(*rig.image, 1, f) + CrossoverResponse(*rig.image, 8, f);
            EXPECT_NEAR(Db(sum), 0.0, 0.01) << "preset " << item << " at " << f << " Hz";
        }
        // Left and right reach the sub at -6 dB each.
        EXPECT_EQ(rig.Stored(0x49), "00 40 00 00");
        EXPECT_EQ(rig.Stored(0x4A), "00 40 00 00");
    }
    // The 2.1 preset folds the centre into left and right and silences its own output.
    Rig rig;
    ASSERT_TRUE(rig.image->LoadConfigFile(PresetPath(2)));
    EXPECT_EQ(rig.Stored(0x4C), "00 00 00 00");
    EXPECT_EQ(rig.Stored(0x4D), "00 00 00 00");
    EXPECT_EQ(rig.Stored(0x50), "00 80 00 00");
}
