/*
 * Shows the records of a transfer ring as table rows while storing only their sequence numbers.
 * Flush first drops rows whose records are overwritten, then looks at the sequences from
 * nextToLook_ to the ring's end and appends those the filter passes. SetFilter rebuilds the rows
 * from sequences already looked at and leaves the newer ones to the next Flush. Cells go back to
 * the ring through RecordAt each time, since a record can vanish while its row is still listed.
 * The sequences in shown_ stay in ascending order, and dropping rows depends on that.
 */
#include "windows/TransferTableModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "link/TransferRing.h"
#include "link/TransferText.h"

namespace vqm::gui {

namespace {

const QColor kErrorText(0xff, 0x70, 0x70);
const QColor kErrorBackground(0x50, 0x0c, 0x14);
const QColor kResetText(0xff, 0xff, 0x00);

// "41", "0x41", "0X41" -> 0x41; anything else -> -1.
int AsSubaddress(QString text) {
    text = text.trimmed();
    if (text.startsWith("0x", Qt::CaseInsensitive)) text = text.mid(2);
    // Two digits at most keep the value within 0x00..0xff, the indexes of names_. A bare "0x" is
    // empty by now and is turned away as well.
    if (text.isEmpty() || text.size() > 2) return -1;
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    return ok ? value : -1;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The ring and the names are held by reference, so both must outlive the model. Records the ring
// already holds are not rows yet; the first Flush brings them in.
TransferTableModel::TransferTableModel(const vqm::TransferRing& ring,
                                       const std::array<QString, 256>& names, QObject* parent)
    : QAbstractTableModel(parent), ring_(ring), names_(names), nextToLook_(ring.FirstSequence()) {}

void TransferTableModel::SetFilter(const Filter& filter) {
    beginResetModel();
    filter_ = filter;
    filterText_ = filter.text.trimmed();
    filterSubaddress_ = AsSubaddress(filterText_);
    shown_.clear();
    // The loop ends at nextToLook_, or the next Flush would add the later records a second time.
    // With nextToLook_ at 10 and the ring's end at 15, sequences 10 to 14 wait for Flush.
    for (uint64_t s = ring_.FirstSequence(); s < nextToLook_; ++s)
        if (ring_.Holds(s) && Passes(ring_.At(s))) shown_.push_back(s);
    endResetModel();
}

uint64_t TransferTableModel::Pending() const {
    // The ring may have overwritten records that no flush looked at. With nextToLook_ 150, first
    // sequence 200 and end 500, the answer is 300, not 350.
    const uint64_t from = std::max(nextToLook_, ring_.FirstSequence());
    return ring_.EndSequence() - from;
}

void TransferTableModel::DropOverwritten() {
    int gone = 0;
    // Sequences ascend and the ring gives up its oldest first, so the first record still held ends
    // the count.
    for (uint64_t s : shown_) {
        if (ring_.Holds(s)) break;
        ++gone;
    }
    // Taking rows off the top costs the view a pass over all its rows, so once the ring
    // is full they leave in chunks; until then the oldest rows read "overwritten".
    if (gone == 0 || (gone < kDropChunk && gone < static_cast<int>(shown_.size()))) return;
    // Of 5000 rows, 100 overwritten ones stay and 4096 leave together; if all of 100 rows are
    // overwritten, they leave at once. The last row number is inclusive, hence gone - 1.
    beginRemoveRows(QModelIndex(), 0, gone - 1);
    shown_.erase(shown_.begin(), shown_.begin() + gone);
    endRemoveRows();
}

// Rows are dropped before any are added, because the insert position is taken from the size of
// shown_ after the removal.
int TransferTableModel::Flush() {
    DropOverwritten();
    // Collected first, because beginInsertRows must be told the final row numbers before shown_
    // changes.
    std::vector<uint64_t> fresh;
    for (uint64_t s = std::max(nextToLook_, ring_.FirstSequence()); s < ring_.EndSequence(); ++s)
        if (Passes(ring_.At(s))) fresh.push_back(s);
    // Moves on even if nothing passed, so that records the filter rejected are not examined again
    // by each flush.
    nextToLook_ = ring_.EndSequence();
    if (fresh.empty()) return 0;
    const int first = static_cast<int>(shown_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(fresh.size()) - 1);
    shown_.insert(shown_.end(), fresh.begin(), fresh.end());
    endInsertRows();
    return static_cast<int>(fresh.size());
}

// Whatever the ring holds at this moment counts as looked at and gets no row. The filter and the
// stored causes stay.
void TransferTableModel::Reset() {
    beginResetModel();
    shown_.clear();
    nextToLook_ = ring_.EndSequence();
    endResetModel();
}

// The pointer leads into the ring itself, so use it at once and do not keep it while further
// transfers are recorded.
const vqm::TransferRecord* TransferTableModel::RecordAt(int row) const {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return nullptr;
    const uint64_t s = shown_[static_cast<size_t>(row)];
    return ring_.Holds(s) ? &ring_.At(s) : nullptr;
}

QString TransferTableModel::NameOf(const vqm::TransferRecord& record) const {
    // A reset pulse addresses no register, so its kind is checked before the subaddress is used as
    // an index.
    if (record.kind == vqm::TransferRecord::Kind::ResetPulse) return QStringLiteral("reset pulse");
    return names_[record.subaddress];
}

bool TransferTableModel::Passes(const vqm::TransferRecord& r) const {
    if (filter_.writesOnly && r.kind != vqm::TransferRecord::Kind::Write) return false;
    if (filter_.errorsOnly && r.Succeeded()) return false;
    if (filterText_.isEmpty()) return true;
    // A text such as "de" is both subaddress 0xde and a possible part of a name, so a miss here
    // still falls through to the name search.
    if (r.kind != vqm::TransferRecord::Kind::ResetPulse && filterSubaddress_ == r.subaddress)
        return true;
    return NameOf(r).contains(filterText_, Qt::CaseInsensitive);
}

void TransferTableModel::SetCause(uint64_t sequence, const QString& cause) {
    // Causes of records the ring gave up go with them, now and then.
    if (causes_.size() >= static_cast<qsizetype>(ring_.Capacity())) {
        // erase returns the following entry, so the loop header must not advance the iterator
        // itself.
        for (auto it = causes_.begin(); it != causes_.end();)
            it = ring_.Holds(it.key()) ? std::next(it) : causes_.erase(it);
    }
    causes_.insert(sequence, cause);
}

int TransferTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TransferTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TransferTableModel::data(const QModelIndex& index, int role) const {
    const vqm::TransferRecord* r = RecordAt(index.row());
    // An overwritten row keeps its place until DropOverwritten removes it, and says so in the Name
    // column alone. An invalid index has row and column -1 and gets an empty value.
    if (!r) {
        return role == Qt::DisplayRole && index.column() == Name && index.row() < rowCount()
                   ? QStringLiteral("(overwritten)")
                   : QVariant();
    }
    if (role == Qt::ForegroundRole) {
        // Failure is tested first, so a failed reset pulse has the error colour rather than the
        // reset colour.
        if (!r->Succeeded()) return QBrush(kErrorText);
        if (r->kind == vqm::TransferRecord::Kind::ResetPulse) return QBrush(kResetText);
        return QVariant();
    }
    if (role == Qt::BackgroundRole) return r->Succeeded() ? QVariant() : QBrush(kErrorBackground);
    if (role == Qt::ToolTipRole) {
        const auto cause = causes_.constFind(r->sequence);
        return cause == causes_.constEnd() ? QVariant() : QVariant(QStringLiteral("Sent for: ") + *cause);
    }
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
            case Sequence: case Time: case Count: case Duration:
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            default: return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole) return QVariant();
    switch (index.column()) {
        case Sequence: return QString::number(r->sequence);
        case Time: return Q(vqm::TransferTimeText(*r));
        case Direction: return QString::fromLatin1(vqm::TransferKindText(*r));
        case Address: return Q(vqm::TransferAddressText(*r));
        case Subaddress: return Q(vqm::TransferSubaddressText(*r));
        case Name: return NameOf(*r);
        case Count:
            return r->kind == vqm::TransferRecord::Kind::ResetPulse ? QString()
                                                                     : QString::number(r->count);
        case Bytes: return Q(vqm::TransferBytesText(*r));
        case Result: return Q(vqm::TransferResultText(*r));
        case Duration: return Q(vqm::TransferDurationText(*r));
        default: return QVariant();
    }
}

QVariant TransferTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    // The texts must follow the order of the Column enum. A missing one would still compile and
    // leave a null pointer at the end.
    static const char* const kHeaders[ColumnCount] = {
        "#", "Time (ms)", "R/W", "Addr", "Sub", "Register", "Bytes", "Data (32-bit words)",
        "Result", "Took (\u00b5s)"};
    if (section < 0 || section >= ColumnCount) return QVariant();
    return QString::fromUtf8(kHeaders[section]);
}

}  // namespace vqm::gui
