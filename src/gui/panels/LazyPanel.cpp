#include "panels/LazyPanel.h"

#include <QEvent>
#include <QFrame>

#include "app/PanelHost.h"

namespace vqm::gui {

namespace {

// Past this many kept steps (a poll left running for minutes) the controls are built
// rather than the list grown.
constexpr std::size_t kMaxOwedSteps = 64;

}  // namespace

LazyPanel::LazyPanel(IPanelHost& host, QFrame* frame) : QObject(frame), host_(host), frame_(frame) {
    // Whoever shows the frame by itself gets it with its controls.
    frame_->installEventFilter(this);
}

LazyPanel::~LazyPanel() = default;

void LazyPanel::EnsureBuilt() {
    if (built_) return;
    built_ = true;
    Build();
    if (owed_.empty()) {
        CaughtUp();
        return;
    }
    std::vector<Step> steps;
    steps.swap(owed_);
    vqm::TConfigDataUnit& image = host_.Image();
    const vqm::TConfigDataUnit::Contents now = image.SnapshotContents();
    {
        vqm::TConfigDataUnit::ReadOnlyScope showOnly(image);
        for (const Step& step : steps) {
            image.RestoreContents(*step.image);
            step.run();
        }
    }
    image.RestoreContents(now);
    CaughtUp();
}

void LazyPanel::ShowStep(std::function<void()> step) {
    if (!built_ && host_.Image().ReadOnly() && owed_.size() < kMaxOwedSteps) {
        auto contents = std::make_shared<const vqm::TConfigDataUnit::Contents>(
            host_.Image().SnapshotContents());
        // Steps asked for against the same image share its copy.
        if (!owed_.empty() && *owed_.back().image == *contents) contents = owed_.back().image;
        owed_.push_back({std::move(step), std::move(contents)});
        return;
    }
    EnsureBuilt();
    step();
}

bool LazyPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_ && event->type() == QEvent::Show && !built_) {
        EnsureBuilt();
        // The frame's own showing has passed its children already; the new ones follow it
        // unless they were hidden on purpose.
        for (QWidget* child : frame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vqm::gui
