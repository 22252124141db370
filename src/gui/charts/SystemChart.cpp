/*
 * Turns a set of traces into a hand-painted chart with a grid, labels and a legend. SetCurves
 * takes in the scale and traces, FindRange then settles minY_ and maxY_, and Rebuild converts the
 * samples into pixel polylines for paintEvent to stroke. That order matters, because ToPixel
 * divides by the vertical span that FindRange leaves behind. A resize repeats Rebuild alone, as
 * the range does not depend on the widget's size. traces_ and lines_ run parallel: the same index
 * means the same curve in both.
 */
#include "charts/SystemChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vqm::gui {

namespace {

constexpr int kLeft = 56, kRight = 14, kTop = 10, kBottom = 30;
// The colours of the Parametric EQ window's chart, so the two read alike.
const QColor kBackground(0x10, 0x18, 0x40);
const QColor kGrid(0x34, 0x44, 0x80);
const QColor kText(0xd0, 0xd8, 0xff);

QString FrequencyLabel(double f) {
    return f >= 1000.0 ? QString::number(f / 1000.0) + "k" : QString::number(f);
}

// A step of 1, 2 or 5 times a power of ten giving about `lines` grid lines over `range`.
double NiceStep(double range, int lines) {
    // An empty, negative or NaN range has no usable logarithm, so it gets a step of 1. Otherwise
    // the step is rounded up: a range of 30 over 8 lines gives 3.75, which becomes 5.
    if (!(range > 0.0)) return 1.0;
    const double raw = range / lines;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

QString Number(double v, double step) {
    // Keeps just enough decimals to tell neighbouring grid lines apart: a step of 0.5 needs one,
    // 0.05 needs two, and six is the limit.
    const int decimals =
        step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    return QString::number(v, 'f', decimals);
}

}  // namespace

SystemChart::SystemChart(QWidget* parent) : QWidget(parent) {
    setObjectName("SystemChart");
    setMinimumSize(520, 280);
    // Qt then skips erasing the background, which holds only as long as paintEvent fills the whole
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A picture, not a control: Tab passes it by, as it passes the EQ panel's graph.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("System response chart"));
}

QRectF SystemChart::Plot() const {
    // The 10 pixel floor keeps the plot's size positive however small the widget becomes.
    return QRectF(kLeft, kTop, std::max(10, width() - kLeft - kRight),
                  std::max(10, height() - kTop - kBottom));
}

QPointF SystemChart::ToPixel(double x, double y) const {
    const QRectF r = Plot();
    double t = 0.0;
    // Equal ratios take equal widths: from 10 to 24000 Hz, 1000 Hz lies at log(100) / log(2400),
    // about 0.59 of the width.
    if (scale_.axis == Axis::LogFrequency)
        t = std::log(x / scale_.minX) / std::log(scale_.maxX / scale_.minX);
    else
        t = (x - scale_.minX) / (scale_.maxX - scale_.minX);
    const double span = maxY_ - minY_;
    // Values off the scale stop 5% beyond it, so a line still visibly leaves the plot without
    // reaching extreme pixel coordinates. The clip in paintEvent hides the excess.
    const double clamped = std::clamp(y, minY_ - 0.05 * span, maxY_ + 0.05 * span);
    return {r.left() + r.width() * t, r.top() + r.height() * (maxY_ - clamped) / span};
}

void SystemChart::SetCurves(const Scale& scale, std::vector<Trace> traces) {
    scale_ = scale;
    // The logarithmic axis divides by minX and takes logarithms, so a zero or negative start is
    // raised to a small positive one.
    if (scale_.axis == Axis::LogFrequency) scale_.minX = std::max(scale_.minX, 1e-3);
    if (!(scale_.maxX > scale_.minX)) scale_.maxX = scale_.minX * 2.0;
    traces_ = std::move(traces);
    FindRange();
    Rebuild();
    QString description;
    for (const Trace& t : traces_) description += (description.isEmpty() ? "" : "; ") + t.label;
    setAccessibleDescription(description);
    update();
}

void SystemChart::FindRange() {
    if (scale_.fixed) {
        minY_ = scale_.minY;
        maxY_ = scale_.maxY;
    } else {
        // The limits start inverted, so the first usable sample replaces both. If lo is still
        // infinite after the loop, no sample counted and the scale's own minY and maxY stand in.
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (const Trace& t : traces_) {
            for (std::size_t i = 0; i < t.x.size() && i < t.y.size(); ++i) {
                // Samples outside the horizontal range are not drawn, so they must not stretch the
                // vertical scale either.
                if (!std::isfinite(t.y[i]) || t.x[i] < scale_.minX || t.x[i] > scale_.maxX)
                    continue;
                lo = std::min(lo, t.y[i]);
                hi = std::max(hi, t.y[i]);
            }
        }
        if (!std::isfinite(lo)) {
            lo = scale_.minY;
            hi = scale_.maxY;
        }
        if (scale_.span > 0.0) {
            // Levels: the top on a whole step above the highest, the span below it.
            const double step = NiceStep(scale_.span, 8);
            // With a span of 60 the step is 10: a highest value of 3.2 puts the top at 20 and the
            // bottom no lower than -40. The tiny addition moves a peak lying exactly on a step up
            // to the next one.
            hi = std::ceil((hi + 1e-9) / step) * step + step;
            lo = std::max(lo - step, hi - scale_.span);
        }
        // A flat curve would leave no height to divide by. At a constant 50 the padding is 5,
        // giving 45 to 55, and the rounding below widens that to 44 to 56 in steps of 2.
        if (hi - lo < 1e-9 * std::max(1.0, std::abs(hi))) {
            const double pad = std::max(1.0, std::abs(hi)) * 0.1;
            lo -= pad;
            hi += pad;
        }
        const double step = NiceStep(hi - lo, 8);
        minY_ = std::floor(lo / step) * step;
        maxY_ = std::ceil(hi / step) * step;
        if (maxY_ <= minY_) maxY_ = minY_ + step;
    }
    // This also covers a fixed range from the caller whose top is not above its bottom.
    if (!(maxY_ > minY_)) maxY_ = minY_ + 1.0;
}

double SystemChart::GridStep() const { return NiceStep(maxY_ - minY_, 8); }

void SystemChart::resizeEvent(QResizeEvent* event) {
    // lines_ holds pixel positions, which go stale when the plot changes size.
    Rebuild();
    QWidget::resizeEvent(event);
}

void SystemChart::Rebuild() {
    lines_.clear();
    const QRectF r = Plot();
    const int columns = std::max(1, static_cast<int>(r.width()));
    for (const Trace& t : traces_) {
        std::vector<QPolygonF> parts(1);
        const std::size_t n = std::min(t.x.size(), t.y.size());
        // Long curves (an impulse at 192 kHz) keep the lowest and highest point of each
        // pixel column, so peaks stay where a plain thinning would step over them.
        const bool thin = n > static_cast<std::size_t>(4 * columns);
        // At the minimum width the plot has 450 columns, so a curve is thinned above 1800 samples.
        // A column of -1 means that no column is waiting to be written.
        int column = -1;
        double low = 0.0, high = 0.0, lowX = 0.0, highX = 0.0;
        // Writes the waiting column's two extremes in order of x, so the line never runs
        // backwards. A column with a single sample yields the same point twice.
        auto flush = [&] {
            if (column < 0) return;
            parts.back() << ToPixel(lowX < highX ? lowX : highX, lowX < highX ? low : high)
                         << ToPixel(lowX < highX ? highX : lowX, lowX < highX ? high : low);
            column = -1;
        };
        // NaN marks that there is no neighbour to compare with, so the first sample, or one
        // following a gap, is not mistaken for a wrap.
        double previous = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t i = 0; i < n; ++i) {
            const double x = t.x[i];
            const double y = t.y[i];
            const bool inside = x >= scale_.minX && x <= scale_.maxX;
            // With a wrap period of 360, going from 179 to -179 is a jump of 358, more than 180,
            // and breaks the line; going from 10 to 100 does not.
            const bool broken = !std::isfinite(y) || !inside ||
                                (t.wrapPeriod > 0.0 && std::isfinite(previous) &&
                                 std::abs(y - previous) > t.wrapPeriod / 2.0);
            previous = inside ? y : std::numeric_limits<double>::quiet_NaN();
            if (broken) {
                // The waiting column belongs to the part before the break, so it is written before
                // a new part opens. A wrapped sample then starts the new part, while a non-finite
                // or outside one is dropped.
                flush();
                // A run of unusable samples opens one new part at most, not one for each sample.
                if (!parts.back().isEmpty()) parts.emplace_back();
                if (!std::isfinite(y) || !inside) continue;
            }
            if (!thin) {
                parts.back() << ToPixel(x, y);
                continue;
            }
            const int c = static_cast<int>(ToPixel(x, y).x());
            if (c != column) {
                flush();
                column = c;
                low = high = y;
                lowX = highX = x;
            } else {
                if (y < low) {
                    low = y;
                    lowX = x;
                }
                if (y > high) {
                    high = y;
                    highX = x;
                }
            }
        }
        // The last column has no successor to trigger its writing.
        flush();
        if (parts.back().isEmpty()) parts.pop_back();
        // Pushed even when no part is left, so that lines_ keeps the same indices as traces_.
        lines_.push_back(std::move(parts));
    }
}

void SystemChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const QRectF r = Plot();
    p.setFont(QFont(font().family(), 8));
    if (scale_.axis == Axis::LogFrequency) {
        // Starts at the power of ten at or below minX: from 20 Hz that is 10, whose own line is
        // skipped as outside. The small factor on maxX absorbs rounding from the repeated
        // multiplication.
        for (double decade = std::pow(10.0, std::floor(std::log10(scale_.minX)));
             decade <= scale_.maxX * 1.0001; decade *= 10.0) {
            for (int m = 1; m < 10; ++m) {
                const double f = decade * m;
                if (f < scale_.minX || f > scale_.maxX) continue;
                const double x = ToPixel(f, minY_).x();
                p.setPen(m == 1 ? kGrid.lighter(140) : kGrid);
                p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
                if (m == 1 || m == 2 || m == 5) {
                    p.setPen(kText);
                    p.drawText(QRectF(x - 20, r.bottom() + 2, 40, 14), Qt::AlignHCenter,
                               FrequencyLabel(f));
                }
            }
        }
    } else {
        const double step = NiceStep((scale_.maxX - scale_.minX) * 1000.0, 10) / 1000.0;
        for (double t = std::ceil(scale_.minX / step) * step; t <= scale_.maxX + step * 1e-6;
             t += step) {
            const double x = ToPixel(t, minY_).x();
            p.setPen(std::abs(t) < step * 1e-6 ? kGrid.lighter(170) : kGrid);
            p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            p.setPen(kText);
            p.drawText(QRectF(x - 24, r.bottom() + 2, 48, 14), Qt::AlignHCenter,
                       Number(t * 1000.0, step * 1000.0));
        }
    }
    const double step = GridStep();
    // The small tolerances keep the first and last lines when rounding puts them a hair outside
    // the range.
    for (double v = std::ceil(minY_ / step - 1e-9) * step; v <= maxY_ + step * 1e-6; v += step) {
        const double y = ToPixel(scale_.minX, v).y();
        p.setPen(std::abs(v) < step * 1e-6 ? kGrid.lighter(170) : kGrid);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        p.setPen(kText);
        // Repeated addition can leave a tiny remainder where zero belongs, so zero is printed
        // explicitly and cannot come out as "-0".
        p.drawText(QRectF(0, y - 7, kLeft - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                   Number(std::abs(v) < step * 1e-6 ? 0.0 : v, step));
    }
    const QString xUnit =
        scale_.axis == Axis::LogFrequency ? QStringLiteral("Hz") : QStringLiteral("ms");
    p.drawText(QRectF(r.left(), r.bottom() + 15, r.width(), 14), Qt::AlignRight,
               QStringLiteral("%1    %2%3")
                   .arg(xUnit, scale_.unit,
                        scale_.caption.isEmpty() ? QString() : "    " + scale_.caption));

    // The extra pixel on each side keeps a curve running along the border from being shaved off.
    p.setClipRect(r.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t i = 0; i < traces_.size() && i < lines_.size(); ++i) {
        p.setPen(QPen(traces_[i].colour, traces_[i].width,
                      traces_[i].dashed ? Qt::DashLine : Qt::SolidLine));
        // Stroked in short runs: the rasteriser keeps the active edges of one polyline in a
        // sorted list, and a thinned impulse (a tall stroke per pixel column) made that
        // list long enough to take half the time of a change at 192 kHz.
        // A dashed trace keeps one stroke so its dashes run on.
        const int kRun = traces_[i].dashed ? std::numeric_limits<int>::max() - 1 : 64;
        for (const QPolygonF& part : lines_[i]) {
            // Each run draws one point more than it advances, so neighbours share an end and leave
            // no gap: points 0 to 64, then 64 to 128. The dashed limit is one below the largest
            // int so that adding 1 cannot overflow.
            for (int first = 0; first + 1 < part.size(); first += kRun)
                p.drawPolyline(part.constData() + first,
                               std::min(kRun + 1, static_cast<int>(part.size()) - first));
        }
    }
    // The legend, top right inside the plot, on a shade so it reads over the curves.
    const QFontMetrics metrics(p.font());
    int widest = 0;
    for (const Trace& t : traces_) widest = std::max(widest, metrics.horizontalAdvance(t.label));
    if (!traces_.empty()) {
        // The width is 32 pixels for the line sample and its gaps, the widest label, and 6 pixels
        // of margin; the box ends 6 pixels short of the plot's right edge.
        const QRectF box(r.right() - widest - 44, r.top() + 4, widest + 38,
                         14.0 * traces_.size() + 6);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(box, QColor(0x10, 0x18, 0x40, 210));
        p.setRenderHint(QPainter::Antialiasing, true);
        for (std::size_t i = 0; i < traces_.size(); ++i) {
            const double y = box.top() + 10 + 14.0 * static_cast<double>(i);
            p.setPen(
                QPen(traces_[i].colour, 2.0, traces_[i].dashed ? Qt::DashLine : Qt::SolidLine));
            p.drawLine(QPointF(box.left() + 6, y), QPointF(box.left() + 26, y));
            p.setPen(kText);
            p.drawText(QPointF(box.left() + 32, y + 4), traces_[i].label);
        }
    }
}

}  // namespace vqm::gui
