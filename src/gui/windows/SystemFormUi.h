#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vqm::gui {

class SystemChart;

// The System window's controls: the input and the view on top, one row per PWM output
// (taken as a way of the loudspeaker or not, its name, its measured driver), the chart,
// what the model leaves out, and the message line.
struct SystemFormUi {
    static constexpr int kOutputs = 8;

    QComboBox* InputComboBox = nullptr;
    QComboBox* ViewComboBox = nullptr;
    QLabel* DelayLabel = nullptr;
    QDoubleSpinBox* DelaySpinBox = nullptr;
    QPushButton* DelayFitButton = nullptr;
    QLabel* RateLabel = nullptr;
    QCheckBox* SumCheckBox = nullptr;
    QCheckBox* PowerSumCheckBox = nullptr;
    QCheckBox* AcousticCheckBox = nullptr;
    // Per output S..Z.
    std::array<QCheckBox*, kOutputs> WayCheckBoxes{};
    std::array<QLineEdit*, kOutputs> WayNameEdits{};
    std::array<QPushButton*, kOutputs> MeasurementButtons{};
    std::array<QPushButton*, kOutputs> ClearButtons{};
    std::array<QLabel*, kOutputs> MeasurementLabels{};
    SystemChart* Chart = nullptr;
    QLabel* NotModelledLabel = nullptr;
    QLabel* MessageLabel = nullptr;
    QPushButton* CrossoverButton = nullptr;
    QPushButton* AlignButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void setupUi(QWidget* window);
};

}  // namespace vqm::gui
