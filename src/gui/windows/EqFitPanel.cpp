/*
 * Lets the user set the limits of an equalizer fit, runs the search on a worker thread and reports
 * the outcome. A press on Fit only emits a signal; the receiver builds the request and calls
 * Start, which creates a Job shared by the panel and the worker. The worker writes the progress
 * and the result into the Job, and a timer on the GUI thread reads them in Poll, which joins the
 * thread, restores the controls and emits the closing signal. Cancelling just sets a flag that the
 * search sees at its next progress report, so a cancelled fit ends through Poll as well.
 */
#include "windows/EqFitPanel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace vqm::gui {

namespace {

// Range and decimals are set before the value, because Qt clamps and rounds a value to what is in
// force when it is set. With keyboard tracking off, a typed number is announced once it is
// complete and not at each keystroke.
QDoubleSpinBox* Spin(QWidget* parent, const char* name, const QString& accessible, double min, double max,
                     double value, int decimals, const QString& suffix) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setAccessibleName(accessible);
    s->setRange(min, max);
    s->setDecimals(decimals);
    s->setValue(value);
    s->setSuffix(suffix);
    s->setKeyboardTracking(false);
    return s;
}

QString Db(double v) { return QString::number(v, 'f', 2); }

}  // namespace

EqFitPanel::EqFitPanel(QWidget* parent) : QGroupBox("Fit to the measurement", parent), poll_(new QTimer(this)) {
    setObjectName("EqFitPanel");
    // The application's look for the controls the shared style sheet does not name.
    setStyleSheet("QDoubleSpinBox { background-color: #ffffff; color: #000000;"
                  "  selection-background-color: #3a5fc0; selection-color: #ffffff; }"
                  "QProgressBar { background-color: #ffffff; color: #000000; border: 1px solid #4f78d8;"
                  "  text-align: center; }"
                  "QProgressBar::chunk { background-color: #3a5fc0; }"
                  "QLabel#FitResultLabel { color: #00ffff; }");
    // The default search, held as a replaceable function so that SetFitFunction can put another in
    // its place before a fit starts.
    fit_ = [](const vqm::FitRequest& r, const vqm::FitProgress& p) { return vqm::FitChannel(r, p); };
    // The starting values come from a default FitLimits, so an untouched panel asks for the
    // library's own limits, as far as the ranges and decimals of the boxes can hold them.
    const vqm::FitLimits defaults;
    auto* grid = new QGridLayout(this);
    RangeLowSpinBox = Spin(this, "FitRangeLowSpinBox", "Fit range from", 1, 96000, defaults.rangeLowHz, 0, " Hz");
    RangeHighSpinBox = Spin(this, "FitRangeHighSpinBox", "Fit range to", 1, 96000, defaults.rangeHighHz, 0, " Hz");
    MinQSpinBox = Spin(this, "FitMinQSpinBox", "Lowest Q", 0.1, 50, defaults.minQ, 2, QString());
    MaxQSpinBox = Spin(this, "FitMaxQSpinBox", "Highest Q", 0.1, 50, defaults.maxQ, 2, QString());
    MinGainSpinBox = Spin(this, "FitMinGainSpinBox", "Lowest gain", -30, 0, defaults.minGainDb, 1, " dB");
    MaxGainSpinBox = Spin(this, "FitMaxGainSpinBox", "Highest gain", 0, 24, defaults.maxGainDb, 1, " dB");
    MaxBoostSpinBox = Spin(this, "FitMaxBoostSpinBox", "Maximum boost", 0, 24, defaults.maxBoostDb, 1, " dB");
    MaxBoostSpinBox->setToolTip("How far the cascade, locked rows included, may rise above its own level "
                                "(its median over the fit range)");
    MaxFrequencySpinBox = Spin(this, "FitMaxFrequencySpinBox", "Filters up to", 20, 96000, defaults.maxFrequencyHz, 0,
                               " Hz");
    MaxFrequencySpinBox->setToolTip("No filter above this frequency: a measuring rig's top octave is not the "
                                    "loudspeaker's");
    MaxLossSpinBox = Spin(this, "FitMaxLossSpinBox", "Level loss", 0, 24, defaults.maxLossDb, 1, " dB");
    MaxLossSpinBox->setToolTip("How far the cascade's level over the fit range (its median) may move from 0 dB: "
                               "a fall the volume has to make up, a rise that only spends headroom");
    BoostBelowRollOffCheckBox = new QCheckBox("Boost belo&w roll-off", this);
    BoostBelowRollOffCheckBox->setObjectName("FitBoostBelowRollOffCheckBox");
    BoostBelowRollOffCheckBox->setAccessibleName("Boost below roll-off");
    BoostBelowRollOffCheckBox->setToolTip("Let the fit boost where the measurement has fallen 6 dB under its level "
                                          "at the low end");
    BoostBelowRollOffCheckBox->setChecked(defaults.boostBelowRollOff);
    RangeLowSpinBox->setToolTip("Where the deviation counts and where filters may be placed");
    RangeHighSpinBox->setToolTip(RangeLowSpinBox->toolTip());
    // The buddy is what makes the underlined letter of a label work: Alt with that letter moves
    // the focus to the box.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("Ran&ge", RangeLowSpinBox), 0, 0);
    grid->addWidget(RangeLowSpinBox, 0, 1);
    grid->addWidget(new QLabel("to", this), 0, 2);
    grid->addWidget(RangeHighSpinBox, 0, 3);
    grid->addWidget(label("Q", MinQSpinBox), 0, 4);
    grid->addWidget(MinQSpinBox, 0, 5);
    grid->addWidget(new QLabel("to", this), 0, 6);
    grid->addWidget(MaxQSpinBox, 0, 7);
    grid->addWidget(label("Gain", MinGainSpinBox), 0, 8);
    grid->addWidget(MinGainSpinBox, 0, 9);
    grid->addWidget(new QLabel("to", this), 0, 10);
    grid->addWidget(MaxGainSpinBox, 0, 11);
    grid->addWidget(label("Ma&x boost", MaxBoostSpinBox), 0, 12);
    grid->addWidget(MaxBoostSpinBox, 0, 13);
    // These controls sit in a layout of their own that spans all 14 grid columns, so their widths
    // do not have to follow the columns of the row above.
    auto* second = new QHBoxLayout;
    second->addWidget(label("Filters &up to", MaxFrequencySpinBox));
    second->addWidget(MaxFrequencySpinBox);
    second->addWidget(label("Le&vel loss", MaxLossSpinBox));
    second->addWidget(MaxLossSpinBox);
    second->addWidget(BoostBelowRollOffCheckBox);
    second->addStretch(1);
    grid->addLayout(second, 1, 0, 1, 14);

    auto* locks = new QHBoxLayout;
    locks->addWidget(new QLabel("Lock", this));
    // Rows count from 0 in the array but from 1 in the captions and object names: index 0 is "Q1"
    // and FitLockCheckBox1.
    for (int r = 0; r < vqm::kDesignBiquads; ++r) {
        auto* box = new QCheckBox(QStringLiteral("Q%1").arg(r + 1), this);
        box->setObjectName(QStringLiteral("FitLockCheckBox%1").arg(r + 1));
        box->setAccessibleName(QStringLiteral("Lock Q%1").arg(r + 1));
        box->setToolTip(QStringLiteral("Keep Q%1 as it is; the fit places filters in the other rows").arg(r + 1));
        LockCheckBoxes[static_cast<std::size_t>(r)] = box;
        locks->addWidget(box);
    }
    locks->addStretch(1);
    FitButton = new QPushButton("&Fit", this);
    FitButton->setObjectName("FitButton");
    FitButton->setToolTip("Place peaking filters in the unlocked rows so that the predicted response "
                          "comes closest to the target");
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("FitProgressBar");
    ProgressBar->setAccessibleName("Fit progress");
    ProgressBar->setRange(0, 100);
    ProgressBar->setMaximumWidth(160);
    // Stays hidden, like the Cancel button, until Poll finds that a fit has lasted long enough to
    // show them.
    ProgressBar->hide();
    CancelButton = new QPushButton("Cancel fit", this);
    CancelButton->setObjectName("FitCancelButton");
    CancelButton->hide();
    locks->addWidget(ProgressBar);
    locks->addWidget(CancelButton);
    locks->addWidget(FitButton);
    grid->addLayout(locks, 2, 0, 1, 14);

    ResultLabel = new QLabel(this);
    ResultLabel->setObjectName("FitResultLabel");
    ResultLabel->setAccessibleName("Fit result");
    ResultLabel->setWordWrap(true);
    ResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(ResultLabel, 3, 0, 1, 14);

    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
    connect(FitButton, &QPushButton::clicked, this, [this] {
        if (!Running()) emit fitRequested();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
}

// The flag must be set before the join, or closing the window would wait for the whole search. The
// join itself is required: destroying a std::thread that is still joinable ends the program.
EqFitPanel::~EqFitPanel() {
    if (job_) job_->cancel = true;
    if (worker_ && worker_->joinable()) worker_->join();
}

vqm::FitLimits EqFitPanel::Limits() const {
    vqm::FitLimits l;
    l.rangeLowHz = RangeLowSpinBox->value();
    l.rangeHighHz = RangeHighSpinBox->value();
    l.maxFrequencyHz = MaxFrequencySpinBox->value();
    l.maxLossDb = MaxLossSpinBox->value();
    l.boostBelowRollOff = BoostBelowRollOffCheckBox->isChecked();
    l.minQ = MinQSpinBox->value();
    l.maxQ = MaxQSpinBox->value();
    l.minGainDb = MinGainSpinBox->value();
    l.maxGainDb = MaxGainSpinBox->value();
    l.maxBoostDb = MaxBoostSpinBox->value();
    return l;
}

std::array<bool, vqm::kDesignBiquads> EqFitPanel::Locked() const {
    std::array<bool, vqm::kDesignBiquads> locked{};
    for (std::size_t r = 0; r < locked.size(); ++r) locked[r] = LockCheckBoxes[r]->isChecked();
    return locked;
}

// During a fit the button stays disabled whatever is passed here; the stored flag takes effect
// when SetRunning(false) runs at the end.
void EqFitPanel::SetAvailable(bool available, const QString& why) {
    available_ = available;
    unavailableWhy_ = why;
    FitButton->setEnabled(available && !Running());
    FitButton->setToolTip(available ? QStringLiteral("Place peaking filters in the unlocked rows so that the "
                                                     "predicted response comes closest to the target")
                                    : why);
}

// Must be called on the GUI thread, as it touches widgets and starts the timer. The request is
// copied into the Job, so the caller's object may go away at once.
bool EqFitPanel::Start(const vqm::FitRequest& request) {
    if (Running()) return false;
    // A fresh Job for each fit, so that a cancel or done flag from the last one cannot end this
    // one.
    job_ = std::make_shared<Job>();
    job_->request = request;
    // The worker gets its own reference to the Job and a copy of the function. It therefore uses
    // no member of the panel, and replacing fit_ during a run does not disturb it.
    std::shared_ptr<Job> job = job_;
    FitFunction fit = fit_;
    started_ = std::chrono::steady_clock::now();
    ResultLabel->setText("Fitting...");
    SetRunning(true);
    worker_ = std::make_unique<std::thread>([job, fit] {
        // The search calls back with the fraction done; a return of false asks it to stop.
        job->result = fit(job->request, [&job](double f) {
            job->fraction = f;
            return !job->cancel.load();
        });
        // Set last. The atomic store makes the finished result visible to the thread that reads
        // done as true, which is why Poll may then read the result without a lock.
        job->done = true;
    });
    poll_->start();
    return true;
}

// Returns at once and leaves the thread running; the label and controls change only when Poll sees
// the worker finish. Without a current fit it does nothing.
void EqFitPanel::Cancel() {
    if (job_) job_->cancel = true;
}

// Each tick either finishes a completed fit or updates the progress. The finishing branch does its
// clean-up before it emits, so a receiver finds the panel idle and may call Start again from its
// handler.
void EqFitPanel::Poll() {
    if (!job_) return;
    if (job_->done) {
        poll_->stop();
        // Hardly waits, since setting done is the last thing the worker does.
        worker_->join();
        // Running() tests this pointer, so the reset is what marks the panel as idle.
        worker_.reset();
        // Moved to a local pointer, which keeps the result alive while the signal is handled even
        // if the receiver starts another fit and so fills job_ anew.
        std::shared_ptr<Job> job = std::move(job_);
        SetRunning(false);
        // Either flag counts: a cancel pressed just after the search had finished still discards
        // its result.
        if (job->cancel || job->result.cancelled) {
            ResultLabel->setText("Fit cancelled; nothing changed.");
            emit fitCancelled();
            return;
        }
        ShowResult(job->result);
        emit fitFinished(job->result);
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    // isHidden looks at the bar's own state and not at its parents, so the two are shown once per
    // fit even when the window itself is not visible.
    if (ms.count() >= kProgressDelayMs && ProgressBar->isHidden()) {
        ProgressBar->show();
        CancelButton->show();
    }
    // Adding 0.5 rounds to the nearest percent: a fraction of 0.426 becomes 43.1 and shows as 43.
    ProgressBar->setValue(static_cast<int>(job_->fraction.load() * 100.0 + 0.5));
}

// Locks the limits and row checks for the length of a fit, so what they show remains what the fit
// was started with. It relies on its argument and not on Running(), because Start calls it before
// the thread exists.
void EqFitPanel::SetRunning(bool running) {
    FitButton->setEnabled(!running && available_);
    for (QWidget* w : std::initializer_list<QWidget*>{RangeLowSpinBox, RangeHighSpinBox, MinQSpinBox, MaxQSpinBox,
                                                      MinGainSpinBox, MaxGainSpinBox, MaxBoostSpinBox,
                                                      MaxFrequencySpinBox, MaxLossSpinBox, BoostBelowRollOffCheckBox})
        w->setEnabled(!running);
    for (QCheckBox* box : LockCheckBoxes) box->setEnabled(!running);
    if (!running) {
        ProgressBar->hide();
        CancelButton->hide();
        // Back to zero, so the next fit does not open with the old percentage.
        ProgressBar->setValue(0);
    }
}

void EqFitPanel::ClearResult() {
    if (!Running()) ResultLabel->clear();
}

// A failed fit shows its error text in place of the figures.
void EqFitPanel::ShowResult(const vqm::FitResult& r) {
    if (!r.ok) {
        ResultLabel->setText(QString::fromStdString(r.error));
        return;
    }
    // The single arg calls fill the lowest marker left, so the range takes %1 and %2 without
    // decimals, and the last call fills %3 to %8 in order with two decimals. A range of 20 to
    // 20000 begins "20 to 20000 Hz".
    QString text = QStringLiteral("%1 to %2 Hz: RMS deviation %3 dB before, %4 dB after; largest %5 dB before, "
                                  "%6 dB after; level %7 dB, highest %8 dB above it")
                       .arg(r.rangeLowHz, 0, 'f', 0)
                       .arg(r.rangeHighHz, 0, 'f', 0)
                       .arg(Db(r.before.rmsDb), Db(r.after.rmsDb), Db(r.before.maxDb), Db(r.after.maxDb),
                            Db(r.levelDb), Db(r.boostDb));
    // A roll-off frequency of zero or less adds nothing to the line.
    if (r.rollOffHz > 0.0) text += QStringLiteral("; roll-off below %1 Hz").arg(r.rollOffHz, 0, 'f', 0);
    for (const std::string& note : r.notes) text += QStringLiteral(" (") + QString::fromStdString(note) + ")";
    ResultLabel->setText(text);
}

}  // namespace vqm::gui
