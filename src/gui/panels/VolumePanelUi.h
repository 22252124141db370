#pragma once

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace vqm::gui {

class UpDown;

// The volume panel's controls, built in code: names, captions, ranges and geometry.
struct VolumePanelUi {
    // One column of controls. Strip 0 is the master, strips 1..8 are PWM channels 1..8.
    struct Strip {
        QFrame* panel = nullptr;            // VolMasterPanel, VolCh1Panel ..
        QLabel* caption = nullptr;          // "MASTER", "PWM 1" ..
        QLabel* levelLabel = nullptr;       // MasterVdBLabel, Ch1VdBLabel ..
        QLabel* maxLabel = nullptr;         // LabelMasterVMax, LabelOut1VMax ..
        QLabel* minLabel = nullptr;         // LabelMasterVMin, LabelOut1VMin ..
        QSlider* trackBar = nullptr;        // MasterVTrackBar, Ch1VTrackBar ..
        UpDown* upDown = nullptr;           // MasterUpDownVolume, Ch1UpDownVolume ..
        QPushButton* zeroButton = nullptr;  // MasterVZerosuiButton, Ch1VZerosuiButton ..
        QCheckBox* muteBox = nullptr;       // MasterVMuteCheckBox, Ch1VMuteCheckBox ..
        QPushButton* muteButton = nullptr;  // MasterVMutesuiButton, Ch1VMutesuiButton ..
    };
    static constexpr int kStripCount = 9;

    // Fills the given frame (a child of the stage) and leaves it hidden.
    void setupUi(QFrame* panel);

    Strip& Master() { return strips[0]; }
    Strip& Channel(int channel) { return strips[static_cast<std::size_t>(channel)]; }

    QFrame* PanelVolume = nullptr;
    QLabel* TitleLabel = nullptr;
    std::array<Strip, kStripCount> strips;
    QLabel* SixChVolumeLabel = nullptr;
    QFrame* BlankVolumePanel = nullptr;
    QLabel* BlankVolumeLabel = nullptr;
};

}  // namespace vqm::gui
