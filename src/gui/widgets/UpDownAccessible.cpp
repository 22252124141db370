#include "widgets/UpDownAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <cstdlib>

#include "widgets/UpDown.h"

namespace vqm::gui {

namespace {

class AccessibleUpDown : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleUpDown(QWidget* w) : QAccessibleWidget(w, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(Control()->position());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Control()->position(); }
    // Step by step, each step a click: what the program does on a click runs for each.
    void setCurrentValue(const QVariant& value) override {
        const int target = std::clamp(value.toInt(), Control()->min(), Control()->max());
        for (int guard = Control()->max() - Control()->min() + 1; guard > 0; --guard) {
            const int before = Control()->position();
            if (before == target) break;
            Step(target > before);
            if (Control()->position() == before) break;
        }
    }
    QVariant maximumValue() const override { return Control()->max(); }
    QVariant minimumValue() const override { return Control()->min(); }
    QVariant minimumStepSize() const override { return std::abs(Control()->increment()); }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == increaseAction())
            Step(true);
        else if (name == decreaseAction())
            Step(false);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    UpDown* Control() const { return static_cast<UpDown*>(widget()); }
    // The arrow that moves the position up or down (a negative increment swaps them).
    void Step(bool up) {
        const bool upArrow = (Control()->increment() >= 0) == up;
        Control()->click(upArrow ? UpDown::Button::Up : UpDown::Button::Down);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("vqm::gui::UpDown") && object && object->isWidgetType())
        return new AccessibleUpDown(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void InstallUpDownAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace vqm::gui
