#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ops/Alignment.h"
#include "ops/Crossover.h"
#include "regimage/Configdataunit.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vqm::gui {

class IToolHost;
class SystemChart;
class SystemForm;

// The System window's crossover design: one section per way of the loudspeaker (the
// window's ways, in the order of their outputs) with its DAP channel, pass, filters, level,
// polarity and all-pass sections. The plan (which biquads each way takes, what is left for
// EQ, or why the design does not fit) is shown as the controls change and nothing is
// written until Apply, which writes the whole design as one undo step. Each way's filters
// can be copied or saved as REW / Equalizer APO text.
class CrossoverDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kAllPasses = 2;  // per way in the dialog
    struct WayControls {
        int output = 0;  // 0 = S .. 7 = Z
        QGroupBox* box = nullptr;
        QSpinBox* channel = nullptr;
        QComboBox* pass = nullptr;
        QComboBox* highFamily = nullptr;
        QSpinBox* highOrder = nullptr;
        QDoubleSpinBox* highHz = nullptr;
        QComboBox* lowFamily = nullptr;
        QSpinBox* lowOrder = nullptr;
        QDoubleSpinBox* lowHz = nullptr;
        QDoubleSpinBox* level = nullptr;
        QCheckBox* invert = nullptr;
        std::array<QComboBox*, kAllPasses> allPassOrder{};
        std::array<QDoubleSpinBox*, kAllPasses> allPassHz{};
        std::array<QDoubleSpinBox*, kAllPasses> allPassQ{};
        QPushButton* copy = nullptr;
        QPushButton* save = nullptr;
    };

    CrossoverDialog(IToolHost& host, SystemForm& form);
    ~CrossoverDialog() override;

    // The ways are the System window's at the moment the dialog is made.
    std::vector<WayControls>& Ways() { return ways_; }
    QComboBox* InputComboBox() const { return input_; }
    QPlainTextEdit* PlanText() const { return planText_; }
    QPushButton* ApplyButton() const { return apply_; }
    // The design the controls say, and its plan on the image as it stands.
    vqm::CrossoverDesign Design() const;
    const vqm::CrossoverPlan& Plan() const { return plan_; }
    // Plans again (the controls call it on every change; the image may have changed).
    void Replan();
    // Writes the plan as one step; false (nothing written) when it does not fit.
    bool Apply();
    QString WayText(std::size_t way) const;

  private:
    void AddWay(int output, int index, int count);
    void ShowEnabled();
    void SaveWay(std::size_t way);

    IToolHost& host_;
    SystemForm& form_;
    QComboBox* input_ = nullptr;
    QLabel* rate_ = nullptr;
    std::vector<WayControls> ways_;
    QPlainTextEdit* planText_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* close_ = nullptr;
    vqm::CrossoverPlan plan_;
    bool building_ = true;
    int observerId_ = 0;
    bool replanPending_ = false;
};

// The System window's alignment of two measured ways: the search runs on a copy of the
// image on its own thread (a three-section search takes over a second), the sum before
// and after is drawn when it ends, and Apply writes the polarity and sections as one undo
// step, provided the image still holds what the search started from.
class AlignDialog : public QDialog {
    Q_OBJECT
  public:
    AlignDialog(IToolHost& host, SystemForm& form);
    ~AlignDialog() override;

    QSpinBox* SectionsSpinBox() const { return sections_; }
    QCheckBox* PolarityCheckBox() const { return polarity_; }
    QPushButton* AlignButton() const { return align_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* CancelButton() const { return cancel_; }
    SystemChart* Chart() const { return chart_; }

    bool Running() const { return job_ != nullptr; }
    // Starts the search; false with a message when the window has not two measured ways.
    bool Start();
    // The running search's result will be dropped; nothing is written.
    void Cancel();
    const vqm::AlignmentResult& Result() const { return result_; }
    bool Apply();

  signals:
    void alignFinished();
    void alignCancelled();

  protected:
    void reject() override;  // Escape: cancels a running search first, then closes

  private:
    struct Job {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::unique_ptr<vqm::TConfigDataUnit> image;
        double fs = 0.0;
        char input = 'A';
        std::vector<vqm::AlignmentWay> ways;
        vqm::AlignmentOptions options;
        vqm::AlignmentResult result;  // read only after done
    };
    void ShowWays();
    void Poll();
    void SetRunning(bool running);
    void ShowResult();

    IToolHost& host_;
    SystemForm& form_;
    QLabel* waysLabel_ = nullptr;
    QSpinBox* sections_ = nullptr;
    QCheckBox* polarity_ = nullptr;
    QPushButton* align_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    SystemChart* chart_ = nullptr;
    QLabel* resultLabel_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* poll_ = nullptr;
    std::shared_ptr<Job> job_;
    std::unique_ptr<std::thread> worker_;
    vqm::AlignmentResult result_;
    vqm::TConfigDataUnit::Contents startedFrom_;
    double startedFs_ = 0.0;
    QString waysText_;
};

}  // namespace vqm::gui
