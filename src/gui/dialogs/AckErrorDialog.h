#pragma once

#include <QDialog>

class QListWidget;

namespace vqm::gui {

// "COMMUNICATION ERROR": shown once until the next reset when a transfer fails. It stays
// on top and does not block the main window.
class TACK_ErrorDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TACK_ErrorDialogForm(QWidget* parent = nullptr);
    void ShowOnTop();
    QStringList Lines() const;

private:
    QListWidget* list_;
};

}  // namespace vqm::gui
