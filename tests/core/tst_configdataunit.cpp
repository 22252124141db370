// The register image: slots, the lookup rule, guard values, sends, range reads and the
// address-map reader.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"

using vqm::TConfigDataUnit;
using vqm::TraceEntry;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

// A device whose every subaddress holds a 4-byte register reading sub, sub+1, sub+2, sub+3.
vqm::DeviceRegisters CountingDevice() {
    // The casts wrap modulo 256, so the registers near the top stay well defined: subaddress 0xFF
    // reads ff 00 01 02. A test can therefore work out the bytes it expects from the subaddress
    // alone.
    vqm::DeviceRegisters regs;
    for (int s = 0; s < 256; ++s) {
        regs[static_cast<size_t>(s)] = {static_cast<uint8_t>(s), static_cast<uint8_t>(s + 1),
                                         static_cast<uint8_t>(s + 2), static_cast<uint8_t>(s + 3)};
    }
    return regs;
}

// Puts subaddress s in slot s for the full 0x00..0xFF, so a range read finds a register at every
// step. The default of 4 bytes matches the registers of CountingDevice.
std::string FullMap(int byteCount = 4) {
    std::string map;
    for (int s = 0; s < 256; ++s) {
        char line[64];
        std::snprintf(line, sizeof line, "#%d 0x%02x %d !Reg %02x\n", s, s, byteCount, s);
        map += line;
    }
    return map;
}

// The link owns the device, and the image works through a plain pointer to the link. Members are
// destroyed in reverse order, so the image goes before the link and the link before the observer
// it reports to; keep the declarations in this order.
struct Rig {
    explicit Rig(vqm::DeviceRegisters regs = CountingDevice()) {
        auto dev = std::make_unique<vqm::SimulatedDevice>(std::move(regs));
        // The plain pointer has to be taken before the move below empties dev. It stays valid as
        // long as the link lives.
        device = dev.get();
        link = std::make_unique<vqm::I2cLink>(std::move(dev), nullptr);
        link->SetObserver(&observer);
        link->OpenLink();
        image = std::make_unique<TConfigDataUnit>(link.get());
        // Whatever opening the link left in the trace is dropped, so each test counts its own
        // transfers only.
        device->ClearTrace();
    }
    // Filters the trace down to data transfers, in the order they happened. Entries of another
    // kind would upset the counts the tests compare.
    std::vector<TraceEntry> Transfers() const {
        std::vector<TraceEntry> out;
        for (const auto& e : device->Trace())
            if (e.op == TraceEntry::Op::Write || e.op == TraceEntry::Op::Read) out.push_back(e);
        return out;
    }
    vqm::SimulatedDevice* device = nullptr;
    vqmtest::RecordingObserver observer;
    std::unique_ptr<vqm::I2cLink> link;
    std::unique_ptr<TConfigDataUnit> image;
};

}  // namespace

TEST(RegisterImage, StartsEmptyAndAnswersGuardValuesForUnknownSubaddresses) {
    TConfigDataUnit image;
    for (int i = 0; i < vqm::kSlotCount; ++i) {
        EXPECT_EQ(image.Slot(i).Subaddress, -1);
        EXPECT_EQ(image.Slot(i).ByteCount, 0u);
    }
    EXPECT_EQ(image.FindSlot(0x41), -1);
    EXPECT_EQ(image.GetRegisterSize(0x41), 0u);
    EXPECT_EQ(image.GetRegisterName(0x41), "0");
    // An unknown register answers with 0x30, the character '0', followed by zeros, in line with
    // the guard name "0". A caller can tell it from a real register only by the size of 0 or by
    // FindSlot.
    vqm::RegisterBytes data = image.GetRegister(0x41);
    EXPECT_EQ(data[0], 0x30);
    for (size_t i = 1; i < data.size(); ++i) EXPECT_EQ(data[i], 0) << i;

    uint8_t buf[52] = {1, 2, 3};
    // The return value is the number of bytes stored, so 0 means that the subaddress has no slot
    // and the data went nowhere.
    EXPECT_EQ(image.SetRegister(0x41, buf), 0u);
    image.SetRegisterName(0x41, "!x");
    EXPECT_EQ(image.GetRegisterName(0x41), "0");

    // An index outside 0..255 yields the guard slot, whose Subaddress is 0 and not the -1 of an
    // empty slot. Testing for -1 therefore does not detect a bad index.
    for (int index : {-1, 256, 1000}) {
        EXPECT_EQ(image.Slot(index).Subaddress, 0) << index;
        EXPECT_EQ(image.Slot(index).Name, "0") << index;
        image.SetSlot(index, 5, 4);  // ignored
    }
    // Had one of the three SetSlot calls above landed in a real slot, subaddress 5 would now be
    // found.
    EXPECT_EQ(image.FindSlot(5), -1);
}

TEST(RegisterImage, DuplicateSubaddressUsesTheHighestSlotForEveryOperation) {
    Rig rig;
    rig.image->LoadAddressMapText("#3 0x41 4 !low\n#10 0x41 8 !high\n");
    EXPECT_EQ(rig.image->FindSlot(0x41), 10);
    EXPECT_EQ(rig.image->GetRegisterSize(0x41), 8u);
    EXPECT_EQ(rig.image->GetRegisterName(0x41), "!high");

    std::vector<uint8_t> bytes = Bytes("11 22 33 44 55 66 77 88");
    EXPECT_EQ(rig.image->SetRegister(0x41, bytes), 8u);
    EXPECT_EQ(rig.image->Slot(10).Data[7], 0x88);
    EXPECT_EQ(rig.image->Slot(3).Data[0], 0x00);  // the lower slot is never touched

    // The byte count comes from the same slot as the data: 8 from slot 10, not 4 from slot 3.
    rig.image->SendRegister(0x41);
    auto t = rig.Transfers();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].subaddress, 0x41);
    EXPECT_EQ(Hex(t[0].bytes), "11 22 33 44 55 66 77 88");
}

TEST(RegisterImage, ReassignedSlotsKeepFindingTheHighestSlot) {
    // A map may give a slot another subaddress later on: the lookup follows every change.
    struct Step {
        int slot;
        int32_t subaddress;
    };
    // Slot 7 is assigned after slot 10, yet 0x41 still resolves to 10, so the slot number decides
    // and not the order of assignment. Once slot 10 moves to 0x42 the answer falls back to 7,
    // rises to 200, and returns to 7 when slot 200 is given 0x7FFFFFFF.
    const Step steps[] = {{3, 0x41}, {10, 0x41}, {7, 0x41}, {10, 0x42}, {3, -1},
                          {200, 0x41}, {200, 0x7FFFFFFF}, {0, 0x41}};
    TConfigDataUnit image;
    // All four subaddresses are checked after each step, so an entry left stale by an earlier
    // change shows up at once. Looking up -1 finds the highest empty slot, which is 255 throughout
    // because no step touches it.
    for (const Step& step : steps) {
        image.SetSlot(step.slot, step.subaddress, 4);
        // The answer a scan of every slot from the top gives.
        for (int sub : {0x41, 0x42, 0x7FFFFFFF, -1}) {
            int expected = -1;
            for (int i = vqm::kSlotCount - 1; i >= 0 && expected < 0; --i)
                if (image.Slot(i).Subaddress == sub) expected = i;
            EXPECT_EQ(image.FindSlot(sub), expected) << "after slot " << step.slot << ", sub " << sub;
        }
    }
}

TEST(RegisterImage, SendingAnUnknownSubaddressWritesNoDataToSubaddressZero) {
    Rig rig;
    // With no slot found, the send works from the guard values, subaddress 0 and 0 bytes. One
    // write still goes out, but it carries no data.
    rig.image->SendRegister(0x77);
    auto t = rig.Transfers();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].op, TraceEntry::Op::Write);
    EXPECT_EQ(t[0].subaddress, 0x00);
    EXPECT_TRUE(t[0].bytes.empty());
}

TEST(RegisterImage, GetRegisterIsACopy) {
    TConfigDataUnit image;
    image.LoadAddressMapText("#0 0x0f 1 !Mutes\n");
    vqm::RegisterBytes copy = image.GetRegister(0x0f);
    copy[0] = 0xAA;
    EXPECT_EQ(image.GetRegister(0x0f)[0], 0x00);
}

TEST(RegisterImage, SendUsesTheDeviceAddressOfTheMomentShiftedForTheAdapter) {
    Rig rig;
    rig.image->LoadAddressMapText("#15 0x0f 1\n");
    // No address source is set yet, so this send uses the built-in address, seen by the adapter as
    // 0x1B.
    rig.image->SendRegister(0x0f);
    uint8_t address = 0x38;
    // The source is a function that is asked when a register is sent, not a value stored once. It
    // gives the 8-bit form, and the link gets it shifted right by one: 0x38 becomes 0x1C.
    rig.image->SetDeviceAddressSource([&] { return address; });
    rig.image->SendRegister(0x0f);
    auto t = rig.Transfers();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].addr7, 0x1B);
    EXPECT_EQ(t[1].addr7, 0x1C);
}

struct RangeCase {
    uint8_t first, last;
    int expectedFirst, expectedLast;  // inclusive range of subaddresses read
};

TEST(RegisterImage, RangeWalkNeverReachesFFFromBelow) {
    // The first register is read in every case, even when last lies below it: 0x12..0x10 reads
    // 0x12 alone. A walk that starts lower ends at 0xFE, so 0x00..0xFF makes 255 transfers, and
    // 0xFF is read only when it is the first.
    const RangeCase cases[] = {
        {0x00, 0xFF, 0x00, 0xFE}, {0x10, 0x12, 0x10, 0x12}, {0x12, 0x10, 0x12, 0x12},
        {0xFF, 0xFF, 0xFF, 0xFF}, {0xFE, 0xFF, 0xFE, 0xFE}, {0xFF, 0x00, 0xFF, 0xFF},
        {0x40, 0x40, 0x40, 0x40},
    };
    for (const RangeCase& c : cases) {
        // Each case gets a fresh rig, since transfers and register contents left by one case would
        // count in the next.
        Rig rig;
        rig.image->LoadAddressMapText(FullMap());
        rig.image->ReadRegisters(c.first, c.last);
        auto t = rig.Transfers();
        ASSERT_EQ(static_cast<int>(t.size()), c.expectedLast - c.expectedFirst + 1)
            << int(c.first) << ".." << int(c.last);
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].op, TraceEntry::Op::Read);
            EXPECT_EQ(t[i].subaddress, c.expectedFirst + static_cast<int>(i));
        }
        // The bytes read land in the image.
        int s = c.expectedLast;
        // For s = 0xFF the fourth byte has wrapped to 0x02, hence the cast in the next check.
        EXPECT_EQ(rig.image->GetRegister(s)[0], s);
        EXPECT_EQ(rig.image->GetRegister(s)[3], static_cast<uint8_t>(s + 3));
    }
}

TEST(RegisterImage, RangeReadStopsAtTheFirstFailureAndKeepsLaterRegisters) {
    Rig rig;
    rig.image->LoadAddressMapText(FullMap());
    std::vector<uint8_t> previous = Bytes("aa bb cc dd");
    // SetRegister changes the image only and sends nothing. Otherwise these 256 calls would show
    // among the transfers counted below.
    for (int s = 0; s < 256; ++s) rig.image->SetRegister(s, previous);
    // The third transfer from here on fails. Subaddresses 0x00 and 0x01 are read, 0x02 fails, and
    // the walk ends there; the failed attempt is in the trace too, which makes three.
    rig.device->FailFromTransfer(3);
    rig.image->ReadRegisters(0x00, 0xFF);
    auto t = rig.Transfers();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_FALSE(rig.link->I2cOk());
    EXPECT_EQ(rig.observer.status, "I2C Error");
    EXPECT_EQ(rig.image->GetRegister(0x01)[0], 0x01);
    EXPECT_EQ(rig.image->GetRegister(0x03)[0], 0xaa);
}

TEST(RegisterImage, RangeReadWithLinkAlreadyInErrorReadsNothingAndStopsAfterOne) {
    Rig rig;
    rig.image->LoadAddressMapText(FullMap());
    std::vector<uint8_t> previous = Bytes("aa bb cc dd");
    rig.image->SetRegister(0x00, previous);
    rig.device->FailFromTransfer(1);
    rig.image->SendRegister(0x05);  // fails: link now in error
    // The failed write is removed from the trace, so an empty trace below speaks for the range
    // read alone.
    rig.device->ClearTrace();
    rig.image->ReadRegisters(0x00, 0xFF);
    // Once the link is in error, a read does not reach the device at all, and the register keeps
    // the bytes it had.
    EXPECT_TRUE(rig.Transfers().empty());
    vqm::RegisterBytes kept = rig.image->GetRegister(0);
    EXPECT_EQ(Hex({kept.begin(), kept.begin() + 4}), "aa bb cc dd");
}

// ---------------------------------------------------------------------------------
// Address map

TEST(AddressMap, ReadsEntriesNamesAndSeveralEntriesPerLine) {
    TConfigDataUnit image;
    // Subaddresses are hexadecimal with or without "0x", so "0e" is 14. A name belongs to the
    // entry last read, even from the line below, as for slot 3. Slot 1 stays unnamed because entry
    // 2 starts before any '!' appears. The CR at the end does not become part of "!Mutes".
    image.LoadAddressMapText(
        "Header text before any entry ! names nothing\n"
        "#0 0x00 2 !Clock control\n"
        "#1 01 4   #2 0x02 1 !Second on the line\n"
        "#3 0e 4\n"
        "!Serial format\n"
        "   #4    0x0F    1    !Mutes\r\n");
    struct Expect {
        int slot, sub;
        uint32_t count;
        const char* name;
    };
    const Expect expected[] = {
        {0, 0x00, 2, "!Clock control"}, {1, 0x01, 4, ""}, {2, 0x02, 1, "!Second on the line"},
        {3, 0x0E, 4, "!Serial format"}, {4, 0x0F, 1, "!Mutes"},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(image.Slot(e.slot).Subaddress, e.sub) << e.slot;
        EXPECT_EQ(image.Slot(e.slot).ByteCount, e.count) << e.slot;
        EXPECT_EQ(image.Slot(e.slot).Name, e.name) << e.slot;
    }
    EXPECT_EQ(image.Slot(5).Subaddress, -1);
}

// A field that is no number would leave an entry to an earlier line's values (a register
// shadowing another, or one of no bytes): such entries, and their names, are passed over
// with a message naming the line.
TEST(AddressMap, EntriesThatDoNotReadArePassedOverWithAMessage) {
    TConfigDataUnit image;
    // Passing over an entry must also detach the names that follow it. Otherwise "!Not a name for
    // 0x20" or "!Nor this" would replace "!Kept" on slot 10, the last entry accepted.
    image.LoadAddressMapText(
        "#10 0x20 4 !Kept\n"
        "#11 zz 8 !Not a name for 0x20\n"  // subaddress no number
        "!Nor this\n"
        "#12 0x22 count\n"  // byte count no number
        "#300 0x30 4\n"     // slot outside the image
        "#-1 0x31 4\n"
        "#13 0x23 99\n"       // more than a slot holds: clamped
        "#14 0x24 7abc\n"     // a leading number counts
        "#70 l 0x46 32 !x\n"  // no subaddress; "0x46" counts 0 bytes
        "#15 0x25 0\n"
        "#q 0x26 4\n");
    EXPECT_EQ(image.Slot(10).Subaddress, 0x20);
    EXPECT_EQ(image.GetRegisterSize(0x20), 4u);
    EXPECT_EQ(image.GetRegisterName(0x20), "!Kept");
    EXPECT_EQ(image.Slot(11).Subaddress, -1);
    EXPECT_EQ(image.Slot(12).Subaddress, -1);
    EXPECT_EQ(image.FindSlot(0x30), -1);
    EXPECT_EQ(image.FindSlot(0x31), -1);
    EXPECT_EQ(image.Slot(13).ByteCount, 52u);
    EXPECT_EQ(image.Slot(14).ByteCount, 7u);
    // In this entry "l" stands in the place of the subaddress and "0x46" in the place of the byte
    // count. The slot stays empty, and the fields are not shifted to make them fit.
    EXPECT_EQ(image.Slot(70).Subaddress, -1);
    EXPECT_EQ(image.FindSlot(0x25), -1);
    EXPECT_EQ(image.GetRegisterName(0x24), "");  // "!x" named nothing
    EXPECT_EQ(image.AddressMapProblems(),
              (std::vector<std::string>{
                  "line 2: #11 zz 8: the subaddress \"zz\" is not a number; passed over",
                  "line 4: #12 0x22 count: the byte count \"count\" is not a number; passed over",
                  "line 5: #300 0x30 4: the slot 300 is outside 0..255; passed over",
                  "line 6: #-1 0x31 4: the slot -1 is outside 0..255; passed over",
                  "line 9: #70 l 0x46: the subaddress \"l\" is not a number; passed over",
                  "line 10: #15 0x25 0: a register of no bytes; passed over",
                  "line 11: #q 0x26 4: the slot \"q\" is not a number; passed over",
              }));
    // A map read again starts its list afresh.
    image.LoadAddressMapText("#1 01 1\n");
    EXPECT_TRUE(image.AddressMapProblems().empty());
}

TEST(AddressMap, LongLinesAreReadInPiecesOf127Characters) {
    TConfigDataUnit image;
    // 120 characters of padding, then an entry cut by the seam after character 127:
    // "#5 0x" ends the first piece, "41 4" starts the second. The entry left in the first
    // piece has no byte count and is passed over; the second piece scans "41 4" as
    // ordinary characters.
    std::string line = std::string(122, ' ') + "#5 0x41 4 !Name\n";
    image.LoadAddressMapText(line);
    EXPECT_EQ(image.Slot(5).Subaddress, -1);
    ASSERT_EQ(image.AddressMapProblems().size(), 1u);
    EXPECT_EQ(image.AddressMapProblems()[0],
              "line 1: #5 0x: the byte count \"\" is not a number; passed over");
    // A name cut at the seam: the second piece starts with no '!' and names nothing.
    TConfigDataUnit image2;
    // The text up to and including '!' takes 11 characters, which leaves room for 116 of the 130 N
    // in the first piece. The other 14 are dropped.
    std::string named = "#6 0x42 4 !" + std::string(130, 'N') + "\n";
    image2.LoadAddressMapText(named);
    EXPECT_EQ(image2.Slot(6).Name, "!" + std::string(127 - 11, 'N'));
}

TEST(AddressMap, MissingFileReturnsFalseAndLeavesImageEmpty) {
    TConfigDataUnit image;
    EXPECT_FALSE(image.LoadAddressMap("/nonexistent/VQM7740.addr"));
    EXPECT_FALSE(image.LoadAddressMap(""));
    vqmtest::TempDir dir;
    // A path that exists but is a directory counts as unreadable as well.
    EXPECT_FALSE(image.LoadAddressMap(dir.Path()));
    vqmtest::WriteFile(dir.File("empty.addr"), "");
    // True means that the file could be read, not that it held an entry: an empty file succeeds
    // and leaves every slot free.
    EXPECT_TRUE(image.LoadAddressMap(dir.File("empty.addr")));
    EXPECT_EQ(image.FindSlot(0), -1);
}

TEST(AddressMap, ShippedMapGivesEverySubaddressItsOwnSlot) {
    TConfigDataUnit image;
    ASSERT_TRUE(image.LoadAddressMap(std::string(VQM_DATA_DIR) + "/VQM7740.addr"));
    for (int s = 0; s < 256; ++s) {
        // FindSlot gives the highest slot of a subaddress, so the result s also shows that no
        // higher slot claims the same one. Code that takes slot and subaddress as equal relies on
        // this property of the map.
        EXPECT_EQ(image.FindSlot(s), s);
        EXPECT_GT(image.GetRegisterSize(s), 0u) << s;
        EXPECT_EQ(image.GetRegisterName(s).substr(0, 1), "!") << s;
    }
}
