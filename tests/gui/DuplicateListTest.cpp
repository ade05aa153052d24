// SPDX-License-Identifier: GPL-3.0-or-later
#include "DuplicateListModel.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "PathText.h"
#include "StatusPanel.h"
#include "TempTree.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utility>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::AwaitWork;
using dupsweep::test::Child;
using dupsweep::test::ClickRow;
using dupsweep::test::Eventually;
using dupsweep::test::Gate;
using dupsweep::test::HoldingAtRead;
using dupsweep::test::HoldingAtStep;
using dupsweep::test::HookedFileSystem;
using dupsweep::test::KeptReasonAt;
using dupsweep::test::MessageBoxCatcher;
using dupsweep::test::OptionsWithoutGeometry;
using dupsweep::test::Paths;
using dupsweep::test::ReadAll;
using dupsweep::test::RowCount;
using dupsweep::test::TempTree;
using dupsweep::test::TextAt;
using dupsweep::test::ToolTipAt;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Two pairs of equal files, 1 000 and 234 bytes: the pass lists a2 and b2.
struct Fixture {
    TempTree tree;
    std::string a1 = tree.Write("a1.bin", std::string(1000, 'x'));
    std::string a2 = tree.Write("a2.bin", std::string(1000, 'x'));
    std::string b1 = tree.Write("b1.bin", std::string(234, 'y'));
    std::string b2 = tree.Write("b2.bin", std::string(234, 'y'));
};

struct Window {
    TFormPD form;
    QAbstractItemView& duplicates = *Child<QAbstractItemView>(form, "ListBoxDubl");

    explicit Window(const std::string& folder = {},
                    std::optional<std::string> settingsFolder = std::nullopt)
        : form(std::move(settingsFolder)) {
        if (!folder.empty())
            AddPathItem(*Child<QListWidget>(form, "ListBoxDir"), folder);
    }
    void Search() { Click("ButtonSOne"); }
    // The button, and the job it starts to its end.
    void Click(const char* button) {
        Press(button);
        AwaitWork(form);
    }
    void Press(const char* button) { Child<QPushButton>(form, button)->click(); }
    void Select(int row) {
        if (row >= 0)
            ClickRow(duplicates, row);
    }
    QString Status() { return Child<StatusPanel>(form, "StatusPanel1")->text(); }
    void DoubleClickBelowTheEntries() {
        QWidget* viewport = duplicates.viewport();
        const QPointF at(5, viewport->height() - 3);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
};

void Grow(const std::string& path) {
    std::ofstream(path, std::ios::app) << '!';
}

} // namespace

TEST(Statistics, CountsTheEntriesAndSumsTheSizesOfTheFilesStillThere) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;

    w.Click("ButtonDuStat"); // before any pass
    w.Search();
    w.Click("ButtonDuStat");
    std::filesystem::remove(f.a2);
    w.Click("ButtonDuStat");

    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Message));
    EXPECT_EQ(boxes.Boxes()[0].text, "All Dubl-0\nAll size dubl files-0 byte");
    EXPECT_EQ(boxes.Boxes()[1].text, "All Dubl-2\nAll size dubl files-1 234 byte");
    EXPECT_EQ(boxes.Boxes()[2].text, "All Dubl-2\nAll size dubl files- 234 byte");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Duplicatelisttest");
    EXPECT_EQ(RowCount(w.duplicates), 2); // statistics change nothing
}

// Del All deletes the unchanged copies; a file it kept stays listed with its
// reason, and the status bar gives the counts.
TEST(DeleteAll, DeletesTheUnchangedCopiesAndKeepsTheEntriesOfTheFilesItKept) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    w.Search();
    ASSERT_THAT(Paths(w.duplicates), ElementsAre(f.a2, f.b2));
    Grow(f.b2); // changed since the pass: no longer known to be a copy

    w.Click("ButtonDuDelAll");

    EXPECT_FALSE(Exists(f.a2));
    EXPECT_TRUE(Exists(f.a1));
    EXPECT_TRUE(Exists(f.b1));
    EXPECT_TRUE(Exists(f.b2));
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.b2));
    EXPECT_EQ(KeptReasonAt(w.duplicates, 0), "changed since the search");
    EXPECT_EQ(w.form.ListedPass().Paths(), Paths(w.duplicates));
    EXPECT_EQ(w.Status(), "deleted 1, kept 1");
    w.Select(0);
    EXPECT_EQ(w.Status(), "kept: changed since the search");

    std::filesystem::remove(f.b2);
    w.Click("ButtonDuDelAll"); // the kept one again: now gone, so still kept
    EXPECT_EQ(w.Status(), "deleted 0, kept 1");
    EXPECT_EQ(RowCount(w.duplicates), 1);
    EXPECT_THAT(boxes.Questions(), ElementsAre("Delete 2 files (1.2 KiB) permanently?",
                                               "Delete 1 file (234 bytes) permanently?"));
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Question));
}

TEST(DeleteAll, EmptiesTheListWhenEverythingWasDeleted) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    w.Search();
    w.Click("ButtonDuDelAll");
    EXPECT_EQ(RowCount(w.duplicates), 0);
    EXPECT_THAT(w.form.ListedPass().duplicates, IsEmpty());
    EXPECT_EQ(w.Status(), "deleted 2, kept 0");
    w.Click("ButtonDuDelAll"); // on an empty list: nothing, and nothing asked
    EXPECT_EQ(w.Status(), "deleted 0, kept 0");
    EXPECT_EQ(boxes.Questions().size(), 1u);
}

// Every file the window deletes is logged beside the settings, with the copy
// it duplicated.
TEST(DeleteAll, LogsEveryDeletedFileBesideTheSettings) {
    Fixture f;
    TempTree settings;
    Window w(f.tree.Root(), settings.Root() + "/");
    MessageBoxCatcher boxes;
    w.Search();
    Grow(f.b2); // kept: not logged
    w.Click("ButtonDuDelAll");
    const std::string log = ReadAll(settings.Path("deleted.log"));
    EXPECT_NE(log.find("\t" + f.a2 + "\t" + f.a1 + "\tdeleted\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(f.b2), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// Stop during Del All ends it after the file under way: the rest stay listed,
// and the status bar says it stopped and how many it did not reach.
TEST(DeleteAll, StopEndsItAfterTheFileUnderWay) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    Gate gate;
    const auto fs = HoldingAtStep(gate, HookedFileSystem::Step::Lock, "a2.bin");
    w.form.SetFileSystem(*fs);
    w.Search();
    w.Press("ButtonDuDelAll");
    gate.AwaitHeld();
    w.Press("ButtonStop");
    gate.Release();
    AwaitWork(w.form);
    EXPECT_FALSE(Exists(f.a2));
    EXPECT_TRUE(Exists(f.b2));
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.b2));
    EXPECT_EQ(w.Status(), "stopped: deleted 1, kept 0, not reached 1");
}

// Stop during Start One ends the pass: nothing of it is listed.
TEST(StartOne, StopEndsThePassWithNothingListed) {
    Fixture f;
    Window w(f.tree.Root());
    Gate gate;
    const auto fs = HoldingAtRead(gate, "a1.bin");
    w.form.SetFileSystem(*fs);
    w.Press("ButtonSOne");
    gate.AwaitHeld();
    w.Press("ButtonStop");
    gate.Release();
    AwaitWork(w.form);
    EXPECT_EQ(RowCount(w.duplicates), 0);
    EXPECT_THAT(w.form.ListedPass().duplicates, IsEmpty());
    EXPECT_EQ(w.Status(), "Search stopped");
    EXPECT_TRUE(Exists(f.a2) && Exists(f.b2));
}

// What a pass could not read shows as a count in the status bar, which lists
// them with their reasons when clicked; a pass that read everything hides it.
TEST(StartOne, FailuresShowAsACountThatListsThem) {
    Fixture f;
    Window w(f.tree.Root());
    AddPathItem(*Child<QListWidget>(w.form, "ListBoxDir"), f.tree.Path("missing"));
    MessageBoxCatcher boxes;
    auto& failures = *Child<QToolButton>(w.form, "FailuresButton");
    w.Search();
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.a2, f.b2)); // the rest is searched
    EXPECT_TRUE(failures.isVisibleTo(&w.form));
    EXPECT_EQ(failures.text(), "1 could not be read");
    EXPECT_THAT(boxes.Boxes(), IsEmpty()); // nothing pops up by itself
    failures.click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Message));
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "cannot read folder " + f.tree.Path("missing") + ": No such file or directory");

    delete Child<QListWidget>(w.form, "ListBoxDir")->takeItem(1);
    w.Search();
    EXPECT_FALSE(failures.isVisibleTo(&w.form));
}

// Del keeps the entry of a file it did not delete and says why in a box.
TEST(DeleteOne, DeletesTheSelectedFileUnderTheSameChecksOrKeepsItsEntryAndSaysWhy) {
    const struct {
        const char* name;
        int selected; // -1: none
        bool changeIt;
        std::vector<bool> a2b2Left;
        int entriesLeft;
        std::size_t boxes;
    } cases[] = {
        {"none selected", -1, false, {true, true}, 2, 0},
        {"second", 1, false, {true, false}, 1, 0},
        {"first, changed since the pass", 0, true, {true, true}, 2, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        Window w(f.tree.Root());
        MessageBoxCatcher boxes;
        w.Search();
        w.Select(c.selected);
        if (c.changeIt)
            Grow(f.a2);

        w.Click("ButtonDuDel");

        EXPECT_EQ((std::vector<bool>{Exists(f.a2), Exists(f.b2)}), c.a2b2Left) << c.name;
        EXPECT_TRUE(Exists(f.a1) && Exists(f.b1)) << c.name;
        EXPECT_EQ(RowCount(w.duplicates), c.entriesLeft) << c.name;
        // Entries and records stay in step, so Del All later acts on the right files.
        EXPECT_EQ(w.form.ListedPass().Paths(), Paths(w.duplicates)) << c.name;
        ASSERT_EQ(boxes.Boxes().size(), c.boxes) << c.name;
        EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Message)) << c.name;
        if (c.boxes > 0) {
            EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
                      "Not deleted: " + f.a2 + "\nchanged since the search");
            EXPECT_EQ(KeptReasonAt(w.duplicates, 0), "changed since the search");
        }
    }
}

// A file no program opens is named, with why nothing opened.
TEST(DoubleClick, AFileNoProgramOpensIsSaidSo) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    w.form.SetFileOpener([](const QUrl&) { return false; });
    w.Search();
    w.Select(0);
    w.DoubleClickBelowTheEntries();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Message));
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "Cannot open " + f.a2 + ": no program is set to open it.");
}

// A bar in the status bar shows how far a pass has come while it runs.
TEST(StartOne, AProgressBarShowsThePassWhileItRuns) {
    Fixture f;
    Window w(f.tree.Root());
    w.form.show();
    auto& bar = *Child<QProgressBar>(w.form, "PassProgress");
    auto& folders = *Child<QLabel>(w.form, "FoldersListed");
    // Held where the second folder is listed, after the first one's progress.
    f.tree.Write("more/c.bin", "c");
    AddPathItem(*Child<QListWidget>(w.form, "ListBoxDir"), f.tree.Path("more"));
    Gate gate;
    const auto fs = HoldingAtStep(gate, HookedFileSystem::Step::List, f.tree.Path("more") + "/");
    w.form.SetFileSystem(*fs);
    w.Press("ButtonSOne");
    gate.AwaitHeld();
    const bool shownDuringPass = bar.isVisible();
    // The count of folders comes with the first progress the window takes up.
    EXPECT_TRUE(Eventually([&] { return folders.isVisible(); }));
    const QString foldersDuringPass = folders.text();
    gate.Release();
    AwaitWork(w.form);
    EXPECT_TRUE(shownDuringPass);
    EXPECT_TRUE(foldersDuringPass.endsWith(" folders")) << foldersDuringPass.toStdString();
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(folders.isVisible());
    EXPECT_EQ(bar.value(), bar.maximum()); // every candidate decided
}

// An empty mask box scans nothing, and the status bar says why.
TEST(StartOne, AnEmptyMaskBoxSaysThatNothingIsScanned) {
    Fixture f;
    Window w(f.tree.Root());
    Child<QPlainTextEdit>(w.form, "MemoMask")->setPlainText("");
    w.Search();
    EXPECT_EQ(RowCount(w.duplicates), 0);
    EXPECT_TRUE(w.Status().startsWith("no masks: nothing to scan - All scan files=0"));
}

TEST(DoubleClick, OpensTheSelectedEntryByItsOriginalBytes) {
    TempTree tree;
    tree.Write("a.bin", "same");
    const std::string listed = tree.Write("d\xff.bin", "same");
    tree.Write("e.bin", "other");
    const QByteArray url = "file://" + QByteArray::fromStdString(tree.Root()) + "/d%FF.bin";

    for (const int selected : {-1, 0}) {
        Window w(tree.Root());
        std::vector<QByteArray> opened;
        w.form.SetFileOpener([&](const QUrl& u) {
            opened.push_back(u.toEncoded());
            return true;
        });
        w.Search();
        ASSERT_THAT(Paths(w.duplicates), ElementsAre(listed)); // a one-entry list
        w.Select(selected);

        w.DoubleClickBelowTheEntries();

        if (selected < 0)
            EXPECT_THAT(opened, IsEmpty());
        else
            EXPECT_THAT(opened, ElementsAre(url));
        EXPECT_EQ(RowCount(w.duplicates), 1);
    }
}

namespace {

// What a model tells its views, one line per signal.
struct ModelSignals {
    std::vector<std::string> seen;

    explicit ModelSignals(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             seen.push_back("removed " + std::to_string(first) + "-" +
                                            std::to_string(last));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int, int) { seen.push_back("inserted"); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             seen.push_back("changed " + std::to_string(from.row()) + "-" +
                                            std::to_string(to.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged,
                         [this] { seen.push_back("layout"); });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this] { seen.push_back("reset"); });
    }
};

} // namespace

// The rows follow the pass: Del of a middle entry removes that row alone and
// moves those after it up; one it keeps changes in place; Del All refills.
TEST(DuplicateRows, FollowThePassThroughDelAndDelAll) {
    Fixture f;
    const std::string c1 = f.tree.Write("c1.bin", std::string(77, 'z'));
    const std::string c2 = f.tree.Write("c2.bin", std::string(77, 'z'));
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    w.Search();
    ASSERT_THAT(Paths(w.duplicates), ElementsAre(f.a2, f.b2, c2));
    ModelSignals model(*w.duplicates.model());
    const QPersistentModelIndex last = w.duplicates.model()->index(2, 0);
    const auto expectRowsOfThePass = [&](const char* step) {
        EXPECT_EQ(w.form.ListedPass().Paths(), Paths(w.duplicates)) << step;
        for (int row = 0; row < RowCount(w.duplicates); ++row) {
            const ListedDuplicate listed =
                w.form.ListedPass().duplicates[static_cast<std::size_t>(row)];
            EXPECT_EQ(TextAt(w.duplicates, row), DisplayText(listed.path)) << step;
            EXPECT_EQ(KeptReasonAt(w.duplicates, row), DisplayText(listed.keptReason)) << step;
        }
    };

    w.Select(1);
    w.Click("ButtonDuDel");
    EXPECT_FALSE(Exists(f.b2));
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.a2, c2));
    EXPECT_EQ(SelectedRow(w.duplicates), -1); // not the row that moved up
    EXPECT_THAT(model.seen, ElementsAre("removed 1-1"));
    EXPECT_EQ(last.row(), 1); // the row after it moved up
    EXPECT_EQ(KeptReasonAt(w.duplicates, 1), "");
    expectRowsOfThePass("after Del");

    Grow(c2);
    w.Select(1);
    w.Click("ButtonDuDel");
    EXPECT_TRUE(Exists(c2));
    EXPECT_THAT(model.seen, ElementsAre("removed 1-1", "changed 1-1"));
    EXPECT_EQ(KeptReasonAt(w.duplicates, 1), "changed since the search");
    EXPECT_EQ(KeptReasonAt(w.duplicates, 0), "");
    EXPECT_EQ(w.Status(), "kept: changed since the search");
    expectRowsOfThePass("after a Del that kept the file");

    w.Click("ButtonDuDelAll");
    EXPECT_FALSE(Exists(f.a2));
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(c2));
    EXPECT_THAT(model.seen, ElementsAre("removed 1-1", "changed 1-1", "reset"));
    EXPECT_EQ(KeptReasonAt(w.duplicates, 0), "changed since the search");
    expectRowsOfThePass("after Del All");
    // The one Not deleted box, and Del All's question.
    EXPECT_THAT(boxes.Kinds(), ElementsAre(BoxKind::Message, BoxKind::Question));
}

// With a link chosen, Del All replaces each copy by a hard link to the file
// it duplicates, and says so; Del says which file it could not link.
TEST(DeleteAll, WithHardLinkChosenEachCopyBecomesALinkToTheKeptFile) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    auto* action = Child<QComboBox>(w.form, "ComboAction");
    action->setCurrentIndex(action->findData(QStringLiteral("hardlink")));
    w.Search();
    ASSERT_EQ(RowCount(w.duplicates), 2);
    w.Click("ButtonDuDelAll");
    EXPECT_THAT(
        boxes.Questions(),
        ElementsAre("Replace 2 files (1.2 KiB) by hard links to the files they duplicate?"));
    EXPECT_EQ(w.Status(), "linked 2, kept 0");
    EXPECT_EQ(RowCount(w.duplicates), 0);
    for (const auto& [kept, copy] : {std::pair(f.a1, f.a2), std::pair(f.b1, f.b2)}) {
        ASSERT_TRUE(Exists(copy));
        EXPECT_TRUE(std::filesystem::equivalent(kept, copy)) << copy;
    }
}

// Each copy shows beside the kept file it duplicates, with its size; the
// columns fit the list, and a path too long for its column is shortened in
// the middle, where two copies of one folder differ, the whole path on hover.
TEST(DuplicateRows, ShowEachCopyBesideItsKeptFileWithItsSize) {
    Fixture f;
    const std::string deep(120, 'd');
    const std::string kept = f.tree.Write(deep + "/Copy of 20 file135.dat", std::string(5000, 'k'));
    const std::string copy = f.tree.Write(deep + "/d0/file006.dat", std::string(5000, 'k'));
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    Child<QCheckBox>(w.form, "CBoxSubDir")->setChecked(true);
    w.Search();
    ASSERT_THAT(Paths(w.duplicates), ElementsAre(f.a2, f.b2, copy));

    const struct {
        int row;
        QString copy, size, kept;
    } rows[] = {
        {0, DisplayText(f.a2), "1 000", DisplayText(f.a1)},
        {1, DisplayText(f.b2), "234", DisplayText(f.b1)},
        {2, DisplayText(copy), "5 000", DisplayText(kept)},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(TextAt(w.duplicates, r.row, DuplicateListModel::CopyColumn), r.copy);
        EXPECT_EQ(TextAt(w.duplicates, r.row, DuplicateListModel::SizeColumn), r.size);
        EXPECT_EQ(TextAt(w.duplicates, r.row, DuplicateListModel::KeptColumn), r.kept);
        EXPECT_EQ(ToolTipAt(w.duplicates, r.row, DuplicateListModel::CopyColumn), r.copy);
        EXPECT_EQ(ToolTipAt(w.duplicates, r.row, DuplicateListModel::KeptColumn), r.kept);
    }

    auto& view = *Child<QTreeView>(w.form, "ListBoxDubl");
    w.form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.header()->count(), 3);
    EXPECT_LE(view.header()->length(), view.viewport()->width()); // nothing behind a scroll bar
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.textElideMode(), Qt::ElideMiddle);
    const QFontMetrics metrics(view.font());
    const int copyWidth = view.columnWidth(DuplicateListModel::CopyColumn);
    ASSERT_GT(metrics.horizontalAdvance(DisplayText(copy)), copyWidth); // too long to show whole
    const QString shown = metrics.elidedText(DisplayText(copy), Qt::ElideMiddle, copyWidth);
    EXPECT_TRUE(shown.endsWith("file006.dat")) << shown.toStdString();

    // One entry at a time is selected, the whole row.
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
    w.Select(0);
    w.Select(2);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 3);
}

// Del All asks once, naming the count, the size and the action; No removes
// nothing. "Do not ask again" holds for the window and, through Options.txt,
// for the next start; an Options.txt without the key asks, and is written
// back as it was.
TEST(DeleteAll, AsksFirstUnlessToldNotToAskAgain) {
    Fixture f;
    TempTree settings;
    const std::string folder = settings.Root() + "/";
    settings.Write("Options.txt", "subdirs=0\r\nminutes=5\r\n");
    {
        Window w(f.tree.Root(), folder);
        MessageBoxCatcher boxes;
        w.Search();
        boxes.Answer({false, true}); // No, and the box ticked: no effect without Yes
        w.Click("ButtonDuDelAll");
        EXPECT_TRUE(Exists(f.a2) && Exists(f.b2));
        EXPECT_EQ(RowCount(w.duplicates), 2);
        w.Click("ButtonDuDelAll");
        EXPECT_THAT(boxes.Questions(), ElementsAre("Delete 2 files (1.2 KiB) permanently?",
                                                   "Delete 2 files (1.2 KiB) permanently?"));
        w.form.Shutdown();
    }
    EXPECT_EQ(OptionsWithoutGeometry(folder + "Options.txt"), "subdirs=0\r\nminutes=5\r\n");
    {
        Window w(f.tree.Root(), folder);
        MessageBoxCatcher boxes;
        w.Search();
        boxes.Answer({true, true});
        w.Click("ButtonDuDelAll");
        EXPECT_FALSE(Exists(f.a2) || Exists(f.b2));
        f.tree.Write("a3.bin", std::string(1000, 'x'));
        w.Search();
        w.Click("ButtonDuDelAll"); // not asked again
        EXPECT_FALSE(Exists(f.tree.Path("a3.bin")));
        EXPECT_EQ(boxes.Questions().size(), 1u);
        w.form.Shutdown();
    }
    EXPECT_EQ(OptionsWithoutGeometry(folder + "Options.txt"),
              "subdirs=0\r\nminutes=5\r\nconfirm-delete=0\r\n");
    {
        Window w(f.tree.Root(), folder);
        MessageBoxCatcher boxes;
        f.tree.Write("a4.bin", std::string(1000, 'x'));
        w.Search();
        w.Click("ButtonDuDelAll");
        EXPECT_FALSE(Exists(f.tree.Path("a4.bin")));
        EXPECT_THAT(boxes.Boxes(), IsEmpty());
        // Del All's context menu asks again.
        auto& ask = *Child<QAction>(w.form, "ActionAskBeforeDelAll");
        EXPECT_FALSE(ask.isChecked());
        EXPECT_EQ(Child<QPushButton>(w.form, "ButtonDuDelAll")->actions(), QList{&ask});
        ask.trigger();
        f.tree.Write("a6.bin", std::string(1000, 'x'));
        w.Search();
        boxes.Answer({false, false});
        w.Click("ButtonDuDelAll");
        EXPECT_TRUE(Exists(f.tree.Path("a6.bin")));
        EXPECT_THAT(boxes.Questions(), ElementsAre("Delete 1 file (1000 bytes) permanently?"));
        w.form.Shutdown();
    }
    EXPECT_EQ(OptionsWithoutGeometry(folder + "Options.txt"),
              "subdirs=0\r\nminutes=5\r\nconfirm-delete=1\r\n");
    settings.Write("Options.txt", "confirm-delete=1\r\n");
    {
        Window w(f.tree.Root(), folder);
        MessageBoxCatcher boxes;
        boxes.Answer({false, false});
        f.tree.Write("a5.bin", std::string(1000, 'x'));
        w.Search();
        w.Click("ButtonDuDelAll");
        EXPECT_TRUE(Exists(f.tree.Path("a5.bin")));
        EXPECT_EQ(boxes.Questions().size(), 1u);
    }
}

// The Delete key is Del: the selected file goes and nothing is selected
// after, so a second press removes nothing; the summary counts what is
// still listed. In the timed mode, as Del, it does nothing.
TEST(DeleteOne, TheDeleteKeyActsAsDelAndTheSummaryFollows) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    w.Search();
    ASSERT_THAT(w.Status().toStdString(), ::testing::EndsWith("Dubl- 2 Size dubl= 1 234"));
    w.Select(0);
    QTest::keyClick(&w.duplicates, Qt::Key_Delete);
    AwaitWork(w.form);
    EXPECT_FALSE(Exists(f.a2));
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.b2));
    EXPECT_EQ(SelectedRow(w.duplicates), -1);
    EXPECT_THAT(w.Status().toStdString(), ::testing::EndsWith("Dubl- 1 Size dubl=  234"));
    EXPECT_EQ(w.form.ListedPass().totals.duplicateCount, 1);

    QTest::keyClick(&w.duplicates, Qt::Key_Delete); // nothing selected: nothing
    EXPECT_FALSE(w.form.Working());
    EXPECT_TRUE(Exists(f.b2));

    w.Select(0);
    Child<QLineEdit>(w.form, "EditTime")->setText("5");
    w.form.SetTimer(std::make_unique<test::DrivenTimer>());
    w.Press("ButtonStart");
    QTest::keyClick(&w.duplicates, Qt::Key_Delete);
    EXPECT_FALSE(w.form.Working());
    EXPECT_TRUE(Exists(f.b2));
    EXPECT_THAT(boxes.Boxes(), IsEmpty());
}

// Start One with no folders says so beside the summary of zeros.
TEST(StartOne, NoFoldersSaySoBesideTheZeroSummary) {
    Window w;
    w.Search();
    EXPECT_TRUE(w.Status().startsWith("no folders to search - All scan files=0"))
        << w.Status().toStdString();
}
