#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace vqm::gui {

class PeqChart;

// The Parametric EQ window's controls: channel and mode on top, the chart, the table of
// the seven biquads and the buttons below it.
struct ParametricEqFormUi {
    enum Column { kOn, kType, kFrequency, kGain, kQ, kOrder, kDeviation, kColumns };

    QComboBox* ChannelComboBox = nullptr;
    QLabel* RateLabel = nullptr;
    QCheckBox* LiveCheckBox = nullptr;
    QCheckBox* AllChannelsCheckBox = nullptr;
    PeqChart* Chart = nullptr;
    QTableWidget* FilterTable = nullptr;
    std::array<QComboBox*, 7> TypeComboBoxes{};
    QPushButton* ApplyButton = nullptr;
    QPushButton* RevertButton = nullptr;
    QPushButton* ImportButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QComboBox* CopyTargetComboBox = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* WriteBanksButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* MessageLabel = nullptr;

    void setupUi(QWidget* window);
};

}  // namespace vqm::gui
