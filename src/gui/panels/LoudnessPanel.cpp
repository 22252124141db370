#include "panels/LoudnessPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "app/PanelHost.h"
#include "app/Reporting.h"
#include "panels/FileCombo.h"
#include "panels/LoudnessPanelUi.h"
#include "regimage/Configdataunit.h"
#include "regimage/FileList.h"

namespace vqm::gui {

namespace {

constexpr vqm::LoudnessParameter kParameters[] = {
    vqm::LoudnessParameter::LG, vqm::LoudnessParameter::LO, vqm::LoudnessParameter::G,
    vqm::LoudnessParameter::O};

// Leaves an unchanged box alone, so the cursor of a box being typed in stays put.
void SetText(QLineEdit* edit, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (edit->text() != t) edit->setText(t);
}

template <std::size_t N>
void ReadBoxes(const std::vector<QLineEdit*>& edits, std::array<std::string, N>& boxes) {
    for (std::size_t i = 0; i < N && i < edits.size(); ++i)
        boxes[i] = edits[i]->text().toStdString();
}

template <std::size_t N>
void ShowBoxes(const std::vector<QLineEdit*>& edits, const std::array<std::string, N>& boxes) {
    for (std::size_t i = 0; i < N && i < edits.size(); ++i) SetText(edits[i], boxes[i]);
}

}  // namespace

LoudnessPanel::LoudnessPanel(IPanelHost& main, QFrame* panel)
    : LazyPanel(main, panel),
      main_(main),
      loudness_(std::make_unique<vqm::TLoudness>(main.Image())),
      ui_(std::make_unique<LoudnessPanelUi>()) {
    setObjectName("LoudnessPanel");
    std::vector<int> shown;
    for (const vqm::LoudnessParameterInfo& p : vqm::kLoudnessParameters)
        shown.push_back(p.subaddress);
    shown_.SetSubaddresses(std::move(shown));
    LoudnessPanelUi::setupFrame(panel);
}

LoudnessPanel::~LoudnessPanel() = default;

void LoudnessPanel::Build() {
    ui_->setupUi(Panel());
    Connect();
}

void LoudnessPanel::Connect() {
    for (vqm::LoudnessParameter p : kParameters) {
        LoudnessPanelUi::Parameter& c = ui_->Of(p);
        // Typed or set by the program alike: the bytes always follow the decimal text.
        connect(c.decimal, &QLineEdit::textChanged, this, [this, p] { EnterClick(p); });
        connect(c.enter, &QPushButton::clicked, this, [this, p] { EnterClick(p); });
        connect(c.hexToFloat, &QPushButton::clicked, this, [this, p] { HexToFloatClick(p); });
    }
    connect(ui_->LoudnessApplysuiButton, &QPushButton::clicked, this,
            &LoudnessPanel::LoudnessApplysuiButtonClick);
    connect(ui_->LoudnessCancelsuiButton, &QPushButton::clicked, this,
            &LoudnessPanel::LoudnessCancelsuiButtonClick);
    connect(ui_->LoudnessFileLoadsuiButton, &QPushButton::clicked, this,
            &LoudnessPanel::LoudnessFileLoadsuiButtonClick);
    connect(ui_->LoudnessExamplesuiButton, &QPushButton::clicked, this,
            &LoudnessPanel::LoudnessExamplesuiButtonClick);
}

vqm::LoudnessTexts LoudnessPanel::Texts() const {
    vqm::LoudnessTexts t;
    const LoudnessPanelUi& ui = *ui_;
    auto of = [&ui](vqm::LoudnessParameter p) -> const LoudnessPanelUi::Parameter& {
        return ui.parameters[static_cast<std::size_t>(p)];
    };
    t.lg = of(vqm::LoudnessParameter::LG).decimal->text().toStdString();
    t.lo = of(vqm::LoudnessParameter::LO).decimal->text().toStdString();
    t.g = of(vqm::LoudnessParameter::G).decimal->text().toStdString();
    t.o = of(vqm::LoudnessParameter::O).decimal->text().toStdString();
    ReadBoxes(of(vqm::LoudnessParameter::LG).bytes, t.lgBytes);
    ReadBoxes(of(vqm::LoudnessParameter::LO).bytes, t.loBytes);
    ReadBoxes(of(vqm::LoudnessParameter::G).bytes, t.gBytes);
    ReadBoxes(of(vqm::LoudnessParameter::O).bytes, t.oBytes);
    return t;
}

void LoudnessPanel::Show(const vqm::LoudnessTexts& t) {
    // Bytes first: the decimal texts then change to what the bytes were made from, and
    // their change handling finds the bytes already in step.
    ShowBoxes(ui_->Of(vqm::LoudnessParameter::LG).bytes, t.lgBytes);
    ShowBoxes(ui_->Of(vqm::LoudnessParameter::LO).bytes, t.loBytes);
    ShowBoxes(ui_->Of(vqm::LoudnessParameter::G).bytes, t.gBytes);
    ShowBoxes(ui_->Of(vqm::LoudnessParameter::O).bytes, t.oBytes);
    SetText(ui_->Of(vqm::LoudnessParameter::LG).decimal, t.lg);
    SetText(ui_->Of(vqm::LoudnessParameter::LO).decimal, t.lo);
    SetText(ui_->Of(vqm::LoudnessParameter::G).decimal, t.g);
    SetText(ui_->Of(vqm::LoudnessParameter::O).decimal, t.o);
}

// --- conversions and send --------------------------------------------------------------

void LoudnessPanel::EnterClick(vqm::LoudnessParameter parameter) {
    EnsureBuilt();
    vqm::LoudnessTexts t = Texts();
    vqm::TLoudness::Enter(parameter, t);
    Show(t);
}

void LoudnessPanel::HexToFloatClick(vqm::LoudnessParameter parameter) {
    EnsureBuilt();
    vqm::LoudnessTexts t = Texts();
    vqm::TLoudness::ConvertHexToFloat(parameter, t);
    Show(t);
}

void LoudnessPanel::LoudnessApplysuiButtonClick() {
    EnsureBuilt();
    loudness_->Send(Texts());
}

void LoudnessPanel::LoudnessCancelsuiButtonClick() {
    EnsureBuilt();
    // Puts the image back on show; nothing of it is written.
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(main_.Image());
    main_.RefreshControlsFromImage();
}

void LoudnessPanel::RefreshFromImage() {
    const bool keepTyping =
        (!Panel()->isHidden() && main_.AutoFsDetection()) || main_.FollowingImage();
    if (keepTyping && !shown_.Changed(main_.Image())) return;
    ShowStep([this] {
        vqm::LoudnessTexts t = Texts();
        loudness_->Refresh(t);
        Show(t);
        shown_.Remember(main_.Image());
    });
}

// --- files and examples ----------------------------------------------------------------

void LoudnessPanel::FillFileList() {
    const bool found = ScanParameterFiles(main_.Dialogs(), &main_.HostWindow(), loudness_->FileList(),
                                          vqm::kLoudnessFilePattern, vqm::kNoLoudnessFilesMessage);
    ShowStep([this, found, list = loudness_->FileList()] {
        ShowParameterFiles(list, found, ui_->LoudnessFileLoadComboBox);
    });
}

void LoudnessPanel::LoudnessFileLoadsuiButtonClick() {
    EnsureBuilt();
    // An empty list names the directory itself, which loads nothing; the updates still run,
    // and the list has said already that there are no files.
    const QString listed = ui_->LoudnessFileLoadComboBox->currentText();
    const QString path = main_.StartPath(listed);
    const vqm::Status loaded =
        loudness_->LoadFilterFile(vqm::ResolveListedFile(path.toStdString()));
    main_.RefreshChannelMode();
    main_.RefreshControlsFromImage();
    if (!listed.isEmpty()) ReportFailure(MessageLineOf(main_), "Loading the loudness file", loaded);
}

void LoudnessPanel::LoudnessExamplesuiButtonClick() {
    EnsureBuilt();
    if (main_.Launcher().RunAndWait(&main_.HostWindow(), main_.StartPath(vqm::kLoudnessDocument),
                                    main_.StartDirectory()) == -1)
        main_.ShowHelpfulComment(vqm::kLoudnessDocumentError);
}

}  // namespace vqm::gui
