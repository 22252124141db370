#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/Seams.h"
#include "coeff/MinimumPhase.h"
#include "coeff/ResponseEngine.h"
#include "ops/SignalPath.h"

class QTimer;

namespace vqm {
struct RegisterChange;
}

namespace vqm::gui {

class AlignDialog;
class CrossoverDialog;
class IToolHost;
struct SystemFormUi;

// "System": the loudspeaker made of several PWM outputs, seen from one serial input. Per
// way (an output taken as part of the loudspeaker) and for their sum it shows what the
// chip makes of the signal: the complex response of the path (input mixer, the DAP
// channel's biquads, bass management, volumes, output mapping; see SignalPath), as
// magnitude, phase, group delay or impulse and step response, with the coherent sum of
// the ways and their power sum beside it so that cancellation shows. A way may carry the
// measured response of its driver; with every way's driver known the curves are the
// predicted acoustic responses (driver times path). The blocks the model leaves out are
// listed under the chart.
// The window is a view of the register image: any change, whoever made it (a panel, undo,
// redo, A/B, a load, RESET, the register window), is followed once the event that made it
// is handled, however many registers it touched.
class SystemForm : public QWidget {
    Q_OBJECT
  public:
    // In the order the view list offers them.
    enum class View {
        Magnitude,
        Phase,
        UnwrappedPhase,
        PhaseWithoutDelay,
        GroupDelay,
        Impulse,
        Step
    };
    static constexpr int kOutputs = 8;
    // The frequencies of every curve: log-spaced from kLowHz to fs/2.
    static constexpr double kLowHz = 10.0;
    static constexpr int kPointsPerOctave = 48;
    // The time responses cover this long (rounded up to a power of two of samples): a
    // 2nd-order high pass at 20 Hz has decayed to below -50 dB by then, so what folds back
    // into the first samples is below what the chart can show.
    static constexpr double kTimeResponseSeconds = 0.0625;
    // and show this much before time 0 (a measured driver's pre-ringing, a filter's none).
    static constexpr double kTimeLeadSeconds = 0.001;
    // The band the delay is fitted over.
    static constexpr double kDelayFitLowHz = 100.0;
    static constexpr double kDelayFitHighHz = 20000.0;

    explicit SystemForm(IToolHost& host);
    ~SystemForm() override;

    const SystemFormUi& Ui() const { return *ui_; }

    // The outputs taken as ways (0 = S .. 7 = Z), their names, the input (1 = A .. 8 = H).
    void SetInput(int input);
    void SetWays(const std::vector<int>& outputs);
    void SetWayName(int output, const QString& name);
    void SetView(View view);
    View CurrentView() const { return view_; }
    // The delay taken out of the phase in the view without delay; FitDelay sets it to the
    // one that leaves the sum's phase flattest over kDelayFitLowHz .. kDelayFitHighHz.
    void SetDelaySeconds(double seconds);
    double DelaySeconds() const { return delaySeconds_; }
    bool FitDelay();

    // Reads a driver's measured response for an output; false with a message naming the
    // file (nothing changed) when refused, or when it has several level columns and none
    // is chosen (asked when `column` is empty).
    bool LoadMeasurementText(int output, const std::string& text, const QString& name,
                             const QString& column = QString());
    void ClearMeasurement(int output);
    const vqm::FrequencyResponse& Measurement(int output) const {
        return measurements_[static_cast<std::size_t>(output)].response;
    }
    // The driver as it is multiplied into the path at the present rate: the file's phase,
    // or the minimum phase of its magnitude (computed once per file and rate).
    const vqm::DriverResponse& Driver(int output) const {
        return measurements_[static_cast<std::size_t>(output)].driver;
    }
    // True when the curves are the predicted acoustic responses: "Drivers" is ticked and
    // every way has a measured driver.
    bool Acoustic() const { return acoustic_; }

    // What is shown, as last computed: the paths of the ways in the order of their outputs,
    // their coherent sum and their power sum (dB), at Frequencies().
    const std::vector<double>& Frequencies() const { return hz_; }
    const std::vector<int>& Ways() const { return ways_; }
    const std::vector<vqm::PathResponse>& WayPaths() const { return paths_; }
    const vqm::PathResponse& Sum() const { return sum_; }
    const std::vector<double>& PowerSumDb() const { return powerSumDb_; }
    double SampleRateHz() const { return fs_; }
    // The impulse and step responses of the ways and of the sum, in that order (computed
    // only while a time view is shown; empty otherwise).
    const std::vector<vqm::TimeResponse>& TimeResponses() const { return timeResponses_; }
    // How often the curves were computed: once per event that changed the image.
    int RecomputeCount() const { return recomputes_; }

    // The crossover design and the alignment of two measured ways, each one dialog made
    // afresh for the ways as they are now (shown, not modal: the window stays a view).
    CrossoverDialog* OpenCrossover();
    AlignDialog* OpenAlign();

    // Computes everything from the register image now (the window does it by itself once
    // per change; tests and the benchmark call it).
    void Recompute();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct DriverMeasurement {
        vqm::FrequencyResponse response;
        QString name;
        vqm::DriverResponse driver;
        double driverRate = 0.0;  // the rate `driver` was made for
    };
    // The drivers made for the present rate (their minimum phase depends on it).
    void PrepareDrivers();
    // The ways' paths as shown: times their drivers when the curves are acoustic.
    std::vector<vqm::PathResponse> Shown(std::vector<vqm::PathResponse> paths) const;
    void Connect();
    void ImageChanged(const vqm::RegisterChange& change);
    void ScheduleRecompute();
    void ReadControls();
    void ShowMeasurementState(int output);
    void ChooseMeasurement(int output);
    void Draw();
    void DrawTime();
    // The curve of a response in the present frequency view.
    std::vector<double> Curve(const vqm::PathResponse& r) const;
    static bool IsTimeView(View view) { return view == View::Impulse || view == View::Step; }
    void ComputeTimeResponses();
    void ShowDelayControls();  // the delay's box shows the delay, in its view only
    void ShowNotes();
    void ShowMessage(const QString& text, bool error);
    QString WayLabel(int output) const;
    QString Caption() const;
    QString DriverNote() const;  // why the curves are not acoustic although drivers are read  //
                                 // under the chart: rate, input, what the curves are

    IToolHost& host_;
    std::unique_ptr<SystemFormUi> ui_;
    QTimer* rateTimer_;
    int observerId_ = 0;
    bool pending_ = false;  // a change awaits the recompute
    bool stale_ = true;     // changed while hidden
    int recomputes_ = 0;
    bool acoustic_ = false;
    int input_ = 1;
    std::vector<int> ways_{0, 1};
    View view_ = View::Magnitude;
    double delaySeconds_ = 0.0;
    bool showingDelay_ = false;
    bool delayFitted_ = false;  // the delay was fitted once (the first time the view shows)
    std::array<DriverMeasurement, kOutputs> measurements_{};
    FileDialogState openState_;
    QString measurementFolder_;

    double fs_ = 0.0;
    std::vector<double> hz_;
    std::vector<vqm::PathResponse> paths_;
    vqm::PathResponse sum_;
    std::vector<double> powerSumDb_;
    std::vector<vqm::TimeResponse> timeResponses_;
};

// Shows the main window's one System window, creating it on first use.
SystemForm* ShowSystemForm(IToolHost& host);

}  // namespace vqm::gui
