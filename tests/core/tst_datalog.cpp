// The data log of dropped writes: switching, the exact line bytes, and which link
// events reach it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "TestSupport.h"
#include "link/Datalog.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"

using vqm::TDataLog;
using vqmtest::ReadFile;

namespace {

constexpr uint8_t kDeviceAddress = 0x36;

void DroppedWrite(TDataLog& log, uint8_t sub) {
    log.LogEntry(vqm::kTextLogEntry, sub);
    log.LogEnd(' ');
}

TEST(DataLog, LineBytesAndNumbering) {
    vqmtest::TempDir dir;
    TDataLog log(dir.Path());
    ASSERT_EQ(log.ToggleLog(), "DataLog ON ");
    EXPECT_EQ(log.FilePath(), dir.File("DataLog.txt"));

    DroppedWrite(log, 0x0E);
    DroppedWrite(log, 0x00);
    DroppedWrite(log, 0xAB);
    DroppedWrite(log, 0xFF);

    // Each line is flushed as it ends, so the file is complete while the log is still on.
    EXPECT_EQ(ReadFile(log.FilePath()),
              "0 I2C Error for SubAddress = 0x0e  \r\n"
              "2 I2C Error for SubAddress = 0x00  \r\n"
              "4 I2C Error for SubAddress = 0xab  \r\n"
              "6 I2C Error for SubAddress = 0xff  \r\n");
}

TEST(DataLog, SwitchingOnAgainStartsANewFileCountingFromZero) {
    vqmtest::TempDir dir;
    TDataLog log(dir.Path());
    log.ToggleLog();
    DroppedWrite(log, 0x0E);
    DroppedWrite(log, 0x0F);
    EXPECT_EQ(log.ToggleLog(), "DataLog OFF");
    EXPECT_FALSE(log.IsOn());
    DroppedWrite(log, 0x40);  // while off: nowhere
    EXPECT_EQ(log.ToggleLog(), "DataLog ON ");
    DroppedWrite(log, 0x96);

    EXPECT_EQ(ReadFile(log.FilePath()), "0 I2C Error for SubAddress = 0x96  \r\n");
}

TEST(DataLog, ExistingFileIsEmptiedAndOffWritesNothing) {
    vqmtest::TempDir dir;
    vqmtest::WriteFile(dir.File("DataLog.txt"), "old content\r\n");
    {
        TDataLog log(dir.Path());
        DroppedWrite(log, 0x0E);
        EXPECT_EQ(ReadFile(dir.File("DataLog.txt")), "old content\r\n");
        log.ToggleLog();
        EXPECT_EQ(ReadFile(dir.File("DataLog.txt")), "");
        log.LogEntry(vqm::kTextLogEntry, 0x41);
    }
    // The object's end closes the file, with what was written so far.
    EXPECT_EQ(ReadFile(dir.File("DataLog.txt")), "0 I2C Error for SubAddress = 0x41 ");
}

TEST(DataLog, UncreatableFileGivesTheOpenErrorAndStaysOff) {
    vqmtest::TempDir dir;
    std::filesystem::create_directory(dir.File("blocked"));
    std::filesystem::create_directory(dir.File("blocked/DataLog.txt"));
    const std::string directories[] = {dir.File("missing/sub"), dir.File("blocked")};
    for (const std::string& where : directories) {
        SCOPED_TRACE(where);
        TDataLog log(where);
        EXPECT_EQ(log.ToggleLog(), "DataLog.txt open error");
        EXPECT_FALSE(log.IsOn());
        DroppedWrite(log, 0x0E);
        // Still off, so the next toggle tries to switch on again rather than off.
        EXPECT_EQ(log.ToggleLog(), "DataLog.txt open error");
        log.CloseLog();
    }
}

TEST(DataLog, RecoversAfterAFailedOpen) {
    vqmtest::TempDir dir;
    TDataLog log(dir.File("later"));
    ASSERT_EQ(log.ToggleLog(), "DataLog.txt open error");
    std::filesystem::create_directory(dir.File("later"));
    ASSERT_EQ(log.ToggleLog(), "DataLog ON ");
    DroppedWrite(log, 0x0E);
    EXPECT_EQ(ReadFile(log.FilePath()), "0 I2C Error for SubAddress = 0x0e  \r\n");
}

// Only writes dropped by a connected link in error are logged.
TEST(DataLogFromLink, OnlyDroppedWritesAreLogged) {
    struct Case {
        const char* name;
        int32_t connectionState;
        int failFrom;
        const char* expected;
    };
    const Case cases[] = {
        {"healthy link", vqm::kStateConnected, 0, ""},
        {"adapter absent", vqm::kStateNotConnected, 0, ""},
        // The failing write itself is reported, not logged; the next write and the read
        // are dropped, and only the write leaves a line.
        {"device not answering", vqm::kStateConnected, 1,
         "0 I2C Error for SubAddress = 0x0f  \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vqmtest::TempDir dir;
        TDataLog log(dir.Path());
        auto device = std::make_unique<vqm::SimulatedDevice>();
        device->SetConnectionState(c.connectionState);
        device->FailFromTransfer(c.failFrom);
        vqm::I2cLink link(std::move(device), &log);
        link.OpenLink();
        ASSERT_EQ(log.ToggleLog(), "DataLog ON ");

        const uint8_t data[1] = {0xFF};
        uint8_t buffer[1] = {};
        link.I2CWrite(kDeviceAddress, 0x0E, 1, data);
        link.I2CRead(kDeviceAddress, 0x0E, 1, buffer);
        link.I2CWrite(kDeviceAddress, 0x0F, 1, data);

        EXPECT_EQ(ReadFile(log.FilePath()), c.expected);
    }
}

TEST(DataLogFromLink, NoLogObjectIsFine) {
    auto device = std::make_unique<vqm::SimulatedDevice>();
    device->FailFromTransfer(1);
    vqm::I2cLink link(std::move(device), nullptr);
    link.OpenLink();
    const uint8_t data[1] = {0x01};
    link.I2CWrite(kDeviceAddress, 0x0E, 1, data);
    link.I2CWrite(kDeviceAddress, 0x0E, 1, data);
    EXPECT_FALSE(link.I2cOk());
}

}  // namespace
