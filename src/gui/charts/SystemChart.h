#pragma once

#include <QColor>
#include <QPolygonF>
#include <QString>
#include <QWidget>
#include <vector>

namespace vqm::gui {

// The System window's chart: curves over log frequency (magnitude, phase, group delay) or
// over time (impulse and step response), each drawn as given. The vertical scale is set
// by the caller or found from the curves; a curve may break where it wraps (the phase
// between -180 and +180 degrees) and wherever a value is not finite (a null of the sum).
// Painted by hand, like the Parametric EQ window's chart, so a redraw fits in a frame.
class SystemChart : public QWidget {
    Q_OBJECT
  public:
    enum class Axis { LogFrequency, Time };
    struct Trace {
        std::vector<double> x;  // Hz or seconds, ascending
        std::vector<double> y;
        QColor colour;
        QString label;
        bool dashed = false;
        double width = 1.6;
        // Values that jump by more than half of this are a wrap, not a slope: the line is
        // broken there (0: never).
        double wrapPeriod = 0.0;
    };
    struct Scale {
        Axis axis = Axis::LogFrequency;
        double minX = 10.0;
        double maxX = 24000.0;
        QString unit;  // of the vertical axis, e.g. "dB"
        // The vertical range; when fixed is false it is found from the curves (spanning
        // at most `span` below their top when span > 0, as for levels in dB).
        bool fixed = false;
        double minY = 0.0;
        double maxY = 1.0;
        double span = 0.0;
        QString caption;  // under the plot, right (e.g. the rate)
    };

    explicit SystemChart(QWidget* parent = nullptr);

    void SetCurves(const Scale& scale, std::vector<Trace> traces);
    const std::vector<Trace>& Traces() const { return traces_; }
    const Scale& CurrentScale() const { return scale_; }
    double MinY() const { return minY_; }
    double MaxY() const { return maxY_; }
    // The polylines as they are drawn, per trace (a broken curve has several).
    const std::vector<std::vector<QPolygonF>>& Lines() const { return lines_; }
    QPointF ToPixel(double x, double y) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRectF Plot() const;
    void FindRange();
    void Rebuild();
    double GridStep() const;

    Scale scale_;
    std::vector<Trace> traces_;
    std::vector<std::vector<QPolygonF>> lines_;
    double minY_ = 0.0;
    double maxY_ = 1.0;
};

}  // namespace vqm::gui
