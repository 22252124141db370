#pragma once

#include <QDialog>

class QLabel;

namespace vqm::gui {

class IDialogs;

// The overwrite question: "Save As" / "<file> Already Exists," / "Do You Want to
// Replace It?" with YES and NO.
class TFileExistsForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileExistsForm(IDialogs& dialogs, QWidget* parent = nullptr);

    // True when the writer may go on: the file does not exist or the user said YES.
    bool ConfirmOverwrite(const QString& fileName);

private:
    IDialogs& dialogs_;
    QLabel* message_;
};

}  // namespace vqm::gui
