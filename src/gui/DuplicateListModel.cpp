// SPDX-License-Identifier: GPL-3.0-or-later
#include "DuplicateListModel.h"

#include "PathText.h"
#include "text/Keys.h"

namespace dupsweep::gui {

// Holds a reference to the pass, which must outlive the model, and counts its rows once; later
// changes count only when announced.
DuplicateListModel::DuplicateListModel(const SearchResult& pass, QObject* parent)
    : QAbstractTableModel(parent), m_pass(pass), m_rows(static_cast<int>(pass.duplicates.size())) {}

int DuplicateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DuplicateListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DuplicateListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // The second bound matters between a removal and its announcement: with 5 rows told and 4
    // entries left, row 4 passes the check against m_rows but would read past the list.
    if (!index.isValid() || row < 0 || row >= m_rows ||
        static_cast<std::size_t>(row) >= m_pass.duplicates.size())
        return {};
    const auto at = static_cast<std::size_t>(row);
    const DuplicateList& list = m_pass.duplicates;
    switch (index.column()) {
    case CopyColumn:
        switch (role) {
        case Qt::DisplayRole:
            return DisplayText(list.Path(at));
        case PathRole:
            return PathData(list.Path(at));
        case KeptReasonRole:
            return DisplayText(list.KeptReason(at));
        case Qt::ToolTipRole: {
            const std::string& reason = list.KeptReason(at);
            if (reason.empty())
                return DisplayText(list.Path(at));
            return DisplayText(list.Path(at)) + QLatin1Char('\n') +
                   tr("kept: %1").arg(DisplayText(reason));
        }
        default:
            return {};
        }
    case SizeColumn:
        switch (role) {
        case Qt::DisplayRole:
            return ByteCountText(list.Stamp(at).size);
        case Qt::ToolTipRole:
            // The digits are not grouped here, unlike in the cell: 1234567 against 1 234 567.
            return tr("%1 bytes at the search").arg(list.Stamp(at).size);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    case KeptColumn:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return DisplayText(list.RetainedPath(at));
        case PathRole:
            return PathData(list.RetainedPath(at));
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant DuplicateListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The empty answer also replaces the row numbers that the base class would give a vertical
    // header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CopyColumn:
        return tr("Copy");
    case SizeColumn:
        return tr("Size");
    case KeptColumn:
        return tr("Kept file (its original)");
    default:
        return {};
    }
}

void DuplicateListModel::Retranslate() {
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Tooltips are the only cell texts that go through tr here. With no rows the last index would
    // be at row -1, which is invalid.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1), {Qt::ToolTipRole});
}

void DuplicateListModel::Refill() {
    beginResetModel();
    // The count may change in any way between the two calls, as a reset makes the view drop what
    // it knew of the rows.
    m_rows = static_cast<int>(m_pass.duplicates.size());
    endResetModel();
}

void DuplicateListModel::RowRemoved(int row) {
    if (row < 0 || row >= m_rows)
        return;
    // The view is told while m_rows still has the old count, as Qt requires, though the pass has
    // already lost the entry. Counting down by one, rather than reading the size again, matches
    // the one row announced.
    beginRemoveRows({}, row, row);
    --m_rows;
    endRemoveRows();
}

void DuplicateListModel::RowChanged(int row) {
    if (row < 0 || row >= m_rows)
        return;
    // Path and size stay as they were, so only the roles that carry the reason are named.
    emit dataChanged(index(row, CopyColumn), index(row, KeptColumn),
                     {Qt::ToolTipRole, KeptReasonRole});
}

QString ByteCountText(std::uint64_t bytes) {
    // GroupDigits puts a blank before a leading group of three as well.
    return QString::fromStdString(GroupDigits(std::to_string(bytes))).trimmed();
}

} // namespace dupsweep::gui
