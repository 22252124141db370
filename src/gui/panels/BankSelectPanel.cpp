#include "panels/BankSelectPanel.h"

#include <QColor>
#include <QFrame>
#include <QLabel>

#include "app/MainFormUi.h"
#include "app/PanelHost.h"
#include "blocks/Configcontrolunit.h"
#include "panels/BankSelectPanelUi.h"
#include "panels/ChipMark.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"

namespace vqm::gui {

static_assert(BankSelectPanelUi::kRateCount == vqm::kBankRateCount);

namespace {

// The block objects give colours in the chip documentation's 0xBBGGRR order.
QColor FromBgr(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

BankSelectPanel::BankSelectPanel(IPanelHost& main, QFrame* panel)
    : QObject(panel),
      main_(main),
      image_(main.Image()),
      config_(main.ConfigControl()),
      ui_(std::make_unique<BankSelectPanelUi>()) {
    setObjectName("BankSelectPanel");
    ui_->setupUi(panel);
    Connect();
}

BankSelectPanel::~BankSelectPanel() = default;

QFrame* BankSelectPanel::Panel() const { return ui_->PanelConfigControl; }

void BankSelectPanel::Connect() {
    connect(ui_->BankSelectRadioGroup, &RadioGroup::itemClicked, this,
            [this] { BankSelectRadioGroupClick(); });
    // Whichever group was clicked, the register carries the state of all nine.
    for (RadioGroup* rate : ui_->rateGroups)
        connect(rate, &RadioGroup::itemClicked, this, [this] { BankSelectRadioGroupClick(); });
}

void BankSelectPanel::ShowSelectedMode() {
    const int mode = ui_->BankSelectRadioGroup->itemIndex();
    main_.Ui().LabelBankAutoMan->setText(
        QString::fromStdString(vqm::TConfigControl::BankModeText(mode)));
    main_.Ui().LabelBankSelected->setText(
        QString::fromStdString(vqm::TConfigControl::SelectedBankText(mode)));
}

void BankSelectPanel::ShowModeColour(int mode) {
    main_.Ui().LabelBankAutoMan->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(FromBgr(vqm::TConfigControl::BankModeColour(mode)).name()));
}

void BankSelectPanel::RefreshFromImage() {
    // Without the register in the map there is nothing of the chip to show.
    if (image_.FindSlot(vqm::kBankControlSubaddress) < 0) return;
    const vqm::RegisterBytes bytes = image_.GetRegister(vqm::kBankControlSubaddress);
    const int held = bytes[vqm::kBankModeByte];
    const bool modeFits = held < vqm::kBankModeCount;
    const int mode = modeFits ? held : vqm::kFallbackBankMode;
    const vqm::RateBanks banks = vqm::TConfigControl::RateBanksOf(bytes);
    showing_ = true;
    ui_->BankSelectRadioGroup->setItemIndex(mode);
    for (int r = 0; r < BankSelectPanelUi::kRateCount; ++r)
        ui_->rateGroups[static_cast<std::size_t>(r)]->setItemIndex(
            banks[static_cast<std::size_t>(r)]);
    showing_ = false;
    ShowSelectedMode();
    ShowModeColour(mode);
    const bool banksFit = (bytes[vqm::kBankOneBitsByte] & bytes[vqm::kBankTwoBitsByte]) == 0;
    ShowChipMark(
        ui_->BankSelectRadioGroup, image_,
        modeFits && banksFit ? std::vector<int>{} : std::vector<int>{vqm::kBankControlSubaddress});
}

void BankSelectPanel::BankSelectRadioGroupClick() {
    if (showing_) return;
    const int mode = ui_->BankSelectRadioGroup->itemIndex();
    ShowSelectedMode();
    ShowModeColour(mode);
    vqm::RateBanks banks{};
    for (int r = 0; r < BankSelectPanelUi::kRateCount; ++r)
        banks[static_cast<std::size_t>(r)] =
            ui_->rateGroups[static_cast<std::size_t>(r)]->itemIndex();
    config_.SetBankControl(mode, banks);
    image_.SendRegister(vqm::kBankControlSubaddress);
    // What was written is what the groups show now.
    ShowChipMark(ui_->BankSelectRadioGroup, image_, {});
}

}  // namespace vqm::gui
