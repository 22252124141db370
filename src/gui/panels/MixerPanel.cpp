#include "panels/MixerPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/PanelHost.h"
#include "panels/ChipMark.h"
#include "panels/GainGlyphs.h"
#include "panels/MixerPanelUi.h"
#include "regimage/Configdataunit.h"
#include "widgets/ComboBox.h"
#include "widgets/FocusOrder.h"
#include "windows/GainForm.h"

namespace vqm::gui {

MixerPanel::MixerPanel(IPanelHost& main, QFrame* panel)
    : LazyPanel(main, panel), main_(main), mixers_(main.Image()), ui_(std::make_unique<MixerPanelUi>()) {
    setObjectName("MixerPanel");
    std::vector<int> shown;
    for (const vqm::OutputMapping& m : vqm::kOutputMappings) shown.push_back(m.subaddress);
    shown_.SetSubaddresses(std::move(shown));
}

MixerPanel::~MixerPanel() = default;

void MixerPanel::Build() {
    ui_->setupUi(Panel());
    Connect();
}

void MixerPanel::Connect() {
    for (int n = 1; n <= vqm::kMixerChannelCount; ++n)
        for (int k = 1; k <= vqm::kInputMixerWordCount; ++k)
            connect(ui_->Cell(n, k), &QToolButton::clicked, this,
                    [this, n, k] { InputCellClick(n, k); });
    for (int p = 1; p <= vqm::kOutputCount; ++p) {
        MixerPanelUi::Output& o = ui_->Out(p);
        for (int w = 1; w <= vqm::kMaxOutputWords; ++w) {
            const auto i = static_cast<std::size_t>(w - 1);
            if (!o.buttons[i]) continue;
            connect(o.buttons[i], &QToolButton::clicked, this,
                    [this, p, w] { OutputWordClick(p, w); });
            // A new channel choice reopens the window on the register; it reaches the
            // device only with the next apply there.
            ConnectUserChange(o.lists[i], [this, p, w] { OutputWordClick(p, w); });
        }
    }
    connect(ui_->MixerInputsuiButton, &QPushButton::clicked, this,
            &MixerPanel::MixerInputsuiButtonClick);
    connect(ui_->MixerOutputsuiButton, &QPushButton::clicked, this,
            &MixerPanel::MixerOutputsuiButtonClick);
}

std::vector<int> MixerPanel::ListIndexes(int output) const {
    std::vector<int> indexes;
    for (QComboBox* list : ui_->Out(output).lists)
        if (list) indexes.push_back(ComboItemIndex(list));
    return indexes;
}

void MixerPanel::InputCellClick(int dapChannel, int input) {
    EnsureBuilt();
    main_.GainForm()->Open(vqm::TMixers::InputCellRequest(dapChannel, input));
}

void MixerPanel::OutputWordClick(int output, int word) {
    EnsureBuilt();
    main_.GainForm()->Open(vqm::TMixers::OutputWordRequest(output, word, ListIndexes(output)));
}

namespace {

// The group boxes' captions stand above their frames, where the front view's background
// does not reach, so the view behind is hidden as well as covered.
void BringToFront(QGroupBox* front, QGroupBox* back) {
    front->show();
    front->raise();
    back->hide();
    OrderFocus(front->parentWidget());  // Tab through the view now shown
}

}  // namespace

void MixerPanel::MixerInputsuiButtonClick() {
    EnsureBuilt();
    BringToFront(ui_->MixerInputGroupBox, ui_->MixerOutputGroupBox);
}

void MixerPanel::MixerOutputsuiButtonClick() {
    EnsureBuilt();
    BringToFront(ui_->MixerOutputGroupBox, ui_->MixerInputGroupBox);
}

void MixerPanel::MixerButtonsStep(const std::vector<vqm::GlyphButton>& glyphs) {
    ShowStep([this, glyphs] { ShowGlyphs(glyphs); });
}

void MixerPanel::RefreshFromImageStep() { RefreshMapSelections(main_.AutoFsDetection()); }

void MixerPanel::ShowGlyphs(const std::vector<vqm::GlyphButton>& glyphs) {
    const GainGlyphs art(main_.StartDirectory());
    QHash<QString, QToolButton*> buttons;
    for (QToolButton* cell : ui_->cells) buttons.insert(cell->objectName(), cell);
    for (const MixerPanelUi::Output& o : ui_->outputs)
        for (QToolButton* b : o.buttons)
            if (b) buttons.insert(b->objectName(), b);
    for (const vqm::GlyphButton& g : glyphs) {
        if (QToolButton* b = buttons.value(QString::fromStdString(g.buttonName)))
            art.Show(b, g.glyph);
    }
    for (std::size_t i = 0; i < ui_->legendGlyphs.size(); ++i)
        ui_->legendGlyphs[i]->setPixmap(art.Of(static_cast<vqm::GainGlyph>(i)));
}

void MixerPanel::RefreshMapSelections(bool rateDetectionOn) {
    const bool keepChoice = !vqm::TMixers::MapListsFollowImage(!Panel()->isHidden(), rateDetectionOn) ||
                            main_.FollowingImage();
    if (keepChoice && !shown_.Changed(main_.Image()))
        return;
    ShowStep([this] { ShowMapSelections(); });
}

void MixerPanel::ShowMapSelections() {
    for (int p = 1; p <= vqm::kOutputCount; ++p) {
        const int sub = vqm::kOutputMappings[static_cast<std::size_t>(p - 1)].subaddress;
        const std::vector<int> sel = mixers_.GetMapSelections(sub);
        const std::vector<bool> fit = mixers_.MapSelectorsFit(sub);
        MixerPanelUi::Output& o = ui_->Out(p);
        // Selections set here run no change handling: only the user's choice reopens the
        // gain window. A selector no item stands for shows as channel 1, marked.
        for (std::size_t i = 0; i < sel.size() && i < o.lists.size(); ++i) {
            if (!o.lists[i]) continue;
            o.lists[i]->setCurrentIndex(sel[i]);
            ShowChipMark(o.lists[i], main_.Image(),
                         i < fit.size() && fit[i] ? std::vector<int>{} : std::vector<int>{sub});
        }
    }
    shown_.Remember(main_.Image());
}

void MixerPanel::SetChannelMode() {
    ShowStep([this] { ShowChannelMode(); });
}

void MixerPanel::ShowChannelMode() {
    // The input mixer keeps all eight columns at every rate: its registers stay in the
    // chip, so the cover is never put up.
    for (QGroupBox* box : ui_->dapGroups) box->show();
    ui_->MixerBlankGroupBox->hide();
}

}  // namespace vqm::gui
