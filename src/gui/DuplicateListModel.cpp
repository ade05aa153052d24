// SPDX-License-Identifier: GPL-3.0-or-later
#include "DuplicateListModel.h"

#include "PathText.h"

namespace dupsweep::gui {

DuplicateListModel::DuplicateListModel(const SearchResult& pass, QObject* parent)
    : QAbstractListModel(parent), m_pass(pass), m_rows(static_cast<int>(pass.duplicates.size())) {}

int DuplicateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant DuplicateListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_rows ||
        static_cast<std::size_t>(row) >= m_pass.duplicates.size())
        return {};
    const auto at = static_cast<std::size_t>(row);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(m_pass.duplicates.Path(at));
    case PathRole:
        return PathData(m_pass.duplicates.Path(at));
    case Qt::ToolTipRole: {
        const std::string& reason = m_pass.duplicates.KeptReason(at);
        return reason.empty() ? QVariant() : QVariant(DisplayText(reason));
    }
    default:
        return {};
    }
}

void DuplicateListModel::Refill() {
    beginResetModel();
    m_rows = static_cast<int>(m_pass.duplicates.size());
    endResetModel();
}

void DuplicateListModel::RowRemoved(int row) {
    if (row < 0 || row >= m_rows)
        return;
    beginRemoveRows({}, row, row);
    --m_rows;
    endRemoveRows();
}

void DuplicateListModel::RowChanged(int row) {
    if (row < 0 || row >= m_rows)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::ToolTipRole});
}

} // namespace dupsweep::gui
