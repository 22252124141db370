/*
 * Edits one channel's run of biquads as filter parameters and keeps them in step with the
 * coefficient bytes held in the register image. Input from the table, chart, type boxes and files
 * changes design_; Redesign turns that into bytes in result_ for the rate fs_ and redraws.
 * WriteChannel and WriteBanksButtonClick send bytes out with writing_ set, so ImageChanged ignores
 * the window's own writes. Biquad changes from elsewhere are gathered into one FollowImage call,
 * which tries to recognise the chip's bytes as a design already known. FollowSampleRate has to run
 * before bytes are sent, because they fit one sample rate only.
 */
#include "windows/ParametricEqForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/ToolHost.h"
#include "blocks/Dataclocksunit.h"
#include "charts/PeqChart.h"
#include "coeff/EqText.h"
#include "ops/BankWrite.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/DesignerFile.h"
#include "regimage/SafeFileWriter.h"
#include "windows/LevelColumnDialog.h"
#include "windows/MeasurementPanel.h"
#include "windows/ParametricEqFormUi.h"

namespace vqm::gui {

namespace {

using Ui = ParametricEqFormUi;

// Indexed by biquad row. A row's curve and its handle take the same entry, which is how the user
// tells which handle belongs to which curve. If kDesignBiquads grows, the missing entries become
// invalid colours without a compile error.
const QColor kRowColours[vqm::kDesignBiquads] = {
    QColor(0x4f, 0xc3, 0xf7), QColor(0xff, 0xb7, 0x4d), QColor(0x81, 0xc7, 0x84),
    QColor(0xf0, 0x62, 0x92), QColor(0xba, 0x68, 0xc8), QColor(0xff, 0xf1, 0x76),
    QColor(0x4d, 0xd0, 0xe1)};
// Indexed by channel, for the overlay curves of UpdateOverlay.
const QColor kChannelColours[vqm::kEqChannelCount] = {
    QColor(0x4f, 0xc3, 0xf7), QColor(0xff, 0xb7, 0x4d), QColor(0x81, 0xc7, 0x84),
    QColor(0xf0, 0x62, 0x92), QColor(0xba, 0x68, 0xc8), QColor(0xff, 0xf1, 0x76),
    QColor(0x4d, 0xd0, 0xe1), QColor(0xbc, 0xaa, 0xa4)};
// The wheel stops at these two limits in HandleWheeled. TableItemChanged stores a typed Q without
// applying them.
constexpr double kMinQ = 0.05;
constexpr double kMaxQ = 50.0;

// Writes '.' as the decimal point whatever the system locale, which matches the way
// TableItemChanged reads a cell back.
QString Number(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Looks for a form by the object name the constructor sets, among the direct children of the host
// window, so a form that still exists is raised with its design intact instead of a second one
// being built. Changing the name in only one of the two places would open a new window on each
// call.
ParametricEqForm* ShowParametricEqForm(IToolHost& main) {
    auto* form = main.HostWindow().findChild<ParametricEqForm*>("ParametricEqForm", Qt::FindDirectChildrenOnly);
    if (!form) form = new ParametricEqForm(main);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// The steps below depend on their order: the widgets must exist before the measurement panel is
// placed next to the chart, and the panel before LoadChannel, which hands it the channel and the
// cascade. The host window is the Qt parent and so owns the form.
ParametricEqForm::ParametricEqForm(IToolHost& main)
    : QWidget(&main.HostWindow(), Qt::Window),
      main_(main),
      eq_(main.Image()),
      ui_(std::make_unique<ParametricEqFormUi>()),
      liveTimer_(new QTimer(this)),
      rateTimer_(new QTimer(this)) {
    setObjectName("ParametricEqForm");
    ui_->setupUi(this);
    liveTimer_->setInterval(kLiveIntervalMs);
    rateTimer_->setObjectName("ParametricEqRateTimer");
    rateTimer_->setInterval(kRateCheckIntervalMs);
    openState_.title = "Open";
    saveState_.title = "Save";
    BuildMeasurementArea();
    Connect();
    SetUpFit();
    // LoadChannel compares the rate it reads with fs_ to see whether the rate has changed, so fs_
    // gets a real value first.
    fs_ = main_.DataClocks().GetSampleRateHz();
    LoadChannel(0);
    // Registered last, so that ImageChanged cannot run before a channel is loaded. The id is kept
    // because the destructor needs it to unregister.
    observerId_ =
        main_.Image().AddChangeObserver([this](const vqm::RegisterChange& c) { ImageChanged(c); });
}

// The observer captures this, so it must be gone before the members are. The image therefore has
// to outlive the form.
ParametricEqForm::~ParametricEqForm() { main_.Image().RemoveChangeObserver(observerId_); }

// The combo boxes use activated and the check box and buttons use clicked, which fire for user
// actions only, so setCurrentIndex in LoadChannel and FillTable does not come back here as an
// edit. The table's cellChanged also fires for changes made by code, which is why FillTable needs
// filling_.
void ParametricEqForm::Connect() {
    // Flushed before loading, because LoadChannel replaces design_ and a live edit still waiting
    // for its tick would be lost.
    connect(ui_->ChannelComboBox, &QComboBox::activated, this, [this](int index) {
        FlushLive();
        LoadChannel(index);
    });
    connect(ui_->AllChannelsCheckBox, &QCheckBox::clicked, this, [this] { UpdateOverlay(); });
    connect(ui_->FilterTable, &QTableWidget::cellChanged, this,
            [this](int row, int column) { TableItemChanged(row, column); });
    for (int r = 0; r < vqm::kDesignBiquads; ++r) {
        connect(ui_->TypeComboBoxes[static_cast<std::size_t>(r)], &QComboBox::activated, this,
                [this, r](int index) { TypeChosen(r, index); });
    }
    connect(ui_->Chart, &PeqChart::handleDragged, this,
            [this](int row, double f, double db) { HandleDragged(row, f, db); });
    connect(ui_->Chart, &PeqChart::handleWheeled, this,
            [this](int row, double factor) { HandleWheeled(row, factor); });
    connect(ui_->Chart, &PeqChart::handleSelected, this,
            [this](int row) { ui_->FilterTable->selectRow(row); });
    // The end of a drag writes the final position at once instead of leaving it to the next tick.
    connect(ui_->Chart, &PeqChart::dragFinished, this, [this](int) { FlushLive(); });
    connect(liveTimer_, &QTimer::timeout, this, [this] { FlushLive(); });
    connect(rateTimer_, &QTimer::timeout, this, [this] { FollowSampleRate(); });
    connect(ui_->ApplyButton, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
    // Revert loads the same channel again from the register image, which drops edits not yet
    // written. Unlike a channel change it does not flush first.
    connect(ui_->RevertButton, &QPushButton::clicked, this, [this] { LoadChannel(channel_); });
    connect(ui_->ImportButton, &QPushButton::clicked, this, [this] { ImportButtonClick(); });
    connect(ui_->ExportButton, &QPushButton::clicked, this, [this] { ExportButtonClick(); });
    connect(ui_->OpenButton, &QPushButton::clicked, this, [this] { OpenButtonClick(); });
    connect(ui_->SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(ui_->CopyButton, &QPushButton::clicked, this, [this] { CopyButtonClick(); });
    connect(ui_->WriteBanksButton, &QPushButton::clicked, this, [this] { WriteBanksButtonClick(); });
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void ParametricEqForm::BuildMeasurementArea() {
    // Returns false both when the user cancels and when the file cannot be read; name is filled
    // only on success.
    auto reader = [this](const QString& nameFilter, const QString& title, std::string& content,
                         QString& name) {
        if (!ChooseAndRead("*.txt", title, content, nameFilter, &measurementFolder_)) return false;
        name = QFileInfo(openState_.fileName).fileName();
        return true;
    };
    auto chooser = [this](const QString& name, const std::vector<vqm::MeasurementColumn>& columns,
                          int& number) {
        return ChooseLevelColumn(main_.Dialogs(), this, name, columns, number);
    };
    measurementPanel_ = new MeasurementPanel(ui_->Chart, reader, this, chooser);
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->insertWidget(column->indexOf(ui_->Chart) + 1, measurementPanel_);
    // Makes the window taller by the panel's preferred height, so the space does not come out of
    // the chart.
    resize(width(), height() + measurementPanel_->sizeHint().height());
    connect(measurementPanel_, &MeasurementPanel::message, this,
            [this](const QString& text, bool error) { ShowMessage(text, error); });
}

void ParametricEqForm::showEvent(QShowEvent* event) {
    // The chip's rate may have changed while the window was hidden: the parameters are
    // designed again for it (written only by Apply or live editing).
    FollowSampleRate();
    // FollowSampleRate returns early when the rate is unchanged and then leaves the overlay alone,
    // so it is refreshed here in any case.
    UpdateOverlay();
    // The rate is polled only while the window is visible; hideEvent stops the timer, and the
    // check above catches up on what happened in between.
    rateTimer_->start();
    QWidget::showEvent(event);
}

void ParametricEqForm::hideEvent(QHideEvent* event) {
    rateTimer_->stop();
    QWidget::hideEvent(event);
}

// Compares the current rate with the one result_ was made for and, if they differ, designs the
// same parameters again. It returns true only in that case and writes nothing. Going from 48000 to
// 96000 Hz, for example, keeps a 1 kHz filter at 1 kHz but gives it new bytes.
bool ParametricEqForm::FollowSampleRate() {
    const double fs = main_.DataClocks().GetSampleRateHz();
    if (fs == fs_) return false;
    const double was = fs_;
    // Must be set before Redesign, which designs for fs_ and shows it in the rate label.
    fs_ = fs;
    ForgetFitSummary();
    Redesign();
    UpdateOverlay();
    // When the design is refused at the new rate, the error Redesign has just shown must stay
    // visible.
    if (result_.ok)
        ShowMessage(QStringLiteral("The chip runs at %1 kHz now (was %2 kHz): designed again for it; "
                                   "Apply writes it.")
                        .arg(fs_ / 1000.0)
                        .arg(was / 1000.0),
                    false);
    return true;
}

// --- loading ---------------------------------------------------------------------------

void ParametricEqForm::LoadChannel(int channelIndex) {
    // Takes the new rate and keeps the old one for the comparison below, since a fit summary holds
    // for one channel at one rate.
    const double wasRate = std::exchange(fs_, main_.DataClocks().GetSampleRateHz());
    const int wasChannel = channel_;
    const bool highRate = main_.DataClocks().IsHighRate();
    // The clamp keeps the index within the arrays; the call around it may then pick another
    // channel when the one asked for is not processed at a high rate. From here on channel_ is
    // used, not channelIndex.
    channel_ = vqm::TEQ::SelectableChannelIndex(std::clamp(channelIndex, 0, vqm::kEqChannelCount - 1),
                                                highRate);
    if (channel_ != wasChannel || fs_ != wasRate) ForgetFitSummary();
    // Puts the box right when another channel than the chosen one was taken.
    ui_->ChannelComboBox->setCurrentIndex(channel_);
    std::vector<const vqm::ChannelDesign*> candidates;
    // These pointers lead into remembered_, so the list must not change until ViewOfChip has
    // copied its choice. The newest design comes first and wins a tie there.
    for (const vqm::ChannelDesign& d : remembered_[static_cast<std::size_t>(channel_)])
        candidates.push_back(&d);
    const ChipView view = ViewOfChip(channel_, candidates);
    design_ = view.design;
    // True only when one remembered design accounts for every row on the chip. Testing replaced
    // alone would not do: with no candidates nothing has been replaced, yet nothing is known
    // either.
    const bool known = view.fromCandidate && view.replaced == 0;
    QString message = known ? QString()
                            : QStringLiteral("Ch%1 as the chip holds it: biquads not designed here show as raw.")
                                  .arg(channel_ + 1);
    if (channel_ != channelIndex)
        message = QStringLiteral("Ch%1 is not processed above 96 kHz; showing Ch%2. ").arg(channelIndex + 1).arg(channel_ + 1) +
                  message;
    // Shown before Redesign, so that an error from the design replaces this text and not the other
    // way round.
    ShowMessage(message, false);
    measurementPanel_->SetChannel(channel_);
    // The loaded rows come from the image, so no tick is needed for them, and with the timer
    // stopped the next live edit goes out at once.
    liveTimer_->stop();
    Redesign();
}

std::array<vqm::SectionBytes, vqm::kDesignBiquads> ParametricEqForm::ChipSections(
    int channelIndex) const {
    // Reads the register image for one channel and keeps the leading kBiquadByteCount bytes of
    // each register, in the form in which RowResult holds its bytes, so that the two can be
    // compared directly.
    std::array<vqm::SectionBytes, vqm::kDesignBiquads> sections{};
    for (int q = 0; q < vqm::kDesignBiquads; ++q) {
        const vqm::RegisterBytes bytes =
            main_.Image().GetRegister(vqm::TEQ::BiquadSubaddress(channelIndex, q));
        std::copy(bytes.begin(), bytes.begin() + vqm::kBiquadByteCount,
                  sections[static_cast<std::size_t>(q)].begin());
    }
    return sections;
}

// Finds the parameters that best explain the chip's bytes. Each candidate is designed at fs_ and
// compared filter by filter; filters that match keep their parameters and the others are replaced
// by what the chip holds. If a two-row filter in Q1-Q2 differs only in Q2 and Q3-Q7 match, both
// its rows are replaced: keptRows is 5 and replaced is 2.
ParametricEqForm::ChipView ParametricEqForm::ViewOfChip(
    int channelIndex, const std::vector<const vqm::ChannelDesign*>& candidates) const {
    const std::array<vqm::SectionBytes, vqm::kDesignBiquads> chip = ChipSections(channelIndex);
    // A section with the pass-through bytes becomes a default row; anything else becomes a Raw row
    // that carries the chip's bytes unchanged.
    auto asHeld = [&chip](std::size_t q) {
        vqm::FilterParams row{};
        if (chip[q] != vqm::PassThroughBytes()) {
            row.type = vqm::FilterType::Raw;
            row.raw = chip[q];
        }
        return row;
    };
    ChipView best;
    // The result when there are no candidates: every row as held, with fromCandidate left unset.
    for (std::size_t q = 0; q < chip.size(); ++q) best.design.rows[q] = asHeld(q);
    for (const vqm::ChannelDesign* candidate : candidates) {
        ChipView view;
        view.design = *candidate;
        vqm::NormaliseRows(view.design);
        // Designed for the present rate, not the one it was written at. A design remembered from
        // another rate therefore matches only where its bytes for fs_ are the ones on the chip.
        const vqm::ChannelResult result = vqm::DesignChannel(view.design, fs_);
        // A filter is its row and the Continued rows after it: it is kept whole or not at all.
        for (int r = 0; r < vqm::kDesignBiquads;) {
            // Counts the first row and the Continued rows behind it. A filter starting at r = 1
            // with one Continued row gives n = 2, and the loop goes on at r = 3.
            int n = 1;
            while (r + n < vqm::kDesignBiquads &&
                   view.design.rows[static_cast<std::size_t>(r + n)].type ==
                       vqm::FilterType::Continued)
                ++n;
            // One refused or differing row is enough to fail the whole filter. A refused row
            // counts as different whatever its bytes are.
            bool same = true;
            for (int k = r; k < r + n; ++k) {
                const vqm::RowResult& row = result.rows[static_cast<std::size_t>(k)];
                same = same && row.ok && row.bytes == chip[static_cast<std::size_t>(k)];
            }
            for (int k = r; k < r + n; ++k) {
                const std::size_t i = static_cast<std::size_t>(k);
                if (same) {
                    ++view.keptRows;
                } else {
                    ++view.replaced;
                    view.design.rows[i] = asHeld(i);
                }
            }
            r += n;
        }
        view.fromCandidate = true;
        // The first candidate always replaces the fallback; later ones must keep strictly more
        // rows. On a tie the earlier one stays, so callers list the candidates in order of
        // preference.
        if (!best.fromCandidate || view.keptRows > best.keptRows) best = view;
    }
    return best;
}

// Runs for each register change and does little: it drops changes that are not to a biquad, notes
// the cause for the message, and queues one FollowImage. The outer loop ends early once the
// register is found to belong to the shown channel.
void ParametricEqForm::ImageChanged(const vqm::RegisterChange& change) {
    if (writing_) return;
    bool ours = false;
    bool biquad = false;
    for (int c = 0; c < vqm::kEqChannelCount && !ours; ++c) {
        for (int q = 0; q < vqm::kDesignBiquads; ++q) {
            if (vqm::TEQ::BiquadSubaddress(c, q) != change.subaddress) continue;
            biquad = true;
            ours = c == channel_;
            break;
        }
    }
    if (!biquad) return;
    const QString label = Text(change.cause.label);
    switch (change.cause.kind) {
        case vqm::ChangeKind::Undo:
            lastCause_ = "undo of " + label;
            break;
        case vqm::ChangeKind::Redo:
            lastCause_ = "redo of " + label;
            break;
        case vqm::ChangeKind::DeviceRead:
            lastCause_ = QStringLiteral("found by a read");
            break;
        default:
            lastCause_ = label;
            break;
    }
    // A call is already queued, so only the need to follow is added to it. Seven changes to the
    // shown channel in a row lead to one FollowImage, and lastCause_ then describes the last of
    // them.
    if (followPending_ || overlayPending_) {
        followPending_ = followPending_ || ours;
        return;
    }
    // A change to another channel still queues the call, because the overlay may show that
    // channel.
    followPending_ = ours;
    overlayPending_ = true;
    // A load or a replay sends many registers in a row: the window follows once, after.
    QTimer::singleShot(0, this, [this] { FollowImage(); });
}

void ParametricEqForm::FollowImage() {
    const bool follow = followPending_;
    // Cleared before the work starts, so a change that arrives during it queues a new call instead
    // of being swallowed.
    followPending_ = overlayPending_ = false;
    if (follow) {
        // Whatever changed the biquads may have changed the rate as well, and the comparison below
        // only means something if result_ was made for the current rate.
        FollowSampleRate();
        const std::array<vqm::SectionBytes, vqm::kDesignBiquads> chip = ChipSections(channel_);
        // A refused design never counts as equal to the chip, so the window then goes over to what
        // the chip holds.
        bool same = result_.ok;
        for (std::size_t q = 0; same && q < chip.size(); ++q)
            same = result_.rows[q].bytes == chip[q];
        if (!same) {
            // What the window shows first, then what it wrote, newest first.
            std::vector<const vqm::ChannelDesign*> candidates{&design_};
            for (const vqm::ChannelDesign& d : remembered_[static_cast<std::size_t>(channel_)])
                candidates.push_back(&d);
            // The list has at least the shown design in it, so the view always comes from a
            // candidate and replaced == 0 alone means a full match. After an undo this is how the
            // earlier parameters come back instead of raw rows.
            const ChipView view = ViewOfChip(channel_, candidates);
            design_ = view.design;
            liveTimer_->stop();
            Redesign();
            const QString what =
                QStringLiteral("Ch%1 changed on the chip (%2): ").arg(channel_ + 1).arg(lastCause_);
            if (view.replaced == 0) {
                ShowMessage(what + QStringLiteral(
                                       "it holds a design made here, shown with its parameters."),
                            false);
            } else {
                // Replaced rows may all be pass-through on the chip, in which case no row shows as
                // raw and the message must not say so.
                const bool raw = std::any_of(
                    design_.rows.begin(), design_.rows.end(),
                    [](const vqm::FilterParams& p) { return p.type == vqm::FilterType::Raw; });
                ShowMessage(what +
                                QStringLiteral("the window shows what the chip holds, as it no "
                                               "longer matches the design") +
                                (raw ? QStringLiteral("; sections not designed here show as raw.")
                                     : QStringLiteral(".")),
                            false);
            }
        }
    }
    // Also reached when only other channels changed, for whose curves this is the one thing to do.
    UpdateOverlay();
}

// Keeps the designs written to a channel, newest first, so that ViewOfChip can later turn the
// chip's bytes back into parameters. Three live writes followed by Apply leave two entries: the
// applied design and the third live one.
void ParametricEqForm::Remember(int channelIndex, bool live) {
    std::vector<vqm::ChannelDesign>& list = remembered_[static_cast<std::size_t>(channelIndex)];
    bool& lastLive = lastWriteLive_[static_cast<std::size_t>(channelIndex)];
    // The steps of one live drag are one design; only its last state is worth keeping.
    if (live && lastLive && !list.empty()) list.erase(list.begin());
    list.insert(list.begin(), design_);
    if (list.size() > kRememberedDesigns) list.pop_back();
    // Recorded per channel. The first live write after an Apply therefore adds an entry instead of
    // overwriting the applied design.
    lastLive = live;
}

// Takes over a whole design as one edit. As it ends in EditMade, the design goes to the chip at
// once when live editing is on and its timer is idle.
void ParametricEqForm::SetDesign(const vqm::ChannelDesign& design) {
    design_ = design;
    vqm::NormaliseRows(design_);
    Redesign();
    EditMade();
}

// --- design and display ------------------------------------------------------------------

void ParametricEqForm::Redesign() {
    // Must be called after any change to design_ or fs_, since writing, table and chart all rely
    // on result_ matching them. It sends nothing to the chip; an edit needs EditMade after it for
    // that.
    vqm::NormaliseRows(design_);
    result_ = vqm::DesignChannel(design_, fs_);
    ui_->RateLabel->setText(QStringLiteral("Designed for %1 kHz").arg(fs_ / 1000.0));
    // The table and chart are still refreshed after a refusal, so the user can see the refused row
    // and correct it.
    if (!result_.ok) ShowMessage(Text(result_.error) + " - nothing is written while this stands.", true);
    FillTable();
    UpdateChart();
}

void ParametricEqForm::FillTable() {
    // Setting items and texts makes the table emit cellChanged. Without this flag TableItemChanged
    // would take each as an edit and call Redesign, which calls this method again.
    filling_ = true;
    QTableWidget* t = ui_->FilterTable;
    const auto& types = vqm::SelectableFilterTypes();
    for (int r = 0; r < vqm::kDesignBiquads; ++r) {
        const vqm::FilterParams& p = design_.rows[static_cast<std::size_t>(r)];
        const vqm::RowResult& res = result_.rows[static_cast<std::size_t>(r)];
        const bool continued = p.type == vqm::FilterType::Continued;
        QComboBox* combo = ui_->TypeComboBoxes[static_cast<std::size_t>(r)];
        const auto it = std::find(types.begin(), types.end(), p.type);
        // A Continued row cannot be chosen by the user, so its box is disabled and shows a
        // placeholder. Rows count from 0 and labels from 1, so r itself names the row above: row
        // 1, which is Q2, reads "(part of Q1)".
        if (continued) {
            combo->setCurrentIndex(-1);
            combo->setPlaceholderText(QStringLiteral("(part of Q%1)").arg(r));
        } else {
            combo->setCurrentIndex(static_cast<int>(it - types.begin()));
        }
        combo->setEnabled(!continued);
        // Creates the item on first use and resets its flags every time, because a row's type may
        // have changed since the last fill. Extra flags, such as the check box below, must be
        // added after this call.
        auto cell = [t, r](int column, const QString& text, bool editable) {
            QTableWidgetItem* item = t->item(r, column);
            if (!item) {
                item = new QTableWidgetItem;
                t->setItem(r, column, item);
            }
            item->setText(text);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable) flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            return item;
        };
        const bool usesF = vqm::TypeUsesFrequency(p.type);
        const bool usesG = vqm::TypeUsesGain(p.type);
        const bool usesQ = vqm::TypeUsesQ(p.type);
        const bool bw = p.type == vqm::FilterType::ButterworthLowPass ||
                        p.type == vqm::FilterType::ButterworthHighPass;
        double q = p.q;
        // A positive shelfSlope takes precedence over the stored q. The cell shows the Q that this
        // slope and gain amount to, while p.q itself is left as it is.
        if (p.shelfSlope > 0.0) q = vqm::ShelfQFromSlope(p.gainDb, p.shelfSlope);
        QTableWidgetItem* on = cell(Ui::kOn, QString(), false);
        // An invalid QVariant removes the check box altogether; Qt::Unchecked would leave an empty
        // box that looks as if it could be ticked.
        if (continued || p.type == vqm::FilterType::Off) {
            on->setData(Qt::CheckStateRole, QVariant());
        } else {
            on->setFlags(on->flags() | Qt::ItemIsUserCheckable);
            on->setCheckState(p.on ? Qt::Checked : Qt::Unchecked);
        }
        // Two decimals below 100 Hz and one from there on: 31.5 shows as "31.50" and 1000 as
        // "1000.0". The rounding is for display only, because a cell is read back only when it is
        // edited.
        cell(Ui::kFrequency, usesF ? Number(p.frequencyHz, p.frequencyHz < 100 ? 2 : 1) : QString(), usesF);
        cell(Ui::kGain, usesG ? Number(p.gainDb, 2) : QString(), usesG);
        cell(Ui::kQ, usesQ ? Number(q, 3) : QString(), usesQ);
        cell(Ui::kOrder, bw ? QString::number(p.order) : QString(), bw);
        // A refusal is shown for any type of row. Otherwise the cell stays empty for rows that
        // have no parameters to measure a deviation against.
        QTableWidgetItem* dev = cell(Ui::kDeviation,
                                     !res.ok ? QStringLiteral("refused")
                                     : continued || p.type == vqm::FilterType::Off ||
                                             p.type == vqm::FilterType::Raw
                                         ? QString()
                                         : Number(res.deviationDb, 3),
                                     false);
        dev->setToolTip(res.ok ? QStringLiteral("Largest difference of the chip's coefficients from "
                                                "the design, 20 Hz to fs/2")
                               : Text(res.error));
        dev->setForeground(res.ok ? QBrush() : QBrush(Qt::red));
    }
    filling_ = false;
}

// Builds the cascade with one section per row, one curve per filter, and one handle per filter
// that can be dragged.
void ParametricEqForm::UpdateChart() {
    std::vector<vqm::BiquadCoefficients> cascade;
    std::vector<PeqChart::Curve> curves;
    std::vector<PeqChart::Handle> handles;
    for (int r = 0; r < vqm::kDesignBiquads; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        // A refused row is replaced by a section that changes nothing, so the cascade keeps its
        // full length and the other rows can still be drawn.
        cascade.push_back(result_.rows[i].ok ? result_.rows[i].readBack
                                             : vqm::BiquadCoefficients{1.0, 0, 0, 0, 0});
        const vqm::FilterParams& p = design_.rows[i];
        if (p.type == vqm::FilterType::Off || p.type == vqm::FilterType::Continued || !result_.rows[i].ok)
            continue;
        PeqChart::Curve curve;
        curve.colour = kRowColours[i];
        // A filter of several sections gets one curve in the colour of its first row, and its
        // Continued rows were skipped above. A two-section filter in Q3 collects rows 2 and 3. The
        // bound keeps the index within result_.rows.
        const int count = vqm::SectionCount(p);
        for (int k = 0; k < count && r + k < vqm::kDesignBiquads; ++k)
            curve.sections.push_back(result_.rows[i + static_cast<std::size_t>(k)].readBack);
        const vqm::FilterTypeDescription& type = vqm::DescribeFilterType(p.type);
        // A row that is switched off keeps its curve but loses its handle, so it cannot be
        // dragged.
        if (p.on && type.handle != vqm::HandleKind::None) {
            PeqChart::Handle h;
            h.row = r;
            h.frequencyHz = p.frequencyHz;
            h.colour = kRowColours[i];
            h.movesGain =
                type.handle == vqm::HandleKind::Gain || type.handle == vqm::HandleKind::HalfGain;
            // The handle sits at a level on the curve, which need not equal the gain.
            // HandleDragged converts the level back with GainFromHandleLevel, so the two
            // conversions must stay inverse to each other.
            h.gainDb = vqm::FilterHandleLevelDb(p);
            handles.push_back(h);
        }
        curves.push_back(curve);
    }
    ui_->Chart->SetDesign(fs_, cascade, curves, handles);
    // The panel gets the same rate and cascade as the chart; if only one were updated,
    // measurements and curves would no longer belong together.
    measurementPanel_->SetCascade(fs_, cascade);
}

// Draws the channels from the register image and not from design_, so edits that have not been
// written do not appear in it.
void ParametricEqForm::UpdateOverlay() {
    std::vector<PeqChart::Curve> channels;
    if (ui_->AllChannelsCheckBox->isChecked()) {
        const bool highRate = main_.DataClocks().IsHighRate();
        for (int c = 0; c < vqm::kEqChannelCount; ++c) {
            if (vqm::TEQ::SelectableChannelIndex(c, highRate) != c) continue;  // not processed
            PeqChart::Curve curve;
            curve.colour = kChannelColours[static_cast<std::size_t>(c)];
            curve.label = QStringLiteral("Ch%1").arg(c + 1);
            for (int q = 0; q < vqm::kDesignBiquads; ++q) {
                const vqm::RegisterBytes bytes = main_.Image().GetRegister(vqm::TEQ::BiquadSubaddress(c, q));
                vqm::SectionBytes section{};
                std::copy(bytes.begin(), bytes.begin() + vqm::kBiquadByteCount, section.begin());
                curve.sections.push_back(vqm::ReadBackSection(section));
            }
            channels.push_back(curve);
        }
    }
    // With the box unticked the list is empty, and passing it on is what removes the old curves.
    ui_->Chart->SetOverlay(channels);
}

// There is one label, and each call replaces the last text. Callers therefore clear or set it
// before Redesign when an error from there should win, and test result_.ok when they set it
// afterwards.
void ParametricEqForm::ShowMessage(const QString& text, bool error) {
    ui_->MessageLabel->setText(text);
    ui_->MessageLabel->setStyleSheet(error ? "color: #ff6060;" : "");
}

// --- editing -----------------------------------------------------------------------------

void ParametricEqForm::TableItemChanged(int row, int column) {
    // Ignores the signals FillTable causes itself, and rows outside the design.
    if (filling_ || row < 0 || row >= vqm::kDesignBiquads) return;
    vqm::FilterParams& p = design_.rows[static_cast<std::size_t>(row)];
    QTableWidgetItem* item = ui_->FilterTable->item(row, column);
    if (!item) return;
    if (column == Ui::kOn) {
        p.on = item->checkState() == Qt::Checked;
    } else {
        bool ok = false;
        const double v = item->text().trimmed().toDouble(&ok);  // C locale: '.' always
        if (!ok || !std::isfinite(v)) {
            ShowMessage(QStringLiteral("Q%1: \"%2\" is not a number.").arg(row + 1).arg(item->text()), true);
            FillTable();
            return;
        }
        if (column == Ui::kFrequency) p.frequencyHz = v;
        if (column == Ui::kGain) p.gainDb = v;
        if (column == Ui::kQ) {
            // Clearing the slope makes the typed Q count; a positive slope would go on deciding
            // the value shown.
            p.q = v;
            p.shelfSlope = 0.0;
        }
        // An order is a whole number, so typed decimals are rounded: 3.6 becomes 4.
        if (column == Ui::kOrder) p.order = static_cast<int>(std::lround(v));
    }
    // Removes an earlier error first, so that one raised by Redesign for the new value remains.
    ShowMessage(QString(), false);
    Redesign();
    EditMade();
}

void ParametricEqForm::TypeChosen(int row, int index) {
    // The index is taken as a position in this list, the same one FillTable uses to set the box,
    // so the box entries must be in the same order.
    const auto& types = vqm::SelectableFilterTypes();
    if (index < 0 || index >= static_cast<int>(types.size())) return;
    vqm::FilterParams& p = design_.rows[static_cast<std::size_t>(row)];
    const vqm::FilterType type = types[static_cast<std::size_t>(index)];
    // activated also fires when the present entry is picked again. Returning here keeps that from
    // switching the row on or resetting its Q.
    if (type == p.type) return;
    if (type == vqm::FilterType::Raw && p.type != vqm::FilterType::Raw) {
        // The coefficients the row has now become its raw bytes.
        p.raw = result_.rows[static_cast<std::size_t>(row)].bytes;
    }
    p.type = type;
    p.on = true;
    // Only a Notch gets a new Q, of 10; with every other type the row keeps the one it had.
    if (!vqm::TypeUsesQ(type) || type == vqm::FilterType::Notch) p.q = type == vqm::FilterType::Notch ? 10.0 : p.q;
    // A frequency at or above half the rate cannot be designed, so it goes back to 1 kHz. At 48
    // kHz a row left at 30000 Hz becomes 1000 Hz, and one at 20000 Hz is kept.
    if (p.frequencyHz >= fs_ / 2.0) p.frequencyHz = 1000.0;
    ShowMessage(QString(), false);
    Redesign();
    EditMade();
}

// Called for each step of a drag. The frequency is capped at 98 % of half the rate, so the handle
// cannot reach the limit where the design fails: at 48 kHz it stops at 23520 Hz.
void ParametricEqForm::HandleDragged(int row, double frequencyHz, double db) {
    vqm::FilterParams& p = design_.rows[static_cast<std::size_t>(row)];
    // Frequencies move in steps of a hundredth of an octave, gains in 0.1 dB.
    p.frequencyHz = std::min(std::round(frequencyHz * 100.0) / 100.0, fs_ / 2.0 * 0.98);
    const double value = std::round(db * 10.0) / 10.0;
    // db is the level of the handle, already rounded (3.14 becomes 3.1), and is converted to the
    // gain that puts the handle there. Types without gain ignore vertical movement.
    if (vqm::TypeUsesGain(p.type)) p.gainDb = vqm::GainFromHandleLevel(p.type, value);
    Redesign();
    EditMade();
}

void ParametricEqForm::HandleWheeled(int row, double factor) {
    vqm::FilterParams& p = design_.rows[static_cast<std::size_t>(row)];
    if (!vqm::TypeUsesQ(p.type)) return;
    // A shelf given by its slope starts from the equivalent Q, the value shown in the table, so
    // the first wheel step does not jump.
    double q = p.shelfSlope > 0.0 ? vqm::ShelfQFromSlope(p.gainDb, p.shelfSlope) : p.q;
    // Rounded to the three decimals the table shows, then limited: 0.707 with a factor of 1.1
    // gives 0.778.
    p.q = std::clamp(std::round(q * factor * 1000.0) / 1000.0, kMinQ, kMaxQ);
    p.shelfSlope = 0.0;
    Redesign();
    EditMade();
}

// Called after Redesign, so that result_ already holds the edit. With edits at 0, 10 and 30 ms,
// the first is written at once, the tick at 50 ms writes the state of the last, and the tick at
// 100 ms finds nothing to send and stops the timer.
void ParametricEqForm::EditMade() {
    if (!ui_->LiveCheckBox->isChecked()) return;
    // The first edit after a pause is written at once; later ones are collected and
    // written on the timer's ticks, so no biquad is written twice within 50 ms.
    if (!liveTimer_->isActive()) {
        // The flush must come before the start: it may stop the timer, which would leave the next
        // edit without a running interval.
        FlushLive();
        liveTimer_->start();
    }
}

void ParametricEqForm::FlushLive() {
    // Live editing may have been switched off since the timer started; what is still waiting is
    // then not written.
    if (!ui_->LiveCheckBox->isChecked()) {
        liveTimer_->stop();
        return;
    }
    // A refused design also ends the ticking, so the edit that corrects it is written without
    // delay.
    if (!WriteChannel(channel_, true)) liveTimer_->stop();
}

// Sends the shown design to channelIndex, which differs from channel_ when copying. With
// onlyChanged set, sections the image already holds are left out. It returns false only when the
// design is refused; true may also mean there was nothing to send.
bool ParametricEqForm::WriteChannel(int channelIndex, bool onlyChanged) {
    // Bytes made for one rate are never written at another.
    FollowSampleRate();
    if (!result_.ok) return false;
    // Live editing sends as a control does (a run of edits is one undo step).
    vqm::TConfigDataUnit::CauseScope scope(
        main_.Image(), {onlyChanged ? vqm::ChangeKind::Control : vqm::ChangeKind::ParametricEq,
                        "parametric EQ Ch" + std::to_string(channelIndex + 1)});
    // The rows shown are what is sent: there is nothing for the window to follow.
    const bool wasWriting = std::exchange(writing_, true);
    // Puts writing_ back on each way out of the function. It restores the earlier value and not
    // simply false, so an outer write that has set the flag keeps it.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{writing_, wasWriting};
    bool wrote = false;
    if (onlyChanged) {
        for (int q = 0; q < vqm::kDesignBiquads; ++q) {
            const vqm::SectionBytes& bytes = result_.rows[static_cast<std::size_t>(q)].bytes;
            const vqm::RegisterBytes now = main_.Image().GetRegister(vqm::TEQ::BiquadSubaddress(channelIndex, q));
            // Compares as many bytes as a section has, starting from the front of the register.
            if (std::equal(bytes.begin(), bytes.end(), now.begin())) continue;
            eq_.ApplyBiquad(channelIndex, q, vqm::TEQ::BytesToBoxes(bytes));
            wrote = true;
        }
        if (!wrote) {
            liveTimer_->stop();  // nothing left to write: the next edit goes out at once
            return true;
        }
    } else {
        WriteBytes(channelIndex, result_);
    }
    // Stored under the channel written to. After a copy, choosing the target channel therefore
    // shows parameters instead of raw rows.
    Remember(channelIndex, onlyChanged);
    // ImageChanged ignored these writes, so the overlay has to be refreshed here.
    UpdateOverlay();
    return true;
}

// Sends every row, changed or not. The caller must have checked that the design was not refused.
void ParametricEqForm::WriteBytes(int channelIndex, const vqm::ChannelResult& result) {
    for (int q = 0; q < vqm::kDesignBiquads; ++q)
        eq_.ApplyBiquad(channelIndex, q, vqm::TEQ::BytesToBoxes(result.rows[static_cast<std::size_t>(q)].bytes));
}

// --- buttons -----------------------------------------------------------------------------

void ParametricEqForm::ApplyButtonClick() {
    // Brought up to date before the test, so that a design that worked at the old rate but is
    // refused at the new one is reported here. WriteChannel alone would return false without a
    // message of its own for the button.
    FollowSampleRate();
    if (!result_.ok) {
        ShowMessage(Text(result_.error) + " - nothing written.", true);
        return;
    }
    WriteChannel(channel_, false);
    ShowMessage(QStringLiteral("Written to Ch%1 (Q1-Q7).").arg(channel_ + 1), false);
}

void ParametricEqForm::CopyButtonClick() {
    FollowSampleRate();
    const int target = ui_->CopyTargetComboBox->currentIndex();
    // A different index coming back means the target is not processed at this rate. LoadChannel
    // accepts such a substitute, but a copy is refused, as it would land on a channel the user did
    // not choose.
    if (vqm::TEQ::SelectableChannelIndex(target, main_.DataClocks().IsHighRate()) != target) {
        ShowMessage(QStringLiteral("Ch%1 is not processed at this rate.").arg(target + 1), true);
        return;
    }
    if (!result_.ok) {
        ShowMessage(Text(result_.error) + " - nothing written.", true);
        return;
    }
    WriteChannel(target, false);
    ShowMessage(QStringLiteral("Ch%1's design written to Ch%2.").arg(channel_ + 1).arg(target + 1), false);
}

// One design for every bank the rate table uses, each made for its bank's rate; the plan
// and its writes are core's, the window shows the outcome as after Apply.
void ParametricEqForm::WriteBanksButtonClick() {
    FollowSampleRate();
    // The plan below is made from design_, so edits still waiting for a tick are part of it.
    liveTimer_->stop();
    // All banks are planned before anything is written, so a refusal for one bank leaves the chip
    // as it was.
    const vqm::BankWritePlan plan = vqm::PlanBankWrite(main_.Image(), design_, channel_, fs_);
    switch (plan.refusal) {
        case vqm::BankWritePlan::Refusal::None:
            break;
        case vqm::BankWritePlan::Refusal::NoBankRegister:
            ShowMessage(QStringLiteral("The address map gives no bank switch register (0x40) - nothing written."), true);
            return;
        case vqm::BankWritePlan::Refusal::DesignFailed:
            ShowMessage(QStringLiteral("Bank %1 at %2 kHz: %3 - nothing written.")
                            .arg(plan.failedBank + 1)
                            .arg(plan.failedRateHz / 1000.0)
                            .arg(Text(plan.error)),
                        true);
            return;
    }
    // The writes go past WriteChannel, so the flag is set here to keep ImageChanged from treating
    // them as changes from elsewhere.
    const bool wasWriting = std::exchange(writing_, true);
    const vqm::Result<vqm::BankWriteOutcome> outcome =
        vqm::WriteBanks(main_.Image(), plan, {vqm::ChangeKind::ParametricEq, "write to all banks"});
    writing_ = wasWriting;
    // Done before the outcome is looked at: even after a refused write the chip may hold part of
    // this design, and ViewOfChip can then still recognise those rows.
    Remember(channel_, false);
    UpdateOverlay();
    if (!outcome) {
        const QString where = outcome->refusedBank >= 0 ? QStringLiteral("while writing bank %1").arg(outcome->refusedBank + 1)
                                                       : QStringLiteral("when register 0x40 was put back");
        ShowMessage(QStringLiteral("Ch%1: the device refused a write %2, and nothing more was sent. The chip may "
                                   "still be updating a bank instead of playing: once the link is back, choose "
                                   "the bank mode again and write to all banks again.")
                        .arg(channel_ + 1)
                        .arg(where),
                    true);
        return;
    }
    QString report;
    for (const vqm::BankDesign& d : plan.banks) {
        report += QStringLiteral(" Bank %1: %2 kHz").arg(d.bank + 1).arg(d.sampleRateHz / 1000.0);
        // Added only when there is a difference to report, with two decimals: 0.342 reads "up to
        // 0.34 dB off".
        if (d.worstElsewhereDb > 0.0)
            report += QStringLiteral(" (its other rates up to %1 dB off)").arg(d.worstElsewhereDb, 0, 'f', 2);
        report += ".";
    }
    ShowMessage(QStringLiteral("Ch%1 written to every bank in use;").arg(channel_ + 1) + report, false);
}

// Asks for a file and reads it into content. False covers both a cancelled dialog and a failed
// read; the failure has already been reported here, so callers simply return. The chosen path
// stays in openState_.fileName, where they pick it up for their messages.
bool ParametricEqForm::ChooseAndRead(const QString& pattern, const QString& title,
                                     std::string& content, const QString& nameFilter,
                                     QString* folder) {
    openState_.fileName = pattern;
    // Drops the leading "*.", so "*.txt" gives "txt". A pattern must therefore begin with these
    // two characters.
    openState_.defaultExt = pattern.mid(2);
    openState_.title = title;
    openState_.nameFilter = nameFilter;
    // Each kind of file opens where the last one of its kind came from (measurements are
    // kept elsewhere than channel files); the first time, where the last file came from.
    QString& last = folder ? *folder : openFolder_;
    openState_.initialDir = last.isEmpty() ? openFolder_ : last;
    if (!main_.Dialogs().ExecuteOpen(this, openState_)) return false;
    // Stored before the read, so the folder is kept even if the file turns out to be unreadable.
    last = openFolder_ = QFileInfo(openState_.fileName).absolutePath();
    vqm::Result<std::string> read = vqm::ReadTextFile(openState_.fileName.toStdString());
    if (read) {
        content = std::move(read).value();
        return true;
    }
    ShowMessage(QStringLiteral("Cannot read %1.").arg(openState_.fileName), true);
    return false;
}

void ParametricEqForm::ImportButtonClick() {
    // The text is turned into a design for fs_, so the rate has to be current before the import.
    FollowSampleRate();
    std::string text;
    if (!ChooseAndRead("*.txt", "Import REW / Equalizer APO filters", text)) return;
    vqm::EqImport imported = vqm::ImportEqText(text, fs_);
    // Only a file with too many active filters gets a second try. With ten, for example, the user
    // may take the first seven or fewer, and the same text is imported again with that limit.
    if (!imported.ok && imported.activeInText > vqm::kDesignBiquads) {
        vqm::EqImportOptions options;
        options.firstActive = AskFirstFilters(imported);
        // Zero means the user cancelled; the first refusal then stands and is reported below.
        if (options.firstActive > 0) imported = vqm::ImportEqText(text, fs_, options);
    }
    if (!imported.ok) {
        ShowMessage(QFileInfo(openState_.fileName).fileName() + ", " + Text(imported.error) +
                        " - nothing imported.",
                    true);
        return;
    }
    SetDesign(imported.design);
    QString notes;
    for (const std::string& n : imported.notes) {
        QString note = Text(n);
        if (!note.isEmpty()) note[0] = note[0].toUpper();
        notes += note + ". ";
    }
    // If the imported design is refused, the error from Redesign stays in view instead of a report
    // of success.
    if (result_.ok)
        ShowMessage(QStringLiteral("%1 filter(s) imported from %2. %3")
                        .arg(imported.activeFilters)
                        .arg(QFileInfo(openState_.fileName).fileName(), notes),
                    false);
}

// Returns the number of filters to take, or 0 for cancel. The two cannot be confused, because the
// spin box starts at 1.
int ParametricEqForm::AskFirstFilters(const vqm::EqImport& refused) {
    QDialog dialog(this);
    dialog.setObjectName("FirstFiltersDialog");
    dialog.setWindowTitle("More filters than biquads");
    auto* layout = new QVBoxLayout(&dialog);
    // The refusal names the filters the first seven would leave out.
    auto* text = new QLabel(
        QStringLiteral("The file has %1 active filters and a channel has %2 biquads.\n%3\n\n"
                       "Import only the first filters instead?")
            .arg(refused.activeInText)
            .arg(vqm::kDesignBiquads)
            .arg(Text(refused.error.substr(refused.error.find(". ") + 2))),
        &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("&Filters to take:", &dialog);
    auto* count = new QSpinBox(&dialog);
    count->setObjectName("FirstFiltersSpinBox");
    count->setAccessibleName("Filters to take");
    count->setRange(1, vqm::kDesignBiquads);
    count->setValue(vqm::kDesignBiquads);
    // Makes the label's shortcut key move the focus to the spin box.
    label->setBuddy(count);
    row->addWidget(label);
    row->addWidget(count);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText("&Import the first filters");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("FirstFiltersImportButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("FirstFiltersCancelButton");
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    count->setFocus();
    return main_.Dialogs().Exec(dialog) == QDialog::Accepted ? count->value() : 0;
}

// The text is made from the parameters in design_ and not from the designed bytes, so unlike
// SaveButtonClick there is no test of result_.
void ParametricEqForm::ExportButtonClick() {
    FollowSampleRate();
    saveState_.fileName = "*.txt";
    saveState_.defaultExt = "txt";
    saveState_.title = "Export Equalizer APO filters";
    if (!main_.Dialogs().ExecuteSave(this, saveState_)) return;
    std::vector<std::string> notes;
    const std::string text = vqm::ExportEqText(design_, fs_, notes);
    if (!vqm::SafeFileWriter::Write(saveState_.fileName.toStdString(), text)) {
        ShowMessage(QStringLiteral("Cannot write %1.").arg(saveState_.fileName), true);
        return;
    }
    QString message = QStringLiteral("Exported to %1.").arg(saveState_.fileName);
    for (const std::string& n : notes) message += " " + Text(n) + ".";
    ShowMessage(message, false);
}

void ParametricEqForm::OpenButtonClick() {
    FollowSampleRate();
    std::string content;
    if (!ChooseAndRead("*.EQ774X", "Open channel file", content)) return;
    const vqm::DesignerFileRead file = vqm::ReadDesignerFile(content, fs_);
    if (!file.ok) {
        ShowMessage(QFileInfo(openState_.fileName).fileName() + ": " + Text(file.error) +
                        " - nothing opened.",
                    true);
        return;
    }
    SetDesign(file.design);
    QString message = QStringLiteral("Opened %1.").arg(openState_.fileName);
    // Mentioned only for files that carry parameters, as only those can be designed again. A file
    // made at 44.1 kHz and opened at 48 kHz keeps its filters and gets new bytes.
    if (file.hadParameters && file.sampleRateHz != fs_)
        message += QStringLiteral(" Made for %1 kHz, designed again for %2 kHz.")
                       .arg(file.sampleRateHz / 1000.0)
                       .arg(fs_ / 1000.0);
    for (const std::string& n : file.notes) message += " " + Text(n) + ".";
    if (result_.ok) ShowMessage(message, false);
}

void ParametricEqForm::SaveButtonClick() {
    FollowSampleRate();
    // The file is written from result_ as well as design_, so a refused design cannot be saved.
    if (!result_.ok) {
        ShowMessage(Text(result_.error) + " - nothing saved.", true);
        return;
    }
    saveState_.fileName = "*.EQ774X";
    saveState_.defaultExt = "EQ774X";
    saveState_.title = "Save channel file";
    if (!main_.Dialogs().ExecuteSave(this, saveState_)) return;
    if (!vqm::SafeFileWriter::Write(saveState_.fileName.toStdString(),
                                    vqm::DesignerFileText(design_, result_, fs_))) {
        ShowMessage(QStringLiteral("Cannot write %1.").arg(saveState_.fileName), true);
        return;
    }
    // Name what the file holds: a file of raw rows reopens without parameters.
    int filters = 0;
    int raw = 0;
    // Continued rows are not counted, so a filter of two sections counts once. A peak, a
    // two-section low-pass, one raw row and three rows off give "2 filters with their parameters,
    // 1 raw section".
    for (const vqm::FilterParams& p : design_.rows) {
        if (p.type == vqm::FilterType::Raw)
            ++raw;
        else if (p.type != vqm::FilterType::Off && p.type != vqm::FilterType::Continued)
            ++filters;
    }
    QStringList parts;
    if (filters > 0)
        parts << QStringLiteral("%1 filter%2 with %3 parameters")
                     .arg(filters)
                     .arg(filters == 1 ? "" : "s")
                     .arg(filters == 1 ? "its" : "their");
    if (raw > 0) parts << QStringLiteral("%1 raw section%2").arg(raw).arg(raw == 1 ? "" : "s");
    // No parts means that every row is off.
    const QString held =
        parts.isEmpty() ? QStringLiteral("every section passing") : parts.join(", ");
    ShowMessage(QStringLiteral("Saved Ch%1's Q1-Q7 to %2: %3, the bytes made for %4 kHz.")
                    .arg(channel_ + 1)
                    .arg(saveState_.fileName, held)
                    .arg(fs_ / 1000.0),
                false);
}

}  // namespace vqm::gui
