/*
 * Turns filter coefficients and traces into polylines in pixels when they change, so that a
 * repaint evaluates no filter. SetDesign, SetOverlay and SetTraces store their data and rebuild
 * lines; a new rate or widget size rebuilds all of them, because ToPixel depends on both.
 * paintEvent copies a kept image of the steady parts and draws the rest over it. Mouse, wheel and
 * keys never write to handles_: they emit signals, and a handle moves only when SetDesign brings
 * new ones. Signals and selected_ carry a handle's row, while Tab and accessibility use its index
 * in handles_.
 */
#include "charts/PeqChart.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "charts/PeqChartAccessible.h"
#include "coeff/ResponseEngine.h"

namespace vqm::gui {

namespace {

constexpr int kLeft = 44, kRight = 12, kTop = 10, kBottom = 26;
constexpr double kHandleRadius = 6.0;
const QColor kBackground(0x10, 0x18, 0x40);
const QColor kGrid(0x34, 0x44, 0x80);
const QColor kText(0xd0, 0xd8, 0xff);
const QColor kCascade(0xff, 0x40, 0x40);
// Steps of the arrow keys: frequency in octaves, level in dB; with Shift the fine ones.
constexpr double kOctaveStep = 1.0 / 12.0;
// AccessiblePeqHandle::setCurrentValue stops within 1/192 octave, half of this step; a coarser
// step here could make it swing around its target.
constexpr double kFineOctaveStep = 1.0 / 96.0;
constexpr double kDbStep = 0.5;
constexpr double kFineDbStep = 0.1;
// wheelEvent writes the same 1.1 as a literal, so both have to change together.
constexpr double kQFactor = 1.1;  // as one notch of the wheel

bool SameSections(const std::vector<vqm::BiquadCoefficients>& a,
                  const std::vector<vqm::BiquadCoefficients>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].b0 != b[i].b0 || a[i].b1 != b[i].b1 || a[i].b2 != b[i].b2 || a[i].a1 != b[i].a1 ||
            a[i].a2 != b[i].a2)
            return false;
    }
    return true;
}

// The colour and the dashes are part of the kept image, so a change in either counts as a
// different trace even though the line's points stay the same.
bool SameTrace(const PeqChart::Trace& a, const PeqChart::Trace& b) {
    return a.colour == b.colour && a.dashed == b.dashed && a.hz == b.hz && a.db == b.db;
}

}  // namespace

PeqChart::PeqChart(QWidget* parent) : QWidget(parent) {
    setObjectName("PeqChart");
    setMinimumSize(480, 260);
    setMouseTracking(false);
    // Qt does not clear the background with this set, so each paint has to cover the whole widget.
    // The image from PaintUnder does, as it fills rect().
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Response chart"));
    InstallPeqChartAccessibility();
}

// At least 10 by 10 pixels, so FrequencyAt and DbAt never divide by zero. At the minimum size of
// 480 by 260 the plot is 424 by 224.
QRectF PeqChart::Plot() const {
    return QRectF(kLeft, kTop, std::max(10, width() - kLeft - kRight),
                  std::max(10, height() - kTop - kBottom));
}

// x is linear in log f, so f must be above zero: with maxHz_ 24000, 10 Hz is the left edge and
// about 490 Hz the middle. In a plot 224 high, 0 dB lies 224 * 18 / 48 = 84 pixels below the top.
// Levels are held 2 dB beyond the scale, so a deep notch leaves the plot instead of running along
// its edge.
QPointF PeqChart::ToPixel(double f, double db) const {
    const QRectF r = Plot();
    const double x = r.left() + r.width() * std::log(f / kMinHz) / std::log(maxHz_ / kMinHz);
    const double clamped = std::clamp(db, kMinDb - 2.0, kMaxDb + 2.0);
    const double y = r.top() + r.height() * (kMaxDb - clamped) / (kMaxDb - kMinDb);
    return {x, y};
}

// Inverse of ToPixel's x. A position beside the plot gives kMinHz or maxHz_, so a drag past the
// edge stays on the axis.
double PeqChart::FrequencyAt(double x) const {
    const QRectF r = Plot();
    const double t = std::clamp((x - r.left()) / r.width(), 0.0, 1.0);
    return kMinHz * std::exp(t * std::log(maxHz_ / kMinHz));
}

double PeqChart::DbAt(double y) const {
    const QRectF r = Plot();
    const double t = std::clamp((y - r.top()) / r.height(), 0.0, 1.0);
    return kMaxDb - t * (kMaxDb - kMinDb);
}

void PeqChart::SetDesign(double fs, const std::vector<vqm::BiquadCoefficients>& cascade,
                         const std::vector<Curve>& filters, const std::vector<Handle>& handles) {
    // Compared before fs_ is overwritten: the rate sets maxHz_, and with it the x of every point,
    // those of the overlay and the traces included.
    const bool sameAxis = fs == fs_;
    fs_ = fs;
    // Keeps the logarithm of maxHz_ / kMinHz positive; a rate of 0 gives an axis from 10 to 20 Hz.
    maxHz_ = std::max(kMinHz * 2.0, fs / 2.0);
    cascade_ = cascade;
    handles_ = handles;
    // Every whole hertz up to fs/2, as the EQ panel's graph computes it; an edit evaluates
    // only the sections that changed.
    powers_.Update(cascade_, fs_);
    if (!sameAxis) {
        filters_ = filters;
        Rebuild();
    } else {
        RebuildCascade();
        // A filter whose sections are the ones drawn before keeps its line.
        std::vector<QPolygonF> lines;
        lines.reserve(filters.size());
        for (std::size_t i = 0; i < filters.size(); ++i) {
            if (i < filters_.size() && i < filterLines_.size() &&
                SameSections(filters[i].sections, filters_[i].sections)) {
                lines.push_back(std::move(filterLines_[i]));
            } else {
                lines.push_back(LogCurve(filters[i].sections));
            }
        }
        filterLines_ = std::move(lines);
        // Only now, since the loop compares with the old filters. Colours are read from filters_
        // while painting, so a filter that changes only its colour keeps its line.
        filters_ = filters;
    }
    update();
    NotifyAccessibility();
}

void PeqChart::SetOverlay(const std::vector<Curve>& channels) {
    overlay_ = channels;
    overlayLines_.clear();
    for (const Curve& c : overlay_) overlayLines_.push_back(LogCurve(c.sections));
    InvalidateUnder();
    update();
}

void PeqChart::SetTraces(std::vector<Trace> traces) {
    // Traces drawn as before keep their lines, and the image under the design keeps them.
    // Labels only go into the legend, which is painted anew every time.
    std::size_t same = 0;
    // Counts the leading traces that did not change. If the third of three changes, same is 2: two
    // lines stay, and an image that held all three is dropped. The next paint puts two into the
    // image and draws the third live, so further changes to it leave the image alone.
    while (same < traces.size() && same < traces_.size() && same < traceLines_.size() &&
           SameTrace(traces[same], traces_[same]))
        ++same;
    traces_ = std::move(traces);
    traceLines_.resize(same);
    RebuildTraces(same);  // the design's lines stay as they are
    steadyTraces_ = same;
    // An image with no more than same traces holds none of the changed ones. If it holds fewer,
    // paintEvent sees the different count and paints it again.
    if (same < underTraces_) InvalidateUnder();
    update();
}

void PeqChart::RebuildTraces(std::size_t from) {
    const QRectF r = Plot();
    traceLines_.resize(std::min(from, traceLines_.size()));
    for (std::size_t i = traceLines_.size(); i < traces_.size(); ++i) {
        const Trace& t = traces_[i];
        traceLines_.push_back(WideLine(
            vqm::DecimateLogSeries(t.hz, t.db, kMinHz, maxHz_, static_cast<int>(r.width())), maxHz_));
    }
}

void PeqChart::SetSelectedRow(int row) {
    selected_ = row;
    update();
    NotifyAccessibility();
}

QPolygonF PeqChart::LogCurve(const std::vector<vqm::BiquadCoefficients>& sections) const {
    // One point per pixel column is all the screen shows of a smooth single curve.
    const QRectF r = Plot();
    // Both edges get a point, so 424 columns make 425 frequencies. The last is computed just below
    // maxHz_, at 23999.76 instead of 24000 Hz, but drawn at the edge: a filter with a zero at fs /
    // 2 has no finite level there.
    const int columns = static_cast<int>(r.width());
    std::vector<double> hz(static_cast<std::size_t>(std::max(columns, 0) + 1));
    for (std::size_t i = 0; i < hz.size(); ++i)
        hz[i] = std::min(FrequencyAt(r.left() + static_cast<double>(i)), maxHz_ * 0.99999);
    // The same engine as the cascade's line, the prediction and the fit.
    const std::vector<double> db = vqm::CascadeLevelsDb(sections, hz, fs_);
    QPolygonF line;
    if (db.size() != hz.size()) return line;  // no rate yet
    line.reserve(static_cast<int>(db.size()));
    for (std::size_t i = 0; i < db.size(); ++i)
        if (std::isfinite(db[i])) line << ToPixel(FrequencyAt(r.left() + static_cast<double>(i)), db[i]);
    return line;
}

QPolygonF PeqChart::WideLine(const std::vector<vqm::ChartPoint>& points, double maxHz) const {
    std::vector<vqm::ChartPoint> pixels;
    pixels.reserve(points.size());
    for (const vqm::ChartPoint& p : points) {
        if (p.x < kMinHz || p.x > maxHz) continue;
        const QPointF at = ToPixel(p.x, p.y);
        pixels.push_back({at.x(), at.y()});
    }
    // The wide pens cost per point: points that lie on the line within a fraction of the
    // rasteriser's 1/64 pixel (at twice the pixel density too) are not drawn.
    QPolygonF line;
    const std::vector<vqm::ChartPoint> kept = vqm::DropPointsOnTheLine(pixels, 1.0 / 128.0);
    line.reserve(static_cast<int>(kept.size()));
    for (const vqm::ChartPoint& p : kept) line << QPointF(p.x, p.y);
    return line;
}

// powers_.Update has to run first. The powers are per whole hertz and do not depend on the width,
// so a resize only thins them again.
void PeqChart::RebuildCascade() {
    const QRectF r = Plot();
    cascadeLine_ = WideLine(vqm::DecimateLogPowerSeries(powers_.Numerator(), powers_.Denominator(), kMinHz,
                                                        maxHz_, static_cast<int>(r.width())),
                            HUGE_VAL);
}

// steadyTraces_ may stay as it is: the traces are the same ones, and the dropped image will be
// painted with their new lines.
void PeqChart::Rebuild() {
    RebuildCascade();
    filterLines_.clear();
    for (const Curve& c : filters_) filterLines_.push_back(LogCurve(c.sections));
    overlayLines_.clear();
    for (const Curve& c : overlay_) overlayLines_.push_back(LogCurve(c.sections));
    traceLines_.clear();
    RebuildTraces(0);
    InvalidateUnder();
}

void PeqChart::resizeEvent(QResizeEvent* event) {
    Rebuild();
    QWidget::resizeEvent(event);
}

void PeqChart::changeEvent(QEvent* event) {
    // The labels under the design are drawn in the widget's font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) InvalidateUnder();
    QWidget::changeEvent(event);
}

// Whatever is drawn here must lead to a new image when it changes, through InvalidateUnder or one
// of paintEvent's checks, or the old picture stays on the screen.
void PeqChart::PaintUnder(QPainter& p, std::size_t traces) const {
    p.fillRect(rect(), kBackground);
    const QRectF r = Plot();
    p.setPen(kGrid);
    p.setFont(QFont(font().family(), 8));
    for (double decade = 10.0; decade <= maxHz_ * 1.0001; decade *= 10.0) {
        for (int m = 1; m < 10; ++m) {
            const double f = decade * m;
            if (f < kMinHz || f > maxHz_) continue;
            const double x = ToPixel(f, 0).x();
            p.setPen(m == 1 ? kGrid.lighter(140) : kGrid);
            p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            if (m == 1 || m == 2 || m == 5) {
                p.setPen(kText);
                const QString label = f >= 1000 ? QString::number(f / 1000) + "k" : QString::number(f);
                p.drawText(QRectF(x - 20, r.bottom() + 2, 40, 14), Qt::AlignHCenter, label);
            }
        }
    }
    // Steps of 6 from -30 to 18 are exact in a double, so the comparison with 0.0 finds the zero
    // line.
    for (double db = kMinDb; db <= kMaxDb; db += 6.0) {
        const double y = ToPixel(kMinHz, db).y();
        p.setPen(db == 0.0 ? kGrid.lighter(170) : kGrid);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        p.setPen(kText);
        p.drawText(QRectF(0, y - 7, kLeft - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(db));
    }
    p.drawText(QRectF(r.left(), r.bottom() + 12, r.width(), 14), Qt::AlignRight,
               QStringLiteral("Hz (fs %1 kHz)    dB").arg(fs_ / 1000.0));
    // Set after the labels, which lie outside the plot. The spare pixel on each side keeps a line
    // along the very edge from being cut.
    p.setClipRect(r.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t i = 0; i < overlayLines_.size(); ++i) {
        p.setPen(QPen(overlay_[i].colour, 1.4));
        p.drawPolyline(overlayLines_[i]);
        if (!overlayLines_[i].isEmpty()) {
            p.drawText(overlayLines_[i].last() + QPointF(-26, -4 - 10.0 * static_cast<double>(i % 2)),
                       overlay_[i].label);
        }
    }
    for (std::size_t i = 0; i < traces && i < traceLines_.size(); ++i) DrawTrace(p, i);
}

void PeqChart::DrawTrace(QPainter& p, std::size_t i) const {
    p.setPen(QPen(traces_[i].colour, 1.6, traces_[i].dashed ? Qt::DashLine : Qt::SolidLine));
    p.drawPolyline(traceLines_[i]);
}

void PeqChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // What lies under the design comes from the image kept since it last changed. The
    // traces the last SetTraces left as they were go into it; the others are drawn here.
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const std::size_t steady = std::min(steadyTraces_, traceLines_.size());
    // The ratio changes when the window moves to a screen of another density. Both sizes are
    // rounded in the same way, so a fractional ratio does not force a new image at every paint.
    if (under_.isNull() || under_.devicePixelRatio() != ratio || underTraces_ != steady ||
        under_.size() != size() * ratio) {
        // In device pixels: 480 by 260 at a ratio of 1.5 gives 720 by 390. The ratio is set before
        // the painter opens, so that PaintUnder can draw in widget coordinates.
        under_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        under_.setDevicePixelRatio(ratio);
        QPainter u(&under_);
        PaintUnder(u, steady);
        underTraces_ = steady;
    }
    p.drawImage(QPointF(0, 0), under_);
    const QRectF r = Plot();
    p.setFont(QFont(font().family(), 8));
    p.setClipRect(r.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t i = underTraces_; i < traceLines_.size(); ++i) DrawTrace(p, i);
    // The traces' legend, top left inside the plot.
    for (std::size_t i = 0; i < traces_.size(); ++i) {
        const QPointF at(r.left() + 8, r.top() + 6 + 14.0 * static_cast<double>(i));
        p.setPen(QPen(traces_[i].colour, 2.0, traces_[i].dashed ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(at + QPointF(0, 6), at + QPointF(18, 6));
        p.setPen(kText);
        p.drawText(QRectF(at.x() + 24, at.y(), 380, 13), Qt::AlignLeft | Qt::AlignVCenter, traces_[i].label);
    }
    for (std::size_t i = 0; i < filterLines_.size(); ++i) {
        QColor c = filters_[i].colour;
        c.setAlpha(150);
        p.setPen(QPen(c, 1.0, Qt::DashLine));
        p.drawPolyline(filterLines_[i]);
    }
    p.setPen(QPen(kCascade, 2.2));
    p.drawPolyline(cascadeLine_);
    for (const Handle& h : handles_) {
        const QPointF c = ToPixel(h.frequencyHz, h.gainDb);
        p.setPen(QPen(h.row == selected_ ? Qt::white : h.colour.darker(150), 2.0));
        p.setBrush(h.colour);
        p.drawEllipse(c, kHandleRadius, kHandleRadius);
        if (h.row == selected_ && hasFocus()) {
            // The keyboard's handle: a ring a little outside the selection.
            p.setPen(QPen(Qt::white, 1.0, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, kHandleRadius + 3.0, kHandleRadius + 3.0);
        }
        p.setPen(Qt::black);
        p.drawText(QRectF(c.x() - 6, c.y() - 7, 12, 14), Qt::AlignCenter, QString::number(h.row + 1));
    }
}

// Returns the row of the nearest handle within 10 pixels, 4 more than its radius, or -1. At equal
// distance the later one wins, which is also the one painted on top.
int PeqChart::HandleAt(const QPointF& pos) const {
    int best = -1;
    double bestDistance = kHandleRadius + 4.0;
    for (const Handle& h : handles_) {
        const QPointF d = ToPixel(h.frequencyHz, h.gainDb) - pos;
        const double distance = std::hypot(d.x(), d.y());
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = h.row;
        }
    }
    return best;
}

void PeqChart::mousePressEvent(QMouseEvent* event) {
    const int row = HandleAt(event->position());
    if (row < 0) return;
    // The row is remembered, not the index, because SetDesign may replace handles_ between two
    // moves.
    dragging_ = row;
    selected_ = row;
    emit handleSelected(row);
    update();
}

// Outside the plot the position is held to the ends of both axes. The level is sent whatever the
// handle's movesGain says.
void PeqChart::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ < 0) return;
    const QPointF pos = event->position();
    emit handleDragged(dragging_, FrequencyAt(pos.x()), DbAt(pos.y()));
}

void PeqChart::mouseReleaseEvent(QMouseEvent*) {
    if (dragging_ < 0) return;
    const int row = dragging_;
    // Cleared before the signal, so a move handled while a slot runs does not drag on. A click
    // without a move also ends here and emits dragFinished.
    dragging_ = -1;
    emit dragFinished(row);
}

void PeqChart::wheelEvent(QWheelEvent* event) {
    const int row = HandleAt(event->position());
    // A handle under the pointer comes before the selected one, but does not become selected. Only
    // the sign of the angle counts: one event is one factor, and a turn back undoes it.
    const int target = row >= 0 ? row : selected_;
    if (target < 0 || event->angleDelta().y() == 0) return;
    emit handleWheeled(target, event->angleDelta().y() > 0 ? 1.1 : 1.0 / 1.1);
    event->accept();
}

// With handles of rows 0, 2 and 5, row 2 gives 1. A selection whose filter is gone gives -1, which
// the callers treat as no selection.
int PeqChart::HandleIndexOfRow(int row) const {
    for (std::size_t i = 0; i < handles_.size(); ++i)
        if (handles_[i].row == row) return static_cast<int>(i);
    return -1;
}

void PeqChart::SelectHandle(int index) {
    if (index < 0 || index >= static_cast<int>(handles_.size())) return;
    selected_ = handles_[static_cast<std::size_t>(index)].row;
    emit handleSelected(selected_);
    update();
    NotifyAccessibility();
}

void PeqChart::focusInEvent(QFocusEvent* event) {
    // Without a usable selection, Shift+Tab enters at the last handle and any other way at the
    // first, so Tab can walk them all in either direction.
    if (HandleIndexOfRow(selected_) < 0 && !handles_.empty()) {
        SelectHandle(event->reason() == Qt::BacktabFocusReason ? static_cast<int>(handles_.size()) - 1 : 0);
    } else {
        update();
        NotifyAccessibility();
    }
    QWidget::focusInEvent(event);
}

void PeqChart::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// Tab goes from handle to handle before it leaves the chart.
bool PeqChart::focusNextPrevChild(bool next) {
    const int index = HandleIndexOfRow(selected_);
    const int to = index + (next ? 1 : -1);
    // With three handles, Tab from index 2 gives 3 and leaves the chart, as does Shift+Tab from
    // index 0. Without a selected handle the focus leaves at once.
    if (index >= 0 && to >= 0 && to < static_cast<int>(handles_.size())) {
        SelectHandle(to);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void PeqChart::keyPressEvent(QKeyEvent* event) {
    const int index = HandleIndexOfRow(selected_);
    if (index < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Handle& h = handles_[static_cast<std::size_t>(index)];
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    double f = h.frequencyHz;
    double db = h.gainDb;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            // A fixed ratio is a fixed distance on the log axis: from 1000 Hz, Right goes to about
            // 1059.5 Hz, with Shift to about 1007.2 Hz.
            f *= std::pow(2.0, (event->key() == Qt::Key_Right ? 1.0 : -1.0) * (fine ? kFineOctaveStep : kOctaveStep));
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!h.movesGain) {
                QWidget::keyPressEvent(event);
                return;
            }
            db += (event->key() == Qt::Key_Up ? 1.0 : -1.0) * (fine ? kFineDbStep : kDbStep);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            emit handleWheeled(h.row, event->key() == Qt::Key_Plus ? kQFactor : 1.0 / kQFactor);
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
    const int row = h.row;  // h may go: the design is set again while the signal runs
    // A short drag: moved, then let go.
    emit handleDragged(row, std::clamp(f, kMinHz, maxHz_), std::clamp(db, kMinDb, kMaxDb));
    emit dragFinished(row);
}

// The chart is one widget, so the focus event names the handle as a child, by index. SetDesign
// calls this too, so the reported frequency follows a handle while it is moved.
void PeqChart::NotifyAccessibility() {
    if (!QAccessible::isActive()) return;
    const int index = HandleIndexOfRow(selected_);
    if (index < 0) return;
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(this);
    if (QAccessibleInterface* handle = chart ? chart->child(index) : nullptr) {
        QAccessibleValueChangeEvent value(handle, handles_[static_cast<std::size_t>(index)].frequencyHz);
        QAccessible::updateAccessibility(&value);
    }
}

}  // namespace vqm::gui
