#pragma once

#include <array>
#include <vector>

#include "blocks/Loudnessunit.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vqm::gui {

// The loudness panel's controls, built in code: names, captions and geometry.
struct LoudnessPanelUi {
    // The controls of one parameter; bytes holds 4 boxes (LG, G) or 8 (LO, O: bytes 0-3
    // on the first row, 4-7 on the second).
    struct Parameter {
        QLabel* nameLabel = nullptr;
        QLabel* captionLabel = nullptr;
        QLineEdit* decimal = nullptr;       // LGEdit, LOEdit, GEdit, OEdit
        std::vector<QLineEdit*> bytes;      // Byte1Edit1 .. Byte4Edit6
        QPushButton* enter = nullptr;       // LGFloatsuiButton ..
        QPushButton* hexToFloat = nullptr;  // LGHEXsuiButton ..
    };
    // The frame's own settings, given with the panel object at start.
    static void setupFrame(QFrame* panel);

    // Fills the given frame (the main window's PanelLoudness) and leaves it hidden.
    void setupUi(QFrame* panel);

    Parameter& Of(vqm::LoudnessParameter parameter) {
        return parameters[static_cast<std::size_t>(parameter)];
    }

    QFrame* PanelLoudness = nullptr;
    QLabel* TitleLabel = nullptr;
    QGroupBox* ParametersGroupBox = nullptr;
    std::array<Parameter, 4> parameters;  // indexed by vqm::LoudnessParameter
    QLabel* LoudnessWarningLabel = nullptr;
    QLabel* LoudnessOnLabel = nullptr;
    QLabel* LoudnessOffLabel = nullptr;
    QPushButton* LoudnessApplysuiButton = nullptr;
    QPushButton* LoudnessCancelsuiButton = nullptr;
    QPushButton* LoudnessExamplesuiButton = nullptr;
    QGroupBox* LoudnessFilesGroupBox = nullptr;
    QComboBox* LoudnessFileLoadComboBox = nullptr;
    QPushButton* LoudnessFileLoadsuiButton = nullptr;
};

}  // namespace vqm::gui
