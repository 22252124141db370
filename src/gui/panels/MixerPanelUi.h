#pragma once

#include <array>
#include <cstddef>

#include "blocks/Mixersunit.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace vqm::gui {

// The mixer panel's controls, built in code. DAP channels, inputs and outputs count from
// 1 and output words from 1 (a) to 3 (c), as in the control names.
struct MixerPanelUi {
    struct Output {
        QGroupBox* box = nullptr;                                      // PWMGroupBox1 ..
        std::array<QToolButton*, vqm::kMaxOutputWords> buttons{};      // PWM1DAPCHaSpeedButton ..
        std::array<QComboBox*, vqm::kMaxOutputWords> lists{};          // PWM1DAPasuiComboBox ..
    };

    // Fills the given frame (the main window's PanelMixer) and leaves it hidden.
    void setupUi(QFrame* panel);

    QToolButton*& Cell(int dapChannel, int input) {
        return cells[static_cast<std::size_t>((dapChannel - 1) * vqm::kInputMixerWordCount +
                                              input - 1)];
    }
    Output& Out(int output) { return outputs[static_cast<std::size_t>(output - 1)]; }

    QFrame* PanelMixer = nullptr;
    QLabel* TitleLabel = nullptr;
    QGroupBox* MixerInputGroupBox = nullptr;
    std::array<QGroupBox*, vqm::kMixerChannelCount> dapGroups{};  // DAP1InMixGroupBox ..
    std::array<QToolButton*, vqm::kMixerChannelCount * vqm::kInputMixerWordCount> cells{};
    QGroupBox* MixerBlankGroupBox = nullptr;
    QGroupBox* MixerOutputGroupBox = nullptr;
    std::array<Output, vqm::kOutputCount> outputs;
    QPushButton* MixerInputsuiButton = nullptr;
    QPushButton* MixerOutputsuiButton = nullptr;
    QFrame* MapPanel = nullptr;
    std::array<QLabel*, 3> legendGlyphs{};  // zero, one, other
};

}  // namespace vqm::gui
