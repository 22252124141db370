// The device operations the program and vqm7740ctl share, judged on the simulated device's
// trace: the order of the writes, where a failing bus stops a load, and what is left muted.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Volumeunit.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "ops/DeviceOperations.h"
#include "regimage/Configdataunit.h"

using vqmtest::DeviceRig;

namespace {

// Serial format, a volume and the file's own channel mutes in the middle.
const std::string kWithMutes = "X0E 05\r\nX0F 81\r\nXD1 00 00 00 48\r\n";
const std::string kWithoutMutes = "X0E 05\r\nXD1 00 00 00 48\r\n";
// Q1 of the channel at the base, and the channel mutes.
const std::string kChannelFile =
    "Q1 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n"
    "X0F 02\r\n";

TEST(MuteAll, MutesAndUnmutesEveryChannelThroughTheMuteRegister) {
    DeviceRig rig;
    vqm::MuteAllChannels(*rig.image);
    vqm::UnmuteAllChannels(*rig.image);
    EXPECT_EQ(rig.Writes(), (std::vector<std::string>{"0f:ff", "0f:00"}));
    EXPECT_EQ(rig.Stored(vqm::kChannelMuteSubaddress), "00");
}

struct LoadCase {
    const char* name;
    std::string content;
    vqm::LoadPlacement placement;
    bool muted;
    std::vector<std::string> writes;
    std::vector<int> sent;
};

class MutedLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(MutedLoad, SendsTheMuteFirstAndTheFilesMutesLast) {
    const LoadCase& c = GetParam();
    DeviceRig rig;
    vqm::LoadRules rules;
    rules.muted = c.muted;
    rules.stopAtFailure = true;
    bool routingShownWhileMuted = false;
    rules.beforeUnmute = [&] {
        routingShownWhileMuted = rig.device->Register(vqm::kChannelMuteSubaddress).at(0) == 0xFF;
    };
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadConfiguration(*rig.image, c.content, c.placement, rules);
    const vqm::LoadOutcome& outcome = loaded.value();
    EXPECT_TRUE(loaded) << loaded.message();
    EXPECT_FALSE(outcome.leftMuted);
    EXPECT_EQ(rig.Writes(), c.writes);
    EXPECT_EQ(outcome.sent, c.sent);
    EXPECT_EQ(loaded.writes(), c.writes.size());
    EXPECT_EQ(routingShownWhileMuted, c.muted);
    EXPECT_EQ(vqm::LeftMutedText(*rig.image, outcome), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MutedLoad,
    ::testing::Values(LoadCase{"FileMutesInPlaceOfTheUnmute",
                               kWithMutes,
                               {},
                               true,
                               {"0f:ff", "0e:05", "d1:00 00 00 48", "0f:81"},
                               {0x0E, 0xD1, 0x0F}},
                      LoadCase{"NoFileMutesEndsWithTheUnmute",
                               kWithoutMutes,
                               {},
                               true,
                               {"0f:ff", "0e:05", "d1:00 00 00 48", "0f:00"},
                               {0x0E, 0xD1}},
                      LoadCase{"StraightLoadKeepsTheFilesOrder",
                               kWithMutes,
                               {},
                               false,
                               {"0e:05", "0f:81", "d1:00 00 00 48"},
                               {0x0E, 0x0F, 0xD1}},
                      LoadCase{"ChannelFileAtItsBase",
                               kChannelFile,
                               {true, 7},
                               true,
                               {"0f:ff",
                                "58:00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                                "0f:02"},
                               {0x58, 0x0F}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Transfer n of the load fails (the mute is transfer 1): what was sent and what is left.
struct FailureCase {
    const char* name;
    int failingTransfer;
    std::vector<int> sent;
    int failedAt;
    bool leftMuted;
    const char* unmute;  // what the caller offers to end the mute
};

class FailingLoad : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailingLoad, StopsAtTheFailureAndSaysWhetherTheChannelsStayMuted) {
    const FailureCase& c = GetParam();
    DeviceRig rig;
    rig.device->FailFromTransfer(rig.device->TransferCount() + c.failingTransfer);
    vqm::LoadRules rules;
    rules.stopAtFailure = true;
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadConfiguration(*rig.image, kWithMutes, {}, rules);
    const vqm::LoadOutcome& outcome = loaded.value();
    EXPECT_EQ(loaded.code(), vqm::ErrorCode::DeviceFailed);
    const std::string left = c.leftMuted ? "; every channel is left muted (0x0f = ff)" : "";
    EXPECT_EQ(loaded.message(), "the device did not take the write of 0x" +
                                    vqmtest::Hex({static_cast<uint8_t>(c.failedAt)}) + left);
    EXPECT_EQ(outcome.failedSubaddress, c.failedAt);
    EXPECT_EQ(outcome.sent, c.sent);
    EXPECT_EQ(loaded.writes(), static_cast<size_t>(c.failingTransfer));
    EXPECT_EQ(outcome.leftMuted, c.leftMuted);
    EXPECT_EQ(vqm::LeftMutedText(*rig.image, outcome),
              c.leftMuted ? "every channel is left muted (0x0f = ff)" : "");
    EXPECT_EQ(vqmtest::Hex(vqm::UnmuteBytes(*rig.image, outcome)), c.unmute);
    // Nothing after the failure was tried.
    EXPECT_EQ(rig.Writes().size(), static_cast<size_t>(c.failingTransfer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingLoad,
    ::testing::Values(
        // The mute itself did not go through: whatever played plays on.
        FailureCase{"AtTheMute", 1, {}, 0x0F, false, "00"},
        // Past the mute, the way out is the file's own mutes, not a plain unmute.
        FailureCase{"AfterTheMute", 3, {0x0E}, 0xD1, true, "81"},
        FailureCase{"AtTheFilesMutes", 4, {0x0E, 0xD1}, 0x0F, true, "81"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(LoadConfigurationFile, MutesBeforeReadingAndUnmutesWhenTheFileCannotBeRead) {
    DeviceRig rig;
    vqmtest::TempDir dir;
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadConfigurationFile(*rig.image, dir.File("missing.cfg"), {}, vqm::LoadRules{});
    EXPECT_EQ(loaded.code(), vqm::ErrorCode::Unreadable);
    EXPECT_EQ(loaded.message(),
              "cannot read " + dir.File("missing.cfg") + ": No such file or directory");
    EXPECT_EQ(loaded.writes(), 2u);
    EXPECT_TRUE(loaded->sent.empty());
    EXPECT_EQ(rig.Writes(), (std::vector<std::string>{"0f:ff", "0f:00"}));
}

// The program's way: the link reports the failure and sends nothing more, while the image
// still takes the whole file, so the panels show what the file holds.
TEST(LoadConfigurationFile, LeavesTheFailureToTheLinkWhenNotStopping) {
    DeviceRig rig;
    vqmtest::TempDir dir;
    vqmtest::WriteFile(dir.File("a.cfg"), kWithMutes);
    rig.device->FailFromTransfer(rig.device->TransferCount() + 2);
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadConfigurationFile(*rig.image, dir.File("a.cfg"), {}, vqm::LoadRules{});
    EXPECT_TRUE(loaded);
    EXPECT_EQ(loaded.writes(), 4u);
    EXPECT_EQ(rig.Writes(), (std::vector<std::string>{"0f:ff", "0e:05"}));
    EXPECT_EQ(rig.Stored(0xD1), "00 00 00 48");
    EXPECT_EQ(rig.Stored(vqm::kChannelMuteSubaddress), "81");
    EXPECT_FALSE(rig.observer.status.empty());
}

// Verify reads what the file names and lists what the chip holds otherwise; a read the
// device does not answer ends it, the differences found before it kept.
TEST(VerifyRegisters, ListsTheDifferencesUpToTheFirstUnansweredRead) {
    DeviceRig rig;
    rig.device->SetRegisterBytes(0x0E, {0x05});
    rig.device->SetRegisterBytes(0x0F, {0x03});
    rig.device->SetRegisterBytes(0xD1, {0x00, 0x00, 0x00, 0x10});
    const vqm::RegisterContents expected = vqm::LoadedRegisters(kWithMutes, *rig.image);

    const vqm::Result<vqm::VerifyOutcome> verified = vqm::VerifyRegisters(*rig.image, expected);
    const vqm::VerifyOutcome& all = verified.value();
    EXPECT_TRUE(verified);
    EXPECT_EQ(all.compared, 3u);
    ASSERT_EQ(all.differences.size(), 2u);
    EXPECT_EQ(all.differences[0].subaddress, 0x0F);
    EXPECT_EQ(vqmtest::Hex(all.differences[0].first), "81");
    EXPECT_EQ(vqmtest::Hex(all.differences[0].second), "03");
    EXPECT_EQ(all.differences[1].subaddress, 0xD1);
    EXPECT_TRUE(rig.Writes().empty());

    rig.device->FailFromTransfer(rig.device->TransferCount() + 3);
    const vqm::Result<vqm::VerifyOutcome> stopped = vqm::VerifyRegisters(*rig.image, expected);
    const vqm::VerifyOutcome& cut = stopped.value();
    EXPECT_EQ(stopped.code(), vqm::ErrorCode::DeviceFailed);
    EXPECT_EQ(stopped.message(), "the device did not answer the read of 0xd1");
    EXPECT_EQ(cut.failedSubaddress, 0xD1);
    EXPECT_EQ(cut.compared, 2u);
    ASSERT_EQ(cut.differences.size(), 1u);
    EXPECT_EQ(cut.differences[0].subaddress, 0x0F);
}

// Every road that reads the chip (a range read, a list of registers, verify, the rate
// read of the Fs poll and of the refreshes) leaves the image as it was when the read
// fails, however it fails: the adapter's zeros are not the chip's bytes, and nothing is
// reported as found on the chip.
struct FailedReadCase {
    const char* road;
    std::function<void(vqm::TConfigDataUnit&, const vqm::I2cLink&)> read;
};
struct FailureKind {
    const char* name;
    std::function<void(vqm::SimulatedDevice&)> inject;
};

TEST(FailedRead, LeavesTheImageAsItWasOnEveryReadRoad) {
    const FailedReadCase roads[] = {
        {"range",
         [](vqm::TConfigDataUnit& image, const vqm::I2cLink&) { image.ReadRegisters(0x00, 0x0E); }},
        {"list",
         [](vqm::TConfigDataUnit& image, const vqm::I2cLink&) {
             image.ReadRegisterList({0x0E, 0x00});
         }},
        {"verify",
         [](vqm::TConfigDataUnit& image, const vqm::I2cLink&) {
             EXPECT_FALSE(vqm::VerifyRegisters(image, {{0x0E, {0x05}}, {0x00, {0x00}}}));
         }},
        {"rate",
         [](vqm::TConfigDataUnit& image, const vqm::I2cLink& link) {
             vqm::TDataClocks clocks(image, &link);
             EXPECT_EQ(clocks.GetSampleRateText(), "176.4k");
         }},
    };
    const FailureKind failures[] = {
        {"no acknowledge",
         [](vqm::SimulatedDevice& d) { d.FailFromTransfer(d.TransferCount() + 1); }},
        {"failed call", [](vqm::SimulatedDevice& d) { d.SetFailHResult(true); }},
        {"another address", [](vqm::SimulatedDevice& d) { d.SetDeviceAddress7(0x2A); }},
    };
    for (const FailedReadCase& road : roads) {
        for (const FailureKind& failure : failures) {
            SCOPED_TRACE(std::string(road.road) + ", " + failure.name);
            DeviceRig rig;
            rig.device->SetClockCodes(6, 4);
            rig.device->SetRegisterBytes(0x0E, {0x07});
            rig.image->ReadRegisterList({0x00, 0x0E});
            ASSERT_EQ(rig.Stored(0x0E), "07");
            const vqm::TConfigDataUnit::Contents before = rig.image->SnapshotContents();
            int reported = 0;
            rig.image->AddChangeObserver([&reported](const vqm::RegisterChange&) { ++reported; });
            failure.inject(*rig.device);
            road.read(*rig.image, *rig.link);
            EXPECT_FALSE(rig.link->I2cOk());
            EXPECT_TRUE(rig.image->SnapshotContents() == before);
            EXPECT_EQ(reported, 0);
            EXPECT_TRUE(rig.Writes().empty());
        }
    }
}

}  // namespace
