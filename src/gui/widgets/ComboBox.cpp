#include "widgets/ComboBox.h"

#include <QComboBox>
#include <QLineEdit>

void ConnectUserChange(QComboBox* combo, const std::function<void()>& handler) {
    QObject::connect(combo, &QComboBox::activated, combo, [handler](int) { handler(); });
    if (QLineEdit* edit = combo->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, combo,
                         [handler](const QString&) { handler(); });
    }
}

int ComboItemIndex(const QComboBox* combo) {
    if (!combo->isEditable()) return combo->currentIndex();
    return combo->findText(combo->currentText(), Qt::MatchExactly);
}
