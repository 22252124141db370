#include "panels/BassManPanelUi.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include "panels/GainGlyphs.h"
#include "widgets/ComboBox.h"
#include "widgets/PictureWidget.h"
#include "widgets/UiBuilders.h"

namespace vqm::gui {

namespace {

// The diagram sits at the top left at its own pixel size, so the coordinates below are
// the drawing's (data/tools/make_bassman_pictures.py) shifted by the picture's place.
constexpr int kPicX = 4;
constexpr int kPicY = 22;
constexpr int kPicWidth = 440;
constexpr int kPicHeight = 300;
constexpr int kRowL = 40;
constexpr int kRowR = 90;
constexpr int kRowC = 170;
constexpr int kRowS = 250;
constexpr int kGlyph = 12;
constexpr int kRightX = kPicX + kPicWidth + 6;
constexpr int kRightWidth = 614 - kRightX - 4;

// Where each routing gain's button stands on the drawing (its centre), and where its
// caption goes relative to it, in the order of kBassManRoutes.
struct Spot {
    int x;
    int y;
    int captionDx;
    int captionDy;
    int captionWidth = 28;
};
constexpr std::array<Spot, vqm::kBassManRouteCount> kRouteSpots{{
    {105, 195, 3, -20, 22},    // 0x49 main L into the sub (clear of 0x4A's button and line)
    {135, 205, 8, -7},         // 0x4A main R into the sub
    {165, 135, -30, -22},      // 0x4B centre into the mains (caption clear of 0x4E)
    {272, kRowC + 15, 8, 0},   // 0x4C centre around biquad 2
    {295, kRowC - 10, -14, -22},  // 0x4D centre through biquad 2
    {195, 140, 8, -7},         // 0x4E sub into the mains
    {272, kRowS + 15, 8, 0},   // 0x4F sub around biquad 2
    {295, kRowS - 10, -14, -22},  // 0x50 sub through biquad 2
}};

// The EQ boxes of the drawing, in the order of kBassManEqJumps.
struct Rect {
    int x0;
    int y0;
    int x1;
    int y1;
};
constexpr std::array<Rect, vqm::kBassManEqJumps.size()> kEqBoxes{{
    {250, kRowL - 10, 300, kRowL + 10},
    {250, kRowR - 10, 300, kRowR + 10},
    {244, kRowC - 20, 280, kRowC},
    {312, kRowC - 10, 346, kRowC + 10},
    {244, kRowS - 20, 280, kRowS},
    {312, kRowS - 10, 346, kRowS + 10},
}};
constexpr std::array<Rect, 4> kOtherFunctionBoxes{{
    {310, kRowL - 12, 398, kRowL + 12},
    {310, kRowR - 12, 398, kRowR + 12},
    {350, kRowC - 12, 401, kRowC + 12},
    {350, kRowS - 12, 401, kRowS + 12},
}};

QLabel* MakeSmallLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                       int w, int h) {
    QLabel* label = MakeLabel(parent, name, text, x, y, w, h, Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 7pt; color: #c8dcff; background: transparent;"));
    return label;
}

QPushButton* MakeOnBox(QWidget* parent, const QString& name, const QString& caption,
                       const Rect& r) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(kPicX + r.x0, kPicY + r.y0, r.x1 - r.x0, r.y1 - r.y0);
    button->setStyleSheet(QStringLiteral("font-size: 7pt; padding: 0;"));
    return button;
}

}  // namespace

void BassManPanelUi::setupUi(QFrame* panel) {
    PanelBassManagement = panel;
    TitleLabel = MakeLabel(panel, "BassManTitleLabel", vqm::kBassManTitle, 4, 2, 300, 18, Qt::AlignLeft | Qt::AlignVCenter);
    TitleLabel->setProperty("panelTitle", true);

    BassManagementImage = new PictureWidget(panel);
    BassManagementImage->setObjectName("BassManagementImage");
    BassManagementImage->setGeometry(kPicX, kPicY, kPicWidth, kPicHeight);
    BassManagementImage->setFallbackText("Bass management diagram not found");

    const char* const channels[] = {"Ch1 L", "Ch2 R", "Ch7 C", "Ch8 Sub"};
    const int rows[] = {kRowL, kRowR, kRowC, kRowS};
    for (std::size_t i = 0; i < channelLabels.size(); ++i) {
        channelLabels[i] = MakeSmallLabel(panel, QStringLiteral("BassManChannelLabel%1").arg(i + 1),
                                          channels[i], kPicX + 2, kPicY + rows[i] - 16, 56, 14);
    }

    for (std::size_t i = 0; i < vqm::kBassManRoutes.size(); ++i) {
        const vqm::BassManRoute& r = vqm::kBassManRoutes[i];
        const Spot& s = kRouteSpots[i];
        const int x = kPicX + s.x - kGlyph / 2;
        const int y = kPicY + s.y - kGlyph / 2;
        routeButtons[i] = MakeGlyphButton(panel, r.buttonName, x, y);
        routeButtons[i]->setToolTip(r.description);
        routeCaptions[i] = MakeSmallLabel(
            panel, QString(r.buttonName).replace("Button", "Label"), r.caption,
            kPicX + s.x + s.captionDx, kPicY + s.y + s.captionDy, s.captionWidth, 14);
        routeCaptions[i]->setBuddy(routeButtons[i]);
    }
    for (std::size_t i = 0; i < vqm::kBassManEqJumps.size(); ++i) {
        const vqm::BassManEqJump& j = vqm::kBassManEqJumps[i];
        eqButtons[i] = MakeOnBox(panel, j.buttonName, j.caption, kEqBoxes[i]);
    }
    for (std::size_t i = 0; i < otherFunctionLabels.size(); ++i) {
        const Rect& r = kOtherFunctionBoxes[i];
        otherFunctionLabels[i] =
            MakeSmallLabel(panel, QStringLiteral("OtherDAPFunctionsLabel%1").arg(i + 1),
                           "Other DAP\nFunctions", kPicX + r.x0 + 1,
                           kPicY + r.y0 + 1, r.x1 - r.x0 - 2, r.y1 - r.y0 - 2);
    }
    InputMixerBitBtn = MakeOnBox(panel, "InputMixerBitBtn", "I\nN\nP\nU\nT\n\nM\nI\nX\nE\nR",
                                 Rect{62, 20, 92, 280});
    InputMixerBitBtn->setToolTip("Input Mixer");
    OutputMixerBitBtn = MakeOnBox(panel, "OutputMixerBitBtn",
                                  "O\nU\nT\nP\nU\nT\n\nM\nI\nX\nE\nR", Rect{405, 20, 435, 280});
    OutputMixerBitBtn->setToolTip("Output Mixer");

    // --- presets, legend and notes on the right
    OptionsGroupBox = new QGroupBox(vqm::kBassManOptionsCaption, panel);
    OptionsGroupBox->setObjectName("BassManOptionsGroupBox");
    // The caption is longer than the column is wide at the panel's usual size.
    OptionsGroupBox->setStyleSheet("QGroupBox#BassManOptionsGroupBox { font-size: 8pt; }");
    OptionsGroupBox->setGeometry(kRightX, kPicY, kRightWidth, 112);
    BassMansuiComboBox = new QComboBox(OptionsGroupBox);
    BassMansuiComboBox->setObjectName("BassMansuiComboBox");
    MakeEditable(BassMansuiComboBox);
    for (const vqm::BassManPreset& p : vqm::kBassManPresets) BassMansuiComboBox->addItem(p.text);
    BassMansuiComboBox->setCurrentText(vqm::kBassManStartText);
    BassMansuiComboBox->setGeometry(8, 22, kRightWidth - 16, 22);
    OptionsNoteLabel = MakeLabel(OptionsGroupBox, "BassManOptionsNoteLabel",
                                 vqm::kBassManOptionsNote, 8, 48, kRightWidth - 16, 58,
                                 Qt::AlignLeft | Qt::AlignTop);
    OptionsNoteLabel->setWordWrap(true);

    Panel42 = new QFrame(panel);
    Panel42->setObjectName("Panel42");
    Panel42->setFrameShape(QFrame::Box);
    Panel42->setGeometry(kRightX, kPicY + 118, kRightWidth, 100);
    const char* const texts[] = {"ZERO", "ONE", "OTHER"};
    const char* const colours[] = {"#ff3030", "#20e020", "#40a0ff"};
    for (int i = 0; i < 3; ++i) {
        legendGlyphs[static_cast<std::size_t>(i)] =
            MakeLabel(Panel42, QStringLiteral("BassManGlyph%1").arg(i + 1), QString(), 10,
                      8 + i * 22, kGlyph, kGlyph, Qt::AlignLeft | Qt::AlignVCenter);
        MakeLabel(Panel42, QStringLiteral("BassManGlyphLabel%1").arg(i + 1), texts[i], 30,
                  4 + i * 22, 60, 20, Qt::AlignLeft | Qt::AlignVCenter)
            ->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colours[i]));
    }
    MakeLabel(Panel42, "BassManAddressNoteLabel", "Register Address 0xYZ", 8, 72,
              kRightWidth - 16, 20, Qt::AlignLeft | Qt::AlignVCenter);

    OtherChannelsNoteLabel =
        MakeLabel(panel, "BassManOtherChannelsLabel", vqm::kBassManOtherChannelsNote, kRightX,
                  kPicY + 224, kRightWidth, 76, Qt::AlignLeft | Qt::AlignTop);
    OtherChannelsNoteLabel->setWordWrap(true);
}

}  // namespace vqm::gui
