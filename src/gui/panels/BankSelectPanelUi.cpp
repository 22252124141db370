#include "panels/BankSelectPanelUi.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QStringList>

#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "widgets/RadioGroup.h"
#include "widgets/UiBuilders.h"

namespace vqm::gui {

namespace {

constexpr int kPanelWidth = 614;

const char* const kTitleStyle = "color: #00ffff; font-size: 11pt; font-weight: bold;";

// Object names of the rate groups, 32k first (the captions are the rate texts).
const std::array<const char*, BankSelectPanelUi::kRateCount> kRateGroupNames{{
    "Bank32kRadioGroup",
    "Bank38kRadioGroup",
    "Bank44kRadioGroup",
    "Bank48kRadioGroup",
    "Bank88kRadioGroup",
    "Bank96kRadioGroup",
    "Bank176kRadioGroup",
    "Bank192kRadioGroup",
}};

const std::array<const char*, BankSelectPanelUi::kNoteCount> kNotes{{
    "Note 1: In Manual Bank 1, 2 or 3, each change is sent to that bank. Changes will be "
    "heard immediately.",
    "Note 2: In automatic bank select, the stored bank values are selected automatically based "
    "on the sample rate. Bank values are typically not changed in this mode.",
    "Note 3: When Update Bank is selected every change in the GUI is recorded but is not heard "
    "until Automatic Bank or Manual Bank is selected.",
    "Note 4: Update Map Only only updates bits D0-D15 of register 0x40. Bits D16-D23 are "
    "unchanged.",
}};

// The rate table: one row per rate, the rate's caption left of its three bank buttons,
// which stand under the "BANK n" column labels.
constexpr int kTableX = 236;
constexpr int kTableY = 30;
constexpr int kTableWidth = 370;
constexpr int kTableHeight = 218;
constexpr int kRowX = 10;
constexpr int kRowTop = 38;
constexpr int kRowPitch = 22;
constexpr int kRowHeight = 22;
constexpr int kCaptionWidth = 70;
constexpr int kColumnWidth = 92;

// Rows are flat: no frame, the caption beside the buttons rather than above them.
QString TableStyle() {
    return QStringLiteral(
               "QGroupBox#FsToBankGroupBox { color: #ffffff; font-weight: bold; }"
               "QGroupBox[bankRow=\"true\"] { border: none; margin: 0px; padding: 0px;"
               "  font-weight: normal; margin-left: %1px; }"
               "QGroupBox[bankRow=\"true\"]::title { subcontrol-origin: margin;"
               "  subcontrol-position: left center; left: 0px; padding: 0px; color: #00ffff; }"
               "QLabel[bankColumn=\"true\"] { color: #00ffff; font-weight: bold; }")
        .arg(kCaptionWidth);
}

// Manual Bank 1 until the user chooses; nothing sets the panel from the chip.
constexpr int kInitialBankMode = 0;

constexpr int kNotesY = 252;
constexpr int kNoteHeights[BankSelectPanelUi::kNoteCount] = {16, 28, 28, 16};
const char* const kNoteStyle = "color: #ffff00; font-size: 8pt;";


}  // namespace

void BankSelectPanelUi::setupUi(QFrame* panel) {
    PanelConfigControl = panel;

    TitleLabel = new QLabel("BANK SELECTION CONTROL", panel);
    TitleLabel->setObjectName("BankSelectionTitleLabel");
    TitleLabel->setGeometry(0, 4, kPanelWidth, 20);
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setStyleSheet(kTitleStyle);

    QStringList modes;
    for (const vqm::BankMode& m : vqm::kBankModes) modes << QString::fromLatin1(m.itemText);
    BankSelectRadioGroup = new RadioGroup("BANK SELECTION", panel);
    BankSelectRadioGroup->setObjectName("BankSelectRadioGroup");
    BankSelectRadioGroup->setGeometry(8, kTableY, 220, kTableHeight);
    BankSelectRadioGroup->setItems(modes);
    BankSelectRadioGroup->setItemIndex(kInitialBankMode);

    FsToBankGroupBox = new QGroupBox("Data Rate to Bank Assignment for Automatic Mode", panel);
    FsToBankGroupBox->setObjectName("FsToBankGroupBox");
    FsToBankGroupBox->setGeometry(kTableX, kTableY, kTableWidth, kTableHeight);
    FsToBankGroupBox->setStyleSheet(TableStyle());

    for (int b = 0; b < kBankCount; ++b) {
        auto* label = new QLabel(QStringLiteral("BANK %1").arg(b + 1), FsToBankGroupBox);
        label->setObjectName(QStringLiteral("Bank%1ColumnLabel").arg(b + 1));
        label->setProperty("bankColumn", true);
        label->setGeometry(kRowX + kCaptionWidth + b * kColumnWidth, 18, kColumnWidth, 16);
        bankColumnLabels[static_cast<std::size_t>(b)] = label;
    }

    const QStringList banks = ItemTexts(vqm::kBankItems);
    for (int r = 0; r < kRateCount; ++r) {
        auto* group =
            new RadioGroup(QString::fromLatin1(vqm::kSampleRates[static_cast<std::size_t>(r)].text),
                           FsToBankGroupBox);
        group->setObjectName(kRateGroupNames[static_cast<std::size_t>(r)]);
        group->setProperty("bankRow", true);
        group->setGeometry(kRowX, kRowTop + r * kRowPitch,
                           kCaptionWidth + kBankCount * kColumnWidth, kRowHeight);
        group->setColumns(kBankCount);
        // No margins or spacing, so each button stands exactly under its column label.
        group->layout()->setContentsMargins(0, 0, 0, 0);
        group->layout()->setSpacing(0);
        group->setItems(banks);
        group->setItemIndex(vqm::kBankOneItem);
        rateGroups[static_cast<std::size_t>(r)] = group;
    }

    int y = kNotesY;
    for (int n = 0; n < kNoteCount; ++n) {
        auto* note = new QLabel(kNotes[static_cast<std::size_t>(n)], panel);
        note->setObjectName(QStringLiteral("BankNote%1Label").arg(n + 1));
        note->setGeometry(12, y, kPanelWidth - 24, kNoteHeights[n]);
        note->setWordWrap(true);
        note->setStyleSheet(kNoteStyle);
        notes[static_cast<std::size_t>(n)] = note;
        y += kNoteHeights[n] + 2;
    }
}

}  // namespace vqm::gui
