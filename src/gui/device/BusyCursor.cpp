/*
 * Times a run of blocking transfers from its first one and shows the wait cursor past the
 * threshold, until the event loop runs again.
 */
#include "device/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

namespace vqm::gui {

BusyCursor::BusyCursor(int thresholdMs, QObject* parent)
    : QObject(parent), thresholdMs_(thresholdMs) {}

BusyCursor::~BusyCursor() {
    // QApplication stacks override cursors, so each one set needs exactly one restore.
    if (shown_) QApplication::restoreOverrideCursor();
}

void BusyCursor::TransferStarting() {
    if (!inSequence_) {
        inSequence_ = true;
        clock_.start();
        // Runs as soon as the event loop gets control back: the sequence is over.
        QTimer::singleShot(0, this, [this] { End(); });
        return;
    }
    // The first transfer only starts the clock, so the cursor appears at the second at the
    // earliest.
    if (!shown_ && clock_.elapsed() >= thresholdMs_) {
        shown_ = true;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

void BusyCursor::End() {
    inSequence_ = false;
    if (shown_) {
        shown_ = false;
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace vqm::gui
