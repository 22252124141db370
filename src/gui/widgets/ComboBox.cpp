#include "widgets/ComboBox.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vqm::gui {

namespace {

// Watches an editable list's line for Enter: Qt "activates" the current item on Enter (the
// text was already handled while it was typed), which is not a change of the list.
class EnterWatcher : public QObject {
public:
    using QObject::QObject;
    bool enterPressed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                enterPressed = event->type() == QEvent::KeyPress;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void ConnectUserChange(QComboBox* combo, const std::function<void()>& handler) {
    QLineEdit* edit = combo->lineEdit();
    if (!edit) {
        QObject::connect(combo, &QComboBox::activated, combo, [handler](int) { handler(); });
        return;
    }
    // An editable list changes when the user types or picks an item; typed text never
    // becomes an item of its own.
    combo->setInsertPolicy(QComboBox::NoInsert);
    auto* watcher = new EnterWatcher(combo);
    // Keys reach the list first, which hands them to its line directly.
    combo->installEventFilter(watcher);
    edit->installEventFilter(watcher);
    QObject::connect(combo, &QComboBox::activated, combo, [watcher, handler](int) {
        if (!watcher->enterPressed) handler();
    });
    QObject::connect(edit, &QLineEdit::textEdited, combo, [handler](const QString&) { handler(); });
}

int ComboItemIndex(const QComboBox* combo) {
    if (!combo->isEditable()) return combo->currentIndex();
    return combo->findText(combo->currentText(), Qt::MatchExactly);
}

void MakeEditable(QComboBox* combo) {
    if (combo->isEditable()) return;
    auto* edit = new QLineEdit(combo);
    edit->setPalette(combo->palette());
    combo->setLineEdit(edit);
}

}  // namespace vqm::gui
