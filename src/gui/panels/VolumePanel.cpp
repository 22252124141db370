#include "panels/VolumePanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/PanelHost.h"
#include "blocks/Volumeunit.h"
#include "panels/ChipMark.h"
#include "panels/VolumePanelUi.h"
#include "regimage/Configdataunit.h"
#include "widgets/UpDown.h"

namespace vqm::gui {

namespace {

QString LevelText(int step) { return QString::fromStdString(vqm::TVolume::StepText(step)); }

}  // namespace

VolumePanel::VolumePanel(IPanelHost& main, QWidget* stage)
    : QObject(stage),
      main_(main),
      image_(main.Image()),
      volume_(main.Volume()),
      ui_(std::make_unique<VolumePanelUi>()) {
    setObjectName("VolumePanel");
    ui_->setupUi(new QFrame(stage));
    Connect();
}

VolumePanel::~VolumePanel() = default;

QFrame* VolumePanel::Panel() const { return ui_->PanelVolume; }

void VolumePanel::Connect() {
    for (int i = 0; i < VolumePanelUi::kStripCount; ++i) {
        const VolumePanelUi::Strip& s = ui_->strips[static_cast<std::size_t>(i)];
        const bool master = i == 0;
        // valueChanged also fires for positions set by the program, which the refresh and
        // the buttons rely on to store and send the new step.
        connect(s.trackBar, &QSlider::valueChanged, this,
                [this, i, master] { master ? MasterVTrackBarChange() : ChVTrackBarChange(i); });
        connect(s.zeroButton, &QPushButton::clicked, this, [this, i, master] {
            master ? MasterVZerosuiButtonClick() : ChVZerosuiButtonClick(i);
        });
        connect(s.upDown, &UpDown::clicked, this,
                [this, i, master] { master ? MasterUpDownVolumeClick() : ChUpDownVolumeClick(i); });
        // clicked, not toggled: boxes set from the image must not send anything.
        connect(s.muteBox, &QCheckBox::clicked, this, [this, i, master] {
            master ? MasterVMuteCheckBoxClick() : ChVMuteCheckBoxClick(i);
        });
        connect(s.muteButton, &QPushButton::clicked, this, [this, i, master] {
            master ? MasterVMutesuiButtonClick() : ChVMutesuiButtonClick(i);
        });
    }
    connect(main_.MainMasterUpDown(), &UpDown::clicked, this, [this] { MainMasterUpDownClick(); });
}

int VolumePanel::Subaddress(int strip) {
    return strip == 0 ? vqm::kMasterVolumeSubaddress : vqm::TVolume::ChannelSubaddress(strip);
}

// --- refresh --------------------------------------------------------------------------

void VolumePanel::RefreshFromImage() {
    for (int i = 0; i < VolumePanelUi::kStripCount; ++i) {
        const VolumePanelUi::Strip& s = ui_->strips[static_cast<std::size_t>(i)];
        const int step = volume_.GetStep(Subaddress(i));
        // A register that happens to hold the form's starting position would not move the
        // track bar, leaving "0.0 dB" over a -0.25 dB level; the first refresh labels it.
        if (!levelsShown_ && s.trackBar->value() == step) {
            s.levelLabel->setText(LevelText(step));
            if (i == 0) main_.LabelVolumeUnits()->setText(LevelText(step));
        }
        s.trackBar->setValue(step);
        ShowStripMark(i);
    }
    levelsShown_ = true;

    const vqm::MuteFlags mutes = volume_.MuteStates();
    ui_->Master().muteBox->setChecked(mutes.master);
    for (int k = 1; k <= vqm::kVolumeChannelCount; ++k)
        ui_->Channel(k).muteBox->setChecked(mutes.channels[static_cast<std::size_t>(k - 1)]);
}

void VolumePanel::SetChannelMode(bool eightChannels, bool highRate) {
    ui_->SixChVolumeLabel->setVisible(!eightChannels);
    ui_->BlankVolumePanel->setVisible(highRate);
    for (int k = vqm::kFirstHighRateDroppedChannel; k <= vqm::kLastHighRateDroppedChannel; ++k)
        ui_->Channel(k).panel->setVisible(!highRate);
}

// --- levels ---------------------------------------------------------------------------

void VolumePanel::MasterVTrackBarChange() { LevelChange(0); }

void VolumePanel::ChVTrackBarChange(int channel) { LevelChange(channel); }

void VolumePanel::LevelChange(int strip) {
    const VolumePanelUi::Strip& s = ui_->strips[static_cast<std::size_t>(strip)];
    const int step = s.trackBar->value();
    s.levelLabel->setText(LevelText(step));
    if (strip == 0) main_.LabelVolumeUnits()->setText(LevelText(step));
    s.upDown->setPosition(step);
    if (strip == 0) main_.MainMasterUpDown()->setPosition(s.upDown->position());
    // A refresh that only shows the chip moves the track bar to the nearest step of what
    // it holds; the image, read-only then, keeps the chip's word and sends nothing.
    volume_.SetStep(Subaddress(strip), step);
    image_.SendRegister(Subaddress(strip));
    ShowStripMark(strip);
}

void VolumePanel::ShowStripMark(int strip) {
    const QSlider* bar = ui_->strips[static_cast<std::size_t>(strip)].trackBar;
    const int sub = Subaddress(strip);
    const bool shown = volume_.HoldsStepWord(sub) && volume_.GetStep(sub) == bar->value();
    ShowChipMark(ui_->strips[static_cast<std::size_t>(strip)].trackBar, image_,
                 shown ? std::vector<int>{} : std::vector<int>{sub});
}

void VolumePanel::MasterVZerosuiButtonClick() { ZeroButtonClick(0); }

void VolumePanel::ChVZerosuiButtonClick(int channel) { ZeroButtonClick(channel); }

void VolumePanel::ZeroButtonClick(int strip) {
    const VolumePanelUi::Strip& s = ui_->strips[static_cast<std::size_t>(strip)];
    s.trackBar->setValue(vqm::kZeroDecibelStep);
    if (strip == 0) s.upDown->setPosition(s.trackBar->value());
    // Stored and sent even when the track bar already stood at 0 dB, so the button always
    // puts the device there.
    s.levelLabel->setText(LevelText(vqm::kZeroDecibelStep));
    volume_.SetStep(Subaddress(strip), vqm::kZeroDecibelStep);
    image_.SendRegister(Subaddress(strip));
    ShowStripMark(strip);
}

void VolumePanel::MasterUpDownVolumeClick() {
    const VolumePanelUi::Strip& s = ui_->Master();
    const int step = s.upDown->position();
    s.trackBar->setValue(step);
    s.levelLabel->setText(LevelText(step));
    main_.MainMasterUpDown()->setPosition(step);
    volume_.SetStep(vqm::kMasterVolumeSubaddress, step);
    ShowStripMark(0);
}

void VolumePanel::ChUpDownVolumeClick(int channel) {
    const VolumePanelUi::Strip& s = ui_->Channel(channel);
    const int step = s.upDown->position();
    s.trackBar->setValue(step);
    s.levelLabel->setText(LevelText(step));
    volume_.SetStep(vqm::TVolume::ChannelSubaddress(channel), step);
    ShowStripMark(channel);
}

void VolumePanel::MainMasterUpDownClick() {
    const VolumePanelUi::Strip& s = ui_->Master();
    const int step = main_.MainMasterUpDown()->position();
    s.upDown->setPosition(step);
    s.trackBar->setValue(step);
    s.levelLabel->setText(LevelText(step));
    main_.LabelVolumeUnits()->setText(LevelText(step));
    volume_.SetStep(vqm::kMasterVolumeSubaddress, step);
    main_.RefreshControlsFromImage();
}

// --- mutes ----------------------------------------------------------------------------

void VolumePanel::ChVMuteCheckBoxClick(int channel) {
    const VolumePanelUi::Strip& s = ui_->Channel(channel);
    const bool muted = s.muteBox->isChecked();
    // Unmuting leaves "MUTE" up until the level next changes.
    if (muted) s.levelLabel->setText(vqm::kMuteText);
    volume_.SetChannelMute(channel, muted);
}

void VolumePanel::MasterVMuteCheckBoxClick() {
    const VolumePanelUi::Strip& master = ui_->Master();
    const bool muted = master.muteBox->isChecked();
    if (muted) {
        master.levelLabel->setText(vqm::kMuteText);
    } else {
        // Puts the master labels back; the master register is sent again with its level.
        MasterVTrackBarChange();
    }
    for (int k = 1; k <= vqm::kVolumeChannelCount; ++k) ui_->Channel(k).muteBox->setChecked(muted);
    for (int k = 1; k <= vqm::kVolumeChannelCount; ++k) ChVMuteCheckBoxClick(k);
}

void VolumePanel::MasterVMutesuiButtonClick() {
    ui_->Master().levelLabel->setText(vqm::kMuteText);
    // One above the last step: the refresh reads it back clamped, which puts the track bar
    // at its bottom.
    volume_.SetStep(vqm::kMasterVolumeSubaddress, vqm::TVolume::MaxStep() + 1);
    image_.SendRegister(vqm::kMasterVolumeSubaddress);
    main_.RefreshControlsFromImage();
}

void VolumePanel::ChVMutesuiButtonClick(int channel) {
    const int sub = vqm::TVolume::ChannelSubaddress(channel);
    ui_->Channel(channel).levelLabel->setText(vqm::kMuteText);
    volume_.SetStep(sub, vqm::TVolume::MaxStep() + 1);
    main_.RefreshControlsFromImage();
    image_.SendRegister(sub);
}

}  // namespace vqm::gui
