#pragma once

class QFrame;
class QLabel;

namespace vqm::gui {

class RadioGroup;

// The serial interface and clock panel's controls, built in code: names, captions,
// items, initial selections and geometry.
struct DataFormatPanelUi {
    // Fills the given frame (the stage's PanelClockControl) and leaves its visibility alone.
    void setupUi(QFrame* panel);

    QFrame* PanelClockControl = nullptr;
    QLabel* TitleLabel = nullptr;
    RadioGroup* SerialFormatRadioGroup = nullptr;   // item index = format code, item 1 at start
    RadioGroup* NumOfChannelsRadioGroup = nullptr;  // "8 Channel" (at start), "6 Channel"
    QLabel* CrystalModeNoteLabel = nullptr;
};

}  // namespace vqm::gui
