#pragma once

#include <array>

#include "blocks/Bassmanunit.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace vqm::gui {

class PictureWidget;

// The bass-management panel's controls, built in code: the block diagram with the gain,
// EQ and mixer buttons placed on the routing they stand for, the presets list, the legend
// and the notes. Routes and EQ jumps are in the order of their tables in Bassmanunit.h.
struct BassManPanelUi {
    // Fills the given frame (the main window's PanelBassManagement) and leaves it hidden.
    void setupUi(QFrame* panel);

    QFrame* PanelBassManagement = nullptr;
    QLabel* TitleLabel = nullptr;
    PictureWidget* BassManagementImage = nullptr;
    std::array<QLabel*, 4> channelLabels{};  // L, R, C, Sub beside the diagram's rows
    std::array<QToolButton*, vqm::kBassManRouteCount> routeButtons{};
    std::array<QLabel*, vqm::kBassManRouteCount> routeCaptions{};  // "0x49" ..
    std::array<QPushButton*, vqm::kBassManEqJumps.size()> eqButtons{};
    std::array<QLabel*, 4> otherFunctionLabels{};  // "Other DAP Functions"
    QPushButton* InputMixerBitBtn = nullptr;
    QPushButton* OutputMixerBitBtn = nullptr;
    QGroupBox* OptionsGroupBox = nullptr;
    QComboBox* BassMansuiComboBox = nullptr;
    QLabel* OptionsNoteLabel = nullptr;
    QFrame* Panel42 = nullptr;
    std::array<QLabel*, 3> legendGlyphs{};  // zero, one, other
    QLabel* OtherChannelsNoteLabel = nullptr;
};

}  // namespace vqm::gui
