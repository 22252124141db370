#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// A text drawn by a widget: where it is (window coordinates) and whether it fits.
struct Caption {
    QWidget* owner = nullptr;
    QString text;
    QRect rect;        // where the text is drawn
    QSize needed;      // what the text needs
    QSize available;   // what the widget gives it
    QRect ink;         // the pixels the glyphs cover, where that is known (one plain line)
};

// The glyphs' own pixels of one line of text whose line box is drawn at box.
QRect InkOf(const QFontMetrics& fm, const QString& text, const QRect& box) {
    if (text.contains('\n') || text.isEmpty()) return {};
    return fm.tightBoundingRect(text).translated(box.left(), box.top() + fm.ascent());
}

QString Name(const QWidget* w) {
    const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

QString WithoutMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove('&');
    text.replace(QChar(0x01), QChar('&'));
    return text;
}

QSize TextSize(const QFontMetrics& fm, const QString& text) {
    const QStringList lines = text.split('\n');
    int width = 0;
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    return {width, fm.height() + (static_cast<int>(lines.size()) - 1) * fm.lineSpacing()};
}

QRect InWindow(const QWidget* w, const QRect& local, const QWidget* window) {
    return QRect(w->mapTo(window, local.topLeft()), local.size());
}

bool Shown(const QWidget* w, const QWidget* window) { return w->isVisibleTo(window) && !w->size().isEmpty(); }

bool LabelCaption(QLabel* label, QWidget* window, Caption& c) {
    if (label->text().isEmpty()) return false;
    const QFontMetrics fm(label->font());
    QRect cr = label->contentsRect();
    const int margin = label->margin();
    cr.adjust(margin, margin, -margin, -margin);
    if (label->indent() > 0) cr.adjust(label->indent(), 0, 0, 0);
    QSize needed;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (label->wordWrap()) {
        const int h = label->heightForWidth(label->width());
        needed = QSize(std::min(cr.width(), fm.horizontalAdvance(label->text())), h > 0 ? h - 2 * margin : fm.height());
    } else if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        needed = QSize(static_cast<int>(std::ceil(doc.idealWidth())), fm.height());
    } else {
        // A label with a buddy shows its '&' as the underline of the next letter.
        needed = TextSize(fm, label->buddy() ? WithoutMnemonic(label->text()) : label->text());
    }
    c.owner = label;
    c.text = rich ? QStringLiteral("(rich text)") : label->text();
    c.needed = needed;
    c.available = cr.size();
    const QSize drawn(std::min(needed.width(), cr.width()), std::min(needed.height(), cr.height()));
    c.rect = InWindow(label, QStyle::alignedRect(label->layoutDirection(),
                                                 QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                                 drawn, cr),
                      window);
    if (!rich && !label->wordWrap())
        c.ink = InkOf(fm, label->buddy() ? WithoutMnemonic(label->text()) : label->text(), c.rect);
    return true;
}

bool ButtonCaption(QAbstractButton* button, QWidget* window, Caption& c) {
    const QString text = WithoutMnemonic(button->text());
    if (text.isEmpty()) return false;
    const QFontMetrics fm(button->font());
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    QRect contents;
    Qt::Alignment align = Qt::AlignCenter;
    if (qobject_cast<QCheckBox*>(button)) {
        contents = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, button);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<QRadioButton*>(button)) {
        contents = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, button);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<QPushButton*>(button)) {
        contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    } else {
        contents = button->rect().adjusted(2, 2, -2, -2);
    }
    QSize needed = TextSize(fm, text);
    if (!button->icon().isNull()) needed.rwidth() += button->iconSize().width() + 4;
    c.owner = button;
    c.text = text;
    c.needed = needed;
    c.available = contents.size();
    const QSize drawn(std::min(needed.width(), contents.width()), std::min(needed.height(), contents.height()));
    c.rect = InWindow(button, QStyle::alignedRect(Qt::LeftToRight, align, drawn, contents), window);
    if (button->icon().isNull()) c.ink = InkOf(fm, text, c.rect);
    return true;
}

bool GroupBoxCaption(QGroupBox* box, QWidget* window, Caption& c) {
    if (box->title().isEmpty()) return false;
    QFont f = box->font();
    const QFontMetrics fm(f);
    const QString text = WithoutMnemonic(box->title());
    // The title sits 8 px in with 3 px of padding on each side (the program's style).
    const QRect title(11, 0, std::min(fm.horizontalAdvance(text), std::max(0, box->width() - 14)), fm.height());
    c.owner = box;
    c.text = text;
    c.needed = {fm.horizontalAdvance(text), fm.height()};
    c.available = {std::max(0, box->width() - 14), box->height()};
    c.rect = InWindow(box, title, window);
    return true;
}

bool ComboCaption(QComboBox* combo, QWidget* window, Caption& c) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.subControls = QStyle::SC_All;
    QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    if (combo->isEditable()) field.adjust(2, 0, -2, 0);  // the line's own text margins
    const QFontMetrics fm(combo->font());
    int widest = 0;
    QString widestText;
    for (int i = 0; i < combo->count(); ++i) {
        const int w = fm.horizontalAdvance(combo->itemText(i));
        if (w > widest) {
            widest = w;
            widestText = combo->itemText(i);
        }
    }
    if (widestText.isEmpty()) return false;
    c.owner = combo;
    c.text = widestText;
    c.needed = {widest, fm.height()};
    c.available = {field.width(), combo->height()};
    c.rect = InWindow(combo, field, window);
    return true;
}

bool CaptionOf(QWidget* w, QWidget* window, Caption& c) {
    if (auto* l = qobject_cast<QLabel*>(w)) return LabelCaption(l, window, c);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return ButtonCaption(b, window, c);
    if (auto* g = qobject_cast<QGroupBox*>(w)) return GroupBoxCaption(g, window, c);
    if (auto* cb = qobject_cast<QComboBox*>(w)) return ComboCaption(cb, window, c);
    return false;
}

// What a widget paints over whatever lies below it, in window coordinates; empty for
// containers that only draw their children.
QRect PaintedRect(QWidget* w, QWidget* window, const QHash<QWidget*, Caption>& captions) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!label->pixmap().isNull()) return InWindow(w, w->rect(), window);
        auto it = captions.find(w);
        return it == captions.end() ? QRect() : it->rect;
    }
    if (qobject_cast<QGroupBox*>(w)) {
        auto it = captions.find(w);
        return it == captions.end() ? QRect() : it->rect;
    }
    const bool opaque = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                        qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                        qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                        w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) ||
                        w->inherits("vqm::gui::PictureWidget") || w->inherits("QChartView");
    return opaque ? InWindow(w, w->rect(), window) : QRect();
}

// A control a user operates: text lying over it hides part of it and takes its clicks.
bool Operated(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

// True when a is painted after (above) b.
bool PaintedAbove(QWidget* a, QWidget* b) {
    QList<QWidget*> chainA, chainB;
    for (QWidget* w = a; w; w = w->parentWidget()) chainA.prepend(w);
    for (QWidget* w = b; w; w = w->parentWidget()) chainB.prepend(w);
    int i = 0;
    while (i < chainA.size() && i < chainB.size() && chainA[i] == chainB[i]) ++i;
    if (i == 0 || i >= chainA.size() || i >= chainB.size()) return false;  // related or apart
    const QObjectList& siblings = chainA[i - 1]->children();
    return siblings.indexOf(chainA[i]) > siblings.indexOf(chainB[i]);
}

QRect VisiblePart(QWidget* w, QWidget* window) {
    QRect visible = InWindow(w, w->rect(), window);
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        visible &= InWindow(p, p->rect(), window);
    return visible & window->rect();
}

// True when the widget lies under a sibling (of it or of one of its parents) that is drawn
// later and covers it whole: a page stacked over another, such as a panel over the start
// picture. The user does not see it, so it has nothing to read.
bool UnderAnotherPage(QWidget* w, QWidget* window) {
    for (QWidget* a = w; a && a != window; a = a->parentWidget()) {
        QWidget* parent = a->parentWidget();
        if (!parent) break;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(a) + 1; i < siblings.size(); ++i) {
            auto* s = qobject_cast<QWidget*>(siblings[i]);
            if (s && !s->isWindow() && s->isVisibleTo(window) && s->geometry().contains(a->geometry()))
                return true;
        }
    }
    return false;
}

double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

}  // namespace

QStringList LayoutProblems(QWidget* window) {
    QStringList problems;
    QHash<QWidget*, Caption> captions;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    QList<QWidget*> shown;
    for (QWidget* w : widgets) {
        if (!Shown(w, window) || UnderAnotherPage(w, window)) continue;
        shown << w;
        // A combo box's own line edit is measured with the combo.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        Caption c;
        if (!CaptionOf(w, window, c)) continue;
        captions.insert(w, c);
        if (c.needed.width() > c.available.width() + 1 || c.needed.height() > c.available.height() + 2)
            problems << QStringLiteral("%1: \"%2\" needs %3x%4 px, has %5x%6")
                            .arg(Name(w), c.text)
                            .arg(c.needed.width()).arg(c.needed.height())
                            .arg(c.available.width()).arg(c.available.height());
        const QRect visible = VisiblePart(w, window);
        const QRect cut = c.rect.adjusted(1, 1, -1, -1);
        if (!cut.isEmpty() && !visible.contains(cut))
            problems << QStringLiteral("%1: \"%2\" is cut off by its parent").arg(Name(w), c.text);
    }
    for (auto it = captions.constBegin(); it != captions.constEnd(); ++it) {
        const Caption& c = it.value();
        // The glyphs where they are known (the widget clips what lies outside it); else the
        // line box less a pixel all round.
        const QRect text = c.ink.isEmpty() ? c.rect.adjusted(1, 1, -1, -1) : c.ink & VisiblePart(c.owner, window);
        if (text.isEmpty()) continue;
        // Glyphs that touch a control read as part of it, and at a fractional scale factor
        // the shared pixel row ends up on one or the other: a control keeps a pixel clear.
        const QRect clearance = c.ink.isEmpty() ? text : text.adjusted(-1, -1, 1, 1);
        for (QWidget* other : shown) {
            if (other == c.owner || other->isAncestorOf(c.owner) || c.owner->isAncestorOf(other)) continue;
            const QRect painted = PaintedRect(other, window, captions) & VisiblePart(other, window);
            if (painted.isEmpty()) continue;
            if (painted.intersects(text) && PaintedAbove(other, c.owner))
                problems << QStringLiteral("%1 covers \"%2\" of %3").arg(Name(other), c.text, Name(c.owner));
            else if (painted.intersects(clearance) && Operated(other) && !Operated(c.owner))
                problems << QStringLiteral("\"%1\" of %2 touches or lies over %3").arg(c.text, Name(c.owner), Name(other));
        }
    }
    return problems;
}

double ContrastRatio(QRgb a, QRgb b) {
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

double TextContrast(const QImage& image, const QRect& rect) {
    const QRect r = rect & image.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.size() < 2) return 0.0;
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, ContrastRatio(it.key(), background));
    return best;
}

QStringList ContrastProblems(QWidget* window, double minimum) {
    QStringList problems;
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.devicePixelRatio();
    auto check = [&](QWidget* w, const QRect& windowRect, const QString& text) {
        const QRect r(QPoint(qRound(windowRect.x() * scale), qRound(windowRect.y() * scale)),
                      QSize(qRound(windowRect.width() * scale), qRound(windowRect.height() * scale)));
        const double contrast = TextContrast(image, r);
        if (contrast > 0.0 && contrast < minimum)
            problems << QStringLiteral("%1: \"%2\" contrast %3:1").arg(Name(w), text).arg(contrast, 0, 'f', 2);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!Shown(w, window) || !w->isEnabled() || UnderAnotherPage(w, window)) continue;
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        Caption c;
        // A list's text is measured where it is drawn, by its line edit.
        if (!qobject_cast<QComboBox*>(w) && CaptionOf(w, window, c))
            check(w, c.rect & VisiblePart(w, window), c.text);
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->text().isEmpty())
            check(w, InWindow(edit, edit->rect().adjusted(3, 3, -3, -3), window) & VisiblePart(w, window), edit->text());
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QModelIndex index = model->index(row, 0, root);
                if (view->selectionModel() && view->selectionModel()->isSelected(index)) continue;
                QRect r = view->visualRect(index);
                if (r.isEmpty()) continue;
                // The name only: the icon before it is a picture, not text.
                const int iconWidth = view->iconSize().width() > 0 ? view->iconSize().width() : 16;
                const int icon = model->data(index, Qt::DecorationRole).isValid() ? iconWidth + 8 : 0;
                r.adjust(icon, 1, -1, -1);
                const QRect inWindow = InWindow(view->viewport(), r, window) & VisiblePart(view->viewport(), window);
                check(view, inWindow, model->data(index).toString());
            }
        }
    }
    return problems;
}
