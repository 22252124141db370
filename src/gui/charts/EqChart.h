#pragma once

#include <QWidget>

#include "coeff/BiquadResponse.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QValueAxis;

namespace vqm::gui {

class UpDown;

// The magnitude-response chart of the EQ panel with its two up-downs for the level axis.
// It keeps the full response of the last graph (every whole frequency) and draws a
// thinned copy of it: one line point per pixel column is all the screen can show, and
// handing the chart 96000 points at 192 kHz costs far more than computing them.
class EqChart : public QWidget {
    Q_OBJECT
public:
    explicit EqChart(QWidget* parent = nullptr);

    // The response the graphs compute into; its storage is reused from graph to graph.
    vqm::MagnitudeResponse& Response() { return response_; }
    const vqm::MagnitudeResponse& Response() const { return response_; }
    // Sets the frequency axis to 1 .. fs / 2 and draws Response().
    void ShowResponse(double sampleRateHz);
    // Draws Response() again for the chart's present width.
    void Replot();

    QChartView* View() const { return view_; }
    QChart* Chart() const { return chart_; }
    QLineSeries* Series1() const { return series_; }
    QLogValueAxis* FrequencyAxis() const { return xAxis_; }
    QValueAxis* GainAxis() const { return yAxis_; }
    UpDown* MaxScaleUpDown() const { return maxUpDown_; }
    UpDown* MinScaleUpDown() const { return minUpDown_; }

    void MaxScaleUpDownClick();
    void MinScaleUpDownClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int PixelColumns() const;
    void FitGainTicks();

    vqm::MagnitudeResponse response_;
    QChart* chart_;
    QChartView* view_;
    QLineSeries* series_;
    QLogValueAxis* xAxis_;
    QValueAxis* yAxis_;
    UpDown* maxUpDown_;
    UpDown* minUpDown_;
};

}  // namespace vqm::gui
