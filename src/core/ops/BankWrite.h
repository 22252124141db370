#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Result.h"
#include "coeff/FilterDesign.h"
#include "ops/ChangeHistory.h"
#include "regimage/RegisterChange.h"

namespace vqm {

class TConfigDataUnit;

// One channel's design written into every coefficient bank the rate-to-bank table uses.
// Each bank gets the design quantised for the highest rate assigned to it at which the
// channel is processed (channels 3-7 stop at 96 kHz), written while register 0x40 selects
// "Update Bank n ON"; then register 0x40 goes back to the bytes it held, so the chip plays
// in the mode and with the map it had. Every rate is on some bank and the rates up to
// 96 kHz process every channel, so at least one bank is always written.

struct BankDesign {
    int bank = 0;                 // 0..kBankCount-1
    double sampleRateHz = 0.0;    // the rate the bank's coefficients are made for
    std::vector<double> ratesHz;  // every rate assigned to the bank that plays the channel
    ChannelResult result;         // DesignChannel(design, sampleRateHz)
    // How far those coefficients are off at the bank's other rates (largest, in dB; 0
    // when the bank has one rate).
    double worstElsewhereDb = 0.0;
};

struct BankWritePlan {
    enum class Refusal {
        None,
        NoBankRegister,  // the address map gives register 0x40 too few bytes
        DesignFailed,    // the design does not fit at failedRateHz (error says why)
    };
    Refusal refusal = Refusal::None;
    int failedBank = -1;
    double failedRateHz = 0.0;
    std::string error;

    int channelIndex = 0;
    // In the order written: the bank that plays the present rate last, so the register
    // image ends up holding what the chip plays now.
    std::vector<BankDesign> banks;
    // Register 0x40 selecting each bank's update mode, then its seven biquads, bank by
    // bank; last, register 0x40 as it was (each with as many bytes as the image's register).
    std::vector<RegisterWrite> writes;

    bool Ok() const { return refusal == Refusal::None; }
};

// Plans from the image as it stands (the bank register's map and bytes); writes nothing.
BankWritePlan PlanBankWrite(const TConfigDataUnit& image, const ChannelDesign& design,
                            int channelIndex, double presentRateHz);

struct BankWriteOutcome {
    // The bank being written when the device refused; -1 when none was refused or the
    // refused write was the final one of register 0x40.
    int refusedBank = -1;
};

// Stores and sends the plan's writes in order under one cause, so the change history
// makes them one step. The first write the device refuses ends it (the link sends nothing
// more until it is reset), so the chip may be left updating a bank instead of playing;
// the refused register is left in the image as the device holds it. The status counts
// the writes of the plan the device took; DeviceFailed at a refusal, Refused for a plan
// that refused.
Result<BankWriteOutcome> WriteBanks(TConfigDataUnit& image, const BankWritePlan& plan,
                                    const ChangeCause& cause);

}  // namespace vqm
