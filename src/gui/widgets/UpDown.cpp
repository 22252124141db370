#include "widgets/UpDown.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include "widgets/UpDownAccessible.h"

namespace vqm::gui {

UpDown::UpDown(QWidget* parent, Qt::Orientation orientation)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    const bool vertical = orientation == Qt::Vertical;
    up_->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    down_->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
    // A reader names the arrows by the way they point.
    up_->setAccessibleName(vertical ? QStringLiteral("Up") : QStringLiteral("Right"));
    down_->setAccessibleName(vertical ? QStringLiteral("Down") : QStringLiteral("Left"));
    InstallUpDownAccessibility();
    auto* layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::RightToLeft, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    setFocusPolicy(Qt::StrongFocus);
    connect(up_, &QToolButton::clicked, this, [this] { click(Button::Up); });
    connect(down_, &QToolButton::clicked, this, [this] { click(Button::Down); });
}

void UpDown::setRange(int min, int max) {
    min_ = min;
    max_ = max < min ? min : max;
    setPosition(position_);
}

void UpDown::setPosition(int position) {
    if (position < min_) position = min_;
    if (position > max_) position = max_;
    if (position == position_) return;
    position_ = position;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, position_);
        QAccessible::updateAccessibility(&event);
    }
}

// The arrow keys click the arrows that point their way.
void UpDown::keyPressEvent(QKeyEvent* event) {
    const bool vertical = up_->arrowType() == Qt::UpArrow;
    const int upKey = vertical ? Qt::Key_Up : Qt::Key_Right;
    const int downKey = vertical ? Qt::Key_Down : Qt::Key_Left;
    if (event->key() == upKey || event->key() == downKey) {
        click(event->key() == upKey ? Button::Up : Button::Down);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpDown::click(Button button) {
    setPosition(position_ + (button == Button::Up ? increment_ : -increment_));
    emit clicked(button);
}

}  // namespace vqm::gui
