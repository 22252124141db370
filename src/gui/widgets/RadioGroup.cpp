#include "widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace vqm::gui {

RadioGroup::RadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), layout_(new QGridLayout(this)) {
    group_->setExclusive(true);
    layout_->setContentsMargins(8, 4, 8, 4);
    layout_->setSpacing(2);
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::onButtonClicked);
}

QString RadioGroup::itemText(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : QString();
}

QRadioButton* RadioGroup::button(int index) const {
    return qobject_cast<QRadioButton*>(group_->button(index));
}

void RadioGroup::setItems(const QStringList& items) {
    items_ = items;
    index_ = -1;
    rebuild();
}

void RadioGroup::setColumns(int columns) {
    columns_ = columns < 1 ? 1 : columns;
    rebuild();
}

void RadioGroup::rebuild() {
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    int rows = (items_.size() + columns_ - 1) / columns_;
    if (rows < 1) rows = 1;
    for (int i = 0; i < items_.size(); ++i) {
        auto* rb = new QRadioButton(items_[i], this);
        rb->setObjectName(objectName() + QStringLiteral("_item%1").arg(i));
        group_->addButton(rb, i);
        layout_->addWidget(rb, i % rows, i / rows);
        rb->setChecked(i == index_);
    }
}

void RadioGroup::setItemIndex(int index) {
    if (index < -1 || index >= items_.size()) index = -1;
    if (index == index_) return;
    index_ = index;
    if (index < 0) {
        group_->setExclusive(false);
        for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
        group_->setExclusive(true);
    } else if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
    }
    emit itemClicked(index_);
}

void RadioGroup::onButtonClicked(int id) { setItemIndex(id); }

}  // namespace vqm::gui
