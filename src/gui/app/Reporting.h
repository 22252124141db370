#pragma once

#include <QString>
#include <exception>
#include <string>
#include <utility>

#include "base/Result.h"

// How the program says that something it was doing failed: one line on the message line,
// "<what> stopped: <why>", where what is the action as the user asked for it. Nothing
// that fails is left unsaid, and nothing thrown takes the program down.

namespace vqm::gui {

inline QString StoppedText(const char* what, const QString& why) {
    return QStringLiteral("%1 stopped: %2").arg(QString::fromUtf8(what), why);
}

// The message line of a host (the main window, or what a panel or tool window is given).
template <class Host>
auto MessageLineOf(Host& host) {
    return [&host](const QString& text) { host.ShowHelpfulComment(text); };
}

// Shows a failed status's message; a success shows nothing. True when it went through.
template <class Show>
bool ReportFailure(Show&& show, const char* what, const vqm::Status& status) {
    if (status.ok()) return true;
    show(StoppedText(what, QString::fromStdString(status.message())));
    return false;
}

// Runs f; whatever it throws is said the same way, and the caller's next steps (the
// refreshes that follow) still run.
template <class Show, class F>
void Guarded(Show&& show, const char* what, F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        show(StoppedText(what, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        show(StoppedText(what, QStringLiteral("an unexpected error")));
    }
}

}  // namespace vqm::gui
