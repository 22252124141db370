#pragma once

#include <array>

class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vqm::gui {

// The register read/write window's controls, built in code.
struct CommandLineFormUi {
    // Ten 32-bit words of four byte fields each: one register of up to 40 bytes.
    static constexpr int kWordCount = 10;
    static constexpr int kFieldCount = kWordCount * 4;
    // What the IIC ADDR field shows when built.
    static constexpr const char* kInitialDeviceAddress = "0x36";

    void setupUi(QDialog* form);

    // --- Byte Write/Read
    QGroupBox* ByteWriteReadGroupBox = nullptr;
    QLineEdit* RegAddrEdit = nullptr;
    QLineEdit* IICAddrEdit = nullptr;
    QRadioButton* ReadRadioButton = nullptr;
    QRadioButton* WriteRadioButton = nullptr;
    QPushButton* GOBitBtn = nullptr;
    QLabel* RegInfoLabel = nullptr;  // the register's name and size from the address map
    // Indexed by register byte k: word k / 4, byte field (k % 4) + 1.
    std::array<QLineEdit*, kFieldCount> WriteData{};
    std::array<QLineEdit*, kFieldCount> ReadData{};
    QPushButton* ZeroWriteDataBitBtn = nullptr;
    QPushButton* ZeroReadDataBitBtn = nullptr;

    // --- Block Write/Read
    QGroupBox* BlockWriteReadGroupBox = nullptr;
    QLineEdit* BlockStartAddrEdit = nullptr;
    QLineEdit* BlockStopAddrEdit = nullptr;
    QLineEdit* BlockBytesEdit = nullptr;
    QRadioButton* RandomRadioButton = nullptr;
    QPushButton* BlockWriteBitBtn = nullptr;
    QPushButton* BlockReadBitBtn = nullptr;

    QPushButton* CloseButton = nullptr;
};

}  // namespace vqm::gui
