#pragma once

#include <QGroupBox>
#include <QStringList>

class QRadioButton;
class QButtonGroup;
class QGridLayout;

namespace vqm::gui {

// A captioned group of radio buttons with an item index, the way the panels use them:
// selecting an item, by the user or by the program, emits itemClicked when the
// selection really changes; rebuilding the items clears the selection, so selecting
// item 0 afterwards always emits.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& caption = QString(), QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    int count() const { return items_.size(); }
    QString itemText(int index) const;

    int itemIndex() const { return index_; }
    // -1 clears the selection. Emits itemClicked when the selection changes.
    void setItemIndex(int index);

    void setColumns(int columns);
    // The radio button of an item, for tests and keyboard focus.
    QRadioButton* button(int index) const;

signals:
    void itemClicked(int index);

private:
    void rebuild();
    void onButtonClicked(int id);

    QStringList items_;
    int index_ = -1;
    int columns_ = 1;
    QButtonGroup* group_;
    QGridLayout* layout_;
};

}  // namespace vqm::gui
