/*
 * Creates the equaliser panel's widgets at fixed pixel positions on a given frame and keeps
 * pointers to them. Each widget gets a Qt parent that owns and deletes it, so the struct's plain
 * pointers need no cleanup. The helpers at the top make the captions and buttons, while setupUi
 * places everything and sets the starting selections and box texts. No signals are connected here;
 * that is left to the caller once setupUi has returned.
 */
#include "panels/EqPanelUi.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "blocks/Equnit.h"
#include "charts/EqChart.h"
#include "widgets/ComboBox.h"
#include "widgets/RadioGroup.h"

namespace vqm::gui {

namespace {

constexpr int kPanelWidth = 614;

const char* const kTitleStyle = "color: #00ffff; font-size: 11pt; font-weight: bold;";
const char* const kNoteStyle = "color: #ffff00; font-size: 8pt;";
const char* const kCaptionStyle = "color: #e8eefc; font-size: 8pt;";

// Row and column captions of the byte boxes; rows carry the names of the boxes.
constexpr std::array<const char*, 5> kRowCaptions{"b0", "b1", "b2", "a1", "a2"};
// Parallel to kRowCaptions, but the b names count from one: the row captioned "b0" holds the BQb1
// boxes. The a rows agree. Both arrays must keep the same order.
constexpr std::array<const char*, 5> kRowNames{"BQb1", "BQb2", "BQb3", "BQa1", "BQa2"};
// Most significant byte first, matching the byte order of ByteBoxes.
constexpr std::array<const char*, 4> kColumnCaptions{"31:24", "23:16", "15:8", "7:0"};
constexpr int kBytesPerRow = 4;

// Numbers start at 1 while item indexes start at 0, so "BQ" with a count of 7 gives BQ1 to BQ7 and
// item 6 is BQ7.
QStringList NumberedItems(const char* prefix, int count) {
    QStringList items;
    for (int i = 1; i <= count; ++i) items << QString::fromLatin1(prefix) + QString::number(i);
    return items;
}

// Position is relative to the parent, which may be a group box and not the panel. A null hint
// leaves the button without a tooltip.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const char* hint, int x, int y, int w) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    if (hint) b->setToolTip(QString::fromLatin1(hint));
    b->setGeometry(x, y, w, 24);
    return b;
}

// Captions start out centred; a caller wanting something else changes the returned label.
QLabel* MakeCaption(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 16);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(kCaptionStyle);
    return l;
}

}  // namespace

// Meant to run once per frame: a second call would add another set of widgets and overwrite the
// pointers to the first.
void EqPanelUi::setupUi(QFrame* panel) {
    PanelBiquad = panel;

    TitleLabel = new QLabel("EQ CONTROL", panel);
    TitleLabel->setObjectName("EqTitleLabel");
    TitleLabel->setGeometry(0, 2, kPanelWidth, 18);
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setStyleSheet(kTitleStyle);

    // One address per biquad: 8 times 7 is 56, and 0x51 plus 55 is 0x88.
    NoteLabel = new QLabel("8 channels by 7 biquads contain addresses 0x51-0x88", panel);
    NoteLabel->setObjectName("EqNoteLabel");
    NoteLabel->setGeometry(0, 20, kPanelWidth, 14);
    NoteLabel->setAlignment(Qt::AlignCenter);
    NoteLabel->setStyleSheet(kNoteStyle);

    EQDAPCHRadioGroup = new RadioGroup("DAP", panel);
    EQDAPCHRadioGroup->setObjectName("EQDAPCHRadioGroup");
    EQDAPCHRadioGroup->setGeometry(4, 36, 200, 62);
    EQDAPCHRadioGroup->setColumns(4);
    // Full set of captions for the start; EqPanel replaces them when the rate mode calls for a
    // rebuild.
    EQDAPCHRadioGroup->setItems(NumberedItems("Ch", vqm::kEqChannelCount));
    // Has to follow setItems, since there must be an item to select.
    EQDAPCHRadioGroup->setItemIndex(0);

    EQEQRadioGroup = new RadioGroup("EQ", panel);
    EQEQRadioGroup->setObjectName("EQEQRadioGroup");
    EQEQRadioGroup->setGeometry(4, 100, 200, 62);
    EQEQRadioGroup->setColumns(4);
    EQEQRadioGroup->setItems(NumberedItems("BQ", vqm::kBiquadsPerChannel));
    EQEQRadioGroup->setItemIndex(0);

    // Graphing leaves the last coefficient's decimal text here.
    DummyEdit = new QLineEdit(panel);
    DummyEdit->setObjectName("DummyEdit");
    DummyEdit->setGeometry(210, 42, 98, 22);
    // The box has no visible caption, so this name is what assistive tools can announce.
    DummyEdit->setAccessibleName("Coefficient in decimal");

    EQExamplesuiButton = MakeButton(panel, "EQExamplesuiButton", "EQ EXAMPLES", nullptr, 210,
                                    134, 102);

    // In the free space between the decimal box and EQ EXAMPLES: no control moves for it.
    ParametricEqButton = MakeButton(panel, "ParametricEqButton", "DESIGN EQ",
                                    "Parametric EQ: design this channel's biquads by type, frequency, gain and Q",
                                    210, 102, 98);
    ParametricEqButton->setStyleSheet("font-size: 8pt;");

    EQBiquadGroupBox = new QGroupBox("BiQuad", panel);
    EQBiquadGroupBox->setObjectName("EQBiquadGroupBox");
    EQBiquadGroupBox->setGeometry(4, 164, 210, 130);
    // A pitch of 45 leaves 5 pixels between boxes 40 wide. The last column starts at 26 + 3 * 45 =
    // 161 and ends at 201, inside the group's 210.
    constexpr int kBoxX = 26;
    constexpr int kBoxW = 40;
    constexpr int kBoxPitch = 45;
    for (int col = 0; col < kBytesPerRow; ++col)
        MakeCaption(EQBiquadGroupBox, QString::fromLatin1(kColumnCaptions[col]),
                    kBoxX + col * kBoxPitch, 14, kBoxW);
    // Texts for the time before a biquad is shown from the image, indexed like ByteBoxes.
    const vqm::BiquadBoxes initial = vqm::TEQ::InitialBoxes();
    for (std::size_t row = 0; row < kRowNames.size(); ++row) {
        // Rows are 19 apart and boxes 18 high. The last row starts at 31 + 4 * 19 = 107 and ends
        // at 125, inside the group's 130.
        const int y = 31 + static_cast<int>(row) * 19;
        // One pixel lower than the boxes, which centres the 16 pixel caption on their 18 pixel
        // height.
        auto* caption = MakeCaption(EQBiquadGroupBox, QString::fromLatin1(kRowCaptions[row]), 2,
                                    y + 1, 22);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (int col = 0; col < kBytesPerRow; ++col) {
            // Row 2, column 1 gives k = 9: the "b2" byte for bits 23:16, in the box named
            // BQb3Edit2. EqPanel reads and fills the boxes by this index.
            const std::size_t k = row * kBytesPerRow + static_cast<std::size_t>(col);
            auto* box = new QLineEdit(QString::fromStdString(initial[k]), EQBiquadGroupBox);
            // "...Edit3" is the most significant byte, the leftmost column.
            box->setObjectName(QString::fromLatin1(kRowNames[row]) + "Edit" +
                               QString::number(kBytesPerRow - 1 - col));
            box->setGeometry(kBoxX + col * kBoxPitch, y, kBoxW, 18);
            box->setAlignment(Qt::AlignCenter);
            // Row and column captions, as the grid reads: "b0, bits 31:24".
            box->setAccessibleName(QStringLiteral("%1, bits %2").arg(QLatin1String(kRowCaptions[row]),
                                                                     QLatin1String(kColumnCaptions[col])));
            ByteBoxes[k] = box;
        }
    }

    EQBQApplysuiButton = MakeButton(panel, "EQBQApplysuiButton", "APPLY", nullptr, 217, 170, 94);
    EQBQCancelsuiButton =
        MakeButton(panel, "EQBQCancelsuiButton", "CANCEL", nullptr, 217, 200, 94);
    suiButton3 = MakeButton(panel, "suiButton3", "AllPass BQ",
                            "Apply Allpass Values to this BiQuad", 217, 230, 94);
    EQBQGraphsuiButton = MakeButton(panel, "EQBQGraphsuiButton", "Graph BiQuad",
                                    "Graph the BiQuad displayed above.", 217, 264, 94);
    EQBQGraphsuiButton->setStyleSheet("font-size: 8pt;");

    EQFilesGroupBox = new QGroupBox("EQ FILES created in RVX", panel);
    EQFilesGroupBox->setObjectName("EQFilesGroupBox");
    EQFilesGroupBox->setGeometry(4, 296, 306, 48);
    EQFileLoadComboBox = new QComboBox(EQFilesGroupBox);
    EQFileLoadComboBox->setObjectName("EQFileLoadComboBox");
    // Lets the user type a file name as well as pick one; the LOAD handler takes the current text
    // either way.
    MakeEditable(EQFileLoadComboBox);
    EQFileLoadComboBox->setMaxVisibleItems(16);
    // Typed text is not added as an item, so the list keeps to the names it was given.
    EQFileLoadComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Wide enough for the longest example name, "HEAVYROCK192.EQ774X".
    EQFileLoadComboBox->setGeometry(6, 18, 175, 24);
    // The combo ends at 181 and this button at 228, so each neighbour in the row follows after 3
    // pixels.
    EQFileLoadsuiButton = MakeButton(EQFilesGroupBox, "EQFileLoadsuiButton", "LOAD",
                                     "Send the Contents of this file to the device.", 184, 18,
                                     44);
    EQGraphsuiButton =
        MakeButton(EQFilesGroupBox, "EQGraphsuiButton", "Graph EQ",
                   "Graph a composite of all BiQuads for the channel selected.", 231, 18, 70);

    Chart = new EqChart(panel);
    // Starts 4 pixels right of the files group, which ends at 310, and shares its bottom edge at
    // 344. Its right edge at 610 leaves the same 4 pixels to the panel's border.
    Chart->setGeometry(314, 36, 296, 308);
}

}  // namespace vqm::gui
