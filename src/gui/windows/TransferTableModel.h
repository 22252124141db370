#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>

namespace vqm {
class TransferRing;
struct TransferRecord;
}  // namespace vqm

namespace vqm::gui {

// The I2C monitor's rows: a view onto the transfer ring, one row per recorded transfer
// that passes the filter. Nothing is copied but sequence numbers; new records join in
// batches when Flush runs, and records the ring has overwritten leave from the top.
class TransferTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Sequence, Time, Direction, Address, Subaddress, Name, Count, Bytes, Result,
                  Duration, ColumnCount };

    // Rows whose records the ring has overwritten leave the table this many at a time.
    static constexpr int kDropChunk = 4096;

    struct Filter {
        QString text;  // a subaddress ("41", "0x41") or part of a register name; "" = all
        bool writesOnly = false;
        bool errorsOnly = false;
    };

    // names: the register name of each subaddress ("" where the map has none).
    TransferTableModel(const vqm::TransferRing& ring, const std::array<QString, 256>& names,
                       QObject* parent = nullptr);

    void SetFilter(const Filter& filter);
    const Filter& CurrentFilter() const { return filter_; }
    // Takes in what the ring recorded since the last flush; returns the rows added.
    int Flush();
    // Records the ring holds that no flush has looked at yet.
    uint64_t Pending() const;
    // After the ring was cleared.
    void Reset();

    // The record of a row; null when the ring no longer holds it.
    const vqm::TransferRecord* RecordAt(int row) const;
    QString NameOf(const vqm::TransferRecord& record) const;
    // Why the write of this sequence was sent ("load JAZZ48.EQ774X"), shown as the row's
    // tooltip.
    void SetCause(uint64_t sequence, const QString& cause);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    bool Passes(const vqm::TransferRecord& record) const;
    void DropOverwritten();

    const vqm::TransferRing& ring_;
    const std::array<QString, 256>& names_;
    QHash<quint64, QString> causes_;
    Filter filter_;
    QString filterText_;          // the filter text without surrounding blanks
    int filterSubaddress_ = -1;   // the filter text read as a subaddress, or -1
    std::deque<uint64_t> shown_;  // sequences of the rows, oldest first
    uint64_t nextToLook_ = 1;     // first sequence no flush has seen
};

}  // namespace vqm::gui
