#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;
class QPixmap;

namespace vqm::gui {

// Shows a picture file (SVG, BMP, JPEG or PNG) scaled to the widget. A missing or
// unreadable file shows a plain panel with the fallback text instead of nothing. SVG is
// drawn at the screen's own resolution; for a raster picture, a file of twice the size
// beside it named with "@2x" (Picture@2x.jpg) is used where a logical pixel covers more
// than one screen pixel, read only when first needed.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    explicit PictureWidget(QWidget* parent = nullptr);
    ~PictureWidget() override;

    bool load(const QString& fileName);
    void setFallbackText(const QString& text) { fallback_ = text; update(); }
    bool hasPicture() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QSvgRenderer* svg_ = nullptr;
    QPixmap* pixmap_ = nullptr;
    QString largeFile_;             // the @2x picture, not read yet
    QPixmap* large_ = nullptr;
    QString fallback_;
};

}  // namespace vqm::gui
