#pragma once

#include <QString>
#include <array>

class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vqm::gui {

// The configuration compare window's controls, built in code.
struct ConfigCompareFormUi {
    static constexpr int kSlotCount = 3;  // A, B, C

    // One configuration slot: its list of files and its three buttons.
    struct Slot {
        QGroupBox* box = nullptr;
        QComboBox* list = nullptr;
        QPushButton* browse = nullptr;
        QPushButton* send = nullptr;
        QPushButton* clear = nullptr;
    };

    // The two slots a Compare button sets side by side.
    struct Pair {
        int first;
        int second;
    };
    static constexpr std::array<Pair, 3> kComparePairs{{{0, 1}, {0, 2}, {1, 2}}};

    // The columns of the differences table.
    enum Column {
        kRegisterColumn,
        kNameColumn,
        kFirstColumn,
        kSecondColumn,
        kWhatColumn,
        kColumnCount
    };

    static QString SlotLetter(int slot);

    void setupUi(QDialog* form);

    std::array<Slot, kSlotCount> Slots{};
    QLabel* NoteLabel = nullptr;
    QPushButton* EditsuiButton = nullptr;  // "File Diff"

    QGroupBox* DifferencesGroupBox = nullptr;
    std::array<QPushButton*, kComparePairs.size()> compare{};  // CompareABsuiButton, ...
    QLabel* CompareSummaryLabel = nullptr;
    QTableWidget* DifferencesTable = nullptr;

    QPushButton* CloseButton = nullptr;
};

}  // namespace vqm::gui
