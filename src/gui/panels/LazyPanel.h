#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "regimage/Configdataunit.h"

class QFrame;

namespace vqm::gui {

class IPanelHost;

// A block panel whose controls are built the first time they are needed: the panel is
// shown, its controls are asked for (Ui()), one of its handlers runs, or a refresh may
// write to the device. Until then the panel object and the main window's frame for it
// exist with their names, hidden, and nothing else.
//
// A refresh that only shows the image (the image is read-only) is kept while the
// controls are not built, together with the register image as it stood, and run when they
// are: each step in its order against the image it was asked for, read-only as they
// were. The controls then stand exactly where the same steps would have left them had
// they been built at start. Any other step builds the controls first and runs at once;
// so does a step whose handling reaches beyond the panel (another panel, the window's
// refreshes, the device), which a replay against an earlier image would get wrong.
class LazyPanel : public QObject {
    Q_OBJECT
public:
    LazyPanel(IPanelHost& host, QFrame* frame);
    ~LazyPanel() override;

    // The main window's frame for this panel; it exists from the start.
    QFrame* Panel() const { return frame_; }
    bool Built() const { return built_; }
    // Builds the controls if they are not yet, then runs the steps kept for them.
    void EnsureBuilt();

protected:
    // Fills the frame with the panel's controls and connects them.
    virtual void Build() = 0;
    // A step that only shows the image in the panel's controls (see above).
    void ShowStep(std::function<void()> step);
    // Runs once the controls are built and the kept steps replayed, against the image as
    // it stands: for what the panel shows without a step of its own while it is unbuilt.
    virtual void CaughtUp() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

    IPanelHost& host_;

private:
    struct Step {
        std::function<void()> run;
        std::shared_ptr<const vqm::TConfigDataUnit::Contents> image;
    };
    QFrame* frame_;
    bool built_ = false;
    std::vector<Step> owed_;
};

}  // namespace vqm::gui
