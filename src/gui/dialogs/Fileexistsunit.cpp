/*
 * Asks before an existing file is replaced. ConfirmOverwrite runs the dialog through IDialogs and
 * turns its result into a yes or no for the writer.
 */
#include "dialogs/Fileexistsunit.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Seams.h"

namespace vqm::gui {

TFileExistsForm::TFileExistsForm(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName("FileExistsForm");
    setWindowTitle("Save As");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName("MessageLabel");
    auto* question = new QLabel("Do You Want to Replace It?", this);
    question->setObjectName("QuestionLabel");
    auto* yes = new QPushButton("YES", this);
    yes->setObjectName("YesButton");
    auto* no = new QPushButton("NO", this);
    no->setObjectName("NoButton");
    // Enter therefore answers NO, so a hasty key press keeps the file.
    no->setDefault(true);
    // The buttons set the dialog's result, Accepted or Rejected, which ConfirmOverwrite compares
    // after Exec returns.
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch();
    layout->addWidget(message_);
    layout->addWidget(question);
    layout->addLayout(buttons);
}

bool TFileExistsForm::ConfirmOverwrite(const QString& fileName) {
    // A new name needs no question, so neither the beep nor the dialog appears.
    if (!QFileInfo::exists(fileName)) return true;
    dialogs_.Beep();
    message_->setText(fileName + " Already Exists,");
    // Only YES replaces the file; closing the question any other way keeps it.
    return dialogs_.Exec(*this) == QDialog::Accepted;
}

}  // namespace vqm::gui
