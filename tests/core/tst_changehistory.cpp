// The observable change path of the register image, undo/redo history and A/B snapshots,
// over the simulated device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "ops/ChangeHistory.h"
#include "regimage/Configdataunit.h"

using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

const char* kMap =
    "#15 0x0f 1 !Channel mutes\n"
    "#65 0x41 4 !Ch1 volume\n"
    "#66 0x42 4 !Ch2 volume\n"
    "#81 0x51 8 !Ch1 BQ1\n";

const std::vector<int> kSubs = {0x0f, 0x41, 0x42, 0x51};

struct Rig : vqmtest::DeviceRig {
    Rig() : DeviceRig(kMap) {
        image->ReadRegisterList(kSubs);
        device->ClearTrace();
    }
    // Stores and sends, as a panel does.
    void Set(int sub, const std::string& hex) {
        image->SetRegister(sub, Bytes(hex));
        image->SendRegister(sub);
    }
    // The device's register as far as this map's size reaches.
    std::string OnDevice(int sub) const {
        std::vector<uint8_t> bytes = device->Register(static_cast<uint8_t>(sub));
        bytes.resize(image->GetRegisterSize(sub));
        return Hex(bytes);
    }
    std::vector<std::string> DeviceState() const {
        std::vector<std::string> out;
        for (int sub : kSubs) out.push_back(OnDevice(sub));
        return out;
    }
    int64_t now = 0;
};

}  // namespace

TEST(ChangePath, ReportsBeforeAfterAndTheOutermostCause) {
    Rig rig;
    std::vector<vqm::RegisterChange> seen;
    const int id = rig.image->AddChangeObserver([&](const vqm::RegisterChange& c) { seen.push_back(c); });
    const std::string initial = rig.OnDevice(0x41);
    rig.Set(0x41, "00 40 00 00");
    {
        vqm::TConfigDataUnit::CauseScope load(*rig.image, {vqm::ChangeKind::FileLoad, "load X.CFG"});
        vqm::TConfigDataUnit::CauseScope inner(*rig.image, {vqm::ChangeKind::Control, "inner"});
        rig.Set(0x42, "00 20 00 00");
        rig.Set(0x41, "00 10 00 00");
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].subaddress, 0x41);
    EXPECT_EQ(Hex(seen[0].before), initial);
    EXPECT_EQ(Hex(seen[0].after), "00 40 00 00");
    EXPECT_EQ(seen[0].cause.kind, vqm::ChangeKind::Control);
    EXPECT_EQ(seen[0].cause.label, "Ch1 volume");  // the register's name by default
    EXPECT_EQ(seen[1].cause.label, "load X.CFG");
    EXPECT_EQ(seen[1].scope, seen[2].scope);
    EXPECT_NE(seen[0].scope, seen[1].scope);
    EXPECT_EQ(Hex(seen[2].before), "00 40 00 00");

    // A write the device did not take is no change; the next one starts from what the
    // device really holds.
    rig.device->FailFromTransfer(rig.device->TransferCount() + 1);
    rig.Set(0x41, "00 11 00 00");
    EXPECT_EQ(seen.size(), 3u);
    rig.image->RemoveChangeObserver(id);
    EXPECT_EQ(Hex(rig.image->DeviceBytes(0x41)), "00 10 00 00");
}

// A read that finds other bytes than the program knew is a change of what the device
// holds (views follow it) but nothing that was sent: no undo step, whatever scope is open.
TEST(ChangePath, AReadThatFindsOtherBytesIsReportedButNotUndoable) {
    Rig rig;
    vqm::TChangeHistory history(*rig.image, [&rig] { return rig.now; });
    std::vector<vqm::RegisterChange> seen;
    const int id =
        rig.image->AddChangeObserver([&](const vqm::RegisterChange& c) { seen.push_back(c); });
    const std::string known = rig.OnDevice(0x41);
    rig.image->ReadRegisterList(kSubs);  // nothing new on the device
    EXPECT_TRUE(seen.empty());
    rig.device->SetRegisterBytes(0x41, Bytes("00 22 00 00"));
    {
        vqm::TConfigDataUnit::CauseScope scope(*rig.image,
                                               {vqm::ChangeKind::FileLoad, "load X.CFG"});
        rig.image->ReadRegisterList(kSubs);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].subaddress, 0x41);
    EXPECT_EQ(seen[0].cause.kind, vqm::ChangeKind::DeviceRead);
    EXPECT_EQ(Hex(seen[0].before), known);
    EXPECT_EQ(Hex(seen[0].after), "00 22 00 00");
    rig.image->StoreDeviceRead(0x42, Bytes("00 33 00 00"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].cause.kind, vqm::ChangeKind::DeviceRead);
    EXPECT_FALSE(history.CanUndo());
    rig.image->RemoveChangeObserver(id);
}

// While read-only, the image takes what is read and refuses what anyone stores or sends,
// however it is asked: one send, a store and send, a whole load, nested scopes. Each
// refusal is counted; none reaches the device, the image or the history.
TEST(ChangePath, ReadOnlyRefusesEveryStoreAndSendButTakesReads) {
    Rig rig;
    vqm::TChangeHistory history(*rig.image, [&rig] { return rig.now; });
    std::vector<vqm::RegisterChange> seen;
    const int id =
        rig.image->AddChangeObserver([&](const vqm::RegisterChange& c) { seen.push_back(c); });
    const std::string known = rig.Stored(0x41);
    rig.device->SetRegisterBytes(0x42, Bytes("00 22 00 00"));
    {
        vqm::TConfigDataUnit::ReadOnlyScope outer(*rig.image);
        {
            vqm::TConfigDataUnit::ReadOnlyScope inner(*rig.image);
            rig.Set(0x41, "00 40 00 00");
        }
        EXPECT_TRUE(rig.image->ReadOnly());
        rig.image->SendRegister(0x0f);
        rig.image->LoadConfigText("X41 00 41 00 00\r\nX0f 01\r\n");
        EXPECT_EQ(rig.image->SetRegister(0x41, Bytes("00 41 00 00")), 0u);
        // Storing the bytes the register holds changes nothing and is no attempt.
        EXPECT_EQ(rig.image->SetRegister(0x41, Bytes(known)), 4u);
        rig.image->ReadRegisterList({0x42});
    }
    EXPECT_FALSE(rig.image->ReadOnly());
    EXPECT_TRUE(rig.Writes().empty());
    EXPECT_EQ(rig.Stored(0x41), known);
    EXPECT_EQ(rig.Stored(0x42), "00 22 00 00");
    // 1 store + 1 send, 1 send, 2 stores + 2 sends of the load, 1 store.
    EXPECT_EQ(rig.image->RefusedWrites(), 8u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].cause.kind, vqm::ChangeKind::DeviceRead);
    EXPECT_FALSE(history.CanUndo());

    // Afterwards the same writes go out and are changes again.
    rig.Set(0x41, "00 40 00 00");
    EXPECT_EQ(rig.Writes(), std::vector<std::string>{"41:00 40 00 00"});
    EXPECT_TRUE(history.CanUndo());
    rig.image->RemoveChangeObserver(id);
}

// A pause lets a load the program decides on go out from within a read-only stretch,
// which holds again after it.
TEST(ChangePath, APauseLiftsEveryReadOnlyScopeUntilItEnds) {
    Rig rig;
    vqm::TConfigDataUnit::ReadOnlyScope outer(*rig.image);
    vqm::TConfigDataUnit::ReadOnlyScope inner(*rig.image);
    {
        vqm::TConfigDataUnit::ReadOnlyPause load(*rig.image);
        EXPECT_FALSE(rig.image->ReadOnly());
        rig.image->LoadConfigText("X41 00 41 00 00\r\n");
    }
    EXPECT_TRUE(rig.image->ReadOnly());
    rig.Set(0x42, "00 42 00 00");
    EXPECT_EQ(rig.Writes(), std::vector<std::string>{"41:00 41 00 00"});
    EXPECT_EQ(rig.image->RefusedWrites(), 2u);
}

TEST(ChangeHistory, OneControlBurstIsOneStepAndUndoRedoRestoreTheDevice) {
    Rig rig;
    vqm::TChangeHistory history(*rig.image, [&] { return rig.now; });
    const std::vector<std::string> start = rig.DeviceState();
    // A drag: many writes close together on one control.
    for (const char* v : {"00 01 00 00", "00 02 00 00", "00 03 00 00"}) {
        rig.Set(0x41, v);
        rig.now += 100;
    }
    rig.now += vqm::TChangeHistory::kCoalesceMs + 1;
    rig.Set(0x41, "00 04 00 00");  // a later, separate change
    rig.Set(0x42, "00 05 00 00");  // another control
    rig.Set(0x42, "00 05 00 00");  // sending the same again is no step
    EXPECT_EQ(history.UndoSteps().size(), 3u);
    EXPECT_EQ(history.UndoLabel(), "Ch2 volume");

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(rig.OnDevice(0x42), start[2]);
    EXPECT_EQ(rig.Stored(0x42), start[2]);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(rig.OnDevice(0x41), "00 03 00 00");
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(rig.DeviceState(), start);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.RedoSteps().size(), 3u);

    rig.device->ClearTrace();
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(rig.Writes(), (std::vector<std::string>{"41:00 03 00 00"}));
    // A new change drops what could be redone.
    rig.Set(0x51, "01 02 03 04 05 06 07 08");
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoSteps().size(), 2u);
    // Going back to the start through the history list.
    ASSERT_TRUE(history.GoTo(0));
    EXPECT_EQ(rig.DeviceState(), start);
    // A long session keeps the newest steps only.
    history.Clear();
    for (size_t i = 0; i < vqm::TChangeHistory::kMaxSteps + 5; ++i) {
        rig.Set(static_cast<int>(0x41 + i % 2), i % 4 < 2 ? "00 00 00 01" : "00 00 00 02");
        rig.now += vqm::TChangeHistory::kCoalesceMs + 1;
    }
    EXPECT_EQ(history.UndoSteps().size(), vqm::TChangeHistory::kMaxSteps);
}

// Whoever listens hears an undo as an undo and a redo as a redo, under the step's label;
// neither becomes a step of its own.
TEST(ChangeHistory, UndoAndRedoAreToldApartOnTheChangePath) {
    Rig rig;
    vqm::TChangeHistory history(*rig.image, [&] { return rig.now; });
    std::vector<vqm::ChangeCause> heard;
    rig.image->AddChangeObserver([&](const vqm::RegisterChange& c) { heard.push_back(c.cause); });
    rig.Set(0x41, "00 07 00 00");
    heard.clear();
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Redo());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, vqm::ChangeKind::Undo);
    EXPECT_EQ(heard[1].kind, vqm::ChangeKind::Redo);
    EXPECT_EQ(heard[0].label, "Ch1 volume");
    EXPECT_EQ(heard[1].label, "Ch1 volume");
    EXPECT_EQ(history.UndoSteps().size(), 1u);
    EXPECT_FALSE(history.CanRedo());
}

TEST(ChangeHistory, ChangesOfOneInputEventAreOneStepNamedByTheFirst) {
    Rig rig;
    uint64_t event = 1;
    vqm::TChangeHistory history(*rig.image, [&] { return rig.now; });
    history.SetEventSource([&] { return event; });
    rig.Set(0x41, "00 00 00 01");  // one click writing two registers
    rig.Set(0x42, "00 00 00 02");
    event = 2;
    rig.Set(0x42, "00 00 00 03");  // the next click, on another control
    event = 0;                     // between events, different registers stay apart
    rig.Set(0x41, "00 00 00 04");
    const auto& steps = history.UndoSteps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].cause.label, "Ch1 volume");
    EXPECT_EQ(steps[0].registers.size(), 2u);
    EXPECT_EQ(steps[1].cause.label, "Ch2 volume");
}

TEST(ChangeHistory, UndoOfALoadRestoresEveryRegisterMutedAround) {
    Rig rig;
    vqm::TChangeHistory history(*rig.image);
    rig.Set(0x0f, "04");  // channel 3 muted by the user
    const std::vector<std::string> start = rig.DeviceState();
    {
        vqm::TConfigDataUnit::CauseScope load(*rig.image, {vqm::ChangeKind::FileLoad, "load JAZZ48.EQ774X"});
        rig.Set(0x0f, "ff");
        rig.image->LoadConfigText("X41 00 00 00 11 \nX42 00 00 00 22 \nX51 11 22 33 44 55 66 77 88 \n");
        rig.Set(0x0f, "00");
    }
    EXPECT_EQ(history.UndoLabel(), "load JAZZ48.EQ774X");
    rig.device->ClearTrace();
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(rig.DeviceState(), start);
    const std::vector<std::string> writes = rig.Writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes.front(), "0f:ff");
    EXPECT_EQ(writes.back(), "0f:04");
    EXPECT_EQ(rig.Stored(0x0f), "04");
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(rig.OnDevice(0x51), "11 22 33 44 55 66 77 88");
    EXPECT_EQ(rig.OnDevice(0x0f), "00");
}

TEST(ChangeHistory, ALinkFailureHalfwayKeepsTheHistoryTrueToTheDevice) {
    Rig rig;
    vqm::TChangeHistory history(*rig.image);
    const std::vector<std::string> start = rig.DeviceState();
    {
        vqm::TConfigDataUnit::CauseScope load(*rig.image, {vqm::ChangeKind::FileLoad, "load A.CFG"});
        rig.image->LoadConfigText("X41 00 00 00 11 \nX42 00 00 00 22 \nX51 11 22 33 44 55 66 77 88 \n");
    }
    const std::vector<std::string> loaded = rig.DeviceState();
    // Undo writes: mute on, 0x51, 0x42, 0x41, mute back. The third transfer (0x42) fails.
    rig.device->FailFromTransfer(rig.device->TransferCount() + 3);
    const vqm::Status undone = history.Undo();
    EXPECT_EQ(undone.code(), vqm::ErrorCode::DeviceFailed);
    EXPECT_EQ(undone.message(), "the device did not take the write of 0x42");
    EXPECT_EQ(rig.OnDevice(0x51), start[3]);  // went back
    EXPECT_EQ(rig.OnDevice(0x42), loaded[2]);  // never reached
    EXPECT_EQ(rig.Stored(0x42), loaded[2]);    // and the image says so
    EXPECT_EQ(rig.observer.errorWindows, 1);   // reported as any link error
    ASSERT_EQ(history.UndoSteps().size(), 1u);
    EXPECT_EQ(history.UndoSteps().back().registers.size(), 2u);
    ASSERT_EQ(history.RedoSteps().size(), 1u);
    EXPECT_EQ(history.RedoSteps().back().registers.size(), 1u);

    // Once the link is back, the rest of the undo finishes the job.
    rig.device->FailFromTransfer(0);
    rig.link->ResetLink();
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(rig.OnDevice(0x41), start[1]);
    EXPECT_EQ(rig.OnDevice(0x42), start[2]);
    EXPECT_EQ(rig.OnDevice(0x51), start[3]);
}

TEST(Snapshots, SwitchingWritesOnlyTheDifferingRegisters) {
    Rig rig;
    vqm::TSnapshots ab(*rig.image);
    const vqm::Status none = ab.Toggle(false).status();
    EXPECT_EQ(none.code(), vqm::ErrorCode::Refused);  // nothing stored yet
    EXPECT_EQ(none.message(), "snapshot A was never stored");
    ab.Store(0);
    rig.Set(0x42, "00 00 00 33");
    rig.Set(0x51, "01 01 01 01 01 01 01 01");
    ab.Store(1);
    EXPECT_EQ(ab.Live(), 1);
    const std::string a42 = Hex(ab.Differences(0).at(0).second);

    rig.device->ClearTrace();
    const vqm::Result<std::vector<int>> switched = ab.Toggle(false);
    EXPECT_TRUE(switched);
    EXPECT_EQ(switched.value(), (std::vector<int>{0x42, 0x51}));
    EXPECT_EQ(ab.Live(), 0);
    EXPECT_EQ(rig.Writes().size(), 2u);
    EXPECT_EQ(rig.OnDevice(0x42), a42);

    rig.device->ClearTrace();
    EXPECT_TRUE(ab.Toggle(true));
    EXPECT_EQ(ab.Live(), 1);
    const std::vector<std::string> writes = rig.Writes();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes.front(), "0f:ff");
    EXPECT_EQ(writes.back(), "0f:" + rig.Stored(0x0f));

    // A snapshot saves as a whole-configuration file of its own bytes.
    EXPECT_NE(ab.ConfigText(0).find("X42 " + a42), std::string::npos);
    EXPECT_NE(ab.ConfigText(1).find("X42 00 00 00 33"), std::string::npos);
}
