#pragma once

#include <array>

class QFrame;
class QGroupBox;
class QLabel;

namespace vqm::gui {

class RadioGroup;

// The bank selection panel's controls, built in code: names, captions, items, notes and
// geometry.
struct BankSelectPanelUi {
    static constexpr int kRateCount = 8;
    static constexpr int kBankCount = 3;
    static constexpr int kNoteCount = 4;

    // Fills the given frame (the stage's PanelConfigControl) and leaves its visibility alone.
    void setupUi(QFrame* panel);

    QFrame* PanelConfigControl = nullptr;
    QLabel* TitleLabel = nullptr;
    RadioGroup* BankSelectRadioGroup = nullptr;  // item index = bank mode, item 0 at start
    QGroupBox* FsToBankGroupBox = nullptr;
    std::array<QLabel*, kBankCount> bankColumnLabels{};  // "BANK 1" ..
    // Bank32kRadioGroup .. Bank192kRadioGroup in the order of the sample-rate codes; item
    // index = bank - 1, item 0 at start.
    std::array<RadioGroup*, kRateCount> rateGroups{};
    std::array<QLabel*, kNoteCount> notes{};
};

}  // namespace vqm::gui
