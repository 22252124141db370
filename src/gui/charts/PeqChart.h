#pragma once

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QString>
#include <QWidget>
#include <vector>

#include "coeff/BiquadResponse.h"

namespace vqm::gui {

// The Parametric EQ window's chart: level over log frequency, with the channel's cascade
// (computed at every whole hertz up to fs/2, as the EQ graph does, then thinned to the
// pixel columns), each filter's own curve, a handle per filter to drag its frequency and
// gain (the wheel changes Q), and optionally the cascades of all eight channels.
// Painted by hand: a redraw while dragging has to fit in one frame at 192 kHz. An edit
// evaluates again only the sections that changed (CascadePowers) and the curves of the
// filters that changed; what lies under the design and did not change (grid, labels,
// other channels, the traces before the first one that changed) is kept as an image.
// From the keyboard, Tab walks the handles, the arrows move the focused one (Shift for
// finer steps) and + / - change its Q; a key moves a handle as one short drag does.
class PeqChart : public QWidget {
    Q_OBJECT
public:
    struct Handle {
        int row = -1;
        double frequencyHz = 0.0;
        double gainDb = 0.0;
        bool movesGain = false;  // vertical dragging changes the gain
        QColor colour;
    };
    struct Curve {
        std::vector<vqm::BiquadCoefficients> sections;
        QColor colour;
        QString label;
    };

    // A measured or computed response drawn as it is (measurement, target, prediction):
    // frequencies ascending, levels in dB on the chart's scale.
    struct Trace {
        std::vector<double> hz;
        std::vector<double> db;
        QColor colour;
        QString label;
        bool dashed = false;
    };

    explicit PeqChart(QWidget* parent = nullptr);

    // The channel's cascade, the filters' own curves and their handles, at rate fs.
    void SetDesign(double sampleRateHz, const std::vector<vqm::BiquadCoefficients>& cascade,
                   const std::vector<Curve>& filters, const std::vector<Handle>& handles);
    // Other channels drawn under the design (empty: none).
    void SetOverlay(const std::vector<Curve>& channels);
    void SetSelectedRow(int row);
    // Responses drawn under the design, each thinned to the pixel columns (empty: none).
    // Traces equal to the ones drawn before at the same place keep their lines.
    void SetTraces(std::vector<Trace> traces);
    const std::vector<Trace>& Traces() const { return traces_; }
    int SelectedRow() const { return selected_; }

    double MinFrequency() const { return kMinHz; }
    double MaxFrequency() const { return maxHz_; }
    double MinDb() const { return kMinDb; }
    double MaxDb() const { return kMaxDb; }
    // Pixel position of a frequency and level, and back.
    QPointF ToPixel(double frequencyHz, double db) const;
    double FrequencyAt(double x) const;
    double DbAt(double y) const;
    const std::vector<Handle>& Handles() const { return handles_; }
    const std::vector<Curve>& Overlay() const { return overlay_; }
    // The cascade's squared magnitudes at every whole hertz up to fs/2.
    const vqm::CascadePowers& CascadePowers() const { return powers_; }
    // The polylines as they are drawn, in pixels.
    const QPolygonF& CascadeLine() const { return cascadeLine_; }
    const std::vector<QPolygonF>& FilterLines() const { return filterLines_; }
    const std::vector<QPolygonF>& TraceLines() const { return traceLines_; }

signals:
    void handleSelected(int row);
    void handleDragged(int row, double frequencyHz, double gainDb);
    void handleWheeled(int row, double factor);
    void dragFinished(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static constexpr double kMinHz = 10.0;
    static constexpr double kMinDb = -30.0;
    static constexpr double kMaxDb = 18.0;
    QRectF Plot() const;
    int HandleAt(const QPointF& p) const;
    int HandleIndexOfRow(int row) const;
    void SelectHandle(int index);  // by its place in Handles(), as a click on it does
    void NotifyAccessibility();
    void Rebuild();  // recomputes the polylines for the present size
    void RebuildCascade();
    void RebuildTraces(std::size_t from);  // the lines of traces_[from] on
    void PaintUnder(QPainter& p, std::size_t traces) const;  // grid, labels, overlay, traces
    void DrawTrace(QPainter& p, std::size_t index) const;
    void InvalidateUnder() { under_ = QImage(); }
    // Chart points (Hz, dB) from kMinHz to maxHz as a polyline in pixels for a wide pen.
    QPolygonF WideLine(const std::vector<vqm::ChartPoint>& points, double maxHz) const;
    QPolygonF LogCurve(const std::vector<vqm::BiquadCoefficients>& sections) const;

    double fs_ = 48000.0;
    double maxHz_ = 24000.0;
    std::vector<vqm::BiquadCoefficients> cascade_;
    std::vector<Curve> filters_;
    std::vector<Curve> overlay_;
    std::vector<Handle> handles_;
    vqm::CascadePowers powers_;
    QPolygonF cascadeLine_;
    std::vector<QPolygonF> filterLines_;
    std::vector<QPolygonF> overlayLines_;
    std::vector<Trace> traces_;
    std::vector<QPolygonF> traceLines_;
    // What PaintUnder drew for the last paint, and with how many of the traces.
    QImage under_;
    std::size_t underTraces_ = 0;
    std::size_t steadyTraces_ = 0;  // traces the last SetTraces left as they were
    int selected_ = -1;
    int dragging_ = -1;
};

}  // namespace vqm::gui
