#include "widgets/TrackBarBand.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>

namespace vqm::gui {

namespace {

constexpr int kMinBandPixels = 3;

// The style option QSlider would draw itself with (its own builder is protected).
QStyleOptionSlider SliderOption(const QSlider& slider) {
    QStyleOptionSlider opt;
    opt.initFrom(&slider);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = slider.orientation();
    opt.maximum = slider.maximum();
    opt.minimum = slider.minimum();
    opt.tickPosition = slider.tickPosition();
    opt.tickInterval = slider.tickInterval();
    opt.upsideDown = slider.orientation() == Qt::Horizontal
                         ? (slider.invertedAppearance() != (opt.direction == Qt::RightToLeft))
                         : !slider.invertedAppearance();
    opt.sliderPosition = slider.sliderPosition();
    opt.sliderValue = slider.value();
    opt.singleStep = slider.singleStep();
    opt.pageStep = slider.pageStep();
    return opt;
}

}  // namespace

TrackBarBand::TrackBarBand(QSlider* trackBar, int first, int last, const QColor& colour)
    : QObject(trackBar), first_(first), last_(last), colour_(colour) {
    setObjectName(trackBar->objectName() + "Band");
    trackBar->installEventFilter(this);
}

bool TrackBarBand::eventFilter(QObject* watched, QEvent* event) {
    auto* trackBar = qobject_cast<QSlider*>(watched);
    if (!trackBar || event->type() != QEvent::Paint) return QObject::eventFilter(watched, event);
    // Let the track bar paint itself first, then lay the band over it.
    static_cast<QObject*>(trackBar)->event(event);
    Paint(*trackBar);
    return true;
}

void TrackBarBand::Paint(QSlider& trackBar) const {
    const QStyleOptionSlider opt = SliderOption(trackBar);
    QStyle* style = trackBar.style();
    const QRect groove =
        style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, &trackBar);
    const QRect handle =
        style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &trackBar);
    const bool vertical = trackBar.orientation() == Qt::Vertical;
    const int handleLength = vertical ? handle.height() : handle.width();
    const int span = (vertical ? groove.height() : groove.width()) - handleLength;
    const int start = vertical ? groove.top() : groove.left();
    // Where the centre of the handle stands for a position.
    auto centre = [&](int position) {
        return start + handleLength / 2 +
               QStyle::sliderPositionFromValue(opt.minimum, opt.maximum, position, span,
                                               opt.upsideDown);
    };
    int from = centre(first_);
    int to = centre(last_);
    if (from > to) std::swap(from, to);
    if (to - from < kMinBandPixels) {
        const int middle = (from + to) / 2;
        from = middle - kMinBandPixels / 2;
        to = from + kMinBandPixels;
    }
    const QRect band = vertical ? QRect(0, from, trackBar.width(), to - from)
                                : QRect(from, 0, to - from, trackBar.height());
    QPainter painter(&trackBar);
    painter.setClipRegion(QRegion(trackBar.rect()) - QRegion(handle));
    painter.fillRect(band, colour_);
}

}  // namespace vqm::gui
