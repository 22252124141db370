#pragma once

#include <QGroupBox>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "coeff/EqFit.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vqm::gui {

// The Parametric EQ window's "Fit": the fit range and limits, a lock per row, the Fit
// button, progress and Cancel, and the deviation before and after. The search runs on a
// worker thread; the panel polls it from the GUI thread and hands the result over there,
// so whoever receives fitFinished may write to the device. Progress and Cancel appear
// once a fit has run kProgressDelayMs.
class EqFitPanel : public QGroupBox {
    Q_OBJECT
public:
    using FitFunction = std::function<vqm::FitResult(const vqm::FitRequest&, const vqm::FitProgress&)>;
    static constexpr int kProgressDelayMs = 300;
    static constexpr int kPollMs = 30;

    explicit EqFitPanel(QWidget* parent = nullptr);
    // A running fit is cancelled and waited for (it stops within milliseconds).
    ~EqFitPanel() override;

    // The limits and locks as set; filters stay inside the fit range and below the upper limit.
    vqm::FitLimits Limits() const;
    std::array<bool, vqm::kDesignBiquads> Locked() const;
    // Whether Fit can be pressed, and why not (shown as the button's tooltip).
    void SetAvailable(bool available, const QString& why);

    // Starts a fit of the request on the worker thread; false while one runs.
    bool Start(const vqm::FitRequest& request);
    bool Running() const { return worker_ != nullptr; }
    void Cancel();
    // The deviation line for a result.
    void ShowResult(const vqm::FitResult& result);
    // Takes the deviation line away once it no longer describes what is shown (another
    // measurement, another rate); a running fit keeps its "Fitting...".
    void ClearResult();
    // For tests: what runs on the worker thread (vqm::FitChannel by default).
    void SetFitFunction(FitFunction fit) { fit_ = std::move(fit); }

    QPushButton* FitButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* ResultLabel = nullptr;
    QDoubleSpinBox* RangeLowSpinBox = nullptr;
    QDoubleSpinBox* RangeHighSpinBox = nullptr;
    QDoubleSpinBox* MinQSpinBox = nullptr;
    QDoubleSpinBox* MaxQSpinBox = nullptr;
    QDoubleSpinBox* MinGainSpinBox = nullptr;
    QDoubleSpinBox* MaxGainSpinBox = nullptr;
    QDoubleSpinBox* MaxBoostSpinBox = nullptr;
    QDoubleSpinBox* MaxFrequencySpinBox = nullptr;
    QDoubleSpinBox* MaxLossSpinBox = nullptr;
    QCheckBox* BoostBelowRollOffCheckBox = nullptr;
    std::array<QCheckBox*, vqm::kDesignBiquads> LockCheckBoxes{};

signals:
    // Fit was pressed: the window builds the request and calls Start.
    void fitRequested();
    // On the GUI thread, once per finished fit that was not cancelled (ok or not).
    void fitFinished(const vqm::FitResult& result);
    // A fit was cancelled (nothing changed).
    void fitCancelled();

private:
    struct Job {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::atomic<double> fraction{0.0};
        vqm::FitRequest request;
        vqm::FitResult result;  // read only after done
    };
    void Poll();
    void SetRunning(bool running);

    FitFunction fit_;
    std::shared_ptr<Job> job_;
    std::unique_ptr<std::thread> worker_;
    QTimer* poll_ = nullptr;
    std::chrono::steady_clock::time_point started_;
    QString unavailableWhy_;
    bool available_ = true;
};

}  // namespace vqm::gui
