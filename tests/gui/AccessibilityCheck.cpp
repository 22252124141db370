#include "AccessibilityCheck.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaEnum>
#include <QScrollBar>
#include <QWidget>

namespace {

bool Interactive(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Dial:
        case QAccessible::ScrollBar:
        case QAccessible::EditableText:
        case QAccessible::Table:
        case QAccessible::List:
        case QAccessible::Tree:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::ButtonDropGrid:
        case QAccessible::HotkeyField:
        case QAccessible::Link:
            return true;
        default:
            return false;
    }
}

bool HasValue(QAccessible::Role role) {
    return role == QAccessible::Slider || role == QAccessible::SpinBox || role == QAccessible::Dial ||
           role == QAccessible::ScrollBar;
}

// Parts a reader announces with the control they belong to: a list's own line edit and
// popup, the scroll bars of a view.
bool PartOfAnother(QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return false;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QComboBox*>(p)) return true;
        if (p->isWindow()) break;
    }
    if (qobject_cast<QScrollBar*>(w)) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) return true;
    }
    return false;
}

}  // namespace

QString DescribeAccessible(QAccessibleInterface* iface) {
    QObject* o = iface->object();
    QString owner;
    for (QAccessibleInterface* p = iface; p && !o; p = p->parent()) o = p->object();
    if (o) owner = QStringLiteral("%1 %2").arg(QString::fromLatin1(o->metaObject()->className()),
                                               o->objectName().isEmpty() ? QStringLiteral("(no objectName)") : o->objectName());
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    return QStringLiteral("%1 (%2)").arg(owner, QString::fromLatin1(roles.valueToKey(iface->role())));
}

namespace {

void Walk(QAccessibleInterface* iface, AccessibilityReport& report, int depth) {
    if (!iface || !iface->isValid() || depth > 64) return;
    if (iface->state().invisible) return;
    const QAccessible::Role role = iface->role();
    if (Interactive(role) && !PartOfAnother(iface->object())) {
        report.controls << iface;
        if (iface->text(QAccessible::Name).trimmed().isEmpty()) report.unnamed << iface;
        if (HasValue(role) && !iface->valueInterface()) report.withoutValue << iface;
    }
    // The rows and cells of a table or list are its data, named by what they show.
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree) return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // Only what belongs to this window: other windows are walked by themselves.
        if (child && child->object() && child->object()->isWidgetType() &&
            static_cast<QWidget*>(child->object())->isWindow())
            continue;
        Walk(child, report, depth + 1);
    }
}

}  // namespace

AccessibilityReport CheckAccessibility(QWidget* window) {
    AccessibilityReport report;
    Walk(QAccessible::queryAccessibleInterface(window), report, 0);
    return report;
}
