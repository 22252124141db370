#include "panels/BassManPanel.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/MainFormUi.h"
#include "app/PanelHost.h"
#include "app/Reporting.h"
#include "ops/DeviceOperations.h"
#include "panels/BassManPanelUi.h"
#include "panels/GainGlyphs.h"
#include "regimage/Configdataunit.h"
#include "widgets/ComboBox.h"
#include "widgets/PictureWidget.h"
#include "windows/GainForm.h"

namespace vqm::gui {

BassManPanel::BassManPanel(IPanelHost& main, QFrame* panel)
    : LazyPanel(main, panel), main_(main), ui_(std::make_unique<BassManPanelUi>()) {
    setObjectName("BassManPanel");
}

BassManPanel::~BassManPanel() = default;

void BassManPanel::Build() {
    ui_->setupUi(Panel());
    Connect();
}

void BassManPanel::Connect() {
    for (std::size_t i = 0; i < vqm::kBassManRoutes.size(); ++i) {
        const vqm::BassManRoute& r = vqm::kBassManRoutes[i];
        connect(ui_->routeButtons[i], &QToolButton::clicked, this,
                [this, &r] { RouteButtonClick(r); });
    }
    for (std::size_t i = 0; i < vqm::kBassManEqJumps.size(); ++i) {
        const vqm::BassManEqJump& j = vqm::kBassManEqJumps[i];
        connect(ui_->eqButtons[i], &QPushButton::clicked, this, [this, &j] { EqButtonClick(j); });
    }
    connect(ui_->InputMixerBitBtn, &QPushButton::clicked, this,
            &BassManPanel::InputMixerBitBtnClick);
    connect(ui_->OutputMixerBitBtn, &QPushButton::clicked, this,
            &BassManPanel::OutputMixerBitBtnClick);
    ConnectUserChange(ui_->BassMansuiComboBox, [this] { BassMansuiComboBoxChange(); });
}

void BassManPanel::ShowMixerGlyphs(const std::vector<vqm::GlyphButton>& glyphs) {
    ShowStep([this, glyphs] {
        const GainGlyphs art(main_.StartDirectory());
        QHash<QString, QToolButton*> buttons;
        for (QToolButton* b : ui_->routeButtons) buttons.insert(b->objectName(), b);
        for (const vqm::GlyphButton& g : glyphs) {
            if (QToolButton* b = buttons.value(QString::fromStdString(g.buttonName)))
                art.Show(b, g.glyph);
        }
        for (std::size_t i = 0; i < ui_->legendGlyphs.size(); ++i)
            ui_->legendGlyphs[i]->setPixmap(art.Of(static_cast<vqm::GainGlyph>(i)));
    });
}

void BassManPanel::SetChannelMode(bool highRate) {
    highRate_ = highRate;
    ShowStep([this, highRate] { ShowChannelMode(highRate); });
}

void BassManPanel::ShowChannelMode(bool highRate) {
    for (std::size_t i = 0; i < vqm::kBassManRoutes.size(); ++i) {
        ui_->routeButtons[i]->setVisible(!highRate);
        ui_->routeCaptions[i]->setVisible(!highRate);
    }
    for (std::size_t i = 0; i < vqm::kBassManEqJumps.size(); ++i)
        ui_->eqButtons[i]->setVisible(!highRate || vqm::kBassManEqJumps[i].shownAtHighRate);
    // The centre row's labels go with its drawing.
    ui_->channelLabels[2]->setVisible(!highRate);
    ui_->otherFunctionLabels[2]->setVisible(!highRate);
    // A missing picture shows the widget's own notice; the refresh goes on.
    ui_->BassManagementImage->load(main_.StartPath(vqm::TBassMan::PictureFile(highRate)));
}

void BassManPanel::RouteButtonClick(const vqm::BassManRoute& route) {
    EnsureBuilt();
    main_.GainForm()->Open(vqm::TBassMan::RouteRequest(route));
    main_.RefreshMixerButtons();
}

void BassManPanel::EqButtonClick(const vqm::BassManEqJump& jump) {
    EnsureBuilt();
    const vqm::EqJumpTarget target = vqm::TBassMan::JumpTarget(jump, highRate_);
    emit eqJumpRequested(target.channelIndex, target.biquadIndex);
    main_.ShowPanel(main_.Ui().PanelBiquad, false);
}

void BassManPanel::InputMixerBitBtnClick() {
    EnsureBuilt();
    emit mixerViewRequested(false);
    main_.ShowPanel(main_.Ui().PanelMixer, true);
}

void BassManPanel::OutputMixerBitBtnClick() {
    EnsureBuilt();
    emit mixerViewRequested(true);
    main_.ShowPanel(main_.Ui().PanelMixer, true);
}

void BassManPanel::BassMansuiComboBoxChange() {
    EnsureBuilt();
    // The preset files are named without a directory: they are found in the current
    // directory, which is the start directory for the whole run.
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadBassManPreset(main_.Image(), QDir::currentPath().toStdString(),
                               ui_->BassMansuiComboBox->currentText().toStdString(),
                               [this] { main_.RefreshMixerButtons(); });
    // The controls follow the image after the unmute, so the mute boxes show the channels
    // playing; after a failure they show what the chip was left with.
    main_.RefreshControlsFromImage();
    ReportFailure(MessageLineOf(main_),
                  "Loading the bass management preset", loaded.status());
}

}  // namespace vqm::gui
