/*
 * Builds the widgets of the volume panel inside a frame supplied by the caller. For each strip
 * index one helper supplies the names and another creates and places the controls, then the shared
 * labels and the notice for dropped channels are added. Qt's parent-child tree owns the widgets,
 * so the pointers kept in the struct are only for access. No signals are connected here, and
 * VolumePanel connects its handlers after setupUi has returned, so the starting positions set
 * below neither store nor send anything.
 */
#include "panels/VolumePanelUi.h"

#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include "blocks/Volumeunit.h"
#include "widgets/TrackBarBand.h"
#include "widgets/UiBuilders.h"
#include "widgets/UpDown.h"

namespace vqm::gui {

namespace {

constexpr int kPanelWidth = 614;
constexpr int kPanelHeight = 347;

// Nine strips side by side: 66 px wide with a 1 px gap.
constexpr int kStripX = 4;
// Strip width plus the gap. The last strip, index 8, starts at 4 + 8 * 67 = 540 and ends at 606,
// inside the panel's 614.
constexpr int kStripPitch = 67;
constexpr int kStripWidth = 66;
constexpr int kStripY = 26;
constexpr int kStripHeight = 292;

// Where the controls stand until the first refresh brings them in line with the image.
constexpr int kInitialStep = 73;
// Counted in steps of 0.25 dB: a page moves the level by 3 dB, and the ticks stand 5 dB apart.
constexpr int kPageSize = 12;
constexpr int kTickEvery = 20;
// The band of the track bars that marks 0 dB.
constexpr int kZeroBandFirst = 70;
constexpr int kZeroBandLast = 76;
const QColor kZeroBandColour(0x00, 0xFF, 0x00);

const char* const kLevelStyle = "color: #00ffff; font-weight: bold;";
const char* const kCaptionStyle = "color: #ffffff; font-weight: bold;";
const char* const kEndLabelStyle = "color: #ffffff; font-size: 7pt;";
const char* const kSmallButtonStyle = "padding: 1px 4px;";

QPushButton* MakeSmallButton(QWidget* parent, const QString& name, const QString& caption,
                             const QString& hint, int x, int y, int w, int h) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    button->setToolTip(hint);
    button->setStyleSheet(kSmallButtonStyle);
    return button;
}

// Control names of one strip: the master's differ in more than a prefix.
struct StripNames {
    // NamesOf fills these by position and all are QString, so a changed order here would still
    // compile but hand names to the wrong controls.
    QString panel, caption, captionLabel, level, max, min, trackBar, upDown, zero, muteBox,
        muteButton;
};

StripNames NamesOf(int strip) {
    if (strip == 0) {
        return {"VolMasterPanel",       "MASTER",
                "VolMasterLabel",       "MasterVdBLabel",
                "LabelMasterVMax",      "LabelMasterVMin",
                "MasterVTrackBar",      "MasterUpDownVolume",
                "MasterVZerosuiButton", "MasterVMuteCheckBox",
                "MasterVMutesuiButton"};
    }
    const QString k = QString::number(strip);
    return {"VolCh" + k + "Panel",       "PWM " + k,
            "VolCh" + k + "Label",       "Ch" + k + "VdBLabel",
            "LabelOut" + k + "VMax",     "LabelOut" + k + "VMin",
            "Ch" + k + "VTrackBar",      "Ch" + k + "UpDownVolume",
            "Ch" + k + "VZerosuiButton", "Ch" + k + "VMuteCheckBox",
            "Ch" + k + "VMutesuiButton"};
}

// Child coordinates are relative to the strip's own frame, so all strips share one layout and only
// the frame's x depends on the index: strip 3 starts at 4 + 3 * 67 = 205. The returned struct is a
// set of pointers, and copying it copies no widget.
VolumePanelUi::Strip MakeStrip(QWidget* parent, int strip) {
    const StripNames n = NamesOf(strip);
    VolumePanelUi::Strip s;

    s.panel = new QFrame(parent);
    s.panel->setObjectName(n.panel);
    s.panel->setGeometry(kStripX + strip * kStripPitch, kStripY, kStripWidth, kStripHeight);
    // The selector names this one frame because QLabel derives from QFrame: a plain QFrame rule
    // would draw the border around the labels inside as well. It works only while the object name
    // matches.
    s.panel->setStyleSheet(
        QStringLiteral("QFrame#%1 { border: 1px solid #2c4a96; border-radius: 3px; }")
            .arg(n.panel));

    s.caption = MakeLabel(s.panel, n.captionLabel, n.caption, 0, 3, kStripWidth, 16, Qt::AlignCenter);
    s.caption->setStyleSheet(kCaptionStyle);
    // Placeholder text. The first refresh replaces it, either through the track bar's move or
    // directly when the bar already stands at the register's step.
    s.levelLabel = MakeLabel(s.panel, n.level, "0.0 dB", 0, 20, kStripWidth, 16, Qt::AlignCenter);
    s.levelLabel->setStyleSheet(kLevelStyle);

    // End labels to the left of the track bar, level with its ends.
    s.maxLabel = MakeLabel(s.panel, n.max, "18", 0, 38, 25, 14, Qt::AlignRight | Qt::AlignVCenter);
    s.maxLabel->setStyleSheet(kEndLabelStyle);
    s.minLabel =
        MakeLabel(s.panel, n.min, "-127", 0, 210, 25, 14, Qt::AlignRight | Qt::AlignVCenter);
    s.minLabel->setStyleSheet(kEndLabelStyle);

    s.trackBar = new QSlider(Qt::Vertical, s.panel);
    s.trackBar->setObjectName(n.trackBar);
    s.trackBar->setGeometry(26, 36, 20, 190);
    // Positions are register steps, not decibels: 0 is the loudest. The range comes before the
    // value because QSlider clamps a value to the range in force.
    s.trackBar->setRange(0, vqm::TVolume::MaxStep());
    s.trackBar->setSingleStep(1);
    s.trackBar->setPageStep(kPageSize);
    s.trackBar->setTickPosition(QSlider::TicksRight);
    s.trackBar->setTickInterval(kTickEvery);
    // Loudest at the top; the Up key and the wheel move the thumb up, i.e. louder.
    s.trackBar->setInvertedAppearance(true);
    // Inverted appearance flips only the drawing. Without this call the Up key would still raise
    // the step and so lower the level.
    s.trackBar->setInvertedControls(true);
    s.trackBar->setValue(kInitialStep);
    s.trackBar->setToolTip("Volume (0 dB band marked)");
    new TrackBarBand(s.trackBar, kZeroBandFirst, kZeroBandLast, kZeroBandColour);

    s.upDown = new UpDown(s.panel);
    s.upDown->setObjectName(n.upDown);
    s.upDown->setGeometry(47, 113, 18, 36);
    // Same range and start as the track bar, since the panel's handlers copy positions straight
    // from one control to the other.
    s.upDown->setRange(0, vqm::TVolume::MaxStep());
    // Up means louder, which is a smaller step.
    s.upDown->setIncrement(-1);
    s.upDown->setPosition(kInitialStep);
    s.upDown->setToolTip("0.25 dB steps");
    s.caption->setBuddy(s.trackBar);
    // A label has only one buddy, here the track bar, so this control gets its name spelled out,
    // such as "PWM 3, 0.25 dB steps". The tooltip is read back and must be set first.
    s.upDown->setAccessibleName(n.caption + ", " + s.upDown->toolTip());

    s.zeroButton = MakeSmallButton(s.panel, n.zero, "0 dB", "Set to 0 dB", 6, 228, 54, 22);

    // The strip has two different mutes: this box drives the channel mute flags, while the button
    // below overwrites the stored level with a step past the quietest one.
    s.muteBox = new QCheckBox("mute", s.panel);
    s.muteBox->setObjectName(n.muteBox);
    s.muteBox->setGeometry(8, 252, 56, 16);

    s.muteButton = MakeSmallButton(s.panel, n.muteButton, "mute", "Mute by level", 6, 268, 54, 22);
    return s;
}

}  // namespace

// Meant for one call per frame, since a second would add another full set of children.
void VolumePanelUi::setupUi(QFrame* panel) {
    PanelVolume = panel;
    panel->setObjectName("PanelVolume");
    panel->setProperty("blockPanel", true);
    panel->setGeometry(0, 0, kPanelWidth, kPanelHeight);
    panel->setAutoFillBackground(true);

    TitleLabel = MakeLabel(panel, "VolumeTitleLabel", "VOLUME CONTROL", 0, 4, kPanelWidth, 20, Qt::AlignCenter);
    TitleLabel->setStyleSheet("color: #00ffff; font-size: 11pt; font-weight: bold;");

    for (int i = 0; i < kStripCount; ++i) strips[static_cast<std::size_t>(i)] = MakeStrip(panel, i);

    SixChVolumeLabel =
        MakeLabel(panel, "SixChVolumeLabel", "In 6 Ch, 5&6 are Line Outs", kStripX,
                  kStripY + kStripHeight + 4, 300, 20, Qt::AlignLeft | Qt::AlignVCenter);
    SixChVolumeLabel->setStyleSheet(kLevelStyle);
    // Hidden explicitly, so showing the panel does not reveal it; only SetChannelMode does.
    SixChVolumeLabel->hide();

    // Stands where the strips of channels 3-7 are when the rate leaves them out.
    const int blankX = kStripX + vqm::kFirstHighRateDroppedChannel * kStripPitch;
    // Four pitches plus one bare strip width for channels 3 to 7: 4 * 67 + 66 = 334. From x = 205
    // that ends at 539, one pixel short of strip 8.
    const int blankW =
        (vqm::kLastHighRateDroppedChannel - vqm::kFirstHighRateDroppedChannel) * kStripPitch +
        kStripWidth;
    BlankVolumePanel = new QFrame(panel);
    BlankVolumePanel->setObjectName("BlankVolumePanel");
    BlankVolumePanel->setGeometry(blankX, kStripY, blankW, kStripHeight);
    BlankVolumePanel->setStyleSheet(
        "QFrame#BlankVolumePanel { border: 1px solid #2c4a96; border-radius: 3px; }");
    // The channel numbers in this text are fixed, while the geometry follows the constants, so
    // both must change together.
    BlankVolumeLabel =
        MakeLabel(BlankVolumePanel, "BlankVolumeLabel", "PWM Channels 3-7 Not available at Fs>96K",
                  10, 0, blankW - 20, kStripHeight, Qt::AlignCenter);
    BlankVolumeLabel->setWordWrap(true);
    BlankVolumeLabel->setStyleSheet("color: #00ffff; font-size: 11pt; font-weight: bold;");
    BlankVolumePanel->hide();

    panel->hide();
}

}  // namespace vqm::gui
