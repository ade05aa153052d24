// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/SearchPass.h"

#include <QAbstractTableModel>

namespace dupsweep::gui {

// The duplicate list as rows of the pass itself: nothing is copied per row,
// so a million entries cost the view no more than a screenful. A row shows
// the listed copy's path, its size and the kept file it duplicates, so that
// nobody removes a copy without seeing what stays. The copy's column keeps
// its bytes in the first user role (as list entries do) and the reason a
// deletion kept it in KeptReasonRole; each path's tooltip is the whole path,
// however the view shortens it, and the copy's adds the reason.
//
// The pass changes under the model; whoever changes it says so through the
// calls below, right after the change and before any event is handled.
class DuplicateListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { CopyColumn, SizeColumn, KeptColumn, ColumnCount };
    static constexpr int KeptReasonRole = Qt::UserRole + 1;

    explicit DuplicateListModel(const SearchResult& pass, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The pass was replaced or rewritten as a whole.
    void Refill();
    // The entry at `row` left the pass; those after it moved up one.
    void RowRemoved(int row);
    // The entry at `row` changed in place (a deletion kept it).
    void RowChanged(int row);
    // The headers and tooltips in the language now in use.
    void Retranslate();

  private:
    const SearchResult& m_pass;
    // The rows the view was told of. The pass may already hold fewer while
    // the view is being told, so every read checks both.
    int m_rows = 0;
};

// A size in bytes, its digits grouped by threes: "1 234 567".
QString ByteCountText(std::uint64_t bytes);

} // namespace dupsweep::gui
