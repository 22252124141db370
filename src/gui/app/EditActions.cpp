#include "app/EditActions.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/MainFormUi.h"
#include "app/Mainunit.h"
#include "link/I2cLink.h"
#include "ops/ChangeHistory.h"
#include "regimage/Configdataunit.h"
#include "regimage/SafeFileWriter.h"
#include "windows/FirmwareExportActions.h"

namespace vqm::gui {

namespace {

QAction* AddAction(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

EditActions::EditActions(TMainForm& main)
    : QObject(&main),
      main_(main),
      history_(std::make_unique<vqm::TChangeHistory>(main.Image())),
      snapshots_(std::make_unique<vqm::TSnapshots>(main.Image())) {
    setObjectName("EditActions");
    history_->SetEventSource([this] { return currentEvent_; });
    observerId_ = main_.Image().AddChangeObserver([this](const vqm::RegisterChange& change) {
        switch (change.cause.kind) {
            case vqm::ChangeKind::Snapshot:
                break;
            case vqm::ChangeKind::Undo:
                lastCause_ = "undo of " + Text(change.cause.label);
                break;
            case vqm::ChangeKind::Redo:
                lastCause_ = "redo of " + Text(change.cause.label);
                break;
            case vqm::ChangeKind::DeviceRead:
                lastCause_ = QStringLiteral("a read from the chip");
                break;
            default:
                lastCause_ = Text(change.cause.label);
                break;
        }
        ScheduleUpdate();
    });

    const MainFormUi& ui = main_.Ui();
    menu_ = new QMenu("&Edit", ui.suiMainMenu1);
    menu_->setObjectName("EditMenu");
    ui.suiMainMenu1->insertMenu(ui.ToolsMenu->menuAction(), menu_);

    undo_ = AddAction(menu_, "UndoAction", "&Undo");
    undo_->setShortcut(QKeySequence("Ctrl+Z"));
    redo_ = AddAction(menu_, "RedoAction", "&Redo");
    redo_->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    history_action_ = AddAction(menu_, "HistoryAction", "&History...");
    menu_->addSeparator();
    storeA_ = AddAction(menu_, "StoreAAction", "Store as Snapshot &A");
    storeB_ = AddAction(menu_, "StoreBAction", "Store as Snapshot &B");
    toggle_ = AddAction(menu_, "ToggleABAction", "A/B: &Switch Snapshot");
    toggle_->setShortcut(QKeySequence("Ctrl+Alt+A"));
    muteAB_ = AddAction(menu_, "MuteABAction", "&Mute While Switching A/B");
    muteAB_->setCheckable(true);
    saveA_ = AddAction(menu_, "SaveAAction", "Save Snapshot A As...");
    saveB_ = AddAction(menu_, "SaveBAction", "Save Snapshot B As...");

    connect(undo_, &QAction::triggered, this, &EditActions::Undo);
    connect(redo_, &QAction::triggered, this, &EditActions::Redo);
    connect(history_action_, &QAction::triggered, this, &EditActions::ShowHistory);
    connect(storeA_, &QAction::triggered, this, [this] { StoreSnapshot(0); });
    connect(storeB_, &QAction::triggered, this, [this] { StoreSnapshot(1); });
    connect(toggle_, &QAction::triggered, this, &EditActions::ToggleSnapshots);
    connect(saveA_, &QAction::triggered, this, [this] { SaveSnapshot(0); });
    connect(saveB_, &QAction::triggered, this, [this] { SaveSnapshot(1); });
    connect(menu_, &QMenu::aboutToShow, this, &EditActions::UpdateActions);
    connect(&main_, &TMainForm::deviceReread, this, &EditActions::StartNewHistory);

    qApp->installEventFilter(this);
    UpdateActions();
}

EditActions::~EditActions() {
    qApp->removeEventFilter(this);
    main_.Image().RemoveChangeObserver(observerId_);
}

bool EditActions::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        if (currentEvent_ == 0) {
            currentEvent_ = ++eventCounter_;
            // Once the event is handled, writes no longer belong to it.
            QTimer::singleShot(0, this, [this] { currentEvent_ = 0; });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void EditActions::ScheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        updateScheduled_ = false;
        UpdateActions();
        FollowSnapshotMessage();
    });
}

void EditActions::UpdateActions() {
    const bool canUndo = history_->CanUndo();
    const bool canRedo = history_->CanRedo();
    undo_->setEnabled(canUndo);
    undo_->setText(canUndo ? "&Undo " + Text(history_->UndoLabel()) : QStringLiteral("&Undo"));
    redo_->setEnabled(canRedo);
    redo_->setText(canRedo ? "&Redo " + Text(history_->RedoLabel()) : QStringLiteral("&Redo"));
    toggle_->setEnabled(snapshots_->Has(0) && snapshots_->Has(1));
    saveA_->setEnabled(snapshots_->Has(0));
    saveB_->setEnabled(snapshots_->Has(1));
    if (historyWindow_ && historyWindow_->isVisible()) FillHistoryList();
}

void EditActions::RefreshControls() {
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(main_.Image());
    main_.RefreshChannelMode();
    main_.RefreshControlsFromImage();
    main_.RefreshMixerButtons();
}

void EditActions::ShowLinkFailure(const QString& what) {
    main_.ShowHelpfulComment(
        QStringLiteral("%1 stopped: the device did not take every register. The history keeps "
                       "what it received; press RESET when the link is back.")
            .arg(what));
}

void EditActions::Undo() {
    if (!history_->CanUndo()) return;
    const QString label = Text(history_->UndoLabel());
    const bool ok = history_->Undo().ok();
    RefreshControls();
    if (ok)
        main_.ShowHelpfulComment("Undone: " + label);
    else
        ShowLinkFailure(QStringLiteral("Undo"));
    UpdateActions();
}

void EditActions::Redo() {
    if (!history_->CanRedo()) return;
    const QString label = Text(history_->RedoLabel());
    const bool ok = history_->Redo().ok();
    RefreshControls();
    if (ok)
        main_.ShowHelpfulComment("Redone: " + label);
    else
        ShowLinkFailure(QStringLiteral("Redo"));
    UpdateActions();
}

void EditActions::GoTo(int undoCount) {
    if (undoCount < 0) return;
    const bool ok = history_->GoTo(static_cast<size_t>(undoCount)).ok();
    RefreshControls();
    if (!ok) ShowLinkFailure(QStringLiteral("Going back"));
    UpdateActions();
}

void EditActions::ShowHistory() {
    if (!historyWindow_) {
        historyWindow_ = new QWidget(&main_, Qt::Window);
        historyWindow_->setObjectName("HistoryWindow");
        historyWindow_->setWindowTitle("History");
        historyWindow_->setStyleSheet("QWidget#HistoryWindow { background-color: #0a1633; }");
        auto* layout = new QVBoxLayout(historyWindow_);
        auto* note = new QLabel(
            "Every change the device received, oldest first. Double-click a row (or press "
            "Enter) to go back or forward to it.",
            historyWindow_);
        note->setWordWrap(true);
        layout->addWidget(note);
        historyList_ = new QListWidget(historyWindow_);
        historyList_->setObjectName("HistoryList");
        historyList_->setAccessibleName(historyWindow_->windowTitle());
        layout->addWidget(historyList_);
        connect(historyList_, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { GoTo(historyList_->row(item)); });
        historyWindow_->resize(420, 360);
    }
    FillHistoryList();
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
}

void EditActions::FillHistoryList() {
    historyList_->clear();
    // Row n is the state after the n-th step: row 0 the start of the history.
    historyList_->addItem(QStringLiteral("Start of history"));
    const auto& done = history_->UndoSteps();
    for (const vqm::HistoryStep& step : done) historyList_->addItem(Text(step.cause.label));
    const auto& undone = history_->RedoSteps();
    for (auto it = undone.rbegin(); it != undone.rend(); ++it) {
        auto* item = new QListWidgetItem(Text(it->cause.label) + QStringLiteral("  (undone)"));
        QFont font = item->font();
        font.setItalic(true);
        item->setFont(font);
        historyList_->addItem(item);
    }
    historyList_->setCurrentRow(static_cast<int>(done.size()));
}

void EditActions::ShowSnapshotLive(int which, const QString& text) {
    main_.ShowHelpfulComment(text);
    lastCause_.clear();
    liveShown_ = which;
    liveText_ = text;
}

void EditActions::FollowSnapshotMessage() {
    if (liveShown_ < 0) return;
    // Another message has taken the line since: it is not ours to correct.
    if (main_.HelpfulCommentsLabel()->text() != liveText_) {
        liveShown_ = -1;
        return;
    }
    if (snapshots_->Holds(liveShown_)) return;
    const char letter = vqm::TSnapshots::Letter(liveShown_);
    liveShown_ = -1;
    main_.ShowHelpfulComment(
        lastCause_.isEmpty()
            ? QStringLiteral("The chip no longer holds snapshot %1: it has changed since.")
                  .arg(letter)
            : QStringLiteral("The chip no longer holds snapshot %1: %2 changed it since.")
                  .arg(letter)
                  .arg(lastCause_));
}

void EditActions::StoreSnapshot(int which) {
    snapshots_->Store(which);
    ShowSnapshotLive(which, QStringLiteral("The present settings are stored as snapshot %1; "
                                           "snapshot %1 is live.")
                                .arg(vqm::TSnapshots::Letter(which)));
    UpdateActions();
}

void EditActions::ToggleSnapshots() {
    if (!snapshots_->Has(0) || !snapshots_->Has(1)) {
        main_.ShowHelpfulComment("Store both snapshots (Edit > Store as Snapshot A / B) before switching.");
        return;
    }
    const vqm::Result<std::vector<int>> switched = snapshots_->Toggle(muteAB_->isChecked());
    const std::vector<int>& written = switched.value();
    RefreshControls();
    if (switched) {
        const int live = snapshots_->Live();
        ShowSnapshotLive(live, QStringLiteral("Snapshot %1 is live (%2 register%3 written).")
                                   .arg(vqm::TSnapshots::Letter(live))
                                   .arg(written.size())
                                   .arg(written.size() == 1 ? "" : "s"));
    } else {
        ShowLinkFailure(QStringLiteral("Switching snapshots"));
    }
    UpdateActions();
}

void EditActions::SaveSnapshot(int which) {
    if (!snapshots_->Has(which)) return;
    const QChar letter = QChar::fromLatin1(vqm::TSnapshots::Letter(which));
    const std::string text = snapshots_->ConfigText(which);
    const QString message = SaveExportFile(
        main_, &main_, QStringLiteral("Save Snapshot %1").arg(letter), "cfg",
        [&](const std::string& file) { return vqm::SafeFileWriter::Write(file, text).ok(); },
        QStringLiteral("Snapshot %1").arg(letter));
    if (!message.isEmpty()) main_.ShowHelpfulComment(message);
}

void EditActions::StartNewHistory() {
    history_->Clear();
    UpdateActions();
}

}  // namespace vqm::gui
