#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QTimer;

namespace vqm {
class TransferRing;
enum class ExportFormat;
}  // namespace vqm

namespace vqm::gui {

class IToolHost;
class TransferTableModel;
struct I2cMonitorFormUi;

// "I2C Monitor": every transfer the link made, from the ring the monitoring transport
// fills. The table takes new rows in batches from a timer while the window is shown;
// closed, the window costs nothing. Its widgets are built on first use (Ui, a show, the
// timer); the model and the ring's records exist from the start.
class I2cMonitorForm : public QWidget {
    Q_OBJECT
public:
    // Batches join the table this often.
    static constexpr int kFlushInterval = 100;

    I2cMonitorForm(IToolHost& main, vqm::TransferRing& ring);
    ~I2cMonitorForm() override;

    TransferTableModel& Model() { return *model_; }
    const I2cMonitorFormUi& Ui() const;
    // Builds the widgets if that has not happened yet.
    void EnsureBuilt();
    // Built before it is first shown, whoever shows it.
    void setVisible(bool visible) override;
    // What the timer does: new rows in (unless paused), the status line updated.
    void FlushNow();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilter();
    void PauseButtonClick();
    void ClearButtonClick();
    void ExportRows(bool jsonLines);
    void ReplayWrites(vqm::ExportFormat format);
    void ShowStatus();

    IToolHost& main_;
    vqm::TransferRing& ring_;
    std::array<QString, 256> names_;
    std::unique_ptr<I2cMonitorFormUi> ui_;
    TransferTableModel* model_;
    QTimer* flushTimer_;
    QString lastMessage_;
};

}  // namespace vqm::gui
