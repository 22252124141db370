/*
 * Creates labels, buttons and line edits at fixed geometry, without a layout; the parent passed in
 * owns each control and deletes it.
 */
#include "widgets/UiBuilders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vqm::gui {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& r,
                  Qt::Alignment align) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(r);
    label->setAlignment(align);
    // Our texts are shown as written; no mnemonic or rich-text reading.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Forwards to the rectangle version, so the plain-text setting applies here too. The last two
// numbers are width and height, not a second corner.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, Qt::Alignment align) {
    return MakeLabel(parent, name, text, QRect(x, y, w, h), align);
}

// Unlike in the labels, a single ampersand in the caption marks a shortcut letter. An empty hint
// leaves the tool tip unset.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& r, const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(r);
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& text, const QRect& r) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(r);
    return edit;
}

}  // namespace vqm::gui
