#include "panels/TonePanel.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include "app/PanelHost.h"
#include "blocks/Toneunit.h"
#include "panels/ChipMark.h"
#include "panels/TonePanelUi.h"
#include "regimage/Configdataunit.h"
#include "widgets/ComboBox.h"

namespace vqm::gui {

namespace {

constexpr vqm::ToneSide kSides[] = {vqm::ToneSide::Bass, vqm::ToneSide::Treble};

QString ValueText(int position) {
    return QString::fromStdString(vqm::TTone::ShowToneValue(position));
}

std::size_t Index(int group) { return static_cast<std::size_t>(group - 1); }

}  // namespace

TonePanel::TonePanel(IPanelHost& main, QFrame* panel)
    : LazyPanel(main, panel), main_(main), tone_(main.Tone()), ui_(std::make_unique<TonePanelUi>()) {
    setObjectName("TonePanel");
    TonePanelUi::setupFrame(panel);
}

TonePanel::~TonePanel() = default;

void TonePanel::Build() {
    ui_->setupUi(Panel());
    Connect();
}

bool TonePanel::InlineOn(int group) const { return tone_.InlineOf(group); }

void TonePanel::Connect() {
    for (vqm::ToneSide side : kSides) {
        TonePanelUi::Side& s = ui_->Of(side);
        for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
            const TonePanelUi::ValueColumn& c = s.Column(g);
            // valueChanged also fires for positions set by the program: the refresh, the
            // zero buttons and the two controls of a column keeping each other in step
            // rely on it to store and send the new level.
            connect(c.trackBar, &QSlider::valueChanged, this,
                    [this, side, g] { TrackBarChange(side, g); });
            connect(c.scrollBar, &QScrollBar::valueChanged, this,
                    [this, side, g] { ScrollBarChange(side, g); });
            connect(c.zeroButton, &QPushButton::clicked, this,
                    [this, side, g] { ZeroButtonClick(side, g); });
            // The user's choice or typing only: the refresh selects items silently.
            ConnectUserChange(s.FilterSet(g).list, [this, side] { FilterSetChange(side); });
        }
    }
    for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
        connect(ui_->InlineButton(g), &QPushButton::clicked, this,
                [this, g] { BassTonesuiButtonClick(g); });
    }
}

// --- refresh and modes ------------------------------------------------------------------

void TonePanel::RefreshFromImage() {
    ShowStep([this] { ShowImage(); });
}

void TonePanel::ShowImage() {
    for (vqm::ToneSide side : kSides) {
        TonePanelUi::Side& s = ui_->Of(side);
        const int sub = vqm::TTone::FilterSetSubaddress(side);
        for (int g = 1; g <= vqm::kToneGroupCount; ++g)
            s.FilterSet(g).list->setCurrentIndex(tone_.GetFilterSet(sub, g));
    }
    for (vqm::ToneSide side : kSides) {
        TonePanelUi::Side& s = ui_->Of(side);
        const int sub = vqm::TTone::ValueSubaddress(side);
        for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
            const TonePanelUi::ValueColumn& c = s.Column(g);
            c.trackBar->setValue(tone_.GetToneValue(sub, g));
            // A level equal to the bar's position moves nothing; its label still shows
            // the refreshed form, as the volume labels do.
            c.valueLabel->setText(ValueText(c.trackBar->value()));
        }
    }
    for (int g = 1; g <= vqm::kToneGroupCount; ++g) ui_->ShowInline(g, tone_.InlineOf(g));
    ShowChipMarks();
}

bool TonePanel::FilterSetShown(QComboBox* list, int subaddress, int group) const {
    const int item = ComboItemIndex(list);
    // A typed text that is no item stands for the byte 0, as its change wrote it.
    if (item == vqm::kNoFilterSetIndex)
        return main_.Image().GetRegister(subaddress)[Index(group)] == 0;
    return tone_.FilterSetFits(subaddress, group) && tone_.GetFilterSet(subaddress, group) == item;
}

void TonePanel::ShowChipMarks() {
    const vqm::TConfigDataUnit& image = main_.Image();
    for (vqm::ToneSide side : kSides) {
        TonePanelUi::Side& s = ui_->Of(side);
        const int setSub = vqm::TTone::FilterSetSubaddress(side);
        const int valueSub = vqm::TTone::ValueSubaddress(side);
        for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
            QComboBox* list = s.FilterSet(g).list;
            const bool setShown = FilterSetShown(list, setSub, g);
            ShowChipMark(list, image, setShown ? std::vector<int>{} : std::vector<int>{setSub});
            QSlider* bar = s.Column(g).trackBar;
            const bool valueShown = tone_.ToneValueFits(valueSub, g) &&
                                    tone_.GetToneValue(valueSub, g) == bar->value();
            ShowChipMark(bar, image, valueShown ? std::vector<int>{} : std::vector<int>{valueSub});
        }
    }
    for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
        std::vector<int> differing;
        if (!tone_.InlineFits(g)) {
            const vqm::ToneGroup& tg = vqm::kToneGroups[Index(g)];
            for (int i = 0; i < tg.channelCount; ++i)
                differing.push_back(
                    vqm::TTone::BypassSubaddress(tg.channels[static_cast<std::size_t>(i)]));
        }
        ShowChipMark(ui_->InlineButton(g), image, differing);
    }
}

void TonePanel::Apply(vqm::ToneSide side, int group, int position) {
    // A refresh that only shows the chip moves the bars to the nearest position of what
    // it holds; the image, read-only then, keeps the chip's bytes and sends nothing.
    tone_.ApplyToneValue(side, group, position);
    ShowChipMarks();
}

void TonePanel::SetChannelMode(bool eightChannels, bool highRate) {
    ShowStep([this, eightChannels, highRate] { ShowChannelMode(eightChannels, highRate); });
}

void TonePanel::ShowChannelMode(bool eightChannels, bool highRate) {
    ui_->PanelGreaterThan96K->setVisible(highRate);
    ui_->PanelLessThan96K->setVisible(!highRate);
    for (vqm::ToneSide side : kSides) {
        TonePanelUi::Side& s = ui_->Of(side);
        for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
            const vqm::ToneGroup& tg = vqm::kToneGroups[Index(g)];
            const bool available = !highRate || tg.highRateChannelsText;
            // A group left out keeps its normal texts for when it comes back.
            const bool highTexts = highRate && available;
            s.Column(g).numLabel->setText(highTexts ? tg.highRateChannelsText : tg.channelsText);
            s.FilterSet(g).label->setText(highTexts ? tg.highRateFilterSetLabel
                                                    : tg.filterSetLabel);
            s.Column(g).panel->setVisible(available);
            s.FilterSet(g).label->setVisible(available);
            s.FilterSet(g).list->setVisible(available);
        }
        s.blankPanel->setVisible(highRate);
    }
    ui_->SixChToneLabel->setVisible(!eightChannels);
}

// --- levels -----------------------------------------------------------------------------

void TonePanel::BassToneTrackBarChange(int group) {
    EnsureBuilt();
    TrackBarChange(vqm::ToneSide::Bass, group);
}

void TonePanel::TrebleToneTrackBarChange(int group) {
    EnsureBuilt();
    TrackBarChange(vqm::ToneSide::Treble, group);
}

void TonePanel::BassTonesuiScrollBarChange(int group) {
    EnsureBuilt();
    ScrollBarChange(vqm::ToneSide::Bass, group);
}

void TonePanel::TrebleTonesuiScrollBarChange(int group) {
    EnsureBuilt();
    ScrollBarChange(vqm::ToneSide::Treble, group);
}

void TonePanel::BassToneZerosuiButtonClick(int group) {
    EnsureBuilt();
    ZeroButtonClick(vqm::ToneSide::Bass, group);
}

void TonePanel::TrebleToneZerosuiButtonClick(int group) {
    EnsureBuilt();
    ZeroButtonClick(vqm::ToneSide::Treble, group);
}

void TonePanel::TrackBarChange(vqm::ToneSide side, int group) {
    const TonePanelUi::ValueColumn& c = ui_->Of(side).Column(group);
    const int position = c.trackBar->value();
    c.valueLabel->setText(ValueText(position));
    // Runs the scroll bar's own handling when it moves, which sends the level as well.
    c.scrollBar->setValue(position);
    Apply(side, group, position);
}

void TonePanel::ScrollBarChange(vqm::ToneSide side, int group) {
    const TonePanelUi::ValueColumn& c = ui_->Of(side).Column(group);
    c.trackBar->setValue(c.scrollBar->value());
    ShowAndApply(side, group, c.trackBar->value());
}

void TonePanel::ZeroButtonClick(vqm::ToneSide side, int group) {
    ui_->Of(side).Column(group).trackBar->setValue(vqm::kZeroTonePosition);
    // Stored and sent even when the level already stood at 0 dB, so the button always
    // puts the device there.
    ShowAndApply(side, group, vqm::kZeroTonePosition);
}

void TonePanel::ShowAndApply(vqm::ToneSide side, int group, int position) {
    ui_->Of(side).Column(group).valueLabel->setText(ValueText(position));
    Apply(side, group, position);
}

// --- filter sets ------------------------------------------------------------------------

void TonePanel::BassFilterSetsuiComboBoxChange() {
    EnsureBuilt();
    FilterSetChange(vqm::ToneSide::Bass);
}

void TonePanel::TrebleFilterSetsuiComboBoxChange() {
    EnsureBuilt();
    FilterSetChange(vqm::ToneSide::Treble);
}

void TonePanel::FilterSetChange(vqm::ToneSide side) {
    TonePanelUi::Side& s = ui_->Of(side);
    vqm::ToneGroupTexts texts;
    for (int g = 1; g <= vqm::kToneGroupCount; ++g)
        texts[Index(g)] = s.FilterSet(g).list->currentText().toStdString();
    tone_.ApplyFilterSetTexts(side, texts);
    ShowChipMarks();
}

// --- in-line switches -------------------------------------------------------------------

void TonePanel::BassTonesuiButtonClick(int group) {
    EnsureBuilt();
    if (group < 1 || group > vqm::kToneGroupCount) return;
    const bool on = !tone_.InlineOf(group);
    tone_.ApplyInline(group, on);
    ui_->ShowInline(group, tone_.InlineOf(group));
    ShowChipMarks();
    // The mixer and bass-management glyphs show these registers too.
    main_.RefreshMixerButtons();
}

}  // namespace vqm::gui
