/*
 * Plans and performs the writing of one channel's filter design into the coefficient banks.
 * PlanBankWrite groups the sample rates by the bank register 0x40 assigns them to, designs once
 * per bank in use and lays out the register writes without touching the image. WriteBanks later
 * plays that list through WriteRegisters and, on a refusal, turns the number of writes taken back
 * into the bank concerned. That arithmetic relies on the order in which the plan was laid out, so
 * both functions must change together.
 */
#include "ops/BankWrite.h"

#include <algorithm>
#include <array>

#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "regimage/Configdataunit.h"

namespace vqm {

// A design's rows are the biquads of one DAP channel.
static_assert(kDesignBiquads == kBiquadsPerChannel, "one design row per biquad of a channel");

namespace {

// The coefficients played at `otherHz` are the ones made for the bank's own rate: how far
// that is from the design made for `otherHz`.
double DeviationAt(const ChannelDesign& design, const ChannelResult& played, double otherHz) {
    // The reference is the unquantised design at otherHz, the other side the coefficients as read
    // back, both evaluated at otherHz; the result thus holds the quantisation error as well as the
    // rate mismatch.
    const ChannelResult ideal = DesignChannel(design, otherHz);
    std::vector<BiquadCoefficients> wanted;
    std::vector<BiquadCoefficients> actual;
    for (const RowResult& row : ideal.rows) wanted.push_back(row.ideal);
    for (const RowResult& row : played.rows) actual.push_back(row.readBack);
    return LargestDeviationDb(wanted, actual, otherHz);
}

}  // namespace

BankWritePlan PlanBankWrite(const TConfigDataUnit& image, const ChannelDesign& design,
                            int channelIndex, double presentRateHz) {
    BankWritePlan plan;
    plan.channelIndex = channelIndex;
    const uint32_t controlSize = image.GetRegisterSize(kBankControlSubaddress);
    // The register must be long enough for this byte to exist before its contents are taken as the
    // rate map.
    if (controlSize <= kBankTwoBitsByte) {
        plan.refusal = BankWritePlan::Refusal::NoBankRegister;
        return plan;
    }
    const RegisterBytes control = image.GetRegister(kBankControlSubaddress);
    const RateBanks map = TConfigControl::RateBanksOf(control);

    std::array<BankDesign, kBankCount> byBank{};
    // A channel that the high-rate selection maps to itself is processed there; one mapped
    // elsewhere is not, so its high rates must not pull a bank's design rate upwards.
    const bool playsHighRates = TEQ::SelectableChannelIndex(channelIndex, true) == channelIndex;
    for (int r = 0; r < kBankRateCount; ++r) {
        const SampleRate& rate = kSampleRates[static_cast<size_t>(r)];
        if (rate.highRate && !playsHighRates) continue;
        byBank[static_cast<size_t>(map[static_cast<size_t>(r)])].ratesHz.push_back(rate.hz);
    }
    for (int b = 0; b < kBankCount; ++b) {
        BankDesign& d = byBank[static_cast<size_t>(b)];
        // A bank without a rate that plays this channel is left out of the plan, so its
        // coefficients stay untouched.
        if (d.ratesHz.empty()) continue;
        d.bank = b;
        d.sampleRateHz = *std::max_element(d.ratesHz.begin(), d.ratesHz.end());
        d.result = DesignChannel(design, d.sampleRateHz);
        if (!d.result.ok) {
            plan.refusal = BankWritePlan::Refusal::DesignFailed;
            plan.failedBank = b;
            plan.failedRateHz = d.sampleRateHz;
            plan.error = d.result.error;
            // Banks planned before the failing one are dropped, so a refused plan carries neither
            // banks nor writes.
            plan.banks.clear();
            return plan;
        }
        for (double other : d.ratesHz)
            if (other != d.sampleRateHz)
                d.worstElsewhereDb =
                    std::max(d.worstElsewhereDb, DeviationAt(design, d.result, other));
        plan.banks.push_back(d);
    }
    // Banks lacking the present rate move to the front, the others keep their order behind them.
    // With the present rate on bank 0 and another rate on bank 1, the order becomes 1, 0.
    std::stable_partition(
        plan.banks.begin(), plan.banks.end(), [presentRateHz](const BankDesign& d) {
            return std::find(d.ratesHz.begin(), d.ratesHz.end(), presentRateHz) == d.ratesHz.end();
        });

    const std::vector<uint8_t> asItWas(control.begin(), control.begin() + controlSize);
    for (const BankDesign& d : plan.banks) {
        // Each update starts from the original bytes, so only the mode byte differs and the rate
        // map stays in force throughout.
        std::vector<uint8_t> update = asItWas;
        update[kBankModeByte] = static_cast<uint8_t>(kFirstUpdateBankMode + d.bank);
        plan.writes.push_back({kBankControlSubaddress, update});
        for (int q = 0; q < kDesignBiquads; ++q) {
            const SectionBytes& bytes = d.result.rows[static_cast<size_t>(q)].bytes;
            plan.writes.push_back({TEQ::BiquadSubaddress(channelIndex, q),
                                   std::vector<uint8_t>(bytes.begin(), bytes.end())});
        }
    }
    plan.writes.push_back({kBankControlSubaddress, asItWas});
    return plan;
}

Result<BankWriteOutcome> WriteBanks(TConfigDataUnit& image, const BankWritePlan& plan,
                                    const ChangeCause& cause) {
    BankWriteOutcome outcome;
    if (!plan.Ok()) return Status::Failure(ErrorCode::Refused, plan.error);
    if (plan.writes.empty()) return outcome;
    TConfigDataUnit::CauseScope scope(image, cause);
    // No muting around the writes: the list must reach the chip exactly as planned for the count
    // below to identify the bank.
    const Result<std::vector<int>> sent = WriteRegisters(image, plan.writes, false);
    const size_t written = sent->size();
    if (sent) return Result<BankWriteOutcome>(Status::Done(written), outcome);
    constexpr size_t kWritesPerBank = 1 + kDesignBiquads;
    std::string where = "when register 0x40 was put back";
    // With two banks the plan has 2 * 8 + 1 = 17 writes. If 10 were taken, 10 / 8 gives the second
    // entry of plan.banks; if 16 were taken, only the closing write is left and no bank is named.
    if (written + 1 < plan.writes.size()) {
        outcome.refusedBank = plan.banks[written / kWritesPerBank].bank;
        where = "while writing bank " + std::to_string(outcome.refusedBank + 1);
    }
    return Result<BankWriteOutcome>(
        Status::Failure(ErrorCode::DeviceFailed, "the device refused a write " + where, written),
        outcome);
}

}  // namespace vqm
