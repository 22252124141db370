#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "app/Seams.h"
#include "blocks/Equnit.h"
#include "coeff/EqFit.h"
#include "coeff/EqText.h"
#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"
#include "regimage/RegisterChange.h"

class QTimer;

namespace vqm::gui {

class EqFitPanel;
class MeasurementPanel;
class IToolHost;
struct ParametricEqFormUi;

// "Parametric EQ": designs one DAP channel's seven biquads by type, frequency, gain and Q,
// shows each filter and the cascade on a chart with handles, and writes the quantised
// bytes through the EQ panel's APPLY path (TEQ::ApplyBiquad). In live mode edits are
// written while dragging, each biquad at most once per 50 ms. Designs travel in channel
// files with parameter lines, and as REW / Equalizer APO filter text.
class ParametricEqForm : public QWidget {
    Q_OBJECT
public:
    explicit ParametricEqForm(IToolHost& main);
    ~ParametricEqForm() override;

    const ParametricEqFormUi& Ui() const { return *ui_; }
    // The measurement, target and predicted response of the channel shown.
    MeasurementPanel* Measurement() const { return measurementPanel_; }
    const vqm::ChannelDesign& Design() const { return design_; }
    const vqm::ChannelResult& Result() const { return result_; }
    double SampleRateHz() const { return fs_; }
    int ChannelIndex() const { return channel_; }

    // Takes the channel's biquads from the register image: as parameters where a design
    // made here still gives the bytes there, else as raw sections.
    void LoadChannel(int channelIndex);
    // Replaces the design (from a file, an import, a test) and redesigns it.
    void SetDesign(const vqm::ChannelDesign& design);
    void ApplyButtonClick();
    void ImportButtonClick();
    void ExportButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();
    void CopyButtonClick();
    void WriteBanksButtonClick();

    // Designs the rows again when the chip's rate (the register image's) is no longer the
    // one they were designed for; true when it changed. Runs before every write, and on a
    // short timer while the window is shown, so the window follows detection and Data
    // Format changes and never writes bytes made for another rate.
    bool FollowSampleRate();

    static constexpr int kLiveIntervalMs = 50;

    // Fit to the channel's measurement (ParametricEqFit.cpp).
    EqFitPanel* FitPanel() const { return fitPanel_; }
    static constexpr int kRateCheckIntervalMs = 250;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A text with more active filters than biquads: how many of the first to take (0: none).
    int AskFirstFilters(const vqm::EqImport& refused);
    void Connect();
    // The measurement area under the chart (its own widget; see MeasurementPanel).
    void BuildMeasurementArea();
    void Redesign();
    void FillTable();
    void UpdateChart();
    void UpdateOverlay();
    void TableItemChanged(int row, int column);
    void TypeChosen(int row, int index);
    void HandleDragged(int row, double frequencyHz, double db);
    void HandleWheeled(int row, double factor);
    void EditMade();
    void FlushLive();
    // Writes the rows whose bytes differ from the register image; false if the design
    // is refused (nothing written then).
    bool WriteChannel(int channelIndex, bool onlyChanged);
    void WriteBytes(int channelIndex, const vqm::ChannelResult& result);
    void ShowMessage(const QString& text, bool error);
    // The window is a view of the register image: any change to a biquad, whoever made it,
    // brings the rows back in line with what the chip holds (once the event is handled).
    void ImageChanged(const vqm::RegisterChange& change);
    void FollowImage();
    // The channel's sections in the image.
    std::array<vqm::SectionBytes, vqm::kDesignBiquads> ChipSections(int channelIndex) const;
    // The chip's sections of a channel as rows: each filter of the best-matching candidate
    // whose sections, designed at the present rate, are exactly the bytes there keeps its
    // parameters; the other rows become the bytes (Raw, or Off where they pass).
    struct ChipView {
        vqm::ChannelDesign design;
        int keptRows = 0;  // rows a candidate gave
        int replaced = 0;  // rows of the chosen candidate that no longer match
        bool fromCandidate = false;
    };
    ChipView ViewOfChip(int channelIndex,
                        const std::vector<const vqm::ChannelDesign*>& candidates) const;
    // Keeps a design written to a channel, newest first; a run of live writes is one entry.
    void Remember(int channelIndex, bool live);
    // The open dialog for a pattern ("*.txt"); false when cancelled or unreadable (said).
    // nameFilter: the file types offered where the pattern alone is too narrow; folder:
    // where this kind of file was last opened (kept for the session), or null.
    bool ChooseAndRead(const QString& pattern, const QString& title, std::string& content,
                       const QString& nameFilter = QString(), QString* folder = nullptr);

    IToolHost& main_;
    vqm::TEQ eq_;
    std::unique_ptr<ParametricEqFormUi> ui_;
    QTimer* liveTimer_;
    QTimer* rateTimer_;
    MeasurementPanel* measurementPanel_ = nullptr;
    vqm::ChannelDesign design_;
    vqm::ChannelResult result_;
    double fs_ = 48000.0;
    int channel_ = 0;
    bool filling_ = false;
    // What the window wrote to each channel, newest first, so that a channel whose
    // registers hold those bytes again (reopened, undone, redone, a snapshot) shows the
    // parameters again.
    static constexpr std::size_t kRememberedDesigns = 16;
    std::array<std::vector<vqm::ChannelDesign>, vqm::kEqChannelCount> remembered_{};
    std::array<bool, vqm::kEqChannelCount> lastWriteLive_{};
    int observerId_ = 0;
    bool writing_ = false;         // the window's own sends: nothing to follow
    bool followPending_ = false;   // a change to the channel's biquads awaits FollowImage
    bool overlayPending_ = false;  // a change to some channel's biquads awaits the overlay
    QString lastCause_;            // what made the last change followed
    FileDialogState openState_;
    FileDialogState saveState_;
    QString openFolder_;         // where the last file was opened from
    QString measurementFolder_;  // where the last measurement or house curve came from

    // Fit to a measurement (ParametricEqFit.cpp): the search runs in EqFitPanel's worker;
    // its result is taken here, on the GUI thread, and only if the channel, the rate, the
    // measurement and the rows are still those it started from.
    void SetUpFit();
    void RefreshFitAvailability();
    void StartFit();
    void FitFinished(const vqm::FitResult& result);
    // The fit's figures describe one measurement at one rate: another channel, rate or
    // measurement takes them off the screen.
    void ForgetFitSummary();
    EqFitPanel* fitPanel_ = nullptr;
    int fitChannel_ = -1;
    double fitRate_ = 0.0;
    unsigned measurementsRead_ = 0;  // counts reads and clears of any channel's measurement
    unsigned fitMeasurement_ = 0;    // measurementsRead_ when the fit started
    vqm::ChannelDesign fitStart_;
};

// Shows the main window's one Parametric EQ window, creating it on first use.
ParametricEqForm* ShowParametricEqForm(IToolHost& main);

}  // namespace vqm::gui
