// Export for firmware: the writes of a configuration in three forms, each read back the
// way its consumer reads it (a compiler, a shell with i2ctransfer, a JSON reader) and
// compared with what loading the configuration sends to the chip.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "TestSupport.h"
#include "blocks/Volumeunit.h"
#include "link/SimulatedDevice.h"
#include "link/TransferRing.h"
#include "ops/DeviceOperations.h"
#include "ops/FirmwareExport.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"

using vqmtest::DeviceRig;

namespace {

const std::string kDefaults = std::string(VQM_DATA_DIR) + "/VQM7740Init.cfg";

std::string Line(uint8_t sub, const std::vector<uint8_t>& bytes) {
    return vqmtest::Hex({sub}) + ":" + vqmtest::Hex(bytes);
}

std::vector<std::string> Lines(const vqm::WriteSequence& seq) {
    std::vector<std::string> out;
    for (const vqm::FirmwareWrite& w : seq.writes) out.push_back(Line(w.subaddress, w.bytes));
    return out;
}

// What the program's configuration load sends: the mute, every record but the channel
// mutes, then the file's channel mutes or, without them, the unmute.
std::vector<std::string> LoadWrites(DeviceRig& rig, const std::string& file) {
    rig.device->ClearTrace();
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadConfigurationFile(*rig.image, file, vqm::LoadPlacement{}, vqm::LoadRules{});
    EXPECT_TRUE(loaded) << loaded.message();
    return rig.Writes();
}

std::string RunCommand(const std::string& command, int& exitCode) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        exitCode = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(FirmwareExport, FileExportIsWhatLoadingTheFileSends) {
    DeviceRig rig;
    const vqm::WriteSequence seq =
        vqm::ConfigFileWrites(*rig.image, vqmtest::ReadFile(kDefaults), "VQM7740Init.cfg");
    const std::vector<std::string> sent = LoadWrites(rig, kDefaults);
    ASSERT_GT(sent.size(), 100u);
    EXPECT_EQ(Lines(seq), sent);
    EXPECT_EQ(seq.writes.front().note.empty(), false);
    EXPECT_EQ(seq.writes.front().name, "Channel mutes (bit k-1 mutes channel k)");
    for (const vqm::FirmwareWrite& w : seq.writes) EXPECT_EQ(w.addr7, 0x1B);
}

TEST(FirmwareExport, ImageExportHasTheRegistersAndOrderOfASave) {
    DeviceRig rig(std::string(), true);
    const vqm::WriteSequence seq = vqm::ConfigurationWrites(*rig.image, "image");
    // A saved configuration, loaded, sends the same.
    vqmtest::TempDir dir;
    ASSERT_TRUE(rig.image->SaveStateFile(dir.File("saved.cfg")));
    EXPECT_EQ(Lines(seq), LoadWrites(rig, dir.File("saved.cfg")));
    for (size_t i = 1; i + 1 < seq.writes.size(); ++i) {
        EXPECT_TRUE(vqm::TConfigDataUnit::IsSavedRegister(seq.writes[i].subaddress));
        if (i > 1) {
            EXPECT_LT(seq.writes[i - 1].subaddress, seq.writes[i].subaddress);
        }
    }
}

TEST(FirmwareExport, RecordsWithoutARegisterSendNothing) {
    DeviceRig rig("#0 0e 1 !Format\n#1 0f 1 !Mutes\n");
    // 0x30 has no register in this map: a load would send an empty write to 0x00 for it.
    const vqm::WriteSequence seq =
        vqm::ConfigFileWrites(*rig.image, "!a\r\nX0e 05\r\nX30 11 22\r\nX0f 03\r\n", "t.cfg");
    EXPECT_EQ(Lines(seq), (std::vector<std::string>{"0f:ff", "0e:05", "0f:03"}));
}

// The file's channel mutes come last, in the unmute's place, so the firmware (and the
// load) ends with the channels muted as the file says, and nothing plays in between.
TEST(FirmwareExport, TheFilesOwnMutesComeLast) {
    struct Case {
        const char* file;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {"X0f 82\r\nXd9 00 00 00 48\r\n", {"0f:ff", "d9:00 00 00 48", "0f:82"}},
        {"X0f 01\r\nXd9 00 00 00 48\r\nX0f 03\r\n", {"0f:ff", "d9:00 00 00 48", "0f:03"}},
        {"Xd9 00 00 00 48\r\n", {"0f:ff", "d9:00 00 00 48", "0f:00"}},
    };
    for (const Case& c : cases) {
        DeviceRig rig;
        vqmtest::TempDir dir;
        vqmtest::WriteFile(dir.File("m.cfg"), c.file);
        const vqm::WriteSequence seq = vqm::ConfigFileWrites(*rig.image, c.file, "m.cfg");
        EXPECT_EQ(Lines(seq), c.writes) << c.file;
        EXPECT_FALSE(seq.writes.back().note.empty());
        EXPECT_EQ(Lines(seq), LoadWrites(rig, dir.File("m.cfg"))) << c.file;
        EXPECT_EQ(rig.device->Register(0x0F).at(0), std::stoi(c.writes.back().substr(3), nullptr, 16));
    }
    // The image's own configuration ends with the mutes it holds.
    DeviceRig rig;
    rig.image->SetRegister(vqm::kChannelMuteSubaddress, std::vector<uint8_t>{0x24});
    const vqm::WriteSequence image = vqm::ConfigurationWrites(*rig.image, "image");
    EXPECT_EQ(image.writes.front().subaddress, vqm::kChannelMuteSubaddress);
    EXPECT_EQ(image.writes.back().subaddress, vqm::kChannelMuteSubaddress);
    EXPECT_EQ(image.writes.back().bytes.at(0), 0x24);
    for (size_t i = 1; i + 1 < image.writes.size(); ++i)
        EXPECT_NE(image.writes[i].subaddress, vqm::kChannelMuteSubaddress);
}

TEST(FirmwareExport, ReplayTakesTheSuccessfulWritesInOrder) {
    DeviceRig rig;
    vqm::TransferRing ring(10);
    auto add = [&](vqm::TransferRecord::Kind kind, uint8_t sub, std::vector<uint8_t> bytes,
                   int32_t status) {
        vqm::TransferRecord& r = ring.Append();
        r.kind = kind;
        r.addr7 = 0x1B;
        r.subaddress = sub;
        r.count = static_cast<int32_t>(bytes.size());
        r.storedBytes = static_cast<uint8_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
        r.status = status;
    };
    add(vqm::TransferRecord::Kind::ResetPulse, 0, {}, 0);
    add(vqm::TransferRecord::Kind::Write, 0xD9, {0, 0, 0, 0x48}, 0);
    add(vqm::TransferRecord::Kind::Read, 0xD9, {0, 0, 0, 0x48}, 0);
    add(vqm::TransferRecord::Kind::Write, 0x0F, {0x04}, 1);
    add(vqm::TransferRecord::Kind::Write, 0x0F, {0x04}, 6);
    std::vector<vqm::TransferRecord> records;
    for (uint64_t s = ring.FirstSequence(); s < ring.EndSequence(); ++s) records.push_back(ring.At(s));
    size_t leftOut = 9;
    const vqm::WriteSequence seq = vqm::RecordedWrites(records, *rig.image, "monitor", leftOut);
    EXPECT_EQ(Lines(seq), (std::vector<std::string>{"d9:00 00 00 48", "0f:04"}));
    EXPECT_EQ(leftOut, 1u);
    EXPECT_EQ(seq.writes[0].name, vqm::DisplayRegisterName(rig.image->GetRegisterName(0xD9)));
}

// The C header, compiled as C99 and as C++ (see CMakeLists.txt) from the shipped defaults
// file and run: each program prints the table it was compiled with.
TEST(FirmwareExport, CompiledHeaderHoldsTheWritesOfTheLoad) {
    DeviceRig rig;
    const std::vector<std::string> sent = LoadWrites(rig, kDefaults);
    for (const char* program : {VQM_HEADER_C_PROGRAM, VQM_HEADER_CXX_PROGRAM}) {
        SCOPED_TRACE(program);
        int code = -1;
        std::vector<std::string> lines = SplitLines(RunCommand(program, code));
        ASSERT_EQ(code, 0);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "address 1b");
        lines.erase(lines.begin());
        EXPECT_EQ(lines, sent);
    }
}

// The script runs under sh with a stand-in i2ctransfer that logs its arguments.
class ScriptExport : public ::testing::Test {
protected:
    void SetUp() override {
        vqmtest::WriteFile(dir.File("i2ctransfer"),
                           "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\n"
                           "[ -z \"$FAIL_ON\" ] || ! echo \"$@\" | grep -q \"$FAIL_ON\"\n");
        std::filesystem::permissions(dir.File("i2ctransfer"), std::filesystem::perms::owner_all);
    }

    int RunScript(const std::string& args, const std::string& env = std::string()) {
        int code = -1;
        RunCommand(env + " PATH=\"" + dir.Path() + ":$PATH\" sh " + dir.File("config.sh") + " " + args +
                " 2>/dev/null",
            code);
        return code;
    }

    // Each call "-y BUS wN@0xAA 0xSS 0xBB ..." back to "ss:bb ..." after checking its form.
    std::vector<std::string> Calls(const std::string& bus) {
        std::vector<std::string> out;
        for (const std::string& call : SplitLines(vqmtest::ReadFile(dir.File("calls")))) {
            std::istringstream in(call);
            std::string y, b, desc, word;
            in >> y >> b >> desc;
            EXPECT_EQ(y, "-y");
            EXPECT_EQ(b, bus);
            std::vector<uint8_t> bytes;
            while (in >> word) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
            EXPECT_EQ(desc, "w" + std::to_string(bytes.size()) + "@0x1b");
            if (bytes.empty()) continue;
            out.push_back(Line(bytes[0], std::vector<uint8_t>(bytes.begin() + 1, bytes.end())));
        }
        return out;
    }

    vqmtest::TempDir dir;
};

TEST_F(ScriptExport, RunsTheWritesOfTheLoadOnTheBusGiven) {
    DeviceRig rig;
    const vqm::WriteSequence seq =
        vqm::ConfigFileWrites(*rig.image, vqmtest::ReadFile(kDefaults), "VQM7740Init.cfg");
    ASSERT_TRUE(vqm::WriteExportFile(dir.File("config.sh"), seq,
                                     vqm::ExportFormat::I2cTransferScript));
    EXPECT_EQ(RunScript("3"), 0);
    EXPECT_EQ(Calls("3"), LoadWrites(rig, kDefaults));
    EXPECT_NE(std::filesystem::status(dir.File("config.sh")).permissions() &
                  std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
}

TEST_F(ScriptExport, RefusesABadBusAndStopsAtTheFirstFailure) {
    DeviceRig rig;
    const vqm::WriteSequence seq = vqm::ConfigFileWrites(
        *rig.image, "X0e 05\r\nXd9 00 00 00 48\r\nX0f 01\r\n", "t.cfg");
    ASSERT_TRUE(vqm::WriteExportFile(dir.File("config.sh"), seq,
                                     vqm::ExportFormat::I2cTransferScript));
    // Shell words as typed: none, a name, one word with a separator, one with a blank, two.
    for (const char* bad : {"", "x", "'1;true'", "'3 4'", "1 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunScript(bad), 2);
        EXPECT_FALSE(vqmtest::FileExists(dir.File("calls")));
    }
    EXPECT_NE(RunScript("1", "FAIL_ON=0xd9"), 0);
    // The mute went out, the failing write was tried, nothing after it.
    EXPECT_EQ(Calls("1"), (std::vector<std::string>{"0f:ff", "0e:05", "d9:00 00 00 48"}));
}

// A failing write is named with its register, and a stop between the mute and the end
// says the channels are muted and how to give them back (the configuration's own mutes).
TEST_F(ScriptExport, AFailureNamesTheRegisterAndTheMutedChannels) {
    DeviceRig rig;
    const vqm::WriteSequence seq =
        vqm::ConfigFileWrites(*rig.image, "X0e 05\r\nXd9 00 00 00 48\r\nX0f 01\r\n", "t.cfg");
    ASSERT_TRUE(
        vqm::WriteExportFile(dir.File("config.sh"), seq, vqm::ExportFormat::I2cTransferScript));
    auto stderrOf = [this](const std::string& failOn, int& code) {
        return RunCommand("FAIL_ON=" + failOn + " PATH=\"" + dir.Path() + ":$PATH\" sh " +
                              dir.File("config.sh") + " 4 2>&1 >/dev/null",
                          code);
    };
    int code = 0;
    const std::string midway = stderrOf("0xd9", code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(midway.find("the write to 0xd9 (Master volume) failed on bus 4"), std::string::npos)
        << midway;
    EXPECT_NE(midway.find("every channel is left muted (0x0f = ff): run the script again, or "
                          "unmute with: i2ctransfer -y 4 w2@0x1b 0x0f 0x01"),
              std::string::npos)
        << midway;
    // The mute itself failing leaves nothing muted by the script.
    std::filesystem::remove(dir.File("calls"));
    const std::string first = stderrOf("0xff", code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(first.find("the write to 0x0f (Channel mutes"), std::string::npos) << first;
    EXPECT_EQ(first.find("left muted"), std::string::npos) << first;
}

TEST(FirmwareExport, JsonReadsBackToTheSameWrites) {
    DeviceRig rig(std::string(), true);
    const vqm::WriteSequence seq = vqm::ConfigurationWrites(*rig.image, "image");
    const nlohmann::json list =
        nlohmann::json::parse(vqm::RenderWrites(seq, vqm::ExportFormat::Json));
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), seq.writes.size());
    std::vector<std::string> back;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string sub = list[i]["subaddress"];
        EXPECT_EQ(list[i]["name"], seq.writes[i].name);
        back.push_back(sub.substr(2) + ":" + list[i]["bytes"].get<std::string>());
    }
    EXPECT_EQ(back, Lines(seq));
}

TEST(FirmwareExport, NamesAndSourcesCannotBreakTheirFiles) {
    vqm::WriteSequence seq;
    seq.source = "evil */ name\nline";
    vqm::FirmwareWrite w;
    w.addr7 = 0x1B;
    w.subaddress = 0x0E;
    w.name = "Format */ #define X\n\"quoted\" \xff";
    w.bytes = {0x05};
    seq.writes.push_back(w);
    const std::string header = vqm::RenderWrites(seq, vqm::ExportFormat::CHeader);
    EXPECT_EQ(header.find("*/ #define"), std::string::npos);
    EXPECT_EQ(header.find("evil */"), std::string::npos);
    const std::string script = vqm::RenderWrites(seq, vqm::ExportFormat::I2cTransferScript);
    EXPECT_EQ(script.find("\nline"), std::string::npos);
    EXPECT_EQ(script.find("\n#define"), std::string::npos);
    EXPECT_NO_THROW({
        const nlohmann::json parsed = nlohmann::json::parse(vqm::RenderWrites(seq, vqm::ExportFormat::Json));
        EXPECT_FALSE(parsed.is_discarded());
    });
}

TEST(FirmwareExport, FormatNames) {
    struct Case {
        const char* text;
        bool ok;
        vqm::ExportFormat format;
    };
    const Case cases[] = {{"c", true, vqm::ExportFormat::CHeader},
                          {"header", true, vqm::ExportFormat::CHeader},
                          {"i2ctransfer", true, vqm::ExportFormat::I2cTransferScript},
                          {"json", true, vqm::ExportFormat::Json},
                          {"JSON", false, vqm::ExportFormat::Json},
                          {"", false, vqm::ExportFormat::Json}};
    for (const Case& c : cases) {
        vqm::ExportFormat f = vqm::ExportFormat::Json;
        EXPECT_EQ(vqm::ParseExportFormat(c.text, f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f, c.format) << c.text;
        }
    }
    EXPECT_EQ(vqm::DisplayRegisterName("! Master volume  "), "Master volume");
}

}  // namespace
