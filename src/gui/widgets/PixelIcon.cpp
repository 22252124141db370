#include "widgets/PixelIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace vqm::gui {

namespace {

class PixelIconEngine : public QIconEngine {
public:
    explicit PixelIconEngine(const QPixmap& picture) : picture_(picture) {}

    // size is in screen pixels here: QIcon asks for the logical size times the ratio.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (picture_.isNull() || size.isEmpty()) return {};
        QPixmap out = picture_.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            out = QApplication::style()->generatedIconPixmap(mode, out, &option);
        }
        return out;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), pm);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return picture_.size().scaled(size, Qt::KeepAspectRatio);
    }

    QIconEngine* clone() const override { return new PixelIconEngine(picture_); }
    QString key() const override { return QStringLiteral("PixelIconEngine"); }

private:
    QPixmap picture_;
};

}  // namespace

QIcon PixelIcon(const QPixmap& picture) { return QIcon(new PixelIconEngine(picture)); }

}  // namespace vqm::gui
