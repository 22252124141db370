#pragma once

#include <array>
#include <cstddef>

#include "blocks/Compressionunit.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vqm::gui {

class RadioGroup;

// The compression panel's controls, built in code: names, captions, items and geometry.
struct DrcPanelUi {
    // The controls of one alpha (E, A or D).
    struct Alpha {
        QLabel* roleLabel = nullptr;             // "(ENERGY)"
        QLabel* alphaLabel = nullptr;            // "Alpha E"
        QLabel* complementLabel = nullptr;       // "1 - Alpha E"
        QLineEdit* alpha = nullptr;              // EnergyAlpha, AttackAlpha, DecayAlpha
        QLineEdit* complement = nullptr;         // MinusEnergyAlpha .. (display only)
        std::array<QLineEdit*, 8> bytes{};       // AlphaEHexEdit1 .. 8 (5-8 display only)
        QPushButton* enter = nullptr;            // DRCAlphaEgosuiButton ..
        QPushButton* hexToFloat = nullptr;       // DRCAlphaEHexgosuiButton ..
        QPushButton* calculatorUpdate = nullptr; // DRCAlphaUpdateEsuiButton ..
    };
    // The frame's own settings, given with the panel object at start.
    static void setupFrame(QFrame* panel);

    // Fills the given frame (the main window's PanelDRC) and leaves it hidden.
    void setupUi(QFrame* panel);

    Alpha& Of(vqm::DrcFilter filter) { return alphas[static_cast<std::size_t>(filter)]; }

    QFrame* PanelDRC = nullptr;
    QLabel* TitleLabel = nullptr;
    QGroupBox* DRCEnergyGroupBox = nullptr;
    QGroupBox* DRCAandDGroupBox = nullptr;
    std::array<Alpha, 3> alphas;  // indexed by vqm::DrcFilter
    RadioGroup* DRCSelectRadioGroup = nullptr;
    RadioGroup* DRCControlRadioGroup = nullptr;
    QPushButton* DRCApplysuiButton = nullptr;
    QPushButton* DRCCancellsuiButton = nullptr;
    QPushButton* DRCExamplesuiButton = nullptr;
    QGroupBox* DRCParametersGroupBox = nullptr;
    QComboBox* DRCParametersComboBox = nullptr;
    QPushButton* DRCParameterssuiButton = nullptr;
    QGroupBox* AlphaCalculatorGroupBox = nullptr;
    QLineEdit* TimeConstantEdit = nullptr;
    QLineEdit* SampleRateEdit = nullptr;
    QLineEdit* AlphaEdit = nullptr;
    QPushButton* DRCAlphaCalcsuiButton = nullptr;
};

}  // namespace vqm::gui
