// Writing one channel's design into every coefficient bank: the plan (which bank gets the
// design for which rate, in which order, around which bank-register writes) and its run
// on the simulated device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "blocks/Configcontrolunit.h"
#include "blocks/Equnit.h"
#include "link/SimulatedDevice.h"
#include "ops/BankWrite.h"
#include "ops/ChangeHistory.h"
#include "regimage/Configdataunit.h"

using vqm::BankWritePlan;
using vqmtest::Bytes;
using vqmtest::Hex;

namespace {

constexpr int kReg40 = vqm::kBankControlSubaddress;
const vqm::ChangeCause kCause{vqm::ChangeKind::ParametricEq, "write to all banks"};

vqm::ChannelDesign OnePeak(double hz, double db, double q) {
    vqm::ChannelDesign d;
    d.rows[0].type = vqm::FilterType::Peak;
    d.rows[0].frequencyHz = hz;
    d.rows[0].gainDb = db;
    d.rows[0].q = q;
    return d;
}

// Register 0x40 with byte 0 as someone else left it, mode 3 (automatic) and the map:
// 32k-48k on bank 1, 88.2k and 96k on bank 2, 176.4k and 192k on bank 3.
const char* const kSpreadMap = "5a 03 f0 0c";

std::vector<std::string> PlannedWrites(const BankWritePlan& plan) {
    std::vector<std::string> out;
    for (const auto& [sub, bytes] : plan.writes)
        out.push_back(Hex({static_cast<uint8_t>(sub)}) + ":" + Hex(bytes));
    return out;
}

}  // namespace

// Each bank in use is designed for its highest rate at which the channel is processed,
// and the bank of the present rate comes last.
TEST(BankWrite, PlansEachBankForItsHighestProcessedRate) {
    const struct {
        const char* control;
        int channel;
        double presentHz;
        std::vector<int> banks;
        std::vector<double> ratesHz;
    } cases[] = {
        {kSpreadMap, 0, 48000, {1, 2, 0}, {96000, 192000, 48000}},
        {kSpreadMap, 0, 192000, {0, 1, 2}, {48000, 96000, 192000}},
        // Channel 3 is not processed above 96 kHz: bank 3 plays it at no rate.
        {kSpreadMap, 2, 48000, {1, 0}, {96000, 48000}},
        // Everything on bank 3 (no bits): one bank, at the highest rate.
        {"00 00 00 00", 0, 44100, {2}, {192000}},
        {"00 00 00 00", 4, 44100, {2}, {96000}},
        // A rate whose bit is set in both bytes counts as bank 1.
        {"00 00 ff ff", 7, 32000, {0}, {192000}},
    };
    for (const auto& c : cases) {
        vqmtest::DeviceRig rig;
        rig.image->SetRegister(kReg40, Bytes(c.control));
        const vqm::ChannelDesign design = OnePeak(1000, 6, 2.0);
        const BankWritePlan plan = vqm::PlanBankWrite(*rig.image, design, c.channel, c.presentHz);
        ASSERT_TRUE(plan.Ok()) << c.control << " " << plan.error;
        std::vector<int> banks;
        std::vector<double> rates;
        for (const vqm::BankDesign& d : plan.banks) {
            banks.push_back(d.bank);
            rates.push_back(d.sampleRateHz);
            const vqm::ChannelResult want = vqm::DesignChannel(design, d.sampleRateHz);
            for (int q = 0; q < vqm::kDesignBiquads; ++q)
                EXPECT_EQ(d.result.rows[static_cast<size_t>(q)].bytes,
                          want.rows[static_cast<size_t>(q)].bytes);
            // A bank heard at several rates says how far off it is at the others.
            EXPECT_EQ(d.worstElsewhereDb > 0.0, d.ratesHz.size() > 1) << d.bank;
        }
        EXPECT_EQ(banks, c.banks) << c.control << " ch" << c.channel + 1;
        EXPECT_EQ(rates, c.ratesHz) << c.control << " ch" << c.channel + 1;
        EXPECT_TRUE(rig.device->Trace().empty());  // planning sends nothing
    }
}

// The run sends exactly the plan: the update mode of each bank (the rest of 0x40 as it
// was), that bank's seven biquads, and last 0x40 as it was; each bank then holds its
// design, and the history has one step that takes the whole write back.
TEST(BankWrite, WritesEveryBankAndPutsTheBankRegisterBack) {
    vqmtest::DeviceRig rig;
    rig.image->SetRegister(kReg40, Bytes(kSpreadMap));
    rig.image->SendRegister(kReg40);
    vqm::TChangeHistory history(*rig.image);
    rig.device->ClearTrace();
    const vqm::ChannelDesign design = OnePeak(1000, 6, 2.0);
    const BankWritePlan plan = vqm::PlanBankWrite(*rig.image, design, 1, 48000);
    ASSERT_TRUE(plan.Ok());

    std::vector<std::string> modes;
    for (const std::string& w : PlannedWrites(plan))
        if (w.rfind("40:", 0) == 0) modes.push_back(w.substr(3));
    EXPECT_EQ(modes, (std::vector<std::string>{"5a 05 f0 0c", "5a 06 f0 0c", "5a 04 f0 0c",
                                               "5a 03 f0 0c"}));
    ASSERT_EQ(plan.writes.size(), size_t{3 * (1 + vqm::kDesignBiquads) + 1});
    EXPECT_EQ(plan.writes[1].first, vqm::TEQ::BiquadSubaddress(1, 0));

    const vqm::Result<vqm::BankWriteOutcome> outcome = vqm::WriteBanks(*rig.image, plan, kCause);
    EXPECT_TRUE(outcome);
    EXPECT_EQ(outcome.writes(), plan.writes.size());
    EXPECT_EQ(rig.Writes(), PlannedWrites(plan));
    for (const vqm::BankDesign& d : plan.banks) {
        for (int q = 0; q < vqm::kDesignBiquads; ++q) {
            const vqm::SectionBytes& want = d.result.rows[static_cast<size_t>(q)].bytes;
            EXPECT_EQ(rig.device->BankRegister(
                          d.bank, static_cast<uint8_t>(vqm::TEQ::BiquadSubaddress(1, q))),
                      std::vector<uint8_t>(want.begin(), want.end()))
                << "bank " << d.bank + 1 << " Q" << q + 1;
        }
    }
    EXPECT_EQ(Hex(rig.device->Register(kReg40)), kSpreadMap);
    EXPECT_EQ(rig.Stored(kReg40), kSpreadMap);
    // The image holds the design of the present rate's bank, which the chip plays now.
    EXPECT_EQ(Hex(rig.device->Register(0x58)), Hex(plan.writes[plan.writes.size() - 1 - 7].second));

    ASSERT_EQ(history.UndoSteps().size(), size_t{1});
    EXPECT_EQ(history.UndoSteps().back().cause.label, "write to all banks");
}

// A design that does not fit at one bank's rate writes nothing at all.
TEST(BankWrite, ADesignThatDoesNotFitSomeBankWritesNothing) {
    vqmtest::DeviceRig rig;
    // 32k and 38k on bank 3, the rest on bank 1: bank 3 is designed for 38 kHz, whose
    // Nyquist frequency is below the peak.
    rig.image->SetRegister(kReg40, Bytes("00 00 3f 00"));
    const BankWritePlan plan = vqm::PlanBankWrite(*rig.image, OnePeak(20000, 3, 1.0), 0, 48000);
    EXPECT_EQ(plan.refusal, BankWritePlan::Refusal::DesignFailed);
    EXPECT_EQ(plan.failedBank, 2);
    EXPECT_EQ(plan.failedRateHz, 38000.0);
    EXPECT_FALSE(plan.error.empty());
    EXPECT_TRUE(plan.writes.empty());
    const vqm::Status refused = vqm::WriteBanks(*rig.image, plan, kCause).status();
    EXPECT_EQ(refused.code(), vqm::ErrorCode::Refused);
    EXPECT_EQ(refused.message(), plan.error);
    EXPECT_TRUE(rig.device->Trace().empty());
}

// An address map whose bank register lacks the map bytes gives nothing to switch with.
TEST(BankWrite, NoBankRegisterNoPlan) {
    vqmtest::DeviceRig rig("#0 0x00 1 !clock\n#64 0x40 2 !bank switch\n#81 0x51 20 !bq\n");
    const BankWritePlan plan = vqm::PlanBankWrite(*rig.image, OnePeak(1000, 6, 2.0), 0, 48000);
    EXPECT_EQ(plan.refusal, BankWritePlan::Refusal::NoBankRegister);
    EXPECT_TRUE(plan.writes.empty());
}

// Once the device refuses a write, nothing more goes out and the outcome says how far
// the plan got; the image keeps what the device is known to hold.
TEST(BankWrite, ARefusedWriteEndsTheRunAndSaysSo) {
    vqmtest::DeviceRig rig;
    rig.image->SetRegister(kReg40, Bytes(kSpreadMap));
    rig.image->SendRegister(kReg40);
    const vqm::BankWritePlan plan = vqm::PlanBankWrite(*rig.image, OnePeak(1000, 6, 2.0), 0, 48000);
    ASSERT_TRUE(plan.Ok());
    const std::vector<uint8_t> q2Known = rig.image->DeviceBytes(0x52);
    rig.device->ClearTrace();
    rig.device->FailFromTransfer(rig.device->TransferCount() + 3);  // the first bank's Q2
    const vqm::Result<vqm::BankWriteOutcome> outcome = vqm::WriteBanks(*rig.image, plan, kCause);
    EXPECT_EQ(outcome.writes(), size_t{2});
    EXPECT_EQ(outcome.code(), vqm::ErrorCode::DeviceFailed);
    EXPECT_EQ(outcome.message(), "the device refused a write while writing bank 2");
    EXPECT_EQ(outcome->refusedBank, 1);
    const std::vector<std::string> planned = PlannedWrites(plan);
    EXPECT_EQ(rig.Writes(), (std::vector<std::string>{planned[0], planned[1], planned[2]}));
    EXPECT_EQ(rig.Stored(0x52), Hex(q2Known));
    EXPECT_EQ(rig.Stored(kReg40), "5a 05 f0 0c");  // as the chip was left: updating bank 2
}
