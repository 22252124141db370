#include "panels/DrcPanelUi.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "widgets/ComboBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/UiBuilders.h"

namespace vqm::gui {

namespace {

// The builders' four-argument form beside this file's own.
using vqm::gui::MakeEdit;

// The alphas fill the left, the compressor and mode choices and the calculator the right
// column, the file list and the panel's buttons the strip under the alphas. The panel
// uses the small font throughout: its widest captions would not fit otherwise.
constexpr int kPanelWidth = 614;
constexpr int kPanelHeight = 347;
constexpr int kLeftWidth = 428;
constexpr int kRightX = kLeftWidth + 8;
constexpr int kRightWidth = kPanelWidth - kRightX - 4;

// Inside an alpha box: per alpha a header line (role, bit columns) and two rows.
constexpr int kAlphaBlockHeight = 62;
constexpr int kHeaderY = 14;
constexpr int kRowY = 28;
constexpr int kRowHeight = 22;
constexpr int kRowPitch = 24;
constexpr int kCaptionX = 6;
constexpr int kCaptionWidth = 64;
constexpr int kDecimalX = 72;
constexpr int kDecimalWidth = 96;
constexpr int kBytesX = 172;
constexpr int kByteWidth = 26;
constexpr int kBytePitch = 28;
constexpr int kButtonX = kBytesX + 4 * kBytePitch + 2;
constexpr int kButtonWidth = kLeftWidth - kButtonX - 6;

const char* const kPanelStyle = "font-size: 8pt;";
const char* const kTitleStyle = "color: #ffff00; font-size: 10pt; font-weight: bold;";
const char* const kCaptionStyle = "color: #00ffff; font-weight: bold;";
const char* const kColumnStyle = "color: #c0c0c0; font-size: 7pt;";
const char* const kReadOnlyStyle = "background-color: #c8d0e8; color: #000000;";

const std::array<const char*, 4> kColumnCaptions{{"31:24", "23:16", "15:8", "7:0"}};



QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& text, const QRect& r,
                    bool enabled) {
    QLineEdit* edit = vqm::gui::MakeEdit(parent, name, text, r);
    edit->setEnabled(enabled);
    // The complement boxes only show what the alpha gives; greyed, but still readable.
    if (!enabled) edit->setStyleSheet(kReadOnlyStyle);
    return edit;
}

QGroupBox* MakeBox(QWidget* parent, const QString& name, const QString& caption,
                   const QRect& r) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(r);
    return box;
}

struct AlphaNames {
    vqm::DrcFilter filter;
    const char* letter;   // in the box names: AlphaEHexEdit1, DRCAlphaEgosuiButton
    const char* decimal;  // EnergyAlpha
};
constexpr AlphaNames kAlphaNames[] = {
    {vqm::DrcFilter::Energy, "E", "EnergyAlpha"},
    {vqm::DrcFilter::Attack, "A", "AttackAlpha"},
    {vqm::DrcFilter::Decay, "D", "DecayAlpha"},
};

DrcPanelUi::Alpha MakeAlpha(QGroupBox* box, const AlphaNames& names, int top) {
    const vqm::DrcFilterTexts& texts = vqm::kDrcFilters[static_cast<std::size_t>(names.filter)];
    const QString l = names.letter;
    DrcPanelUi::Alpha a;
    a.roleLabel = MakeLabel(box, "Alpha" + l + "RoleLabel", texts.roleCaption,
                            QRect(kCaptionX, top + kHeaderY - 2, 120, 14));
    a.roleLabel->setStyleSheet(kCaptionStyle);
    for (int c = 0; c < 4; ++c)
        MakeLabel(box, QString("Alpha%1ColumnLabel%2").arg(l).arg(c + 1),
                  kColumnCaptions[static_cast<std::size_t>(c)],
                  QRect(kBytesX + c * kBytePitch - 2, top + kHeaderY - 2, kByteWidth + 4, 14),
                  Qt::AlignCenter)
            ->setStyleSheet(kColumnStyle);

    const int y1 = top + kRowY;
    const int y2 = y1 + kRowPitch;
    a.alphaLabel = MakeLabel(box, "Alpha" + l + "Label", texts.alphaCaption,
                             QRect(kCaptionX, y1, kCaptionWidth, kRowHeight));
    a.complementLabel = MakeLabel(box, "MinusAlpha" + l + "Label", texts.complementCaption,
                                  QRect(kCaptionX, y2, kCaptionWidth, kRowHeight));
    a.alpha = MakeEdit(box, names.decimal, vqm::kDrcDecimalStartText,
                       QRect(kDecimalX, y1, kDecimalWidth, kRowHeight));
    a.complement = MakeEdit(box, QString("Minus") + names.decimal, vqm::kDrcDecimalStartText,
                            QRect(kDecimalX, y2, kDecimalWidth, kRowHeight), false);
    for (int b = 0; b < 8; ++b) {
        const int row = b / 4;
        a.bytes[static_cast<std::size_t>(b)] =
            MakeEdit(box, QString("Alpha%1HexEdit%2").arg(l).arg(b + 1), vqm::kDrcByteStartText,
                     QRect(kBytesX + (b % 4) * kBytePitch, row == 0 ? y1 : y2, kByteWidth,
                           kRowHeight),
                     row == 0);
    }
    a.enter = MakeButton(box, "DRCAlpha" + l + "gosuiButton", vqm::kDrcEnterText,
                         QRect(kButtonX, y1, kButtonWidth, kRowHeight), vqm::kDrcEnterHint);
    a.hexToFloat =
        MakeButton(box, "DRCAlpha" + l + "HexgosuiButton", vqm::kDrcHexToFloatText,
                   QRect(kButtonX, y2, kButtonWidth, kRowHeight), vqm::kDrcHexToFloatHint);
    // Each row's caption names its boxes, with the column for a byte.
    a.alphaLabel->setBuddy(a.alpha);
    a.complementLabel->setBuddy(a.complement);
    for (int b = 0; b < 8; ++b) {
        const QString row = b < 4 ? texts.alphaCaption : texts.complementCaption;
        a.bytes[static_cast<std::size_t>(b)]->setAccessibleName(
            row + ", bits " + kColumnCaptions[static_cast<std::size_t>(b % 4)]);
    }
    a.enter->setAccessibleName(QString(texts.alphaCaption) + ", " + a.enter->text());
    a.hexToFloat->setAccessibleName(QString(texts.alphaCaption) + ", " + a.hexToFloat->text());
    return a;
}

}  // namespace

void DrcPanelUi::setupFrame(QFrame* panel) {
    panel->setStyleSheet(QStringLiteral("QFrame#PanelDRC, QFrame#PanelDRC * { %1 }").arg(kPanelStyle));
}

void DrcPanelUi::setupUi(QFrame* panel) {
    PanelDRC = panel;
    TitleLabel = MakeLabel(panel, "DRCTitleLabel", vqm::kDrcPanelTitle,
                           QRect(0, 0, kPanelWidth, 16), Qt::AlignCenter);
    TitleLabel->setStyleSheet(kTitleStyle);

    // Left: the alphas.
    const int energyY = 16;
    const int energyHeight = kAlphaBlockHeight + 16;
    DRCEnergyGroupBox = MakeBox(panel, "DRCEnergyGroupBox", vqm::kDrcEnergyCaption,
                                QRect(4, energyY, kLeftWidth, energyHeight));
    const int adY = energyY + energyHeight + 2;
    const int adHeight = 2 * kAlphaBlockHeight + 16;
    DRCAandDGroupBox = MakeBox(panel, "DRCAandDGroupBox", vqm::kDrcAttackDecayCaption,
                               QRect(4, adY, kLeftWidth, adHeight));
    Of(vqm::DrcFilter::Energy) = MakeAlpha(DRCEnergyGroupBox, kAlphaNames[0], 0);
    Of(vqm::DrcFilter::Attack) = MakeAlpha(DRCAandDGroupBox, kAlphaNames[1], 0);
    Of(vqm::DrcFilter::Decay) = MakeAlpha(DRCAandDGroupBox, kAlphaNames[2], kAlphaBlockHeight);

    // Under the alphas: parameter files, then the panel's buttons.
    const int filesY = adY + adHeight + 2;
    DRCParametersGroupBox = MakeBox(panel, "DRCParametersGroupBox", vqm::kDrcFilesCaption,
                                    QRect(4, filesY, kLeftWidth, 50));
    DRCParametersComboBox = new QComboBox(DRCParametersGroupBox);
    DRCParametersComboBox->setObjectName("DRCParametersComboBox");
    DRCParametersComboBox->setGeometry(8, 18, 200, 24);
    MakeEditable(DRCParametersComboBox);
    DRCParametersComboBox->setInsertPolicy(QComboBox::NoInsert);
    DRCParametersComboBox->setMaxVisibleItems(16);
    DRCParameterssuiButton =
        MakeButton(DRCParametersGroupBox, "DRCParameterssuiButton", vqm::kDrcLoadText,
                   QRect(214, 18, kLeftWidth - 222, 24), vqm::kDrcLoadHint);

    const int buttonsY = filesY + 54;
    DRCApplysuiButton = MakeButton(panel, "DRCApplysuiButton", vqm::kDrcSendText,
                                   QRect(4, buttonsY, 210, 26));
    DRCCancellsuiButton = MakeButton(panel, "DRCCancellsuiButton", vqm::kDrcCancelText,
                                     QRect(218, buttonsY, 90, 26));
    DRCExamplesuiButton = MakeButton(panel, "DRCExamplesuiButton", vqm::kDrcExamplesText,
                                     QRect(312, buttonsY, kLeftWidth - 308, 26));

    // Right: which compressor, its mode, the calculator.
    DRCSelectRadioGroup = new RadioGroup(vqm::kDrcChannelCaption, panel);
    DRCSelectRadioGroup->setObjectName("DRCSelectRadioGroup");
    DRCSelectRadioGroup->setGeometry(kRightX, 16, kRightWidth, 56);
    DRCSelectRadioGroup->setItems(
        {vqm::kDrcChannelStartItems[0], vqm::kDrcChannelStartItems[1]});
    DRCSelectRadioGroup->setItemIndex(0);

    DRCControlRadioGroup = new RadioGroup(vqm::kDrcControlCaption, panel);
    DRCControlRadioGroup->setObjectName("DRCControlRadioGroup");
    DRCControlRadioGroup->setGeometry(kRightX, 74, kRightWidth, 74);
    QStringList modes;
    for (const vqm::DrcControlMode& m : vqm::kDrcControlModes) modes << m.itemText;
    DRCControlRadioGroup->setItems(modes);
    DRCControlRadioGroup->setItemIndex(vqm::kNoDrcMode);

    const int calcY = 150;
    AlphaCalculatorGroupBox =
        MakeBox(panel, "AlphaCalculatorGroupBox", QString(),
                QRect(kRightX, calcY, kRightWidth, kPanelHeight - calcY - 2));
    QGroupBox* calc = AlphaCalculatorGroupBox;
    const int w = kRightWidth - 12;
    // Each caption stands a pixel clear of its box, descenders included (the first one
    // cannot go higher: the frame runs there).
    QLabel* timeConstantLabel =
        MakeLabel(calc, "TimeConstantLabel", vqm::kDrcTimeConstantLabel, QRect(6, 8, w, 14));
    TimeConstantEdit = MakeEdit(calc, "TimeConstantEdit", vqm::kTimeConstantStartText,
                                QRect(6, 22, w, 20));
    timeConstantLabel->setBuddy(TimeConstantEdit);
    QLabel* sampleRateLabel =
        MakeLabel(calc, "SampleRateLabel", vqm::kDrcDataRateLabel, QRect(6, 43, w, 14));
    SampleRateEdit =
        MakeEdit(calc, "SampleRateEdit", vqm::kSampleRateStartText, QRect(6, 58, w, 20));
    sampleRateLabel->setBuddy(SampleRateEdit);
    QLabel* alphaLabel = MakeLabel(calc, "AlphaLabel", vqm::kDrcAlphaLabel, QRect(6, 79, w, 14));
    AlphaEdit = MakeEdit(calc, "AlphaEdit", vqm::kAlphaStartText, QRect(6, 94, w, 20));
    alphaLabel->setBuddy(AlphaEdit);
    DRCAlphaCalcsuiButton =
        MakeButton(calc, "DRCAlphaCalcsuiButton", vqm::kDrcCalculateText, QRect(6, 118, w, 22));
    QLabel* sendLabel =
        MakeLabel(calc, "SendAlphaLabel", vqm::kDrcSendAlphaLabel, QRect(6, 142, w, 26));
    sendLabel->setWordWrap(true);
    const int third = (w - 4) / 3;
    for (const AlphaNames& names : kAlphaNames) {
        const vqm::DrcFilterTexts& texts =
            vqm::kDrcFilters[static_cast<std::size_t>(names.filter)];
        const int i = static_cast<int>(names.filter);
        Of(names.filter).calculatorUpdate = MakeButton(
            calc, QString("DRCAlphaUpdate%1suiButton").arg(names.letter), texts.updateButtonText,
            QRect(6 + i * (third + 2), 170, third, 22), texts.updateButtonHint);
        Of(names.filter).calculatorUpdate->setStyleSheet("padding: 0px;");
    }
}

}  // namespace vqm::gui
