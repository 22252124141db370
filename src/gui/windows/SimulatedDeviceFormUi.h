#pragma once

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vqm::gui {

// The simulated device window's controls, built in code.
struct SimulatedDeviceFormUi {
    void setupUi(QWidget* form);

    QComboBox* SampleRateComboBox = nullptr;  // item index = sample-rate code
    QComboBox* ClockRatioComboBox = nullptr;  // item index = clock-ratio code
    QPushButton* ApplyClockButton = nullptr;
    QLabel* DeviceStateLabel = nullptr;
    QPushButton* PlugButton = nullptr;    // unplugs or plugs the adapter in
    QPushButton* AnswerButton = nullptr;  // makes the device stop answering or answer again
    QLabel* NoteLabel = nullptr;
    QPushButton* CloseButton = nullptr;
};

}  // namespace vqm::gui
