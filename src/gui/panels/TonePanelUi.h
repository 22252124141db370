#pragma once

#include <array>
#include <cstddef>

#include "blocks/Toneunit.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;

namespace vqm::gui {

// The tone panel's controls, built in code: names, captions, items, ranges and geometry.
// Groups are 1..4 throughout, as in the control names.
struct TonePanelUi {
    static constexpr int kGroupCount = vqm::kToneGroupCount;

    // The level controls of one side of one group.
    struct ValueColumn {
        QFrame* panel = nullptr;            // BassTonePanel1 .., TrebleTonePanel1 ..
        QLabel* numLabel = nullptr;         // BassNumLabel1 .., TrebleNumLabel1 ..
        QLabel* valueLabel = nullptr;       // ToneValueLabel1-4 (bass), 5-8 (treble)
        QLabel* maxLabel = nullptr;         // "18" at the top of the track bar
        QLabel* minLabel = nullptr;         // "-18" at the bottom
        QSlider* trackBar = nullptr;        // BassToneTrackBar1 .., TrebleToneTrackBar1 ..
        QScrollBar* scrollBar = nullptr;    // BassTonesuiScrollBar1 .., TrebleTonesuiScrollBar1 ..
        QPushButton* zeroButton = nullptr;  // BassToneZerosuiButton1 ..
    };
    struct FilterSetRow {
        QLabel* label = nullptr;    // BassFilterSet1Label .., TrebleFilterSet1Label ..
        QComboBox* list = nullptr;  // BassFilterSet1suiComboBox .., TrebleFilterSet1suiComboBox ..
    };
    struct Side {
        QGroupBox* valueBox = nullptr;  // "BASS" / "TREBLE" around the level columns
        std::array<ValueColumn, kGroupCount> columns;
        // Stands over groups 2 and 3 when the sample rate leaves them out.
        QFrame* blankPanel = nullptr;  // BassBlankPanel, TrebleBlankPanel
        QLabel* blankLabel = nullptr;
        QGroupBox* filterSetBox = nullptr;  // "BASS" / "TREBLE" under "FILTER SETS"
        std::array<FilterSetRow, kGroupCount> filterSets;

        ValueColumn& Column(int group) { return columns[static_cast<std::size_t>(group - 1)]; }
        FilterSetRow& FilterSet(int group) {
            return filterSets[static_cast<std::size_t>(group - 1)];
        }
    };
    // The frame's own settings, given with the panel object at start.
    static void setupFrame(QFrame* panel);

    // Fills the given frame (the main window's PanelTone, hidden until shown).
    void setupUi(QFrame* panel);

    Side& Of(vqm::ToneSide side);
    // A group's in-line button showing its state: "ON" (tone active) or "OFF".
    void ShowInline(int group, bool on);
    QPushButton*& InlineButton(int group) {
        return inlineButtons[static_cast<std::size_t>(group - 1)];
    }

    QFrame* PanelTone = nullptr;
    QLabel* TitleLabel = nullptr;
    Side bass;
    Side treble;
    QLabel* FilterSetsLabel = nullptr;
    QLabel* InlineLabel = nullptr;
    std::array<QPushButton*, kGroupCount> inlineButtons{};  // BassTonesuiButton1 ..
    QFrame* PanelLessThan96K = nullptr;
    QLabel* LessThan96KLabel = nullptr;
    QFrame* PanelGreaterThan96K = nullptr;
    QLabel* GreaterThan96KLabel = nullptr;
    QLabel* SixChToneLabel = nullptr;
};

}  // namespace vqm::gui
