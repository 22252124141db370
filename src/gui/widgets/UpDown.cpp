#include "widgets/UpDown.h"

#include <QBoxLayout>
#include <QToolButton>

UpDown::UpDown(QWidget* parent, Qt::Orientation orientation)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    const bool vertical = orientation == Qt::Vertical;
    up_->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    down_->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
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
    position_ = position;
}

void UpDown::click(Button button) {
    setPosition(position_ + (button == Button::Up ? increment_ : -increment_));
    emit clicked(button);
}
