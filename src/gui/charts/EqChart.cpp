#include "charts/EqChart.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QLogValueAxis>
#include <QPointF>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "widgets/UpDown.h"

namespace vqm::gui {

namespace {

// The chart's look and its settings at start.
const QColor kBackground(0x00, 0x00, 0x50);
const QColor kPlotBackground(0x00, 0x00, 0x30);
const QColor kText(0xe8, 0xee, 0xfc);
const QColor kGrid(0x2c, 0x4a, 0x96);
constexpr double kStartMaxFrequency = 24000.0;
constexpr double kStartMinGain = -122.0;
constexpr double kStartMaxGain = 20.0;
constexpr int kMaxScaleMin = 0, kMaxScaleMax = 100, kMaxScaleStart = 20;
constexpr int kMinScaleMin = -130, kMinScaleMax = -1, kMinScaleStart = -120;

constexpr int kUpDownRowHeight = 26;

void StyleAxis(QAbstractAxis* axis, const QString& title) {
    axis->setTitleText(title);
    QFont f = axis->labelsFont();
    f.setPointSize(7);
    axis->setLabelsFont(f);
    axis->setTitleFont(f);
    axis->setLabelsColor(kText);
    axis->setTitleBrush(kText);
    axis->setGridLineColor(kGrid);
    axis->setLinePenColor(kText);
}

}  // namespace

EqChart::EqChart(QWidget* parent)
    : QWidget(parent),
      chart_(new QChart),
      series_(new QLineSeries),
      xAxis_(new QLogValueAxis),
      yAxis_(new QValueAxis) {
    setObjectName("EQChartPanel");

    chart_->setTitle("Magnitude Response");
    QFont titleFont = chart_->titleFont();
    titleFont.setPointSize(8);
    titleFont.setBold(true);
    chart_->setTitleFont(titleFont);
    chart_->setTitleBrush(kText);
    chart_->setBackgroundBrush(kBackground);
    chart_->setBackgroundRoundness(0);
    chart_->setPlotAreaBackgroundBrush(kPlotBackground);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->legend()->hide();
    chart_->setMargins(QMargins(2, 2, 6, 2));
    chart_->setAnimationOptions(QChart::NoAnimation);

    series_->setObjectName("Series1");
    QPen pen(Qt::red);
    pen.setWidthF(1.0);
    series_->setPen(pen);
    series_->setPointsVisible(false);
    series_->setPointLabelsVisible(false);
    chart_->addSeries(series_);

    StyleAxis(xAxis_, "Frequency (Hz)");
    xAxis_->setBase(10.0);
    xAxis_->setLabelFormat("%g");
    xAxis_->setMinorTickCount(0);
    xAxis_->setRange(1.0, kStartMaxFrequency);
    StyleAxis(yAxis_, "Gain (dB)");
    yAxis_->setLabelFormat("%d");
    // Grid lines on round decibel values whatever limits the up-downs set.
    yAxis_->setTickType(QValueAxis::TicksDynamic);
    yAxis_->setTickAnchor(0.0);
    yAxis_->setTickInterval(20.0);
    yAxis_->setRange(kStartMinGain, kStartMaxGain);
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
    series_->attachAxis(xAxis_);
    series_->attachAxis(yAxis_);

    view_ = new QChartView(chart_, this);
    view_->setObjectName("EQChart");
    view_->setFocusPolicy(Qt::NoFocus);  // a picture: nothing to do with the keyboard
    view_->setRenderHint(QPainter::Antialiasing, false);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setBackgroundBrush(kBackground);

    auto makeUpDown = [this](const char* name, const char* caption, int min, int max,
                             int start) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setObjectName(QString::fromLatin1(name) + "Label");
        label->setStyleSheet("color: #e8eefc;");
        auto* upDown = new UpDown(this);
        upDown->setObjectName(QString::fromLatin1(name));
        upDown->setRange(min, max);
        upDown->setIncrement(1);
        upDown->setPosition(start);
        label->setBuddy(upDown);
        return std::make_pair(label, upDown);
    };
    auto [maxLabel, maxUpDown] =
        makeUpDown("MaxScaleUpDown", "Max Y", kMaxScaleMin, kMaxScaleMax, kMaxScaleStart);
    auto [minLabel, minUpDown] =
        makeUpDown("MinScaleUpDown", "Min Y", kMinScaleMin, kMinScaleMax, kMinScaleStart);
    maxUpDown_ = maxUpDown;
    minUpDown_ = minUpDown;
    maxLabel->setGeometry(4, 0, 40, kUpDownRowHeight);
    maxUpDown_->setGeometry(44, 0, 18, kUpDownRowHeight);
    minLabel->setGeometry(84, 0, 40, kUpDownRowHeight);
    minUpDown_->setGeometry(124, 0, 18, kUpDownRowHeight);
    connect(maxUpDown_, &UpDown::clicked, this, [this] { MaxScaleUpDownClick(); });
    connect(minUpDown_, &UpDown::clicked, this, [this] { MinScaleUpDownClick(); });
}

void EqChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QList<QWidget*> row = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : row) {
        if (w == view_) continue;
        w->move(w->x(), height() - kUpDownRowHeight);
    }
    view_->setGeometry(0, 0, width(), std::max(0, height() - kUpDownRowHeight - 2));
    // The thinning depends on the width, so a resized chart takes a fresh copy.
    Replot();
}

int EqChart::PixelColumns() const {
    const double plotWidth = chart_->plotArea().width();
    // Before the chart has been laid out once, its view's width is a safe upper bound.
    const int columns = plotWidth >= 1.0 ? static_cast<int>(std::ceil(plotWidth)) : view_->width();
    return std::max(columns, 1);
}

void EqChart::ShowResponse(double sampleRateHz) {
    const int n = vqm::ResponsePointCount(sampleRateHz);
    xAxis_->setRange(1.0, std::max(n, 2));
    Replot();
}

void EqChart::Replot() {
    if (response_.frequencies.empty()) return;
    // DecimateLogSeries leaves out the points without a finite level: a zero magnitude
    // (-inf dB), a pole exactly on an evaluated frequency (+inf) and 0/0 (NaN). The
    // chart cannot place them, and one such point would otherwise spoil the axis scaling
    // and the line around it; the gap in the line is the honest picture.
    const std::vector<vqm::ChartPoint> kept =
        vqm::DecimateLogSeries(response_.frequencies, response_.decibels, xAxis_->min(),
                               xAxis_->max(), PixelColumns());
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(kept.size()));
    for (const vqm::ChartPoint& p : kept) points.append(QPointF(p.x, p.y));
    // All at once: one redraw instead of one per point.
    series_->replace(points);
}

void EqChart::MaxScaleUpDownClick() {
    yAxis_->setMax(maxUpDown_->position());
    FitGainTicks();
}

void EqChart::MinScaleUpDownClick() {
    yAxis_->setMin(minUpDown_->position());
    FitGainTicks();
}

// Zoomed in on a tonal curve, 20 dB steps would leave a single labelled line.
void EqChart::FitGainTicks() {
    const double span = yAxis_->max() - yAxis_->min();
    yAxis_->setTickInterval(span <= 30.0 ? 5.0 : span <= 60.0 ? 10.0 : 20.0);
}

}  // namespace vqm::gui
