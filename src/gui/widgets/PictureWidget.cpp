#include "widgets/PictureWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace vqm::gui {

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted (the navy ground first), so whatever lies beneath, such as
    // the block diagram under the start picture, is never drawn while covered.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureWidget::~PictureWidget() {
    delete pixmap_;
    delete large_;
}

bool PictureWidget::load(const QString& fileName) {
    delete svg_;
    svg_ = nullptr;
    delete pixmap_;
    pixmap_ = nullptr;
    delete large_;
    large_ = nullptr;
    largeFile_.clear();
    // Only a regular file is read: opening a named pipe would wait for a writer forever.
    if (!QFileInfo(fileName).isFile()) {
        update();
        return false;
    }
    if (fileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto* renderer = new QSvgRenderer(fileName, this);
        if (renderer->isValid()) {
            svg_ = renderer;
        } else {
            delete renderer;
        }
    } else {
        auto* pm = new QPixmap(fileName);
        if (!pm->isNull()) {
            pixmap_ = pm;
            const QFileInfo info(fileName);
            const QString large = info.dir().filePath(info.completeBaseName() + QStringLiteral("@2x.") + info.suffix());
            if (QFileInfo(large).isFile()) largeFile_ = large;
        } else {
            delete pm;
        }
    }
    update();
    return hasPicture();
}

bool PictureWidget::hasPicture() const { return svg_ != nullptr || pixmap_ != nullptr; }

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x00, 0x00, 0x80));
    if (svg_) {
        svg_->render(&p, rect());
    } else if (pixmap_) {
        if (!largeFile_.isEmpty() && p.device()->devicePixelRatioF() > 1.0) {
            large_ = new QPixmap(largeFile_);
            largeFile_.clear();
            if (large_->isNull() || large_->size() != 2 * pixmap_->size()) {
                delete large_;
                large_ = nullptr;
            }
        }
        const bool useLarge = large_ && p.device()->devicePixelRatioF() > 1.0;
        // Between 1 and 2 screen pixels a logical one, the large picture is reduced.
        p.setRenderHint(QPainter::SmoothPixmapTransform, useLarge);
        p.drawPixmap(rect(), useLarge ? *large_ : *pixmap_);
    } else {
        p.setPen(QColor(0x9f, 0xc8, 0xff));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawText(rect(), Qt::AlignCenter, fallback_);
    }
}

void PictureWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked();
    event->accept();
}

}  // namespace vqm::gui
