// Register differences between two configuration files, as the loader would see them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "regimage/ConfigDiff.h"
#include "regimage/Configdataunit.h"

using vqmtest::Hex;

namespace {

const char* kMap =
    "#0 0x00 1 !Clock\n"
    "#15 0x0f 1 !Mutes\n"
    "#65 0x41 4 !Mixer one\n"
    "#66 0x42 4 !Mixer two\n"
    "#81 0x51 8 !Ch1 BQ1\n";

vqm::TConfigDataUnit Map() {
    vqm::TConfigDataUnit map;
    map.LoadAddressMapText(kMap);
    return map;
}

// "41 Mixer one: 00 80 00 00 | -" for one difference; "-" where a file lacks it.
std::vector<std::string> Lines(const std::vector<vqm::RegisterDifference>& list) {
    std::vector<std::string> out;
    for (const auto& d : list) {
        char sub[8];
        std::snprintf(sub, sizeof sub, "%02x ", d.subaddress);
        out.push_back(sub + d.name + ": " + (d.inFirst ? Hex(d.first) : "-") + " | " +
                      (d.inSecond ? Hex(d.second) : "-"));
    }
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(ConfigDiff, ListsChangedAndOneSidedRegistersInSubaddressOrder) {
    const std::string a =
        "!Mixer two\r\nX42 00 80 00 00 \r\n"
        "!Mutes\r\nX0f ff \r\n"
        "!Mixer one\r\nX41 00 80 00 00 \r\n";
    const std::string b =
        "!Mutes\nX0f ff \n"
        "!Mixer one\nX41 00 40 00 00 \n"
        "!Ch1 BQ1\nX51 01 02 03 04 05 06 07 08 \n";
    EXPECT_EQ(Lines(vqm::DiffConfigTexts(a, b, Map())),
              (Strings{"41 Mixer one: 00 80 00 00 | 00 40 00 00", "42 Mixer two: 00 80 00 00 | -",
                       "51 Ch1 BQ1: - | 01 02 03 04 05 06 07 08"}));
}

TEST(ConfigDiff, ComparesWhatTheChipWouldEndUpHolding) {
    struct Case {
        const char* what;
        std::string a, b;
        Strings expected;
    };
    const Case cases[] = {
        {"the last of two records counts",
         "X41 00 00 00 01 X41 00 80 00 00",
         "X41 00 80 00 00",
         {}},
        {"case, comments and spacing do not matter",
         "! mixer\nX41 00 8A 00 00",
         "/ other comment\nx41 00 8a\n00 00\n",
         {}},
        {"the map decides the size, not the line", "X0f ff 01 02", "X0f ff", {}},
        {"registers the map lacks carry nothing", "X77 01 02 03 04", "", {}},
        {"identical files", "X00 20 X41 00 00 00 00", "X00 20\r\nX41 00 00 00 00\r\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lines(vqm::DiffConfigTexts(c.a, c.b, Map())), c.expected) << c.what;
    }
}

TEST(ConfigDiff, SeesTheBytesTheLoaderStores) {
    // Short and odd records, where the parser fills in bytes of its own.
    const std::string texts[] = {"X41 00 80", "X41 0g 8", "X51 01 02 X41 01", "X41 00 80 00 0"};
    for (const std::string& text : texts) {
        vqm::TConfigDataUnit loaded = Map();
        loaded.LoadConfigText(text);
        const auto list = vqm::DiffConfigTexts(text, "", Map());
        ASSERT_FALSE(list.empty()) << text;
        for (const auto& d : list) {
            const auto reg = loaded.GetRegister(d.subaddress);
            EXPECT_EQ(d.first, std::vector<uint8_t>(reg.begin(), reg.begin() + d.first.size()))
                << text;
            EXPECT_EQ(d.first.size(), loaded.GetRegisterSize(d.subaddress)) << text;
        }
    }
}

TEST(ConfigDiff, FilesThatCannotBeReadGiveNoList) {
    vqmtest::TempDir dir;
    vqmtest::WriteFile(dir.File("a.cfg"), "X41 00 80 00 00\r\n");
    vqmtest::WriteFile(dir.File("b.cfg"), "X41 00 40 00 00\r\n");

    vqm::ConfigDiff both = vqm::DiffConfigFiles(dir.File("a.cfg"), dir.File("b.cfg"), Map());
    EXPECT_TRUE(both.firstRead && both.secondRead);
    EXPECT_EQ(Lines(both.differences), (Strings{"41 Mixer one: 00 80 00 00 | 00 40 00 00"}));

    vqm::ConfigDiff missing = vqm::DiffConfigFiles(dir.File("a.cfg"), dir.File("none.cfg"), Map());
    EXPECT_TRUE(missing.firstRead);
    EXPECT_FALSE(missing.secondRead);
    EXPECT_TRUE(missing.differences.empty());
    EXPECT_FALSE(vqm::DiffConfigFiles("", dir.File("b.cfg"), Map()).firstRead);
}
