#include "blocks/DataFormatPanel.h"

#include <QFrame>
#include <QLabel>

#include "app/PanelHost.h"
#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "forms/DataFormatPanelUi.h"
#include "forms/MainFormUi.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"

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
    // itemClicked also comes for selections made by the refresh, which must write the
    // register the new selection stands for.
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

void DataFormatPanel::RefreshFromImage() {
    ShowClocks();
    ui_->SerialFormatRadioGroup->setItemIndex(
        clocks_.GetSerialFormat(vqm::kSerialFormatSubaddress));
    ui_->NumOfChannelsRadioGroup->setItemIndex(
        config_.GetChannelCountSelection(vqm::kChannelConfigSubaddress));
}

// --- handlers ---------------------------------------------------------------------------

void DataFormatPanel::SerialFormatRadioGroupClick() {
    const int index = ui_->SerialFormatRadioGroup->itemIndex();
    ShowSelectedFormat();
    clocks_.SetSerialFormat(index);
    image_.SendRegister(vqm::kSerialFormatSubaddress);
}

void DataFormatPanel::NumOfChannelsRadioGroupClick() {
    if (ui_->NumOfChannelsRadioGroup->itemIndex() == vqm::kEightChannelItem)
        config_.SelectEightChannels();
    else
        config_.SelectSixChannels();
    image_.SendRegister(vqm::kChannelConfigSubaddress);
}
