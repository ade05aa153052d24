// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetNameDir.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "StatusPanel.h"
#include "TempTree.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::Child;
using dupsweep::test::ClickRow;
using dupsweep::test::MessageBoxCatcher;
using dupsweep::test::Paths;
using dupsweep::test::TempTree;
using ::testing::Each;
using ::testing::ElementsAre;

namespace {

// Windows made as start-up makes them, with the test tree as the home
// folder; Add runs the chooser through `Use` instead of a modal loop.
class FolderChooser : public ::testing::Test {
  protected:
    // The order matters: the folders must exist and HOME must point at them before the window and
    // chooser are made, because a chooser attached to a window with no folders listed opens in the
    // home folder.
    FolderChooser() {
        // Copied into a string, since the setenv below may invalidate the pointer getenv returned.
        if (const char* home = std::getenv("HOME"))
            m_savedHome = home;
        tree.MakeDir("sub/inner");
        tree.Write("file.txt", "x");
        setenv("HOME", start.c_str(), 1);
        form = std::make_unique<TFormPD>();
        chooser = MakeChooser();
        form->AttachFolderChooser(chooser.get());
    }
    // HOME belongs to the whole process, so it is put back for the tests that follow. If it was
    // unset before, it is unset again rather than left empty.
    ~FolderChooser() override {
        if (m_savedHome)
            setenv("HOME", m_savedHome->c_str(), 1);
        else
            unsetenv("HOME");
    }

    // Needs `form` to exist already. The volume list comes from a callback that copies the member
    // `volumes`, so the tests do not depend on what the machine has mounted.
    std::unique_ptr<TFormDir> MakeChooser() {
        return std::make_unique<TFormDir>(form.get(), [this] { return volumes; });
    }
    // Presses Add; `act` plays the user's part and returns how the chooser closes.
    void Use(const std::function<int(TFormDir&)>& act) {
        form->SetChooserRun(act);
        Child<QPushButton>(*form, "ButtonDAdd")->click();
    }
    std::vector<std::string> Folders() { return Paths(*Child<QListWidget>(*form, "ListBoxDir")); }
    QListWidget& Tree() { return *Child<QListWidget>(*chooser, "DirectoryListBoxMy"); }
    QLineEdit& Chosen() { return *Child<QLineEdit>(*chooser, "EditDir"); }
    QString Status() { return Child<StatusPanel>(*form, "StatusPanel1")->text(); }
    // `name` must end the text of exactly one row: EXPECT_EQ reports a mismatch but does not leave
    // the function, and front() needs a match.
    QListWidgetItem& Entry(const QString& name) {
        const auto found = Tree().findItems(name, Qt::MatchEndsWith);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return *found.front();
    }

    TempTree tree;
    // Links in the temporary path are resolved, because the tests compare folder paths as plain
    // strings. Members are initialised in declaration order, so this stands after `tree` and
    // before `volumes`, which uses it.
    const std::string start = std::filesystem::canonical(tree.Root()).string();
    // The root with a label, a folder that is never created and so cannot be entered, and the test
    // tree itself. Both the first and the third contain the start folder.
    std::vector<MountedVolume> volumes{{"/", "/dev/root"}, {start + "/gone", ""}, {start, "DATA"}};
    // Declared before `chooser`, so it is destroyed after it: the chooser was built with a pointer
    // to this window.
    std::unique_ptr<TFormPD> form;
    std::unique_ptr<TFormDir> chooser;

  private:
    // Empty when HOME was not set at all.
    std::optional<std::string> m_savedHome;
};

// Closes the chooser with OK and touches nothing, so Add takes whatever folder is open at that
// moment.
int Accept(TFormDir&) {
    return QDialog::Accepted;
}

} // namespace

// A second copy would only be searched twice: it is refused, in the status
// bar, and the one listed is selected.
TEST_F(FolderChooser, OpensInTheHomeFolderAndAFolderListedAlreadyIsNotAddedAgain) {
    EXPECT_EQ(Chosen().text().toStdString(), start);
    Use(Accept);
    EXPECT_TRUE(Status().isEmpty());
    Use(Accept);
    EXPECT_THAT(Folders(), ElementsAre(start));
    EXPECT_EQ(Status().toStdString(), "already listed: " + start);
    EXPECT_EQ(Child<QListWidget>(*form, "ListBoxDir")->currentRow(), 0);
}

TEST_F(FolderChooser, EscCancelsChangingNothingAndTheNextUseOpensWhereItClosed) {
    // The folder is changed before Esc, so the test can tell the two effects apart: nothing is
    // added, yet the chooser stays in "sub" and the plain Accept below adds that.
    Use([&](TFormDir& dir) {
        dir.EnterFolder(start + "/sub");
        dir.show();
        QTest::keyClick(&dir, Qt::Key_Escape);
        EXPECT_FALSE(dir.isVisible());
        return dir.result();
    });
    EXPECT_TRUE(Folders().empty());
    Use(Accept);
    EXPECT_THAT(Folders(), ElementsAre(start + "/sub"));
}

// A click opens the folder, so what Accept adds is what is shown as chosen;
// the arrow keys only move the highlight, and Enter opens it.
TEST_F(FolderChooser, AClickOpensAFolderAndAHighlightAloneIsNotAdded) {
    Use([&](TFormDir& dir) {
        ClickRow(Tree(), Tree().row(&Entry("sub")));
        EXPECT_EQ(dir.OpenFolder(), start + "/sub");
        EXPECT_EQ(Chosen().text().toStdString(), start + "/sub");
        return int(QDialog::Accepted);
    });
    // "sub" is still the open folder here, so accepting offers it a second time and the list does
    // not grow. Had the highlight counted, "inner" would be added already at this step.
    Use([&](TFormDir&) {
        Tree().setCurrentItem(&Entry("inner")); // the arrow keys' highlight
        return int(QDialog::Accepted);
    });
    Use([&](TFormDir&) {
        Tree().setCurrentItem(&Entry("inner"));
        // Sent straight to the list, so the list's own handling of Enter is tested and not the
        // dialog's.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&Tree(), &enter);
        return int(QDialog::Accepted);
    });
    EXPECT_THAT(Folders(), ElementsAre(start + "/sub", start + "/sub/inner"));
}

// The first click opens "sub"; the second lands where the refilled list has
// "inner", and must not open it too.
TEST_F(FolderChooser, ADoubleClickOpensOneFolderOnly) {
    tree.MakeDir("aaa"); // so that "sub" is one row further down than "inner" will be
    chooser->EnterFolder(start);
    chooser->show();
    // For a start folder /tmp/x the rows are "/", "tmp", "x", "aaa", "sub", which puts "sub" at
    // row 4. Once it is open they are "/", "tmp", "x", "sub", "inner", and row 4 is "inner".
    const int row = Tree().row(&Entry("sub"));
    ClickRow(Tree(), row);
    ASSERT_EQ(Tree().item(row)->text(), "inner");
    QWidget* viewport = Tree().viewport();
    const QPointF at = Tree().visualItemRect(Tree().item(row)).center();
    // The rest of a double click after its first press and release: Qt sends a double-click event
    // in place of the second press, then a release with no button held any more.
    for (const QEvent::Type type : {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    EXPECT_EQ(chooser->OpenFolder(), start + "/sub");
}

struct TypedCase {
    const char* typed;
    const char* opened; // below the tree
};

TEST_F(FolderChooser, ATypedPathIsOpenedByEnterOrAccept) {
    const TypedCase cases[] = {
        {"sub/inner", "/sub/inner"},      // from the open folder
        {"sub/inner/../", "/sub"},        // resolved, no separator at the end
        {"  sub/inner \t", "/sub/inner"}, // blanks a pasted line brings
    };
    for (const TypedCase& c : cases) {
        for (const bool byAccept : {false, true}) {
            // Each round starts from the same folder, since relative paths are resolved against
            // the one that is open.
            chooser->EnterFolder(start);
            Chosen().clear();
            QTest::keyClicks(&Chosen(), QString::fromUtf8(c.typed));
            if (byAccept) {
                chooser->accept();
                EXPECT_EQ(chooser->result(), QDialog::Accepted) << c.typed;
            } else {
                QTest::keyClick(&Chosen(), Qt::Key_Return);
            }
            EXPECT_EQ(chooser->OpenFolder(), start + c.opened) << c.typed << byAccept;
            EXPECT_EQ(Chosen().text().toStdString(), start + c.opened) << c.typed;
        }
    }
    // An absolute path, pasted.
    chooser->EnterFolder(start);
    QApplication::clipboard()->setText(QString::fromStdString(start + "/sub/inner"));
    Chosen().selectAll();
    Chosen().paste();
    Use([](TFormDir& dir) {
        dir.accept();
        return dir.result();
    });
    EXPECT_THAT(Folders(), ElementsAre(start + "/sub/inner"));
}

TEST_F(FolderChooser, ATypedPathThatCannotBeOpenedIsReportedAndTheChooserStaysOpen) {
    MessageBoxCatcher boxes;
    chooser->show();
    // Accepted is 1, so a result still 0 after accept() shows that the dialog was not closed by
    // it.
    chooser->setResult(0);
    Chosen().clear();
    QTest::keyClicks(&Chosen(), QString::fromStdString(start + "/missing"));
    chooser->accept();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "Cannot open folder " + start + "/missing: No such file or directory.");
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->result(), 0);
    EXPECT_EQ(chooser->OpenFolder(), start);
}

// The folder chosen last in an earlier run is the last one listed at start.
TEST_F(FolderChooser, OpensInTheLastFolderListedIfItStillOpens) {
    Use([](TFormDir& dir) {
        dir.EnterFolder("/");
        return int(QDialog::Accepted);
    });
    Use([&](TFormDir& dir) {
        dir.EnterFolder(start + "/sub");
        return int(QDialog::Accepted);
    });
    auto next = MakeChooser();
    form->AttachFolderChooser(next.get());
    EXPECT_EQ(next->OpenFolder(), start + "/sub");

    // With "sub" gone the chooser falls back to the home folder, not to "/", the other folder
    // still listed.
    std::filesystem::remove_all(start + "/sub");
    auto afterRemoval = MakeChooser();
    form->AttachFolderChooser(afterRemoval.get());
    EXPECT_EQ(afterRemoval->OpenFolder(), start);
    // The two choosers above are locals that end with this test while the window lives on, so the
    // window gets the fixture's own chooser back.
    form->AttachFolderChooser(chooser.get());
}

TEST_F(FolderChooser, ShowsThePathFromTheRootDownThenSubfoldersAndTheFiles) {
    chooser->EnterFolder(start + "/sub");
    std::vector<std::string> entries;
    for (int i = 0; i < Tree().count(); ++i)
        entries.push_back(Tree().item(i)->text().toStdString());
    // One slash per folder name: /tmp/x has 2, and its rows are "/", "tmp", "x", then "sub" and
    // "inner", which makes 2 + 3 = 5. The open folder is at row depth + 1 = 3 and is the
    // highlighted one.
    const auto depth = static_cast<std::size_t>(std::count(start.begin(), start.end(), '/'));
    ASSERT_EQ(entries.size(), depth + 3);
    EXPECT_EQ(entries.front(), "/");
    EXPECT_EQ(entries[depth + 1], "sub");
    EXPECT_EQ(entries.back(), "inner");
    EXPECT_EQ(Tree().currentItem(), Tree().item(static_cast<int>(depth + 1)));

    chooser->EnterFolder(start);
    auto* files = Child<QListWidget>(*chooser, "FileListBoxMy");
    ASSERT_EQ(files->count(), 1); // folders are not files
    EXPECT_EQ(files->item(0)->text(), "file.txt");
}

TEST_F(FolderChooser, TheRootAndALongPathAreAppendedWhole) {
    std::string deep = start;
    // Each round adds 35 characters, so the path grows by 280, while each single name stays short
    // enough for the file system.
    for (int i = 0; i < 8; ++i)
        deep += "/a-rather-long-folder-name-number-" + std::to_string(i);
    std::filesystem::create_directories(deep);
    Use([](TFormDir& dir) {
        dir.EnterFolder("/");
        return int(QDialog::Accepted);
    });
    Use([&](TFormDir& dir) {
        dir.EnterFolder(deep);
        return int(QDialog::Accepted);
    });
    EXPECT_THAT(Folders(), ElementsAre("/", deep));
    EXPECT_EQ(Chosen().text().toStdString(), deep);
}

TEST_F(FolderChooser, AVolumeThatCannotBeEnteredIsReportedAndNothingMoves) {
    MessageBoxCatcher boxes;
    auto* drives = Child<QComboBox>(*chooser, "DriveComboBoxMy");
    EXPECT_EQ(drives->itemText(0), "/ [/dev/root]");
    EXPECT_EQ(drives->itemText(1).toStdString(), start + "/gone");
    EXPECT_EQ(drives->currentIndex(), 2); // the volume that holds the start-up folder
    const QString label = Chosen().text();
    const int entries = Tree().count();

    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so the signal is emitted by hand.
    drives->setCurrentIndex(1);
    emit drives->activated(1);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "Cannot open folder " + start + "/gone: No such file or directory.");
    EXPECT_EQ(chooser->OpenFolder(), start);
    EXPECT_EQ(Chosen().text(), label);
    EXPECT_EQ(Tree().count(), entries);
    // The box goes on showing the volume that failed, although the open folder did not move;
    // choosing another volume afterwards still works.
    EXPECT_EQ(drives->currentIndex(), 1);

    emit drives->activated(0);
    EXPECT_EQ(chooser->OpenFolder(), "/");
}

TEST_F(FolderChooser, HasNoCloseBoxAndEnterDoesNotCloseIt) {
    const Qt::WindowFlags flags = chooser->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(chooser->windowTitle(), "Выбор папки");
    chooser->show();
    // Goes to the dialog itself, where QDialog would press a default button if there were one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(chooser.get(), &press);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->result(), 0);
    Child<QPushButton>(*chooser, "Button1")->click();
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
}

// Every opening starts in the folder list, and neither button is a default
// one that Enter would press.
TEST_F(FolderChooser, EachOpeningStartsInTheFolderListWithNoDefaultButton) {
    // Two rounds are needed: the first leaves the focus on a button, and only the second shows
    // that opening again moves it back to the list.
    for (int opening = 0; opening < 2; ++opening) {
        Use([&](TFormDir& dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.focusWidget(), &Tree()) << opening;
            for (const char* button : {"Button1", "Button2"}) {
                // Qt turns autoDefault on for push buttons inside a dialog, and such a button
                // becomes the default when it gets the focus, so both properties must be off.
                EXPECT_FALSE(Child<QPushButton>(dialog, button)->autoDefault()) << button;
                EXPECT_FALSE(Child<QPushButton>(dialog, button)->isDefault()) << button;
            }
            Child<QPushButton>(dialog, "Button1")->setFocus(); // as a user may leave it
            dialog.hide();
            return QDialog::Accepted;
        });
    }
}
