#include "widgets/WindowOwner.h"

#include <QWidget>
#include <QWindow>

namespace vqm::gui {

void TieToOwnerWindow(QWidget& window, QWidget* owner) {
    if (!owner) return;
    QWidget* ownerWindow = owner->window();
    // Both need their window-system windows for the tie.
    window.winId();
    ownerWindow->winId();
    if (window.windowHandle() && ownerWindow->windowHandle())
        window.windowHandle()->setTransientParent(ownerWindow->windowHandle());
}

}  // namespace vqm::gui
