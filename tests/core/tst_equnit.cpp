// The equaliser block: biquad subaddresses, the panel's byte boxes, EQ names, the
// parameter-file list and loading EQ files into a channel, with the shipped EQ files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Equnit.h"
#include "coeff/BiquadResponse.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"
#include "regimage/FileList.h"

using vqm::BiquadBoxes;
using vqm::TEQ;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;
using vqmtest::TempDir;
using vqmtest::WriteFile;

namespace {

const char* kAllPassHex = "00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// The shipped address map over a simulated device; the trace starts empty.
struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig() {
        eq = std::make_unique<TEQ>(*image);
        device->ClearTrace();
    }

    std::unique_ptr<TEQ> eq;
};

using Strings = std::vector<std::string>;

std::string Joined(const BiquadBoxes& boxes) {
    std::string out;
    for (const std::string& b : boxes) out += (out.empty() ? "" : " ") + b;
    return out;
}

// An EQ file with distinct, recognisable records: Qn carries n in every byte.
std::string NumberedEqFile() {
    std::string text = "! numbered test EQ\r\n";
    for (int n = 1; n <= 7; ++n) {
        text += "Q" + std::to_string(n) + " ";
        for (int i = 0; i < 20; ++i) text += "0" + std::to_string(n) + " ";
        text += "\r\n";
    }
    return text;
}

}  // namespace

TEST(Eq, BiquadSubaddressesRunChannelByChannel) {
    const struct {
        int channelIndex;
        int biquadIndex;
        int subaddress;
    } cases[] = {
        {0, 0, 0x51}, {0, 6, 0x57}, {1, 0, 0x58}, {2, 0, 0x5F}, {2, 6, 0x65},
        {4, 2, 0x6F}, {7, 6, 0x88},
        // Out of range counts as the first item.
        {8, 3, 0x54}, {-1, 3, 0x54}, {3, 7, 0x66}, {3, -2, 0x66},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TEQ::BiquadSubaddress(c.channelIndex, c.biquadIndex), c.subaddress)
            << c.channelIndex << "," << c.biquadIndex;
    }
}

TEST(Eq, HighRateKeepsOnlyChannelsOneTwoAndEight) {
    for (int index = 0; index < vqm::kEqChannelCount; ++index) {
        EXPECT_EQ(TEQ::SelectableChannelIndex(index, false), index);
        const bool kept = index == 0 || index == 1 || index == 7;
        EXPECT_EQ(TEQ::SelectableChannelIndex(index, true), kept ? index : 0) << index;
    }
}

TEST(Eq, ByteBoxesReadTheirFirstTwoCharactersAsHex) {
    BiquadBoxes boxes = TEQ::InitialBoxes();
    EXPECT_EQ(Joined(boxes),
              "f0 00 00 00 f0 00 00 00 f0 00 00 00 f0 00 00 00 f0 00 00 00");
    boxes[0] = "F";
    boxes[1] = "7g";
    boxes[2] = "123";
    boxes[3] = "";
    boxes[19] = "aB";
    const vqm::BiquadBytes bytes = TEQ::BoxesToBytes(boxes);
    EXPECT_EQ(Hex({bytes.begin(), bytes.end()}),
              "f0 70 12 00 f0 00 00 00 f0 00 00 00 f0 00 00 00 f0 00 00 ab");
}

TEST(Eq, AllPassOnChannelTwoBiquadOneSendsPassThroughTo0x58) {
    Rig rig;
    rig.image->SetRegister(0x58, Bytes("11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff 01 02 03 04 05"));
    rig.eq->ApplyBiquad(1, 0, TEQ::AllPassBoxes());
    EXPECT_EQ(rig.Writes(), (Strings{std::string("58:") + kAllPassHex}));
    EXPECT_EQ(Joined(rig.eq->ShowBiquad(1, 0)), kAllPassHex);
}

TEST(Eq, ShowAndApplyRoundTripTheRegisterInLowerCase) {
    Rig rig;
    const char* hex = "00 7f a4 ee ff 04 9e d3 00 7b de b7 00 fb 61 2d ff 84 7c 5a";
    rig.image->SetRegister(0x6F, Bytes(hex));
    EXPECT_EQ(Joined(rig.eq->ShowBiquad(4, 2)), hex);
    BiquadBoxes edited = rig.eq->ShowBiquad(4, 2);
    edited[0] = "0";
    edited[1] = "C";
    rig.eq->ApplyBiquad(4, 2, edited);
    EXPECT_EQ(rig.Stored(0x6F), "00 c0 a4 ee ff 04 9e d3 00 7b de b7 00 fb 61 2d ff 84 7c 5a");
    EXPECT_EQ(rig.Writes().size(), 1u);
}

TEST(Eq, EqNameComesFromTheFileNameCaseSensitively) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/start/JAZZ48.EQ774X", "Jazz"},
        {"/start/MYJAZZ48.EQ774X", "Jazz"},
        {"/start/jazz48.eq774x", "N/A"},
        {"/start/JAZZ45.EQ774X", "N/A"},
        {"/start/COUNTRY192.EQ774X", "Country"},
        {"/start/HEAVYROCK44.EQ774X", "H Rock"},
        {"/start/LITEROCK96.EQ774X", "L Rock"},
        {"/start/RAP32.EQ774X", "Rap"},
        {"/start/ROCK48.EQ774X", "N/A"},
        // The table's order decides between two matches.
        {"/start/RAP48.EQ774X+COUNTRY48.EQ774X", "Country"},
        // A directory named like a preset names nothing.
        {"/start/JAZZ48.EQ774X/flat.EQ774X", "N/A"},
        {"", "N/A"},
    };
    for (const auto& c : cases) EXPECT_EQ(TEQ::EqNameOfPath(c.path), c.name) << c.path;
}

TEST(FileList, PatternsMatchWithoutRegardToCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.EQ774X", "a.eq774x", true},      {"*.EQ774X", "Rock.Eq774X", true},
        {"*.EQ774X", ".EQ774X", true},       {"*.EQ774X", "EQ774X", false},
        {"*.EQ774X", "a.eq774x.bak", false}, {"*.EQ774X", "a.eq774", false},
        {"*.LD774x", "LOUD.LD774X", true},   {"*.DRC774x", "c.drc774x", true},
        {"a?c*", "ABCdef", true},            {"a?c*", "ac", false},
        {"*a*b", "xAxxb", true},             {"*a*b", "xaxxbc", false},
        {"", "", true},                      {"*", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::MatchesFilePattern(c.name, c.pattern), c.matches)
            << c.pattern << " " << c.name;
    }
}

TEST(FileList, MatchingFilesAreSortedIgnoringCaseThenUpperCased) {
    TempDir dir;
    for (const char* name : {"b.Eq774X", "C.EQ774X", "a.eq774x", "ab.eq774x", "A_B.EQ774X",
                             "notes.txt", "d.eq774", "e.EQ774X.bak"}) {
        WriteFile(dir.File(name), "");
    }
    std::filesystem::create_directory(dir.File("f.EQ774X"));
    EXPECT_EQ(vqm::BuildFileList(dir.Path(), vqm::kEqFilePattern),
              (Strings{"A.EQ774X", "A_B.EQ774X", "AB.EQ774X", "B.EQ774X", "C.EQ774X"}));
}

TEST(FileList, AtMostTwoHundredNamesAreKept) {
    TempDir dir;
    std::set<std::string> all;
    for (int i = 0; i < 250; ++i) {
        const std::string name = "eq" + std::to_string(i) + ".eq774x";
        WriteFile(dir.File(name), "");
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        all.insert(upper);
    }
    const Strings list = vqm::BuildFileList(dir.Path(), vqm::kEqFilePattern);
    ASSERT_EQ(list.size(), vqm::kMaxListedFiles);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));  // all upper case, so bytewise
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
    for (const std::string& name : list) EXPECT_EQ(all.count(name), 1u) << name;
}

TEST(FileList, AnUpperCasedNameFindsItsFileWhateverItsCase) {
    TempDir dir;
    WriteFile(dir.File("jazz48.eq774x"), "");
    WriteFile(dir.File("ROCK.EQ774X"), "");
    WriteFile(dir.File("Twin.eq774x"), "");
    WriteFile(dir.File("twin.EQ774X"), "");
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"JAZZ48.EQ774X", "jazz48.eq774x"},
        {"ROCK.EQ774X", "ROCK.EQ774X"},
        {"rock.eq774x", "ROCK.EQ774X"},
        {"TWIN.EQ774X", "Twin.eq774x"},  // two candidates: the first in byte order
        {"MISSING.EQ774X", "MISSING.EQ774X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vqm::ResolveListedFile(dir.File(c.asked)), dir.File(c.found)) << c.asked;
    }
}

TEST(Eq, EmptyDirectoryGivesAnEmptyListAndSaysSo) {
    Rig rig;
    TempDir dir;
    WriteFile(dir.File("other.cfg"), "");
    EXPECT_FALSE(rig.eq->BuildFileList(dir.Path()));
    EXPECT_TRUE(rig.eq->FileList().empty());
    WriteFile(dir.File("x.eq774x"), "");
    EXPECT_TRUE(rig.eq->BuildFileList(dir.Path()));
    EXPECT_EQ(rig.eq->FileList(), (Strings{"X.EQ774X"}));
}

TEST(Eq, LoadPutsTheRecordsOnTheSelectedChannelAndNamesTheFile) {
    TempDir dir;
    WriteFile(dir.File("jazz48.eq774x"), NumberedEqFile());
    const struct {
        int channelIndex;
        const char* text;
        int firstSubaddress;  // 0: nothing loaded
        const char* name;
    } cases[] = {
        {2, "JAZZ48.EQ774X", 0x5F, "Jazz"},  // the list's upper-cased entry
        {0, "JAZZ48.EQ774X", 0x51, "Jazz"},
        {7, "jazz48.eq774x", 0x82, "N/A"},   // typed in lower case
        {2, "MISSING.EQ774X", 0, "N/A"},
        {2, "", 0, "N/A"},
    };
    for (const auto& c : cases) {
        Rig rig;
        const vqm::Result<std::string> loaded =
            rig.eq->LoadEqFile(dir.Path(), c.text, c.channelIndex);
        EXPECT_EQ(loaded.value(), c.name) << c.text;
        EXPECT_EQ(loaded.ok(), c.firstSubaddress != 0) << c.text;
        Strings expected;
        for (int n = 1; c.firstSubaddress != 0 && n <= 7; ++n) {
            std::string bytes;
            for (int i = 0; i < 20; ++i) bytes += (i ? " 0" : "0") + std::to_string(n);
            expected.push_back(Hex({static_cast<uint8_t>(c.firstSubaddress + n - 1)}) + ":" + bytes);
        }
        EXPECT_EQ(rig.Writes(), expected) << c.text << " on channel index " << c.channelIndex;
    }
}

TEST(Eq, AbsoluteRecordsOfAnEqFileIgnoreTheChannel) {
    TempDir dir;
    WriteFile(dir.File("MIX.EQ774X"), "X41 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff "
                                      "00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff\r\n"
                                      "Q2 " + std::string(kAllPassHex) + "\r\n");
    Rig rig;
    ASSERT_TRUE(rig.eq->LoadEqFile(dir.Path(), "MIX.EQ774X", 5));
    const Strings writes = rig.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].substr(0, 3), "41:");
    EXPECT_EQ(writes[1], std::string("75:") + kAllPassHex);
}

TEST(EqFiles, ShippedFilesLoadSevenStableSectionsIntoTheChannel) {
    const struct {
        const char* file;
        double fs;
    } cases[] = {{"JAZZ48.EQ774X", 48000.0}, {"JAZZ192.EQ774X", 192000.0}};
    for (const auto& c : cases) {
        Rig rig;
        EXPECT_EQ(rig.eq->LoadEqFile(VQM_DATA_DIR, c.file, 2).value(), "Jazz");
        const Strings writes = rig.Writes();
        ASSERT_EQ(writes.size(), 7u) << c.file;
        std::vector<vqm::BiquadCoefficients> sections;
        for (int q = 0; q < 7; ++q) {
            EXPECT_EQ(writes[static_cast<size_t>(q)].substr(0, 3), Hex({static_cast<uint8_t>(0x5F + q)}) + ":");
            std::string dummy;
            sections.push_back(vqm::ReadBiquadBoxes(rig.eq->ShowBiquad(2, q), dummy));
            EXPECT_FALSE(vqm::IsUnstableBiquad(sections.back())) << c.file << " Q" << q + 1;
        }
        // A gentle curve: the sections really filter, but no more than a few dB.
        const vqm::MagnitudeResponse r = vqm::CascadeResponse(sections, c.fs);
        const auto [low, high] = std::minmax_element(r.decibels.begin(), r.decibels.end());
        EXPECT_GT(*high, 2.0) << c.file;
        EXPECT_LT(*high, 8.0) << c.file;
        EXPECT_GT(*low, -4.0) << c.file;
    }
}
