#include "blocks/Configcontrolunit.h"

#include "regimage/Configdataunit.h"

namespace vqm {

namespace {

const BankMode& ModeEntry(int mode) {
    const bool known = mode >= 0 && mode < kBankModeCount;
    return kBankModes[static_cast<size_t>(known ? mode : kFallbackBankMode)];
}

}  // namespace

TConfigControl::TConfigControl(TConfigDataUnit& image) : image_(image) {}

void TConfigControl::SetSixChannelBit(bool set) {
    RegisterBytes bytes = image_.GetRegister(kChannelConfigSubaddress);
    uint8_t& b = bytes[kSixChannelByte];
    b = set ? static_cast<uint8_t>(b | kSixChannelBit) : static_cast<uint8_t>(b & ~kSixChannelBit);
    image_.SetRegister(kChannelConfigSubaddress, bytes.data());
}

void TConfigControl::SelectEightChannels() {
    SetSixChannelBit(false);
    eightChannel_ = true;
}

void TConfigControl::SelectSixChannels() {
    SetSixChannelBit(true);
    eightChannel_ = false;
}

int TConfigControl::GetChannelCountSelection(int subaddress) const {
    const bool six = image_.GetRegister(subaddress)[kSixChannelByte] & kSixChannelBit;
    return six ? kSixChannelItem : kEightChannelItem;
}

std::string TConfigControl::BankModeText(int mode) { return ModeEntry(mode).statusText; }

uint32_t TConfigControl::BankModeColour(int mode) { return ModeEntry(mode).colour; }

std::string TConfigControl::SelectedBankText(int mode) { return ModeEntry(mode).selectedText; }

void TConfigControl::SetBankControl(int mode, const RateBanks& banks) {
    uint8_t bankOne = 0;
    uint8_t bankTwo = 0;
    for (int rate = 0; rate < kBankRateCount; ++rate) {
        const auto bit = static_cast<uint8_t>(kFirstRateBankBit >> rate);
        const int bank = banks[static_cast<size_t>(rate)];
        if (bank == kBankOneItem) bankOne = static_cast<uint8_t>(bankOne | bit);
        if (bank == kBankTwoItem) bankTwo = static_cast<uint8_t>(bankTwo | bit);
    }
    const bool known = mode >= 0 && mode < kBankModeCount;
    RegisterBytes bytes = image_.GetRegister(kBankControlSubaddress);
    bytes[kBankModeByte] = static_cast<uint8_t>(known ? mode : kFallbackBankMode);
    bytes[kBankOneBitsByte] = bankOne;
    bytes[kBankTwoBitsByte] = bankTwo;
    image_.SetRegister(kBankControlSubaddress, bytes.data());
}

RateBanks TConfigControl::RateBanksOf(const RegisterBytes& bytes) {
    RateBanks banks{};
    for (int rate = 0; rate < kBankRateCount; ++rate) {
        const auto bit = static_cast<uint8_t>(kFirstRateBankBit >> rate);
        int& bank = banks[static_cast<size_t>(rate)];
        if (bytes[kBankOneBitsByte] & bit)
            bank = kBankOneItem;
        else if (bytes[kBankTwoBitsByte] & bit)
            bank = kBankTwoItem;
        else
            bank = kBankThreeItem;
    }
    return banks;
}

}  // namespace vqm
