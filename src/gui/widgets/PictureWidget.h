#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;
class QPixmap;

// Shows a picture file (SVG, BMP, JPEG or PNG) scaled to the widget. A missing or
// unreadable file shows a plain panel with the fallback text instead of nothing.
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
    QString fallback_;
};
