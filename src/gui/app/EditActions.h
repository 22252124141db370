#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QListWidget;
class QMenu;
class QWidget;

namespace vqm {
class TChangeHistory;
class TSnapshots;
}  // namespace vqm

namespace vqm::gui {

class TMainForm;

// The Edit menu: undo and redo of what the device received, the history list, and the
// A/B snapshots. It listens on the register image's change path, so the panels and tool
// windows need not know it exists.
class EditActions : public QObject {
    Q_OBJECT
public:
    explicit EditActions(TMainForm& main);
    ~EditActions() override;

    vqm::TChangeHistory& History() { return *history_; }
    vqm::TSnapshots& Snapshots() { return *snapshots_; }
    QMenu* Menu() const { return menu_; }

    void Undo();
    void Redo();
    // Goes back (or forward) until undoCount steps remain to undo.
    void GoTo(int undoCount);
    void ShowHistory();
    void StoreSnapshot(int which);
    void ToggleSnapshots();
    void SaveSnapshot(int which);
    // RESET read the device again: what came before is no longer undoable.
    void StartNewHistory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Brings every control in line with the image after a replay. The replay wrote what
    // the history holds; the controls only show it, so the refresh writes nothing.
    void RefreshControls();
    void UpdateActions();
    void ScheduleUpdate();
    void FillHistoryList();
    void ShowLinkFailure(const QString& what);
    // Shows that a snapshot is live, and keeps the message line true to it: once the chip
    // no longer holds that snapshot's registers the message says so.
    void ShowSnapshotLive(int which, const QString& text);
    void FollowSnapshotMessage();

    TMainForm& main_;
    std::unique_ptr<vqm::TChangeHistory> history_;
    std::unique_ptr<vqm::TSnapshots> snapshots_;
    QMenu* menu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* history_action_ = nullptr;
    QAction* storeA_ = nullptr;
    QAction* storeB_ = nullptr;
    QAction* toggle_ = nullptr;
    QAction* muteAB_ = nullptr;
    QAction* saveA_ = nullptr;
    QAction* saveB_ = nullptr;
    QWidget* historyWindow_ = nullptr;
    QListWidget* historyList_ = nullptr;
    bool updateScheduled_ = false;
    // The snapshot the message line says is live (-1: it says nothing of one), the text it
    // was given, and the cause of the last change since (what made it untrue).
    int liveShown_ = -1;
    QString liveText_;
    QString lastCause_;
    int observerId_ = 0;
    // The user input event being handled (0 between events): panel writes made while
    // handling one event join one undo step.
    uint64_t eventCounter_ = 0;
    uint64_t currentEvent_ = 0;
};

}  // namespace vqm::gui
