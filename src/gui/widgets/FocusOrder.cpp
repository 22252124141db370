#include "widgets/FocusOrder.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace vqm::gui {

namespace {

struct Placed {
    QWidget* widget;
    QRect rect;  // in the container's coordinates
};

bool TakesTabFocus(const QWidget* w, const QWidget* container) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
           w->isVisibleTo(container) && !w->focusProxy();
}

}  // namespace

QList<QWidget*> FocusableInReadingOrder(QWidget* container) {
    std::vector<Placed> placed;
    for (QWidget* w : container->findChildren<QWidget*>()) {
        if (!TakesTabFocus(w, container)) continue;
        placed.push_back({w, QRect(w->mapTo(container, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    // Rows: a control joins the current row while its centre is close to the row's first.
    std::vector<std::vector<Placed>> rows;
    for (const Placed& p : placed) {
        if (!rows.empty()) {
            const Placed& first = rows.back().front();
            int tolerance = std::min(first.rect.height(), p.rect.height()) / 2;
            if (p.rect.center().y() - first.rect.center().y() <= tolerance) {
                rows.back().push_back(p);
                continue;
            }
        }
        rows.push_back({p});
    }
    QList<QWidget*> ordered;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) {
            return a.rect.left() < b.rect.left();
        });
        for (const Placed& p : row) ordered << p.widget;
    }
    return ordered;
}

namespace {

QList<QWidget*> Chain(QWidget* container) {
    QList<QWidget*> ordered = FocusableInReadingOrder(container);
    for (int i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1], ordered[i]);
    return ordered;
}

}  // namespace

void OrderFocus(QWidget* container) { Chain(container); }

QWidget* OrderFocusAndEnter(QWidget* container) {
    QList<QWidget*> ordered = Chain(container);
    if (ordered.isEmpty()) return nullptr;
    ordered.front()->setFocus(Qt::OtherFocusReason);
    return ordered.front();
}

}  // namespace vqm::gui
