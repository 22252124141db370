#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "charts/PeqChart.h"
#include "coeff/Measurement.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace vqm::gui {

// The Parametric EQ window's measurement area: per DAP channel a measured response (read
// from a REW text export, .frd or CSV file), a target (flat, a tilt in dB per octave, or a
// house curve read from the same formats) and the predicted response: the measurement plus
// the channel's cascade as the chip holds it (quantised coefficients, the channel's rate).
// A file with several level columns (left and right of an Audio Precision export, the
// curves of a Klippel export) is read with the column the user chooses.
// Measured and predicted curves are each moved in level so that they sit on the target on
// average over the alignment range. Draws into the window's chart and says how far the
// prediction is from the target.
class MeasurementPanel : public QWidget {
    Q_OBJECT
public:
    // Asks for a file and reads it; false when cancelled or unreadable (the reader says so).
    // nameFilter: the file types the dialog offers.
    using FileReader = std::function<bool(const QString& nameFilter, const QString& title,
                                          std::string& content, QString& fileName)>;
    // Asks which of a file's level columns to read; false when cancelled.
    using ColumnChooser = std::function<bool(const QString& fileName,
                                             const std::vector<vqm::MeasurementColumn>& columns,
                                             int& chosenNumber)>;
    // The measurement formats the reader takes, as the open dialog offers them.
    static const QString kMeasurementFilter;

    struct ChannelTuning {
        vqm::FrequencyResponse measured;  // as read
        QString measurementName;
        QString measurementColumn;        // the level column chosen; empty: the only one
        int smoothing = 12;               // 1/n octave; 0: none
        vqm::Target target;
        QString houseName;
        double alignLowHz = 300.0;
        double alignHighHz = 3000.0;
    };

    MeasurementPanel(PeqChart* chart, FileReader reader, QWidget* parent,
                     ColumnChooser chooser = nullptr);

    // Shows that channel's measurement and target.
    void SetChannel(int channelIndex);
    // The channel's cascade as the chip holds it, at its rate: recomputes the prediction
    // and draws the curves. Runs on every edit.
    void SetCascade(double sampleRateHz, const std::vector<vqm::BiquadCoefficients>& chipSections);

    // Reads a measurement or house curve text for the present channel; false with a
    // message naming the file (nothing changed) when the text is refused, or when it has
    // several level columns and none is chosen (asked when `column` is empty).
    bool LoadMeasurementText(const std::string& text, const QString& name,
                             const QString& column = QString());
    bool LoadHouseCurveText(const std::string& text, const QString& name,
                            const QString& column = QString());
    void ClearMeasurement();

    const ChannelTuning& Tuning() const { return tunings_[static_cast<std::size_t>(channel_)]; }
    int ChannelIndex() const { return channel_; }
    // The curves as drawn (after smoothing and level alignment), at the measurement's
    // frequencies; empty without a measurement.
    const vqm::FrequencyResponse& MeasuredShown() const { return measuredShown_; }
    const vqm::FrequencyResponse& PredictedShown() const { return predictedShown_; }
    const std::vector<double>& TargetShown() const { return targetShown_; }
    double MeasuredOffsetDb() const { return measuredOffset_; }
    double PredictedOffsetDb() const { return predictedOffset_; }

    QPushButton* MeasurementButton = nullptr;
    QPushButton* ClearMeasurementButton = nullptr;
    QLabel* MeasurementLabel = nullptr;
    QComboBox* SmoothingComboBox = nullptr;
    QComboBox* TargetComboBox = nullptr;
    QDoubleSpinBox* TiltSpinBox = nullptr;
    QPushButton* HouseCurveButton = nullptr;
    QDoubleSpinBox* AlignLowSpinBox = nullptr;
    QDoubleSpinBox* AlignHighSpinBox = nullptr;
    QLabel* DeviationLabel = nullptr;

    static constexpr int kSmoothings[] = {0, 3, 6, 12, 24, 48};

signals:
    void message(const QString& text, bool error);
    // The present channel's measurement was read or cleared: figures drawn from the one
    // before no longer hold.
    void measurementReplaced();

private:
    ChannelTuning& Current() { return tunings_[static_cast<std::size_t>(channel_)]; }
    void BuildUi();
    void ShowControls();      // the controls show the present channel's settings
    void ControlsChanged();   // a control was changed by the user
    void MeasurementChanged();  // smoothing, grid and target are due again
    void Recompute();         // prediction, alignment, curves and the deviation text
    void Draw();
    // Reads `text`, asking for the column where the file has several; false with a
    // message when refused or not chosen. `what`: "measurement" or "house curve".
    bool Read(const std::string& text, const QString& name, const QString& what, QString& column,
              vqm::MeasurementRead& read);

    PeqChart* chart_;
    FileReader reader_;
    ColumnChooser chooser_;
    std::array<ChannelTuning, 8> tunings_{};
    int channel_ = 0;
    bool showing_ = false;
    double fs_ = 0.0;
    std::vector<vqm::BiquadCoefficients> sections_;
    // Kept from one edit to the next: they change with the measurement, smoothing,
    // target or rate only.
    vqm::FrequencyResponse smoothed_;
    vqm::ResponseGrid grid_;
    double gridFs_ = 0.0;
    std::vector<double> targetAtPoints_;
    std::vector<double> cascadeDb_;
    vqm::FrequencyResponse measuredShown_;
    vqm::FrequencyResponse predictedShown_;
    std::vector<double> targetShown_;
    double measuredOffset_ = 0.0;
    double predictedOffset_ = 0.0;
};

}  // namespace vqm::gui
