#include "panels/DataFormatPanel.h"

#include <QFrame>
#include <QLabel>

#include "app/MainFormUi.h"
#include "app/PanelHost.h"
#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "panels/ChipMark.h"
#include "panels/DataFormatPanelUi.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"

namespace vqm::gui {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

DataFormatPanel::DataFormatPanel(IPanelHost& main, QFrame* panel)
    : QObject(panel),
      main_(main),
      image_(main.Image()),
      clocks_(main.DataClocks()),
      config_(main.ConfigControl()),
      ui_(std::make_unique<DataFormatPanelUi>()) {
    setObjectName("DataFormatPanel");
    ui_->setupUi(panel);
    Connect();
}

DataFormatPanel::~DataFormatPanel() = default;

QFrame* DataFormatPanel::Panel() const { return ui_->PanelClockControl; }

void DataFormatPanel::Connect() {
    // itemClicked also comes for selections made by the refresh, which write the register
    // the new selection stands for unless the refresh only shows the chip.
    connect(ui_->SerialFormatRadioGroup, &RadioGroup::itemClicked, this,
            [this] { SerialFormatRadioGroupClick(); });
    connect(ui_->NumOfChannelsRadioGroup, &RadioGroup::itemClicked, this,
            [this] { NumOfChannelsRadioGroupClick(); });
}

// --- status area ------------------------------------------------------------------------

void DataFormatPanel::ShowSelectedFormat() {
    const int index = ui_->SerialFormatRadioGroup->itemIndex();
    main_.Ui().LabelFormatType->setText(Text(vqm::TDataClocks::FormatTypeText(index)));
    main_.Ui().LabelFormatBits->setText(Text(vqm::TDataClocks::FormatBitsText(index)));
}

void DataFormatPanel::ShowSampleRate() {
    main_.Ui().LabelFsUnits->setText(Text(clocks_.GetSampleRateText()));
}

void DataFormatPanel::ShowClocks() {
    ShowSampleRate();
    main_.Ui().LabelMclkUnits->setText(Text(clocks_.GetMclkRatioText()));
}

// --- refreshes --------------------------------------------------------------------------

void DataFormatPanel::ApplyChannelCount(bool highRate) {
    RadioGroup& group = *ui_->NumOfChannelsRadioGroup;
    group.show();
    // When 0xE0 was changed behind the group's back (a file sent from the register
    // window), the group takes the image's choice, writing it as a click would, instead
    // of silently putting its own stale choice into the image: that would leave the
    // image, the chip and the panels disagreeing with no refresh to notice.
    group.setItemIndex(config_.GetChannelCountSelection(vqm::kChannelConfigSubaddress));
    if (group.itemIndex() == vqm::kEightChannelItem)
        config_.SelectEightChannels();
    else
        config_.SelectSixChannels();
    if (highRate) group.hide();
}

void DataFormatPanel::ChannelModeSourceStep(ChannelMode& mode) {
    ShowSampleRate();
    mode.highRate = clocks_.IsHighRate();
    ApplyChannelCount(mode.highRate);
    mode.eightChannels = config_.IsEightChannel();
}

void DataFormatPanel::RefreshFromImage() {
    ShowClocks();
    ui_->SerialFormatRadioGroup->setItemIndex(
        clocks_.GetSerialFormat(vqm::kSerialFormatSubaddress));
    ui_->NumOfChannelsRadioGroup->setItemIndex(
        config_.GetChannelCountSelection(vqm::kChannelConfigSubaddress));
    ShowFormatMark();
}

void DataFormatPanel::ShowFormatMark() {
    const bool shown =
        clocks_.SerialFormatFits(vqm::kSerialFormatSubaddress) &&
        clocks_.GetSerialFormat(vqm::kSerialFormatSubaddress) == ui_->SerialFormatRadioGroup->itemIndex();
    ShowChipMark(ui_->SerialFormatRadioGroup, image_,
                 shown ? std::vector<int>{} : std::vector<int>{vqm::kSerialFormatSubaddress});
}

// --- handlers ---------------------------------------------------------------------------

void DataFormatPanel::SerialFormatRadioGroupClick() {
    const int index = ui_->SerialFormatRadioGroup->itemIndex();
    ShowSelectedFormat();
    // A refresh that only shows the chip selects the nearest format; the image, read-only
    // then, keeps the chip's byte and sends nothing.
    clocks_.SetSerialFormat(index);
    image_.SendRegister(vqm::kSerialFormatSubaddress);
    ShowFormatMark();
}

void DataFormatPanel::NumOfChannelsRadioGroupClick() {
    if (ui_->NumOfChannelsRadioGroup->itemIndex() == vqm::kEightChannelItem)
        config_.SelectEightChannels();
    else
        config_.SelectSixChannels();
    image_.SendRegister(vqm::kChannelConfigSubaddress);
}

}  // namespace vqm::gui
