// Configuration files: the record syntax, the two loaders, the writers and their
// protection of existing files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"

using vqm::TConfigDataUnit;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

// A small image: subaddress n in slot n, with a few sizes worth telling apart.
const char* kMap =
    "#0 0x00 2 !Clock\n"
    "#14 0x0e 1 !Serial format\n"
    "#15 0x0f 1 !Mutes\n"
    "#65 0x41 4 !Mixer one\n"
    "#66 0x42 4 !Mixer two\n"
    "#81 0x51 20 !Ch1 BQ1\n"
    "#87 0x57 20 !Ch1 BQ7\n"
    "#88 0x58 20 !Ch2 BQ1\n"
    "#153 0x99 4 !T\n"
    "#154 0x9a 4 !K\n"
    "#155 0x9b 4 !O\n"
    "#158 0x9e 4 !T2\n"
    "#160 0xa0 4 !O2\n"
    "#217 0xd9 4\n"
    "#240 0xf0 1 !High\n";

struct Rig {
    Rig() {
        auto dev = std::make_unique<vqm::SimulatedDevice>();
        device = dev.get();
        link = std::make_unique<vqm::I2cLink>(std::move(dev), nullptr);
        link->OpenLink();
        image = std::make_unique<TConfigDataUnit>(link.get());
        image->LoadAddressMapText(kMap);
        device->ClearTrace();
    }
    std::vector<std::string> Writes() const {
        std::vector<std::string> out;
        for (const auto& e : device->Trace()) {
            if (e.op != TraceEntry::Op::Write) continue;
            char sub[8];
            std::snprintf(sub, sizeof sub, "%02x:", e.subaddress);
            out.push_back(sub + Hex(e.bytes));
        }
        return out;
    }
    std::string Reg(int sub) const {
        auto data = image->GetRegister(sub);
        return Hex({data.begin(), data.begin() + image->GetRegisterSize(sub)});
    }
    vqm::SimulatedDevice* device = nullptr;
    std::unique_ptr<vqm::I2cLink> link;
    std::unique_ptr<TConfigDataUnit> image;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST(ConfigLoad, StoresAndSendsEachRecordInFileOrder) {
    Rig rig;
    rig.image->LoadConfigText(
        "!Mutes\n"
        "X0F ff \n"
        "/ a slash comment X41 00 00 00 00\n"
        "x41 0A bC 0d Ef\n"
        "X0e 05 \n"
        "X0f 00\n");
    EXPECT_EQ(rig.Writes(), (Strings{"0f:ff", "41:0a bc 0d ef", "0e:05", "0f:00"}));
    EXPECT_EQ(rig.Reg(0x41), "0a bc 0d ef");
    EXPECT_EQ(rig.Reg(0x0f), "00");
}

TEST(ConfigLoad, RecordSyntaxEdgeCases) {
    struct Case {
        const char* name;
        const char* content;
        int sub;
        const char* expected;
    };
    const Case cases[] = {
        {"record over several lines", "X41\n 01\n\n 02 0\n3   04", 0x41, "01 02 03 04"},
        {"separator dropped whatever it is", "X41:01020304", 0x41, "01 02 03 04"},
        {"no separator eats the first digit", "X4101020304", 0x41, "10 20 30 4" "0"},
        {"non-hex characters count 0", "X41 g1 -2 zz 0", 0x41, "01 02 00 00"},
        {"letters leave 0x30 and are consumed", "X41 01 Q 02 l", 0x41, "01 30 02 30"},
        {"letter as second digit", "X41 0T 11 22 33", 0x41, "30 11 22 33"},
        {"end of file: missing digit is 0, rest 0x30", "X41 12 5", 0x41, "12 50 30 30"},
        {"end right after the separator", "X41 ", 0x41, "00 30 30 30"},
        {"name with Mixer is a comment", "!Input Mixer x41\nX41 01 02 03 04", 0x41,
         "01 02 03 04"},
        {"lower-case record letter and digits", "x0e ab", 0x0e, "ab"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.image->LoadConfigText(c.content);
        EXPECT_EQ(rig.Reg(c.sub), c.expected) << c.name;
    }
}

TEST(ConfigLoad, RecordWhoseAddressTheEndOfFileCutsOffIsDropped) {
    struct Case {
        const char* content;
        bool channel;
        Strings writes;
    };
    // Before, "Mix" at the very end started a record for register 0x00, the clock control.
    const Case cases[] = {
        {"X0e 05\nMix", false, {"0e:05"}},
        {"X0e 05\r\nX", false, {"0e:05"}},
        {"X0e 05 x4", false, {"0e:05"}},
        {"X0e 05 X41", false, {"0e:05", "41:00 30 30 30"}},  // address complete: data rule
        {"T 00 00 00 07 Q", true, {"99:00 00 00 07"}},
        {"T 00 00 00 07 X0", true, {"99:00 00 00 07"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.channel)
            rig.image->LoadChannelText(c.content, 0);
        else
            rig.image->LoadConfigText(c.content);
        EXPECT_EQ(rig.Writes(), c.writes) << c.content;
    }
}

TEST(ConfigLoad, OnlyCrLfPairsBecomeLineFeeds) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb", "a\nb"},   {"\r\r\n", "\r\n"},   {"\r", "\r"},     {"x\r", "x\r"},
        {"\r\n\r\n", "\n\n"}, {"\n\r", "\n\r"},    {"", ""},         {"a\rb\r\n", "a\rb\n"},
    };
    for (const auto& [raw, expected] : cases) EXPECT_EQ(vqm::NormalizeLineEnds(raw), expected);
}

TEST(ConfigLoad, OnlyRegularFilesAreReadAndNothingWaits) {
    vqmtest::TempDir dir;
    const std::string fifo = dir.File("pipe.cfg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "a FIFO"},
        {"/dev/null", "a character device"},
        {dir.Path(), "a directory"},
        {dir.File("missing.cfg"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        const vqm::Result<std::string> read = vqm::ReadTextFile(c.file);
        EXPECT_FALSE(read) << c.file;
        EXPECT_EQ(read.code(), vqm::ErrorCode::Unreadable);
        EXPECT_EQ(read.value(), "");
        EXPECT_EQ(read.message(),
                  c.file + ": " + c.reason + (c.reason[0] == 'N' ? "" : ", not a file"));
    }
    Rig rig;
    EXPECT_FALSE(rig.image->LoadConfigFile(fifo));  // returns at once, sends nothing
    EXPECT_TRUE(rig.Writes().empty());
}

TEST(ConfigLoad, ShortRecordTakesItsBytesFromWhatFollows) {
    // The 'X' of the next record stands where a digit should: it is consumed (the byte
    // keeps 0x30), "42" becomes the last byte, and the X42 record is lost.
    Rig rig;
    rig.image->LoadConfigText("X41 01 02\nX42 05 06 07 08\n");
    EXPECT_EQ(rig.Reg(0x41), "01 02 30 42");
    EXPECT_EQ(rig.Reg(0x42), "00 00 00 00");

    // A name line in between: '!' 'M' read as 00, then 'i' and the 'x' of "Mixer" give
    // 0x30. The X42 record itself survives.
    Rig rig2;
    rig2.image->LoadConfigText("X41 01 02\n!Mixer two\nX42 05 06 07 08\n");
    EXPECT_EQ(rig2.Reg(0x41), "01 02 00 30");
    EXPECT_EQ(rig2.Reg(0x42), "05 06 07 08");
}

TEST(ConfigLoad, CommentsSkipAtMost254Characters) {
    Rig rig;
    std::string longComment = "!" + std::string(254, 'c') + "X0e 42 \n";
    rig.image->LoadConfigText(longComment);
    EXPECT_EQ(rig.Reg(0x0e), "42");

    Rig rig2;
    std::string exact = "!" + std::string(252, 'c') + "X\nX0e 43";  // LF within the limit
    rig2.image->LoadConfigText(exact);
    EXPECT_EQ(rig2.Reg(0x0e), "43");
}

TEST(ConfigLoad, RecordForUnknownSubaddressConsumesNoBytes) {
    Rig rig;
    rig.image->LoadConfigText("X77 41 X0e 11");
    // The 0x77 record reads no data; "41" and the rest are read as ordinary text, so
    // the X0e record still counts. The unknown one still sends (no data, subaddress 0).
    EXPECT_EQ(rig.Reg(0x0e), "11");
    EXPECT_EQ(rig.Writes(), (Strings{"00:", "0e:11"}));
}

TEST(ConfigLoad, ChannelRecordsAreIgnoredByTheConfigurationLoader) {
    Rig rig;
    rig.image->LoadConfigText("Q1 00 80 00 00\nT 01 02 03 04\n");
    EXPECT_TRUE(rig.Writes().empty());
}

TEST(ConfigLoad, UnreadableFileDoesNothing) {
    Rig rig;
    vqmtest::TempDir dir;
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"", "cannot read no file name"},
        {"/nonexistent/file.cfg", "cannot read /nonexistent/file.cfg: No such file or directory"},
        {dir.Path(), "cannot read " + dir.Path() + ": a directory, not a file"},
    };
    for (const auto& c : cases) {
        const vqm::Status loaded = rig.image->LoadConfigFile(c.file);
        EXPECT_EQ(loaded.code(), vqm::ErrorCode::Unreadable) << c.file;
        EXPECT_EQ(loaded.message(), c.message);
    }
    EXPECT_TRUE(rig.Writes().empty());
}

TEST(ConfigLoad, ReadsCrLfFilesFromDisk) {
    Rig rig;
    vqmtest::TempDir dir;
    vqmtest::WriteFile(dir.File("a.cfg"), "!Mixer one\r\nX41 01 02\r\n03 04 \r\n");
    EXPECT_TRUE(rig.image->LoadConfigFile(dir.File("a.cfg")));
    EXPECT_EQ(rig.Reg(0x41), "01 02 03 04");
}

TEST(ChannelLoad, BaseArithmeticIsModulo256) {
    struct Case {
        const char* record;
        int base;
        int sub;
    };
    const Case cases[] = {
        {"Q1", 0, 0x51},  {"q7", 0, 0x57},  {"Q1", 7, 0x58},   {"T", 0, 0x99},
        {"k", 0, 0x9a},   {"O", 0, 0x9b},   {"t", 5, 0x9e},    {"o", 5, 0xa0},
        {"Q1", 200, 0x19},  // 200 + 81 wraps past 0xFF
        // Only the low byte of any base counts, without overflow on the way.
        {"Q1", 256 + 200, 0x19}, {"O", 2147483647, 0x9a}, {"T", -2147483647 - 1, 0x99},
        {"K", -1, 0x99},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.image->LoadAddressMapText("#25 0x19 4\n");
        std::string content = std::string(c.record) + " 00 00 00 07\n";
        rig.image->LoadChannelText(content, c.base);
        auto w = rig.Writes();
        ASSERT_EQ(w.size(), 1u) << c.record << " base " << c.base;
        char sub[8];
        std::snprintf(sub, sizeof sub, "%02x:", c.sub);
        EXPECT_EQ(w[0].substr(0, 3), sub) << c.record << " base " << c.base;
        EXPECT_EQ(rig.image->GetRegister(c.sub)[3], 0x07);
    }
}

TEST(ChannelLoad, StoresEverythingBeforeSendingInFileOrder) {
    Rig rig;
    auto record = [](const char* head, const char* last) {
        std::string r = head;
        r += " ";
        for (int i = 0; i < 19; ++i) r += "00 ";
        return r + last + "\n";
    };
    // Q1 appears twice: the first pass stores both (the second wins), the second pass
    // sends Q1 twice, both times with the final bytes. X0e is sent in its place.
    std::string content = record("Q1", "01") + "X0e 09\n" + record("Q7", "07") +
                          record("Q1", "02");
    rig.image->LoadChannelText(content, 0);
    auto w = rig.Writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].substr(0, 3), "51:");
    EXPECT_EQ(w[0].substr(w[0].size() - 2), "02");
    EXPECT_EQ(w[1], "0e:09");
    EXPECT_EQ(w[2].substr(0, 3), "57:");
    EXPECT_EQ(w[3], w[0]);
}

TEST(ChannelLoad, QWithoutDigitReusesThePreviousRegisterOrIsSkipped) {
    Rig rig;
    rig.image->LoadChannelText("Qx 01 02 03 04\nT 0a 0b 0c 0d\nQ- 05 06 07 08\n", 0);
    // The first 'Q' has no register before it: skipped, its digits read as text.
    // The second reuses T's register (0x99).
    EXPECT_EQ(rig.Writes(), (Strings{"99:05 06 07 08", "99:05 06 07 08"}));
}

// ---------------------------------------------------------------------------------
// Writers

TEST(ConfigSave, WrittenFormAndExclusionList) {
    Rig rig;
    rig.image->SetRegister(0x0e, Bytes("05"));
    rig.image->SetRegister(0x41, Bytes("00 80 0a ff"));
    rig.image->SetRegister(0x00, Bytes("12 34"));
    std::string text = rig.image->SavedRegistersText();
    EXPECT_EQ(text.substr(0, text.find("!Mixer one")),
              "!Serial format\r\nX0e 05 \r\n!Mutes\r\nX0f 00 \r\n");
    EXPECT_NE(text.find("!Mixer one\r\nX41 00 80 0a ff \r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nXd9 00 00 00 00 \r\n"), std::string::npos);  // empty name line
    EXPECT_EQ(text.find("X00"), std::string::npos);
    EXPECT_EQ(text.find("Xf0"), std::string::npos);
}

TEST(ConfigSave, SavedRegisterBoundaries) {
    const std::pair<int, bool> cases[] = {
        {0x00, false}, {0x02, false}, {0x03, true},  {0x23, true},  {0x24, false},
        {0x3f, false}, {0x40, true},  {0xb1, true},  {0xb2, false}, {0xce, false},
        {0xcf, true},  {0xe0, true},  {0xe1, false}, {0xff, false},
    };
    for (auto [sub, saved] : cases) EXPECT_EQ(TConfigDataUnit::IsSavedRegister(sub), saved) << sub;
}

TEST(ConfigSave, RoundTripReproducesEverySavedRegister) {
    Rig rig;
    for (int s = 0; s < 256; ++s) {
        std::vector<uint8_t> b(20);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(s * 7 + i * 13);
        rig.image->SetRegister(s, b);
    }
    vqmtest::TempDir dir;
    ASSERT_TRUE(rig.image->SaveStateFile(dir.File("state.cfg")));
    Rig other;
    ASSERT_TRUE(other.image->LoadConfigFile(dir.File("state.cfg")));
    for (int s = 0; s < 256; ++s) {
        if (rig.image->GetRegisterSize(s) == 0) continue;
        if (TConfigDataUnit::IsSavedRegister(s))
            EXPECT_EQ(other.Reg(s), rig.Reg(s)) << s;
        else
            EXPECT_NE(other.Reg(s), rig.Reg(s)) << s;
    }
}

TEST(ConfigSave, OverwriteQuestionDecides) {
    Rig rig;
    vqmtest::TempDir dir;
    std::string file = dir.File("mine.cfg");
    vqmtest::WriteFile(file, "precious");
    std::vector<std::string> asked;
    auto no = [&](const std::string& f) { asked.push_back(f); return false; };
    auto yes = [&](const std::string& f) { asked.push_back(f); return true; };

    const vqm::Status declined = rig.image->SaveConfigFile(file, no);
    EXPECT_EQ(declined.code(), vqm::ErrorCode::Refused);
    EXPECT_EQ(declined.message(), file + ": not replaced");
    EXPECT_EQ(vqmtest::ReadFile(file), "precious");
    EXPECT_TRUE(rig.image->SaveConfigFile(file, yes));
    EXPECT_EQ(vqmtest::ReadFile(file), rig.image->SavedRegistersText());
    EXPECT_TRUE(rig.image->SaveConfigFile(dir.File("new.cfg"), no));  // no question for a new file
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(rig.image->SaveConfigFile("", yes));
}

TEST(ConfigSave, FailedWriteLeavesTheExistingFileIntact) {
    Rig rig;
    vqmtest::TempDir dir;
    std::string file = dir.File("mine.cfg");
    vqmtest::WriteFile(file, "precious");
    // Simulate a full disk: the process may write no more than 16 bytes to any file.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const vqm::Status written =
        rig.image->SaveConfigFile(file, [](const std::string&) { return true; });
    const vqm::Status stateWritten = rig.image->SaveStateFile(file);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(written.code(), vqm::ErrorCode::Unwritable);
    EXPECT_EQ(written.message().rfind(file + ": ", 0), 0u) << written.message();
    EXPECT_FALSE(stateWritten);
    EXPECT_EQ(vqmtest::ReadFile(file), "precious");
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
    // A directory that does not exist.
    EXPECT_FALSE(rig.image->SaveStateFile(dir.File("missing/x.cfg")));
}

TEST(ConfigSave, RegisterRangeHasNoExclusionAndClampsAReversedRange) {
    Rig rig;
    std::string all = rig.image->RegisterRangeText(0, 255);
    EXPECT_EQ(all.substr(0, 16), "!Clock\r\nX00 00 0");
    EXPECT_NE(all.find("Xf0 00 \r\n"), std::string::npos);
    EXPECT_EQ(rig.image->RegisterRangeText(0x42, 0x0e), "!Serial format\r\nX0e 00 \r\n");
    EXPECT_EQ(rig.image->RegisterRangeText(0x10, 0x40), "");  // slots without register

    vqmtest::TempDir dir;
    ASSERT_TRUE(rig.image->SaveRegisterRange(dir.File("dump.txt"), 0x0e, 0x0f, nullptr));
    EXPECT_EQ(vqmtest::ReadFile(dir.File("dump.txt")),
              "!Serial format\r\nX0e 00 \r\n!Mutes\r\nX0f 00 \r\n");
}

TEST(ConfigReader, YieldsRecordsWithoutTouchingAnImage) {
    std::string content = "!name\nX41 01 02 03 04\nX0e 7f\n";
    vqm::ConfigFileReader reader(content, [](int sub) { return sub == 0x41 ? 4u : 1u; }, false);
    vqm::ConfigRecord r;
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(r.subaddress, 0x41);
    EXPECT_EQ(r.byteCount, 4u);
    EXPECT_EQ(r.bytes[3], 0x04);
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(r.subaddress, 0x0e);
    EXPECT_EQ(r.bytes[0], 0x7f);
    EXPECT_FALSE(reader.Next(r));
}
