// The Parametric EQ window's fit to a measurement: builds the request from the channel's
// measurement (smoothed as shown, the same request as vqm7740ctl eq-fit) and target in the measurement area, the rows and the fit
// panel's limits, and takes the fitted rows back on the GUI thread. With Live on, the fitted channel is written at once as one step of the
// undo history; otherwise Apply writes it, as for any edit.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "windows/EqFitPanel.h"
#include "windows/MeasurementPanel.h"
#include "windows/ParametricEqForm.h"
#include "windows/ParametricEqFormUi.h"

namespace vqm::gui {

namespace {

bool SameRow(const vqm::FilterParams& a, const vqm::FilterParams& b) {
    return a.type == b.type && a.on == b.on && a.frequencyHz == b.frequencyHz && a.gainDb == b.gainDb &&
           a.q == b.q && a.shelfSlope == b.shelfSlope && a.order == b.order && a.raw == b.raw;
}

bool SameDesign(const vqm::ChannelDesign& a, const vqm::ChannelDesign& b) {
    for (std::size_t i = 0; i < a.rows.size(); ++i)
        if (!SameRow(a.rows[i], b.rows[i])) return false;
    return true;
}

}  // namespace

void ParametricEqForm::SetUpFit() {
    fitPanel_ = new EqFitPanel(this);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        const int table = box->indexOf(ui_->FilterTable);
        box->insertWidget(table < 0 ? box->count() : table + 1, fitPanel_);
    }
    resize(width(), height() + fitPanel_->sizeHint().height());
    connect(fitPanel_, &EqFitPanel::fitRequested, this, [this] { StartFit(); });
    connect(fitPanel_, &EqFitPanel::fitFinished, this, [this](const vqm::FitResult& r) { FitFinished(r); });
    connect(fitPanel_, &EqFitPanel::fitCancelled, this,
            [this] { ShowMessage(QStringLiteral("Fit cancelled; the rows are as they were."), false); });
    // The Fit button follows whether the channel shown has a measurement.
    for (QPushButton* b : {measurementPanel_->MeasurementButton, measurementPanel_->ClearMeasurementButton})
        connect(b, &QPushButton::clicked, this, [this] { RefreshFitAvailability(); });
    connect(ui_->ChannelComboBox, &QComboBox::activated, this, [this] { RefreshFitAvailability(); });
    connect(measurementPanel_, &MeasurementPanel::message, this, [this] { RefreshFitAvailability(); });
    connect(measurementPanel_, &MeasurementPanel::measurementReplaced, this, [this] {
        ++measurementsRead_;
        ForgetFitSummary();
    });
    RefreshFitAvailability();
}

void ParametricEqForm::ForgetFitSummary() {
    if (fitPanel_) fitPanel_->ClearResult();
}

void ParametricEqForm::RefreshFitAvailability() {
    fitPanel_->SetAvailable(!measurementPanel_->Tuning().measured.Empty(),
                            QStringLiteral("Open a measurement of this channel first"));
}

void ParametricEqForm::StartFit() {
    RefreshFitAvailability();
    const MeasurementPanel::ChannelTuning& tuning = measurementPanel_->Tuning();
    if (tuning.measured.Empty()) {
        ShowMessage(QStringLiteral("Fit needs a measurement of this channel: open one first."), true);
        return;
    }
    FlushLive();
    FollowSampleRate();
    // The same request vqm7740ctl eq-fit makes: the measurement as read, smoothed as shown.
    const vqm::FitRequest r = vqm::MakeFitRequest(tuning.measured, tuning.smoothing, tuning.target, fs_, design_,
                                                  fitPanel_->Locked(), fitPanel_->Limits());
    fitChannel_ = channel_;
    fitRate_ = fs_;
    fitStart_ = design_;
    fitMeasurement_ = measurementsRead_;
    if (fitPanel_->Start(r))
        ShowMessage(QStringLiteral("Fitting Ch%1 at %2 kHz...").arg(channel_ + 1).arg(fs_ / 1000.0), false);
}

void ParametricEqForm::FitFinished(const vqm::FitResult& result) {
    if (!result.ok) {
        ShowMessage(QStringLiteral("Fit: ") + QString::fromStdString(result.error) + QStringLiteral("; the rows are as they were."),
                    true);
        return;
    }
    if (channel_ != fitChannel_ || fs_ != fitRate_ || measurementsRead_ != fitMeasurement_ ||
        !SameDesign(design_, fitStart_)) {
        // Its figures belong to what was there before, so they go with it.
        ForgetFitSummary();
        ShowMessage(QStringLiteral("The channel, the rate, the measurement or the rows changed while the fit ran; "
                                   "nothing was changed. Fit again."),
                    true);
        return;
    }
    design_ = result.design;
    Redesign();
    if (!result_.ok) return;  // Redesign said why
    QString text = QStringLiteral("Fitted %1 peaking filter(s) in Ch%2: RMS deviation %3 dB -> %4 dB.")
                       .arg(result.filtersUsed)
                       .arg(channel_ + 1)
                       .arg(result.before.rmsDb, 0, 'f', 2)
                       .arg(result.after.rmsDb, 0, 'f', 2);
    if (ui_->LiveCheckBox->isChecked()) {
        // One write of the whole channel: one step in Edit > Undo.
        WriteChannel(channel_, false);
        text += QStringLiteral(" Written (Edit > Undo takes it back).");
    } else {
        text += QStringLiteral(" Apply writes it.");
    }
    ShowMessage(text, false);
}

}  // namespace vqm::gui
