/*
 * Builds the tone panel's controls in code and gives them their first look. setupFrame only sizes
 * the frame, so that can happen long before the controls exist; setupUi then creates the level
 * boxes, the filter-set boxes, the in-line row and the legends, using the helpers that fill one
 * side at a time. TonePanel connects the signals after setupUi returns, so the starting values set
 * here store and send nothing. They stand until the panel's refresh and channel-mode steps replace
 * them. The start state is the one for normal rates and eight channels, with the notices for other
 * modes hidden.
 */
#include "panels/TonePanelUi.h"

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QString>
#include <QStringList>

#include "blocks/Toneunit.h"
#include "widgets/ComboBox.h"
#include "widgets/TrackBarBand.h"
#include "widgets/UiBuilders.h"

namespace vqm::gui {

namespace {

constexpr int kPanelWidth = 614;
constexpr int kPanelHeight = 347;

// Two boxes of four level columns on the left, the filter-set lists and the channel
// legend in a column on the right, the in-line row along the bottom.
constexpr int kValueBoxY = 24;
constexpr int kValueBoxWidth = 222;
constexpr int kValueBoxHeight = 266;
constexpr int kBassBoxX = 4;
// The boxes follow from each other: treble starts at 4 + 222 + 4 = 230, the right column at 230 +
// 222 + 6 = 458, and that column is 614 - 458 - 4 = 152 wide.
constexpr int kTrebleBoxX = kBassBoxX + kValueBoxWidth + 4;
constexpr int kColumnX = 6;  // inside the box, clear of its frame
constexpr int kColumnY = 18;
// Four columns just fit the box: the last one ends at 6 + 3 * 53 + 52 = 217 of 222. A wider pitch
// needs a wider box, which moves the treble box and the right column too.
constexpr int kColumnPitch = 53;
constexpr int kColumnWidth = 52;
constexpr int kColumnHeight = 242;

constexpr int kRightX = kTrebleBoxX + kValueBoxWidth + 6;
constexpr int kRightWidth = kPanelWidth - kRightX - 4;
constexpr int kFilterRowY = 20;
constexpr int kFilterRowPitch = 24;
constexpr int kFilterBoxHeight = kFilterRowY + vqm::kToneGroupCount * kFilterRowPitch + 2;

constexpr int kInlineRowY = kValueBoxY + kValueBoxHeight + 6;

constexpr int kPageSize = 10;
constexpr int kTickEvery = 1;
// The band around 0 dB on the level track bars.
constexpr int kZeroBandFirst = 17;
// Position 0 is +18 dB and a step is 1 dB, so 0 dB lies at position 18 and the band reaches from
// +1 dB to -1 dB.
constexpr int kZeroBandLast = 19;
const QColor kZeroBandColour(0x00, 0xFF, 0x00);
constexpr int kFineStep = 1;
constexpr int kFineLargeStep = 10;

const char* const kInitialValueText = "0.00";
const char* const kInitialFilterSetText = "2";
const char* const kInlineRowText = "Bass & Treble Inline/Bypass Toggle >>";
const char* const kSixChText = "In 6 Ch, 5&6 are Line Outs";
const char* const kBlankText = "Not Available\n3,4,5,6,7\nDAP Channels\nfor Fs > 96K";
const char* const kLessThan96KText =
    "DAP Ch 1,2,7 = L,R,C\nDAP Ch 3,4 = LS, RS\nDAP Ch 5,6 = LR, RR\nDAP Ch 8 = Sub";
const char* const kGreaterThan96KText = "DAP Ch 1,2 = L,R\nDAP Ch 8 = Sub";

const char* const kValueStyle = "color: #00ffff; font-weight: bold;";
const char* const kCaptionStyle = "color: #ffffff; font-weight: bold;";
const char* const kEndLabelStyle = "color: #ffffff; font-size: 7pt;";
const char* const kSmallButtonStyle = "padding: 1px 4px;";
const char* const kInlineOnColour = "#00ff00";
const QColor kFineGrooveColour(0x0d, 0x1f, 0x4f);
const QColor kFineHandleColour(0x2c, 0x4f, 0xb0);

// A frame drawn as a thin rounded outline, like the volume strips.
QFrame* MakeOutlinedFrame(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    // QLabel is itself a QFrame, so without the name in the selector each label inside the frame
    // would get an outline of its own. The name must therefore be set and be unique within the
    // panel.
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { border: 1px solid #2c4a96; border-radius: 3px; }").arg(name));
    return frame;
}

QGroupBox* MakeBox(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                   int w, int h) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(x, y, w, h);
    return box;
}

// Builds one level column and returns its pointers by value; the widgets themselves belong to the
// column's frame, and that to the box. The object names combine side and group, such as
// BassToneTrackBar2.
TonePanelUi::ValueColumn MakeColumn(QWidget* box, vqm::ToneSide side, int group) {
    const bool bass = side == vqm::ToneSide::Bass;
    const QString p = bass ? "Bass" : "Treble";
    const QString g = QString::number(group);
    const vqm::ToneGroup& tg = vqm::kToneGroups[static_cast<std::size_t>(group - 1)];
    TonePanelUi::ValueColumn c;

    c.panel = MakeOutlinedFrame(
        box, p + "TonePanel" + g,
        QRect(kColumnX + (group - 1) * kColumnPitch, kColumnY, kColumnWidth, kColumnHeight));

    c.numLabel = MakeLabel(c.panel, p + "NumLabel" + g, tg.channelsText, 0, 3, kColumnWidth, 16, Qt::AlignCenter);
    c.numLabel->setStyleSheet(kCaptionStyle);
    // The value labels are numbered through both sides, unlike the other controls: bass has 1 to
    // 4, and treble group 2 becomes 2 + 4 = 6.
    const int valueLabel = bass ? group : group + vqm::kToneGroupCount;
    c.valueLabel = MakeLabel(c.panel, "ToneValueLabel" + QString::number(valueLabel),
                             kInitialValueText, 0, 20, kColumnWidth, 16, Qt::AlignCenter);
    c.valueLabel->setStyleSheet(kValueStyle);

    // End labels to the left of the track bar, level with its ends.
    c.maxLabel = MakeLabel(c.panel, p + "ToneMaxLabel" + g, "18", 0, 40, 17, 14,
                           Qt::AlignRight | Qt::AlignVCenter);
    c.maxLabel->setStyleSheet(kEndLabelStyle);
    c.minLabel = MakeLabel(c.panel, p + "ToneMinLabel" + g, "-18", 0, 196, 17, 14,
                           Qt::AlignRight | Qt::AlignVCenter);
    c.minLabel->setStyleSheet(kEndLabelStyle);

    c.trackBar = new QSlider(Qt::Vertical, c.panel);
    c.trackBar->setObjectName(p + "ToneTrackBar" + g);
    c.trackBar->setGeometry(18, 38, 20, 174);
    c.trackBar->setRange(0, vqm::kMaxTonePosition);
    c.trackBar->setSingleStep(1);
    c.trackBar->setPageStep(kPageSize);
    c.trackBar->setTickPosition(QSlider::TicksRight);
    c.trackBar->setTickInterval(kTickEvery);
    // +18 dB at the top; the Up key and the wheel move the thumb up, i.e. more boost.
    c.trackBar->setInvertedAppearance(true);
    c.trackBar->setInvertedControls(true);
    // Only a starting position. TonePanel connects valueChanged later, so setting it here sends no
    // level to the device.
    c.trackBar->setValue(vqm::kZeroTonePosition);
    c.trackBar->setToolTip(p + " (0 dB band marked)");
    new TrackBarBand(c.trackBar, kZeroBandFirst, kZeroBandLast, kZeroBandColour);

    // Minimum at the top, like the track bar: its up arrow is one step more boost.
    c.scrollBar = new QScrollBar(Qt::Vertical, c.panel);
    c.scrollBar->setObjectName(p + "TonesuiScrollBar" + g);
    c.scrollBar->setGeometry(38, 88, 12, 74);
    // The range must equal the track bar's. TonePanel copies each control's value into the other,
    // and setValue clamps: with a shorter range, a track bar moved past its end would be pulled
    // back by the scroll bar's own change handler.
    c.scrollBar->setRange(0, vqm::kMaxTonePosition);
    c.scrollBar->setSingleStep(kFineStep);
    c.scrollBar->setPageStep(kFineLargeStep);
    c.scrollBar->setValue(vqm::kZeroTonePosition);
    c.scrollBar->setToolTip("1 dB steps");
    // Blue like the buttons around it, so its light arrows stand out.
    QPalette fine = c.scrollBar->palette();
    fine.setColor(QPalette::Window, kFineGrooveColour);
    fine.setColor(QPalette::Base, kFineGrooveColour);
    fine.setColor(QPalette::Button, kFineHandleColour);
    c.scrollBar->setPalette(fine);

    // What a reader says for the column's two position controls.
    const QString column = (bass ? QStringLiteral("BASS ") : QStringLiteral("TREBLE ")) + c.numLabel->text();
    c.trackBar->setAccessibleName(column);
    // Reuses the tool tip to tell this control from the track bar, which has the same column name,
    // so the tool tip has to be set before this line.
    c.scrollBar->setAccessibleName(column + ", " + c.scrollBar->toolTip());

    c.zeroButton = new QPushButton("0 dB", c.panel);
    c.zeroButton->setObjectName(p + "ToneZerosuiButton" + g);
    c.zeroButton->setGeometry(5, 215, 42, 22);
    c.zeroButton->setToolTip("Set to 0 dB");
    c.zeroButton->setStyleSheet(kSmallButtonStyle);
    return c;
}

// The four level columns of one side, and the notice that covers groups 2 and 3.
void MakeValueBox(QWidget* panel, TonePanelUi::Side& s, vqm::ToneSide side) {
    const bool bass = side == vqm::ToneSide::Bass;
    const QString p = bass ? "Bass" : "Treble";
    s.valueBox =
        MakeBox(panel, p + "ToneGroupBox", bass ? "BASS" : "TREBLE", bass ? kBassBoxX : kTrebleBoxX,
                kValueBoxY, kValueBoxWidth, kValueBoxHeight);
    for (int g = 1; g <= vqm::kToneGroupCount; ++g) s.Column(g) = MakeColumn(s.valueBox, side, g);

    // Covers the places of columns 2 and 3: x = 6 + 53 = 59 and width 53 + 52 = 105, which ends at
    // 164, just before column 4 at 165.
    const QRect blank(kColumnX + kColumnPitch, kColumnY, kColumnPitch + kColumnWidth,
                      kColumnHeight);
    s.blankPanel = MakeOutlinedFrame(s.valueBox, p + "BlankPanel", blank);
    s.blankLabel =
        MakeLabel(s.blankPanel, p + "BlankLabel", kBlankText, 0, 0, blank.width(), blank.height(), Qt::AlignCenter);
    s.blankLabel->setStyleSheet(kValueStyle);
    // TonePanel::ShowChannelMode shows this notice at high rates and hides the columns of the
    // groups that are left out. The frame's own style sets only a border, so it counts on those
    // columns being hidden.
    s.blankPanel->hide();
}

// Builds one side's four rows of label and list. All lists get the same items in the same order,
// because TonePanel selects them by index and compares that index with the filter set read from
// the image.
void MakeFilterSetBox(QWidget* panel, TonePanelUi::Side& s, vqm::ToneSide side, int y) {
    const bool bass = side == vqm::ToneSide::Bass;
    const QString p = bass ? "Bass" : "Treble";
    s.filterSetBox = MakeBox(panel, p + "FilterSetGroupBox", bass ? "BASS" : "TREBLE", kRightX, y,
                             kRightWidth, kFilterBoxHeight);
    QStringList items;
    for (const char* item : vqm::kFilterSetItems) items << item;
    for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
        const vqm::ToneGroup& tg = vqm::kToneGroups[static_cast<std::size_t>(g - 1)];
        const QString n = QString::number(g);
        const int rowY = kFilterRowY + (g - 1) * kFilterRowPitch;
        TonePanelUi::FilterSetRow& row = s.FilterSet(g);
        row.label = MakeLabel(s.filterSetBox, p + "FilterSet" + n + "Label", tg.filterSetLabel, 8,
                              rowY, 86, 22, Qt::AlignLeft | Qt::AlignVCenter);
        row.list = new QComboBox(s.filterSetBox);
        row.list->setObjectName(p + "FilterSet" + n + "suiComboBox");
        row.list->setGeometry(kRightWidth - 54, rowY, 46, 22);
        // The user may type: a text that is no item selects no filter set.
        MakeEditable(row.list);
        // By default Qt appends a typed text to the list when Enter is pressed. That would turn an
        // unknown text into a selectable item with an index that stands for no filter set.
        row.list->setInsertPolicy(QComboBox::NoInsert);
        // Without a completer the text stays exactly as typed; Qt's default one would extend it to
        // a matching item. This follows MakeEditable because Qt accepts a completer only on an
        // editable box.
        row.list->setCompleter(nullptr);
        row.list->addItems(items);
        // Looked up by text, so the start choice does not depend on the item's place in the list.
        // If the text were not among the items, findText would give -1 and nothing would be
        // selected.
        row.list->setCurrentIndex(row.list->findText(kInitialFilterSetText));
    }
}

// A borderless frame of legend lines.
QFrame* MakeLegend(QWidget* panel, const QString& name, QLabel*& label, const QString& text,
                   int y) {
    auto* frame = new QFrame(panel);
    frame->setObjectName(name);
    // Reaches from y to 2 px above the panel's lower edge: with y = 282 the height is 347 - 282 -
    // 2 = 63. Taller boxes above leave less room for the legend's lines.
    frame->setGeometry(kRightX, y, kRightWidth, kPanelHeight - y - 2);
    label = MakeLabel(frame, name + "Label", text, 4, 0, kRightWidth - 4, frame->height(),
                      Qt::AlignLeft | Qt::AlignTop);
    label->setStyleSheet("color: #ffff00;");
    return frame;
}

}  // namespace

// Returns the member itself, not a copy, so pointers written through the result stay in the
// struct. Any value other than Bass yields the treble side.
TonePanelUi::Side& TonePanelUi::Of(vqm::ToneSide side) {
    return side == vqm::ToneSide::Bass ? bass : treble;
}

// Shows a state without storing it or changing a register; TonePanel passes in what the tone block
// reports. The group's button must exist and already have its object name, since the ON style
// selects by that name. For OFF the empty style sheet removes the colour again.
void TonePanelUi::ShowInline(int group, bool on) {
    QPushButton* b = InlineButton(group);
    b->setText(QString::fromStdString(vqm::TTone::InlineText(on)));
    // An active tone stage stands out in the row at a glance.
    b->setStyleSheet(
        on ? QStringLiteral("QPushButton#%1 { color: %2; }").arg(b->objectName(), kInlineOnColour)
           : QString());
}

// Called from TonePanel's constructor, so the frame has its size while the controls are still
// unbuilt. setupUi does not set it again, though its layout counts on these measures.
void TonePanelUi::setupFrame(QFrame* panel) {
    panel->setGeometry(0, 0, kPanelWidth, kPanelHeight);
}

// Runs from TonePanel::Build, before the signals are connected. The right column is stacked from
// the top: the bass filter box at y = 38, the treble one at 38 + 118 + 2 = 158 and the legends at
// 158 + 118 + 6 = 282, so a change in a filter box's height moves what is below it.
void TonePanelUi::setupUi(QFrame* panel) {
    PanelTone = panel;

    TitleLabel = MakeLabel(panel, "ToneTitleLabel", "TONE CONTROL", 0, 4, kPanelWidth, 20, Qt::AlignCenter);
    TitleLabel->setStyleSheet("color: #00ffff; font-size: 11pt; font-weight: bold;");

    MakeValueBox(panel, bass, vqm::ToneSide::Bass);
    MakeValueBox(panel, treble, vqm::ToneSide::Treble);

    FilterSetsLabel =
        MakeLabel(panel, "FilterSetsLabel", "FILTER SETS", kRightX, kValueBoxY, kRightWidth, 16, Qt::AlignCenter);
    FilterSetsLabel->setStyleSheet(kCaptionStyle);
    const int bassFilterY = kValueBoxY + 14;
    MakeFilterSetBox(panel, bass, vqm::ToneSide::Bass, bassFilterY);
    const int trebleFilterY = bassFilterY + kFilterBoxHeight + 2;
    MakeFilterSetBox(panel, treble, vqm::ToneSide::Treble, trebleFilterY);

    // The buttons stand under the treble columns of their groups, so the channel labels
    // above them say which channels each one switches.
    const int firstButtonX = kTrebleBoxX + kColumnX + 4;
    InlineLabel = MakeLabel(panel, "ToneInlineLabel", kInlineRowText, 0, kInlineRowY,
                            firstButtonX - 4, 24, Qt::AlignRight | Qt::AlignVCenter);
    InlineLabel->setStyleSheet("color: #ffffff; font-size: 8pt;");
    for (int g = 1; g <= vqm::kToneGroupCount; ++g) {
        const vqm::ToneGroup& tg = vqm::kToneGroups[static_cast<std::size_t>(g - 1)];
        // A reference to the struct's pointer: the new button must be stored through it before
        // ShowInline looks it up by group at the end of the loop.
        QPushButton*& b = InlineButton(g);
        b = new QPushButton(panel);
        b->setObjectName("BassTonesuiButton" + QString::number(g));
        // The first button is at x = 230 + 6 + 4 = 240 and 44 wide, centred under a 52 px column
        // that starts at 236. Using the columns' pitch keeps the other buttons aligned as well.
        b->setGeometry(firstButtonX + (g - 1) * kColumnPitch, kInlineRowY, kColumnWidth - 8, 24);
        b->setToolTip(QStringLiteral("Ch %1: OFF= Tone Bypassed, ON=Tone Active")
                          .arg(QString::fromUtf8(tg.channelsText)));
        // Gives the button its first text and the OFF look; the refresh then shows the state held
        // by the tone block.
        ShowInline(g, false);
    }

    SixChToneLabel =
        MakeLabel(panel, "SixChToneLabel", kSixChText, kBassBoxX, kInlineRowY + 28,
                  kTrebleBoxX + kValueBoxWidth - kBassBoxX, 20, Qt::AlignLeft | Qt::AlignVCenter);
    SixChToneLabel->setStyleSheet(kValueStyle);
    // ShowChannelMode shows this note when the mode is not eight-channel.
    SixChToneLabel->hide();

    // Both legends get the same place, so only one may be visible at a time. ShowChannelMode keeps
    // to that by setting them from the same rate flag with opposite values, and the high-rate one
    // starts hidden.
    const int legendY = trebleFilterY + kFilterBoxHeight + 6;
    PanelLessThan96K =
        MakeLegend(panel, "PanelLessThan96K", LessThan96KLabel, kLessThan96KText, legendY);
    PanelGreaterThan96K =
        MakeLegend(panel, "PanelGreaterThan96K", GreaterThan96KLabel, kGreaterThan96KText, legendY);
    PanelGreaterThan96K->hide();

}

}  // namespace vqm::gui
