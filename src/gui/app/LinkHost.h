#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vqm {
class TDataLog;
}

// What the "USB Check" window needs of the main window: the data log its link writes to
// and the STATUS field it reports the link's state in. The main window implements it; the
// link window includes this header, never the main window's.
class ILinkHost {
public:
    virtual ~ILinkHost() = default;

    virtual vqm::TDataLog& DataLog() = 0;
    virtual void SetStatus(const QString& text, bool ok) = 0;
    // The STATUS field, whose hint carries the link's last failure.
    virtual QLabel* LabelStatusUnits() const = 0;
    // The window whose title names the link, and its message line for the adapter's notices.
    virtual QWidget& HostWindow() = 0;
    virtual void ShowHelpfulComment(const QString& text) = 0;
};
