#pragma once

#include <array>
#include <cstddef>

#include "ops/Gainformunit.h"

class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vqm::gui {

// The gain entry window's controls, built in code: eight word groups in two rows of four,
// the header columns, the address box and the three buttons. Words are 1..8 as in the
// control names.
struct GainFormUi {
    struct WordGroup {
        QGroupBox* box = nullptr;                                // GainValueGroupBox1 ..
        std::array<QLineEdit*, vqm::kGainBytesPerWord> bytes{};  // Byte1Edit1 .. Byte4Edit1
        QPushButton* hexEnter = nullptr;                         // HexEnterBitBtn1 ..
        QLineEdit* floatEdit = nullptr;                          // FloatEdit1 ..
        QPushButton* floatEnter = nullptr;                       // FloatEnterBitBtn1 ..
        QLineEdit* dBEdit = nullptr;                             // dBEdit1 ..
        QPushButton* dBEnter = nullptr;                          // DBEnterBitBtn1 ..
        QLineEdit* description = nullptr;                        // Description1 ..
    };

    void setupUi(QDialog* window);
    WordGroup& Word(int word) { return words[static_cast<std::size_t>(word - 1)]; }

    std::array<WordGroup, vqm::kGainWordCount> words;
    std::array<QLabel*, 2> headerColumns{};  // "Hex", "Float", "dB" beside each row
    QLabel* AddressLabel = nullptr;
    QLineEdit* Address = nullptr;
    QPushButton* AOKBitBtn = nullptr;
    QPushButton* ApplyBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;
};

}  // namespace vqm::gui
