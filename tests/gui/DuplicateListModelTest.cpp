// SPDX-License-Identifier: GPL-3.0-or-later
#include "DuplicateListModel.h"
#include "PathText.h"
#include "TempTree.h"
#include "actions/ListActions.h"

#include <QPersistentModelIndex>

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;

namespace {

// Pairs of equal files, each pair its own size, growing: a pass lists the
// given names in the order given, and retains the "!" ones that sort first.
struct Pairs {
    TempTree tree;
    std::vector<std::string> listed;

    explicit Pairs(std::vector<std::string> names) {
        std::size_t size = 0;
        for (const std::string& name : names) {
            size += 100;
            tree.Write("!" + std::to_string(size), std::string(size, 'x'));
            listed.push_back(tree.Write(name, std::string(size, 'x')));
        }
    }
    SearchResult Pass() const {
        return RunSearchPass({{tree.Root()}, {"*"}, false}, [](const std::string&) {});
    }
};

} // namespace

// A row shows its entry's path, its size and the kept file's path; the
// copy's column keeps the path's exact bytes and the reason a deletion kept
// it, and each path's tooltip is the whole path, the copy's with the reason.
// Nothing outside the rows and columns.
TEST(DuplicateListModel, ReadsEachRowFromItsEntry) {
    Pairs pairs({"a.bin", "d\xff.bin"});
    SearchResult pass = pairs.Pass();
    ASSERT_EQ(pass.Paths(), pairs.listed);
    std::ofstream(pairs.listed[1], std::ios::app) << '!';
    ASSERT_FALSE(RemoveOneListed(pass.duplicates, 1).deleted);
    DuplicateListModel model(pass);

    const std::string a = pairs.listed[0], d = pairs.listed[1];
    const std::string keptA = pairs.tree.Path("!100"), keptD = pairs.tree.Path("!200");
    constexpr int copy = DuplicateListModel::CopyColumn, size = DuplicateListModel::SizeColumn,
                  kept = DuplicateListModel::KeptColumn;
    constexpr int reason = DuplicateListModel::KeptReasonRole;
    const struct {
        int row;
        int column;
        int role;
        QVariant shown;
    } cases[] = {
        {0, copy, Qt::DisplayRole, QString::fromStdString(a)},
        {0, copy, PathRole, QByteArray::fromStdString(a)},
        {0, copy, Qt::ToolTipRole, QString::fromStdString(a)},
        {0, copy, reason, QString()},
        {0, size, Qt::DisplayRole, QStringLiteral("100")},
        {0, kept, Qt::DisplayRole, QString::fromStdString(keptA)},
        {0, kept, Qt::ToolTipRole, QString::fromStdString(keptA)},
        {0, kept, PathRole, QByteArray::fromStdString(keptA)},
        {1, copy, Qt::DisplayRole, DisplayText(d)},
        {1, copy, PathRole, QByteArray::fromStdString(d)},
        {1, copy, Qt::ToolTipRole, DisplayText(d) + "\nkept: changed since the search"},
        {1, copy, reason, QStringLiteral("changed since the search")},
        {1, copy, Qt::DecorationRole, QVariant()},
        {1, size, Qt::DisplayRole, QStringLiteral("200")}, // as the search found it
        {1, size, Qt::ToolTipRole, QStringLiteral("200 bytes at the search")},
        {1, kept, Qt::DisplayRole, QString::fromStdString(keptD)},
        {2, copy, Qt::DisplayRole, QVariant()},
        {0, 3, Qt::DisplayRole, QVariant()},
    };
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 3);
    for (const auto& c : cases)
        EXPECT_EQ(model.data(model.index(c.row, c.column), c.role), c.shown)
            << "row " << c.row << ", column " << c.column << ", role " << c.role;
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0); // a list: rows have no children
    EXPECT_EQ(model.headerData(kept, Qt::Horizontal).toString(), "Kept file (its original)");
    EXPECT_EQ(ByteCountText(1'234'567), "1 234 567");
    EXPECT_EQ(ByteCountText(123), "123");
}

// Views learn of a removed row while it is still counted, and of a refill as
// one reset; rows after a removed one keep their entries, one row up.
TEST(DuplicateListModel, TellsViewsOfRemovedRowsAndRefillsInQtsOrder) {
    Pairs pairs({"0", "1", "2", "3"});
    SearchResult pass = pairs.Pass();
    ASSERT_EQ(pass.Paths(), pairs.listed);
    DuplicateListModel model(pass);
    std::vector<std::string> seen;
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         seen.push_back("about to remove " + std::to_string(first) + "-" +
                                        std::to_string(last) + " of " +
                                        std::to_string(model.rowCount()));
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] {
        seen.push_back("removed, " + std::to_string(model.rowCount()) + " left");
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset,
                     [&] { seen.push_back("reset to " + std::to_string(model.rowCount())); });
    const QPersistentModelIndex third = model.index(2, 0);
    const QPersistentModelIndex second = model.index(1, 0);

    ASSERT_TRUE(RemoveOneListed(pass.duplicates, 1).deleted);
    model.RowRemoved(1);
    model.RowRemoved(7); // no such row: nothing

    EXPECT_FALSE(second.isValid());
    EXPECT_EQ(third.row(), 1);
    EXPECT_EQ(third.data().toString().toStdString(), pairs.listed[2]);
    EXPECT_EQ(model.index(2, 0).data().toString().toStdString(), pairs.listed[3]);
    EXPECT_EQ(model.rowCount(), 3);

    std::ofstream(pairs.listed[3], std::ios::app) << '!'; // kept by Del All
    RemoveAllListed(pass.duplicates);
    model.Refill();
    EXPECT_THAT(seen, ElementsAre("about to remove 1-1 of 4", "removed, 3 left", "reset to 1"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString().toStdString(), pairs.listed[3]);
    EXPECT_EQ(model.index(0, 0).data(DuplicateListModel::KeptReasonRole),
              "changed since the search");
    EXPECT_FALSE(third.isValid());
}
