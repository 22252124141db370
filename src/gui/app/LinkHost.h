#pragma once

#include <QString>

class QLabel;

namespace vqm {
class TDataLog;
}

namespace vqm::gui {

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
    // The message line, where the link says that its adapter came back.
    virtual void ShowHelpfulComment(const QString& text) = 0;
    // The title names the link in brackets; the link window swaps that part when the link
    // describes itself anew (another bus, reads without repeated start).
    virtual void ReplaceInTitle(const QString& before, const QString& after) = 0;
};

}  // namespace vqm::gui
