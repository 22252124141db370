/*
 * Creates the mixer panel's widgets at fixed pixel positions and stores their pointers in the
 * struct, through which the panel class reaches them. setupUi builds the input grid first, then
 * the output boxes with their word rows, then the view buttons and the legend. The grid's row
 * labels and its cells both take their height from CellRowY, which keeps them in line. The widgets
 * belong to their Qt parents, so the pointers hold only while the frame lives, and a second run
 * would stack a second set on the first.
 */
#include "panels/MixerPanelUi.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include "panels/GainGlyphs.h"
#include "widgets/UiBuilders.h"

namespace vqm::gui {

namespace {

// The input and output groups share the left of the panel; the two view buttons and the
// legend stand in a column on the right.
constexpr int kGroupX = 4;
constexpr int kGroupY = 22;
constexpr int kGroupWidth = 500;
constexpr int kGroupHeight = 320;
constexpr int kRightX = kGroupX + kGroupWidth + 6;
// The right column starts at x = 4 + 500 + 6 = 510 and is 614 - 510 - 4 = 100 wide, which leaves a
// 4 px margin.
constexpr int kRightWidth = 614 - kRightX - 4;

// Input mixer: one column per DAP channel, one row per serial input channel.
constexpr int kDapX = 142;
constexpr int kDapPitch = 44;
constexpr int kDapWidth = 42;
constexpr int kDapY = 56;
constexpr int kCellTop = 22;
constexpr int kCellPitch = 28;
constexpr int kGlyph = 12;

// Output mapping: two rows of four outputs, one line per word.
constexpr int kOutWidth = 118;
constexpr int kOutHeight = 134;
constexpr int kOutPitchX = 122;
constexpr int kOutPitchY = 144;
constexpr int kWordTop = 26;
constexpr int kWordPitch = 34;

// The y of a row inside a DAP box, with inputs counted from 1: input 1 gives 22, input 2 gives 50.
// Anything placed in the outer group must add kDapY to line up with the cells.
int CellRowY(int input) { return kCellTop + (input - 1) * kCellPitch; }

}  // namespace

void MixerPanelUi::setupUi(QFrame* panel) {
    PanelMixer = panel;
    TitleLabel = MakeLabel(panel, "MixerTitleLabel", "MIXER CONTROL", 4, 2, 300, 18, Qt::AlignLeft | Qt::AlignVCenter);
    TitleLabel->setProperty("panelTitle", true);

    // --- input mixer
    MixerInputGroupBox = new QGroupBox(vqm::kInputMixerCaption, panel);
    MixerInputGroupBox->setObjectName("MixerInputGroupBox");
    MixerInputGroupBox->setGeometry(kGroupX, kGroupY, kGroupWidth, kGroupHeight);
    MakeLabel(MixerInputGroupBox, "DAPChannelsLabel",
              "Digital Audio Processing Channels (Registers 0x41-0x48)", kDapX - 4, 18, 350, 18, Qt::AlignLeft | Qt::AlignVCenter);
    MakeLabel(MixerInputGroupBox, "SerialDataInLabel", "Serial Data In", 8, 36, 120, 18, Qt::AlignLeft | Qt::AlignVCenter);
    for (std::size_t s = 0; s < vqm::kSerialInputLabels.size(); ++s) {
        const vqm::SerialInputLabels& l = vqm::kSerialInputLabels[s];
        const int first = static_cast<int>(2 * s) + 1;
        // Two grid rows belong to one serial input. For s = 0 they are rows 1 and 2, at y1 = 56 +
        // 22 - 3 = 75 and y2 = 56 + 50 - 3 = 103, and the SDIN label stands midway at 89. The 3 px
        // centre an 18 px label on a 12 px glyph.
        const int y1 = kDapY + CellRowY(first) - 3;
        const int y2 = kDapY + CellRowY(first + 1) - 3;
        MakeLabel(MixerInputGroupBox, QStringLiteral("SDIN%1Label").arg(s + 1), l.input, 8,
                  (y1 + y2) / 2, 50, 18, Qt::AlignLeft | Qt::AlignVCenter);
        MakeLabel(MixerInputGroupBox, QStringLiteral("SDIN%1Ch1Label").arg(s + 1),
                  l.firstChannel, 64, y1, 70, 18, Qt::AlignLeft | Qt::AlignVCenter);
        MakeLabel(MixerInputGroupBox, QStringLiteral("SDIN%1Ch2Label").arg(s + 1),
                  l.secondChannel, 64, y2, 70, 18, Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (int n = 1; n <= vqm::kMixerChannelCount; ++n) {
        auto* box = new QGroupBox(QStringLiteral("DAP%1").arg(n), MixerInputGroupBox);
        box->setObjectName(QStringLiteral("DAP%1InMixGroupBox").arg(n));
        box->setStyleSheet(QStringLiteral("QGroupBox { font-size: 7pt; }"));
        box->setGeometry(kDapX + (n - 1) * kDapPitch, kDapY, kDapWidth,
                         CellRowY(vqm::kInputMixerWordCount) + kGlyph + 10);
        dapGroups[static_cast<std::size_t>(n - 1)] = box;
        for (int k = 1; k <= vqm::kInputMixerWordCount; ++k) {
            // Cell returns a reference to the pointer, so this assignment is what fills the
            // struct's flat array.
            Cell(n, k) =
                MakeGlyphButton(box, QString::fromStdString(vqm::TMixers::InputButtonName(n, k)),
                                (kDapWidth - kGlyph) / 2, CellRowY(k));
            // Named by its column and its row's input channel, as the grid reads.
            const vqm::SerialInputLabels& row = vqm::kSerialInputLabels[static_cast<std::size_t>((k - 1) / 2)];
            // Odd inputs are a pair's first channel, even ones its second: input 5 takes label
            // entry (5 - 1) / 2 = 2 and its first channel. The label table therefore needs one
            // entry for every two inputs.
            Cell(n, k)->setAccessibleName(box->title() + ", " + (k % 2 ? row.firstChannel : row.secondChannel));
        }
    }
    MixerBlankGroupBox = new QGroupBox(vqm::kMixerBlankCaption, MixerInputGroupBox);
    MixerBlankGroupBox->setObjectName("MixerBlankGroupBox");
    // Starts at column 3 (x = 142 + 2 * 44 = 230) and is 217 wide, so it ends before column 8 at x
    // = 450. It is created after the columns and so stacks above them when shown.
    MixerBlankGroupBox->setGeometry(kDapX + 2 * kDapPitch, kDapY, 5 * kDapPitch - 3,
                                    CellRowY(vqm::kInputMixerWordCount) + kGlyph + 10);
    MixerBlankGroupBox->hide();

    // --- output mapping
    MixerOutputGroupBox = new QGroupBox(vqm::kOutputMixerCaption, panel);
    MixerOutputGroupBox->setObjectName("MixerOutputGroupBox");
    MixerOutputGroupBox->setGeometry(kGroupX, kGroupY, kGroupWidth, kGroupHeight);
    for (int p = 1; p <= vqm::kOutputCount; ++p) {
        const vqm::OutputMapping& m = vqm::kOutputMappings[static_cast<std::size_t>(p - 1)];
        Output& o = Out(p);
        o.box = new QGroupBox(m.caption, MixerOutputGroupBox);
        o.box->setObjectName(QStringLiteral("PWMGroupBox%1").arg(p));
        o.box->setStyleSheet(QStringLiteral("QGroupBox { font-size: 7pt; }"));
        // Four boxes to a row: output 6 gets column 5 % 4 = 1 and row 5 / 4 = 1, so x = 6 + 122 =
        // 128 and y = 22 + 144 = 166.
        o.box->setGeometry(6 + ((p - 1) % 4) * kOutPitchX, 22 + ((p - 1) / 4) * kOutPitchY,
                           kOutWidth, kOutHeight);
        // Outputs differ in their number of words. The slots past wordCount stay null, so code
        // that walks buttons or lists must stop at wordCount or test the pointer; wordCount must
        // not exceed kMaxOutputWords.
        for (int w = 1; w <= m.wordCount; ++w) {
            const int y = kWordTop + (w - 1) * kWordPitch;
            const auto i = static_cast<std::size_t>(w - 1);
            o.buttons[i] = MakeGlyphButton(
                o.box, QString::fromStdString(vqm::TMixers::OutputButtonName(p, w)), 8, y + 5);
            o.buttons[i]->setAccessibleName(QStringLiteral("%1, word %2").arg(o.box->title()).arg(w));
            auto* list = new QComboBox(o.box);
            list->setObjectName(QString::fromStdString(vqm::TMixers::OutputListName(p, w)));
            for (const char* item : vqm::kMapListItems) list->addItem(item);
            list->setCurrentIndex(0);
            // The list is 22 px high, so the 12 px glyph beside it is placed at y + 5 to share its
            // centre line.
            list->setGeometry(26, y, kOutWidth - 32, 22);
            o.lists[i] = list;
        }
    }

    // --- view buttons and legend
    MixerInputsuiButton = new QPushButton("Input Mixer", panel);
    MixerInputsuiButton->setObjectName("MixerInputsuiButton");
    MixerInputsuiButton->setGeometry(kRightX, kGroupY + 10, kRightWidth, 30);
    MixerOutputsuiButton = new QPushButton("Output Mixer", panel);
    MixerOutputsuiButton->setObjectName("MixerOutputsuiButton");
    MixerOutputsuiButton->setGeometry(kRightX, kGroupY + 48, kRightWidth, 30);

    MapPanel = new QFrame(panel);
    MapPanel->setObjectName("MapPanel");
    MapPanel->setFrameShape(QFrame::Box);
    MapPanel->setGeometry(kRightX, kGroupY + 100, kRightWidth, 84);
    const char* const texts[] = {"ZERO", "ONE", "OTHER"};
    const char* const colours[] = {"#ff3030", "#20e020", "#40a0ff"};
    for (int i = 0; i < 3; ++i) {
        // Created without text, as a place for a picture. Glyph and caption share a centre line:
        // in the first row 8 + 12 / 2 and 4 + 20 / 2 are both 14.
        auto* glyph = MakeLabel(MapPanel, QStringLiteral("MapGlyph%1").arg(i + 1), QString(), 10,
                                8 + i * 24, kGlyph, kGlyph, Qt::AlignLeft | Qt::AlignVCenter);
        legendGlyphs[static_cast<std::size_t>(i)] = glyph;
        MakeLabel(MapPanel, QStringLiteral("MapLabel%1").arg(i + 1), texts[i], 30, 4 + i * 24, 60,
                  20, Qt::AlignLeft | Qt::AlignVCenter)
            ->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colours[i]));
    }

    // The two views share one place: each hides the other completely when in front.
    for (QGroupBox* view : {MixerInputGroupBox, MixerOutputGroupBox}) {
        view->setAttribute(Qt::WA_StyledBackground, true);
        // The selector names the view itself, because a style sheet also reaches child widgets and
        // a plain QGroupBox rule would paint the DAP and PWM boxes inside as well.
        view->setStyleSheet(
            QStringLiteral("QGroupBox#%1 { background-color: #000080; }").arg(view->objectName()));
    }
    // The output view was created later and would lie on top, so the input view is raised to be
    // the one seen first. Hiding the other also keeps its lists and buttons out of the Tab order.
    MixerInputGroupBox->raise();
    MixerOutputGroupBox->hide();
}

}  // namespace vqm::gui
