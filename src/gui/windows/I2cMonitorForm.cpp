/*
 * Shows the transfers recorded in a ring as a filtered table and saves them to files. While the
 * window is visible, a timer calls FlushNow, which lets the model take in new records and
 * refreshes the status line; pausing holds back that intake but not the recording. Exports and
 * replays read the rows the model holds, so the filter also decides what is saved. The names, the
 * model and the timer exist from construction, the widgets only after EnsureBuilt.
 */
#include "windows/I2cMonitorForm.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <vector>

#include "app/ToolHost.h"
#include "link/TransferRing.h"
#include "link/TransferText.h"
#include "ops/FirmwareExport.h"
#include "regimage/Configdataunit.h"
#include "regimage/SafeFileWriter.h"
#include "windows/FirmwareExportActions.h"
#include "windows/I2cMonitorFormUi.h"
#include "windows/TransferTableModel.h"

namespace vqm::gui {

namespace {

// Widths that fit the usual contents in the monospaced table font.
constexpr int kColumnWidths[TransferTableModel::ColumnCount] = {56, 84, 40, 44, 40, 230, 44,
                                                                390, 160, 70};

}  // namespace

// The host window is the Qt parent and so deletes this form, while Qt::Window still makes it a
// window of its own. Both references must outlive the form.
I2cMonitorForm::I2cMonitorForm(IToolHost& main, vqm::TransferRing& ring)
    : QWidget(&main.HostWindow(), Qt::Window), main_(main), ring_(ring) {
    setObjectName("I2cMonitorForm");
    // The map is read once at start, so the names are too.
    for (int sub = 0; sub < 256; ++sub) {
        // Subaddresses without a register keep an empty name.
        if (main_.Image().GetRegisterSize(sub) > 0)
            names_[static_cast<size_t>(sub)] = QString::fromStdString(
                vqm::DisplayRegisterName(main_.Image().GetRegisterName(sub)));
    }
    model_ = new TransferTableModel(ring_, names_, this);

    // Created stopped; showEvent starts it and hideEvent stops it.
    flushTimer_ = new QTimer(this);
    flushTimer_->setObjectName("MonitorFlushTimer");
    flushTimer_->setInterval(kFlushInterval);
    connect(flushTimer_, &QTimer::timeout, this, &I2cMonitorForm::FlushNow);
    // The window goes when the main window is closed, not when it is minimised.
    main_.HostWindow().installEventFilter(this);
}

void I2cMonitorForm::EnsureBuilt() {
    if (ui_) return;
    ui_ = std::make_unique<I2cMonitorFormUi>();
    ui_->setupUi(this);
    ui_->TransferTableView->setModel(model_);
    // Widths are set after setModel, since the header has no columns to size before that.
    for (int c = 0; c < TransferTableModel::ColumnCount; ++c)
        ui_->TransferTableView->setColumnWidth(c, kColumnWidths[c]);

    // textChanged also fires when the box is cleared or set by code. The check boxes use clicked,
    // so setting one from code does not apply the filter by itself.
    connect(ui_->FilterEdit, &QLineEdit::textChanged, this, &I2cMonitorForm::ApplyFilter);
    connect(ui_->WritesOnlyCheckBox, &QCheckBox::clicked, this, &I2cMonitorForm::ApplyFilter);
    connect(ui_->ErrorsOnlyCheckBox, &QCheckBox::clicked, this, &I2cMonitorForm::ApplyFilter);
    connect(ui_->PauseButton, &QPushButton::clicked, this, &I2cMonitorForm::PauseButtonClick);
    connect(ui_->ClearButton, &QPushButton::clicked, this, &I2cMonitorForm::ClearButtonClick);
    connect(ui_->ExportCsvAction, &QAction::triggered, this, [this] { ExportRows(false); });
    connect(ui_->ExportJsonLinesAction, &QAction::triggered, this, [this] { ExportRows(true); });
    connect(ui_->ReplayCHeaderAction, &QAction::triggered, this,
            [this] { ReplayWrites(vqm::ExportFormat::CHeader); });
    connect(ui_->ReplayScriptAction, &QAction::triggered, this,
            [this] { ReplayWrites(vqm::ExportFormat::I2cTransferScript); });
    connect(ui_->ReplayJsonAction, &QAction::triggered, this,
            [this] { ReplayWrites(vqm::ExportFormat::Json); });
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QWidget::hide);
    ShowStatus();
}

const I2cMonitorFormUi& I2cMonitorForm::Ui() const {
    const_cast<I2cMonitorForm*>(this)->EnsureBuilt();
    return *ui_;
}

// The widgets must exist before the base class shows the window, because showEvent uses ui_
// without a check.
void I2cMonitorForm::setVisible(bool visible) {
    if (visible) EnsureBuilt();
    QWidget::setVisible(visible);
}

// Defined here, where I2cMonitorFormUi is a complete type; the unique_ptr in the header could not
// delete it there.
I2cMonitorForm::~I2cMonitorForm() = default;

void I2cMonitorForm::showEvent(QShowEvent* event) {
    // The filter box's clear button asks the desktop's icon theme for its picture, a
    // search through the icon folders that a start without the monitor need not make.
    if (!ui_->FilterEdit->isClearButtonEnabled()) ui_->FilterEdit->setClearButtonEnabled(true);
    // Brings in what was recorded while the window was hidden at once, instead of after the first
    // timer interval.
    FlushNow();
    flushTimer_->start();
    QWidget::showEvent(event);
}

void I2cMonitorForm::hideEvent(QHideEvent* event) {
    flushTimer_->stop();
    QWidget::hideEvent(event);
}

// Spontaneous hides come from the window system; only a hide made by the program takes the monitor
// along. The event is passed on, so the host window still gets it.
bool I2cMonitorForm::eventFilter(QObject* watched, QEvent* event) {
    // The parent is the host window; asking the host itself here would run into it while
    // it is being destroyed.
    if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) hide();
    return QWidget::eventFilter(watched, event);
}

void I2cMonitorForm::FlushNow() {
    EnsureBuilt();
    if (!ui_->PauseButton->isChecked()) {
        QScrollBar* bar = ui_->TransferTableView->verticalScrollBar();
        // Read before Flush, because new rows raise the maximum: a bar at 80 of 80 would stand at
        // 80 of 85 afterwards and no longer count as at the end. A user who has scrolled up is not
        // pulled down.
        const bool atEnd = bar->value() >= bar->maximum();
        if (model_->Flush() > 0 && atEnd) ui_->TransferTableView->scrollToBottom();
    }
    ShowStatus();
}

// Builds the line from up to three parts, such as "12 of 340 recorded transfers shown; paused, 5
// new" followed by the last message. That message stays until another replaces it or Clear empties
// it.
void I2cMonitorForm::ShowStatus() {
    if (!ui_) return;  // the status line is filled in when the window is built
    QString text = QStringLiteral("%1 of %2 recorded transfers shown")
                       .arg(model_->rowCount())
                       .arg(ring_.Size());
    if (ui_->PauseButton->isChecked())
        text += QStringLiteral("; paused, %1 new").arg(model_->Pending());
    if (!lastMessage_.isEmpty()) text += QStringLiteral("   \u2014   ") + lastMessage_;
    ui_->MonitorStatusLabel->setText(text);
}

void I2cMonitorForm::ApplyFilter() {
    TransferTableModel::Filter f;
    f.text = ui_->FilterEdit->text();
    f.writesOnly = ui_->WritesOnlyCheckBox->isChecked();
    f.errorsOnly = ui_->ErrorsOnlyCheckBox->isChecked();
    model_->SetFilter(f);
    // A paused table takes in no new records on a filter change either.
    if (!ui_->PauseButton->isChecked()) model_->Flush();
    ui_->TransferTableView->scrollToBottom();
    ShowStatus();
}

void I2cMonitorForm::PauseButtonClick() {
    // A checkable button has already switched when clicked arrives, so checked means the pause has
    // just begun. FlushNow then either only updates the status or, on resuming, fetches the
    // waiting records.
    ui_->PauseButton->setText(ui_->PauseButton->isChecked() ? "Resume" : "&Pause");
    FlushNow();
}

void I2cMonitorForm::ClearButtonClick() {
    // The ring is emptied before the model is reset, so the model starts over from an empty ring.
    // The pause button keeps its state.
    ring_.Clear();
    model_->Reset();
    lastMessage_.clear();
    ShowStatus();
}

void I2cMonitorForm::ExportRows(bool jsonLines) {
    // Fixed before the save dialog opens: if the timer adds rows meanwhile, the file is still
    // limited to this count, the same one the message names.
    const int rows = model_->rowCount();
    auto write = [this, jsonLines, rows](const std::string& file) {
        std::string text;
        // CSV with the CR LF its readers expect; JSON lines one object per LF line.
        if (!jsonLines) text = vqm::TransferCsvHeader() + "\r\n";
        for (int row = 0; row < rows; ++row) {
            const vqm::TransferRecord* r = model_->RecordAt(row);
            // RecordAt can return null for a row; such a row gives no line in the file.
            if (!r) continue;
            const std::string name = model_->NameOf(*r).toStdString();
            text += jsonLines ? vqm::TransferJsonLine(*r, name) + "\n"
                              : vqm::TransferCsvLine(*r, name) + "\r\n";
        }
        return vqm::SafeFileWriter::Write(file, text).ok();
    };
    const QString message = SaveExportFile(
        main_, this, jsonLines ? "Export Rows as JSON Lines" : "Export Rows as CSV",
        jsonLines ? "jsonl" : "csv", write, QStringLiteral("%1 rows").arg(rows));
    // An empty message means the user backed out, so the previous message stays.
    if (!message.isEmpty()) lastMessage_ = message;
    ShowStatus();
}

// Copies the records first, so the sequence does not hang on the model's pointers while a dialog
// is open. RecordedWrites then picks the writes to replay and counts in leftOut those it passed
// over.
void I2cMonitorForm::ReplayWrites(vqm::ExportFormat format) {
    std::vector<vqm::TransferRecord> records;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (const vqm::TransferRecord* r = model_->RecordAt(row)) records.push_back(*r);
    size_t leftOut = 0;
    const vqm::WriteSequence writes = vqm::RecordedWrites(
        records, main_.Image(), "the writes the I2C monitor recorded", leftOut);
    // With nothing to replay, no file dialog is opened and the status line gives the reason.
    if (writes.writes.empty()) {
        lastMessage_ = QStringLiteral("No successful writes among the rows shown");
    } else {
        QString message = SaveWriteSequence(main_, this, writes, format);
        // The note is only added to a real result: after a cancelled dialog it would otherwise
        // stand alone. With leftOut at 2 the message ends in "(2 failed writes left out)".
        if (!message.isEmpty() && leftOut > 0)
            message += QStringLiteral(" (%1 failed writes left out)").arg(leftOut);
        if (!message.isEmpty()) lastMessage_ = message;
    }
    ShowStatus();
}

}  // namespace vqm::gui
