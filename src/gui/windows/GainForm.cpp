/*
 * Runs the gain entry dialog around a word model: edits go into the model, and ShowModel copies
 * its texts back after a load, a conversion or an edit of the decimal box. Open loads the words of
 * one register and remembers its contents; from then on a change observer on the image leads to
 * FollowImage, which reloads the words once the register differs from what was remembered. Apply
 * hands the image and the link to the model and then has the main window refresh its controls.
 * Code that touches ui_ needs EnsureBuilt to have run first.
 */
#include "windows/GainForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "app/PanelHost.h"
#include "app/Style.h"
#include "regimage/Configdataunit.h"
#include "widgets/WindowOwner.h"
#include "windows/GainFormUi.h"

namespace vqm::gui {

namespace {

// The bottom row under the visible word groups.
constexpr int kBottomMargin = 40;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 26;
constexpr int kAddressLabelWidth = 106;  // the caption's last letter keeps clear of the box
constexpr int kAddressWidth = 36;

// Only a changed text is written: setting a box to its own text would move the caret of
// the box the user is typing in.
void Mirror(QLineEdit* edit, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (edit->text() == t) return;
    // The handlers in Connect listen to textEdited, which setText does not emit; the blocker keeps
    // textChanged quiet as well.
    const QSignalBlocker block(edit);
    edit->setText(t);
}

}  // namespace

TGainForm::TGainForm(IPanelHost& main) : QDialog(nullptr), main_(main) {
    setObjectName("GainForm");
    setWindowTitle(vqm::kGainWindowTitle);
    setModal(false);
    observerId_ = main_.Image().AddChangeObserver([this](const vqm::RegisterChange& change) {
        // The first change of the opened register queues one FollowImage and the flag swallows the
        // rest: three changes before the event loop runs again give one reload. openedSubaddress_
        // is -1 until Open has run.
        if (change.subaddress != openedSubaddress_ || followScheduled_) return;
        followScheduled_ = true;
        QTimer::singleShot(0, this, [this] { FollowImage(); });
    });
}

// The observer's lambda holds this, so it has to be gone from the image before the form is.
TGainForm::~TGainForm() { main_.Image().RemoveChangeObserver(observerId_); }

void TGainForm::FollowImage() {
    // Cleared ahead of the early returns; otherwise one skipped reload would stop every later
    // change from being followed.
    followScheduled_ = false;
    // With another address in the model, the words are no longer a view of the opened register and
    // are left alone.
    if (!ui_ || model_.GetGainAddress() != openedSubaddress_) return;
    const vqm::TConfigDataUnit& image = main_.Image();
    if (!shown_.Changed(image)) return;
    model_.ReloadWords(image);
    ShowModel();
    shown_.Remember(image);
}

// ui_ is set before SetGainLayout is called, because that method calls EnsureBuilt itself; the
// inner call then returns at the first line instead of building again.
void TGainForm::EnsureBuilt() {
    if (ui_) return;
    ui_ = std::make_unique<GainFormUi>();
    // Styled before its widgets exist: a style sheet set afterwards is carried down to
    // every child again.
    StyleWindow(*this);
    ui_->setupUi(this);
    Connect();
    SetGainLayout(vqm::kGainWordCount);
    ShowModel();
}

// Building late changes the form behind a const call, hence the cast; a form that was itself
// defined const could not be used this way.
const GainFormUi& TGainForm::Ui() const {
    const_cast<TGainForm*>(this)->EnsureBuilt();
    return *ui_;
}

void TGainForm::setVisible(bool visible) {
    if (visible) EnsureBuilt();
    QDialog::setVisible(visible);
}

// Runs once, from EnsureBuilt; a second run would double every connection. The lambdas take k and
// b by value because they outlive the loops. Both count from 1, the arrays from 0: byte 4 of word
// 2 is bytes[3] of words[1].
void TGainForm::Connect() {
    for (int k = 1; k <= vqm::kGainWordCount; ++k) {
        GainFormUi::WordGroup& g = ui_->Word(k);
        for (int b = 1; b <= vqm::kGainBytesPerWord; ++b) {
            connect(g.bytes[static_cast<std::size_t>(b - 1)], &QLineEdit::textEdited, this,
                    [this, k, b](const QString& t) { model_.SetByteText(k, b, t.toStdString()); });
        }
        // The decimal box converts its word as soon as its text changes.
        connect(g.floatEdit, &QLineEdit::textEdited, this, [this, k](const QString& t) {
            model_.SetFloatText(k, t.toStdString());
            ShowModel();
        });
        // Decibel text is only stored here; it is converted when the word's enter button calls
        // DBEnterBitBtnClick.
        connect(g.dBEdit, &QLineEdit::textEdited, this,
                [this, k](const QString& t) { model_.SetDecibelText(k, t.toStdString()); });
        connect(g.description, &QLineEdit::textEdited, this,
                [this, k](const QString& t) { model_.SetWordDescription(k, t.toStdString()); });
        connect(g.hexEnter, &QPushButton::clicked, this, [this, k] { HexEnterBitBtnClick(k); });
        connect(g.floatEnter, &QPushButton::clicked, this,
                [this, k] { FloatEnterBitBtnClick(k); });
        connect(g.dBEnter, &QPushButton::clicked, this, [this, k] { DBEnterBitBtnClick(k); });
    }
    connect(ui_->Address, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.SetAddressText(t.toStdString()); });
    connect(ui_->ApplyBitBtn, &QPushButton::clicked, this, &TGainForm::ApplyBitBtnClick);
    connect(ui_->AOKBitBtn, &QPushButton::clicked, this, &TGainForm::AOKBitBtnClick);
    connect(ui_->CancelBitBtn, &QPushButton::clicked, this, &TGainForm::CancelBitBtnClick);
}

// Copies all eight words, including those the layout hides, so a wider layout later shows current
// texts.
void TGainForm::ShowModel() {
    for (int k = 1; k <= vqm::kGainWordCount; ++k) {
        GainFormUi::WordGroup& g = ui_->Word(k);
        const vqm::GainWordTexts& w = model_.Word(k);
        for (int b = 0; b < vqm::kGainBytesPerWord; ++b)
            Mirror(g.bytes[static_cast<std::size_t>(b)], w.bytes[static_cast<std::size_t>(b)]);
        Mirror(g.floatEdit, w.decimal);
        Mirror(g.dBEdit, w.decibel);
        Mirror(g.description, w.description);
    }
    Mirror(ui_->Address, model_.AddressText());
}

void TGainForm::SetGainLayout(int words) {
    EnsureBuilt();
    if (!model_.SetGainLayout(words)) return;
    for (int k = 1; k <= vqm::kGainWordCount; ++k)
        ui_->Word(k).box->setVisible(model_.IsWordVisible(k));
    // The second header label stands beside the second row, words 5 to 8, so the visibility of
    // word 5 decides for it.
    ui_->headerColumns[1]->setVisible(model_.IsWordVisible(5));
    setFixedSize(model_.Layout().width, model_.Layout().height);
    PlaceButtons();
}

// Works from the right edge inwards with gaps of 6. For a layout 700 wide and 180 high, y is 180 -
// 40 + 6 = 146 and right is 694, which puts Cancel at x 622, Apply at 544 and OK at 466.
void TGainForm::PlaceButtons() {
    const int y = model_.Layout().height - kBottomMargin + 6;
    const int right = model_.Layout().width - 6;
    ui_->AddressLabel->setGeometry(8, y, kAddressLabelWidth, kButtonHeight);
    ui_->Address->setGeometry(8 + kAddressLabelWidth, y + 2, kAddressWidth, kButtonHeight - 4);
    ui_->CancelBitBtn->setGeometry(right - kButtonWidth, y, kButtonWidth, kButtonHeight);
    ui_->ApplyBitBtn->setGeometry(right - 2 * kButtonWidth - 6, y, kButtonWidth, kButtonHeight);
    ui_->AOKBitBtn->setGeometry(right - 3 * kButtonWidth - 12, y, kButtonWidth, kButtonHeight);
}

// The window opens beside the main window (right of it when the screen has room, else
// left of it), so the panel that opened it stays in view; once moved by the user it stays
// where they put it.
void TGainForm::PlaceBesideMainWindow() {
    const QRect mainFrame = main_.HostWindow().frameGeometry();
    QScreen* screen = main_.HostWindow().screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    int x = mainFrame.right() + 8;
    if (x + width() > avail.right()) x = mainFrame.left() - width() - 8;
    // With no room on either side the window goes to the right edge of the screen, even if it then
    // covers part of the main window.
    if (x < avail.left()) x = avail.right() - width();
    // The top limit is applied last, so a window taller than the screen still shows its upper
    // edge. With the screen's bottom at 1079, a height of 300 and the main window's top at 900, y
    // becomes 779.
    int y = std::max(avail.top(), std::min(mainFrame.top(), avail.bottom() - height()));
    move(x, y);
}

void TGainForm::Open(const vqm::GainWindowRequest& request) {
    EnsureBuilt();
    // The layout comes first because it fixes the window's size, which PlaceBesideMainWindow reads
    // further down.
    SetGainLayout(request.wordCount);
    model_.Open(request, main_.Image());
    ShowModel();
    openedSubaddress_ = request.subaddress;
    shown_.SetSubaddresses({request.subaddress});
    // Remembered right after the load, so the baseline for FollowImage is the content the words
    // were loaded from.
    shown_.Remember(main_.Image());
    // A window already open keeps its place; one that was hidden is placed anew.
    if (!isVisible()) PlaceBesideMainWindow();
    TieToOwnerWindow(*this, &main_.HostWindow());
    show();
    raise();
    activateWindow();
    // Word indexes its array without a check, so a focus word outside 1..8 must not get past here;
    // the focus is then left as it is.
    if (request.focusWord >= 1 && request.focusWord <= vqm::kGainWordCount) {
        QLineEdit* edit = ui_->Word(request.focusWord).floatEdit;
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

void TGainForm::HexEnterBitBtnClick(int word) {
    EnsureBuilt();
    model_.HexEnter(word);
    ShowModel();
}

void TGainForm::FloatEnterBitBtnClick(int word) {
    EnsureBuilt();
    model_.FloatEnter(word);
    ShowModel();
}

void TGainForm::DBEnterBitBtnClick(int word) {
    EnsureBuilt();
    model_.DecibelEnter(word);
    ShowModel();
}

void TGainForm::ApplyBitBtnClick() {
    // If this write reports a change of the opened register, the observer only queues FollowImage.
    // By the time it runs, Remember has taken the new contents and the texts are not loaded over.
    model_.Apply(main_.Image(), main_.Link());
    // The register now holds the words as they stand.
    if (model_.GetGainAddress() == openedSubaddress_) shown_.Remember(main_.Image());
    main_.RefreshControlsFromImage();
    main_.RefreshMixerButtons();
}

void TGainForm::AOKBitBtnClick() {
    ApplyBitBtnClick();
    hide();
}

// Only hides: words applied earlier stay applied, and unapplied texts stay in the model until the
// next Open or reload.
void TGainForm::CancelBitBtnClick() { hide(); }

// Replaces QDialog's own reject, so Escape and the Cancel button take the same path.
void TGainForm::reject() { CancelBitBtnClick(); }

}  // namespace vqm::gui
