#pragma once

#include <array>

#include "coeff/BiquadResponse.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vqm::gui {

class EqChart;
class RadioGroup;

// The equaliser panel's controls, built in code: names, captions, hints, items, initial
// texts and geometry. The response chart sits on the right half of the panel.
struct EqPanelUi {
    // Fills the given frame (the stage's PanelBiquad) and leaves its visibility alone.
    void setupUi(QFrame* panel);

    QFrame* PanelBiquad = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* NoteLabel = nullptr;
    RadioGroup* EQDAPCHRadioGroup = nullptr;  // "Ch1".."Ch8", item 0 at start
    RadioGroup* EQEQRadioGroup = nullptr;     // "BQ1".."BQ7", item 0 at start
    QLineEdit* DummyEdit = nullptr;
    QGroupBox* EQBiquadGroupBox = nullptr;
    // b0 "31:24" (BQb1Edit3) first, a2 "7:0" (BQa2Edit0) last: the register's byte order.
    std::array<QLineEdit*, vqm::kBiquadByteCount> ByteBoxes{};
    QPushButton* EQBQApplysuiButton = nullptr;
    QPushButton* EQBQCancelsuiButton = nullptr;
    QPushButton* suiButton3 = nullptr;  // "AllPass BQ"
    QPushButton* EQBQGraphsuiButton = nullptr;
    QPushButton* EQExamplesuiButton = nullptr;
    QPushButton* ParametricEqButton = nullptr;  // opens the Parametric EQ window
    QGroupBox* EQFilesGroupBox = nullptr;
    QComboBox* EQFileLoadComboBox = nullptr;
    QPushButton* EQFileLoadsuiButton = nullptr;
    QPushButton* EQGraphsuiButton = nullptr;
    EqChart* Chart = nullptr;
};

}  // namespace vqm::gui
