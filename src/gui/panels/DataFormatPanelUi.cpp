#include "panels/DataFormatPanelUi.h"

#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <array>

#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "widgets/RadioGroup.h"
#include "widgets/UiBuilders.h"

namespace vqm::gui {

namespace {

constexpr int kPanelWidth = 614;

// The format the panel shows until the first refresh reads the chip's: RJ 20 bits.
constexpr int kInitialSerialFormat = 1;

const char* const kTitleStyle = "color: #00ffff; font-size: 11pt; font-weight: bold;";
const char* const kNoteStyle = "color: #ffff00; font-weight: bold;";


}  // namespace

void DataFormatPanelUi::setupUi(QFrame* panel) {
    PanelClockControl = panel;

    TitleLabel = new QLabel("SERIAL INTERFACE & CLOCK CONTROL", panel);
    TitleLabel->setObjectName("ClockControlTitleLabel");
    TitleLabel->setGeometry(0, 4, kPanelWidth, 20);
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setStyleSheet(kTitleStyle);

    QStringList formats;
    for (const vqm::SerialFormat& f : vqm::kSerialFormats)
        formats << QString::fromLatin1(f.itemText);
    SerialFormatRadioGroup = new RadioGroup("SERIAL FORMAT (Address 0x0E)", panel);
    SerialFormatRadioGroup->setObjectName("SerialFormatRadioGroup");
    SerialFormatRadioGroup->setGeometry(24, 40, 300, 250);
    SerialFormatRadioGroup->setItems(formats);
    SerialFormatRadioGroup->setItemIndex(kInitialSerialFormat);

    NumOfChannelsRadioGroup = new RadioGroup("NUMBER of ACTIVE CHANNELS", panel);
    NumOfChannelsRadioGroup->setObjectName("NumOfChannelsRadioGroup");
    NumOfChannelsRadioGroup->setGeometry(352, 40, 238, 84);
    NumOfChannelsRadioGroup->setItems(ItemTexts(vqm::kChannelCountItems));
    NumOfChannelsRadioGroup->setItemIndex(vqm::kEightChannelItem);

    CrystalModeNoteLabel =
        new QLabel("Note 1: The GUI assumes that the VQM7740 always is in Crystal Mode.", panel);
    CrystalModeNoteLabel->setObjectName("CrystalModeNoteLabel");
    CrystalModeNoteLabel->setGeometry(24, 306, kPanelWidth - 48, 20);
    CrystalModeNoteLabel->setStyleSheet(kNoteStyle);
}

}  // namespace vqm::gui
