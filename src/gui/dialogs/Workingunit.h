#pragma once

#include <QWidget>

namespace vqm::gui {

// "WORKING": shown while the start-up read-back blocks the program.
class TWorkingForm : public QWidget {
    Q_OBJECT
public:
    explicit TWorkingForm(QWidget* parent = nullptr);
    // Shows the window and lets it paint before the blocking work starts.
    void ShowNow();
};

}  // namespace vqm::gui
