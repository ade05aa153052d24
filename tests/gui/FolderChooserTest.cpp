// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetNameDir.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "TempTree.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::Child;
using dupsweep::test::MessageBoxCatcher;
using dupsweep::test::Paths;
using dupsweep::test::TempTree;
using ::testing::Each;
using ::testing::ElementsAre;

namespace {

// Windows made as start-up makes them, with the test tree as the current
// folder; Add runs the chooser through `Use` instead of a modal loop.
class FolderChooser : public ::testing::Test {
  protected:
    FolderChooser() {
        m_savedFolder = std::filesystem::current_path();
        tree.MakeDir("sub/inner");
        tree.Write("file.txt", "x");
        std::filesystem::current_path(start);
        form = std::make_unique<TFormPD>();
        chooser = std::make_unique<TFormDir>(form.get(), [this] { return volumes; });
        form->AttachFolderChooser(chooser.get());
    }
    ~FolderChooser() override { std::filesystem::current_path(m_savedFolder); }

    // Presses Add; `act` plays the user's part and returns how the chooser closes.
    void Use(const std::function<int(TFormDir&)>& act) {
        form->SetChooserRun(act);
        Child<QPushButton>(*form, "ButtonDAdd")->click();
    }
    std::vector<std::string> Folders() { return Paths(*Child<QListWidget>(*form, "ListBoxDir")); }
    QListWidget& Tree() { return *Child<QListWidget>(*chooser, "DirectoryListBoxMy"); }
    QListWidgetItem& Entry(const QString& name) {
        const auto found = Tree().findItems(name, Qt::MatchEndsWith);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return *found.front();
    }

    TempTree tree;
    const std::string start = std::filesystem::canonical(tree.Root()).string();
    std::vector<MountedVolume> volumes{{"/", "/dev/root"}, {start + "/gone", ""}, {start, "DATA"}};
    std::unique_ptr<TFormPD> form;
    std::unique_ptr<TFormDir> chooser;

  private:
    std::filesystem::path m_savedFolder;
};

int Accept(TFormDir&) {
    return QDialog::Accepted;
}

} // namespace

TEST_F(FolderChooser, AcceptingUntouchedAppendsTheStartUpFolderEveryTime) {
    Use(Accept);
    Use(Accept);
    EXPECT_THAT(Folders(), ElementsAre(start, start));
    EXPECT_EQ(Child<QLabel>(*chooser, "LabelDir")->text().toStdString(), start);
}

TEST_F(FolderChooser, CancelChangesNothingAndTheNextUseOpensWhereItClosed) {
    Use([&](TFormDir& dir) {
        emit Tree().itemDoubleClicked(&Entry("sub"));
        EXPECT_EQ(dir.OpenFolder(), start + "/sub");
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(Folders().empty());
    Use(Accept);
    EXPECT_THAT(Folders(), ElementsAre(start + "/sub"));
}

TEST_F(FolderChooser, OnlyAnOpenedFolderIsAppendedNotAHighlightedOne) {
    Use([&](TFormDir&) {
        Tree().setCurrentItem(&Entry("sub")); // a single click
        return int(QDialog::Accepted);
    });
    Use([&](TFormDir&) {
        Tree().setCurrentItem(&Entry("sub"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&Tree(), &enter);
        return int(QDialog::Accepted);
    });
    EXPECT_THAT(Folders(), ElementsAre(start, start + "/sub"));
}

TEST_F(FolderChooser, ShowsThePathFromTheRootDownThenSubfoldersAndTheFiles) {
    chooser->EnterFolder(start + "/sub");
    std::vector<std::string> entries;
    for (int i = 0; i < Tree().count(); ++i)
        entries.push_back(Tree().item(i)->text().toStdString());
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
    const QString shown = Child<QLabel>(*chooser, "LabelDir")->text();
    EXPECT_NE(shown.toStdString(), deep);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
}

TEST_F(FolderChooser, AVolumeThatCannotBeEnteredIsReportedAndNothingMoves) {
    MessageBoxCatcher boxes;
    auto* drives = Child<QComboBox>(*chooser, "DriveComboBoxMy");
    EXPECT_EQ(drives->itemText(0), "/ [/dev/root]");
    EXPECT_EQ(drives->itemText(1).toStdString(), start + "/gone");
    EXPECT_EQ(drives->currentIndex(), 2); // the volume that holds the start-up folder
    const QString label = Child<QLabel>(*chooser, "LabelDir")->text();
    const int entries = Tree().count();

    drives->setCurrentIndex(1);
    emit drives->activated(1);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "Cannot open folder " + start + "/gone: No such file or directory.");
    EXPECT_EQ(chooser->OpenFolder(), start);
    EXPECT_EQ(Child<QLabel>(*chooser, "LabelDir")->text(), label);
    EXPECT_EQ(Tree().count(), entries);
    EXPECT_EQ(drives->currentIndex(), 1);

    emit drives->activated(0);
    EXPECT_EQ(chooser->OpenFolder(), "/");
}

TEST_F(FolderChooser, HasNoCloseBoxAndNeitherEnterNorEscCloseIt) {
    const Qt::WindowFlags flags = chooser->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(chooser->windowTitle(), "Выбор папки");
    chooser->show();
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(chooser.get(), &press);
        EXPECT_TRUE(chooser->isVisible()) << key;
    }
    EXPECT_EQ(chooser->result(), 0);
    Child<QPushButton>(*chooser, "Button1")->click();
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
}

// Every opening starts in the folder list, and neither button is a default
// one that Enter would press.
TEST_F(FolderChooser, EachOpeningStartsInTheFolderListWithNoDefaultButton) {
    for (int opening = 0; opening < 2; ++opening) {
        Use([&](TFormDir& dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.focusWidget(), &Tree()) << opening;
            for (const char* button : {"Button1", "Button2"}) {
                EXPECT_FALSE(Child<QPushButton>(dialog, button)->autoDefault()) << button;
                EXPECT_FALSE(Child<QPushButton>(dialog, button)->isDefault()) << button;
            }
            Child<QPushButton>(dialog, "Button1")->setFocus(); // as a user may leave it
            dialog.hide();
            return QDialog::Accepted;
        });
    }
}
