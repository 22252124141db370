/*
 * Presents each handle of the chart to assistive technology as a slider that is a child of the
 * chart. Factory makes an AccessiblePeqChart for a chart, and that creates and registers handle
 * interfaces when they are asked for. A handle interface stores an index and reads row, frequency
 * and gain from the chart at each call, so isValid has to come first. It moves a handle by sending
 * key events to the chart, which take the same path as real keys.
 */
#include "charts/PeqChartAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <cmath>

#include "charts/PeqChart.h"

namespace vqm::gui {

namespace {

// One handle, known by its place in the chart's Handles().
class AccessiblePeqHandle : public QAccessibleInterface,
                            public QAccessibleValueInterface,
                            public QAccessibleActionInterface {
public:
    AccessiblePeqHandle(PeqChart* chart, int index) : chart_(chart), index_(index) {}

    // The chart may be gone or hold fewer handles than when this was made: index 3 is valid with
    // four handles, but not with three.
    bool isValid() const override {
        return chart_ && index_ < static_cast<int>(chart_->Handles().size());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(chart_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Slider; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const PeqChart::Handle& h = Handle();
        switch (t) {
            case QAccessible::Name:
                return QStringLiteral("Filter %1 handle").arg(h.row + 1);
            case QAccessible::Value:
                return QStringLiteral("%1 Hz, %2 dB").arg(h.frequencyHz, 0, 'f', 1).arg(h.gainDb, 0, 'f', 1);
            case QAccessible::Description:
                return h.movesGain ? QStringLiteral("Left and Right change the frequency, Up and Down the gain")
                                   : QStringLiteral("Left and Right change the frequency");
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    // In screen coordinates: the centre pixel and 7 more on each side make 15, enough for the
    // painted circle of radius 6.
    QRect rect() const override {
        if (!isValid()) return {};
        const PeqChart::Handle& h = Handle();
        const QPointF c = chart_->ToPixel(h.frequencyHz, h.gainDb);
        const QPoint global = chart_->mapToGlobal(c.toPoint());
        return QRect(global - QPoint(7, 7), QSize(15, 15));
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.invisible = !chart_->isVisible();
        const bool selected = Handle().row == chart_->SelectedRow();
        s.selected = selected;
        // The keyboard focus belongs to the chart widget, so being selected is not enough for a
        // handle to count as focused.
        s.focused = selected && chart_->hasFocus();
        return s;
    }

    // The casts are needed: the bases lie at different addresses within the object, and a plain
    // this turned into void* would not point at the one asked for.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // The frequency, in hertz.
    QVariant currentValue() const override { return isValid() ? Handle().frequencyHz : 0.0; }
    void setCurrentValue(const QVariant& value) override {
        if (!isValid()) return;
        // Key by key towards the value: the handle moves as the keyboard moves it.
        const double target = value.toDouble();
        // The count only bounds the loop: from 10 to 96000 Hz is about 13.2 octaves, or some 159
        // full steps.
        for (int guard = 0; guard < 2000 && isValid(); ++guard) {
            const double f = Handle().frequencyHz;
            if (std::fabs(std::log2(target / f)) < 1.0 / 192.0) break;
            Press(target > f ? Qt::Key_Right : Qt::Key_Left,
                  std::fabs(std::log2(target / f)) < 1.0 / 12.0 ? Qt::ShiftModifier : Qt::NoModifier);
            if (Handle().frequencyHz == f) break;  // at an end
        }
    }
    QVariant maximumValue() const override { return chart_ ? chart_->MaxFrequency() : 0.0; }
    QVariant minimumValue() const override { return chart_ ? chart_->MinFrequency() : 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == increaseAction()) return {QStringLiteral("Right")};
        if (name == decreaseAction()) return {QStringLiteral("Left")};
        return {};
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == increaseAction()) Press(Qt::Key_Right);
        if (name == decreaseAction()) Press(Qt::Key_Left);
        if (name == setFocusAction()) Focus();
    }

private:
    const PeqChart::Handle& Handle() const { return chart_->Handles()[static_cast<std::size_t>(index_)]; }

    void Focus() {
        // Read before setFocus, which may select a handle and run slots that replace the chart's
        // handles.
        const int row = Handle().row;
        chart_->setFocus(Qt::OtherFocusReason);
        // Tab through the handles up to this one.
        for (int i = 0; i < 16 && isValid() && chart_->SelectedRow() != row; ++i) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(chart_.data(), &tab);
        }
    }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The chart's keys act on the selected handle, so this one has to be selected first.
        // sendEvent returns after the key was handled, which lets setCurrentValue read the new
        // frequency at once.
        if (chart_->SelectedRow() != Handle().row) Focus();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(chart_.data(), &press);
    }

    QPointer<PeqChart> chart_;
    int index_;
};

class AccessiblePeqChart : public QAccessibleWidget {
public:
    explicit AccessiblePeqChart(QWidget* w) : QAccessibleWidget(w, QAccessible::Chart) {}
    // Handle interfaces are registered with Qt under ids, so they are deleted through those.
    ~AccessiblePeqChart() override {
        for (QAccessible::Id id : std::as_const(handles_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(Chart()->Handles().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // An index keeps its interface once it is made. If the chart loses handles, their entries
        // stay and serve again when it has as many as before.
        auto it = handles_.constFind(index);
        if (it != handles_.constEnd()) return QAccessible::accessibleInterface(it.value());
        auto* handle = new AccessiblePeqHandle(Chart(), index);
        handles_.insert(index, QAccessible::registerAccessibleInterface(handle));
        return handle;
    }
    // Finds only handles that child() has already made; others give -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = handles_.constBegin(); it != handles_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }
    // Takes screen coordinates, as rect() returns them. Where handles overlap, the lowest index
    // wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!Chart()->hasFocus()) return nullptr;
        const auto& handles = Chart()->Handles();
        for (std::size_t i = 0; i < handles.size(); ++i)
            if (handles[i].row == Chart()->SelectedRow()) return child(static_cast<int>(i));
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return QStringLiteral("Tab moves from handle to handle, the arrow keys move a handle, + and - change its Q");
        return QAccessibleWidget::text(t);
    }

private:
    PeqChart* Chart() const { return static_cast<PeqChart*>(widget()); }
    // Keyed by the index in Handles(), not by row. Mutable because child() is const and fills it
    // on demand.
    mutable QHash<int, QAccessible::Id> handles_;
};

// Qt passes the class name from the meta object, namespace included, so renaming PeqChart or its
// namespace means changing this string. Null leaves the object to other factories.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("vqm::gui::PeqChart") && object && object->isWidgetType())
        return new AccessiblePeqChart(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

// Each chart's constructor calls this; the static runs the lambda once per process, so the factory
// is installed only once.
void InstallPeqChartAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace vqm::gui
