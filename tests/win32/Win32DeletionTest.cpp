// SPDX-License-Identifier: GPL-3.0-or-later
// Deletion on Windows: the file is opened through its recorded folder,
// checked on that handle and only then marked for deletion.
#include "ListActions.h"
#include "PassHost.h"
#include "SearchPass.h"
#include "WinTree.h"
#include "platform/FolderHandle.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/WideText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

using namespace dupsweep;
using dupsweep::test::AddAttributes;
using dupsweep::test::AttributesOf;
using dupsweep::test::WinTree;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

bool Exists(const std::string& path) {
    return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

DuplicateList Search(const std::string& folder) {
    PassHost host;
    host.ShowProgress = [](const std::string&) {};
    return RunSearchPass({{folder}, {"*.*"}, true}, host).duplicates;
}

std::vector<std::string> Reasons(const DuplicateList& kept) {
    std::vector<std::string> reasons;
    for (const ListedDuplicate& listed : kept)
        reasons.push_back(listed.path + ": " + listed.keptReason);
    return reasons;
}

} // namespace

TEST(Win32Deletion, RemovesOnlyTheUnchangedWritableFileItWasAskedFor) {
    using Removal = FolderHandle::Removal;
    // Setting an attribute is itself a change, so the read-only file is made
    // so before the pass looks at it.
    const auto nothing = [](WinTree&) {};
    const auto makeReadOnly = [](WinTree& tree) {
        AddAttributes(tree.Path("copy.txt"), FILE_ATTRIBUTE_READONLY);
    };
    const auto removeCopy = [](WinTree& tree) {
        ASSERT_TRUE(DeleteFileW(SystemPath(tree.Path("copy.txt")).c_str()));
    };
    const struct {
        const char* what;
        void (*beforeLookup)(WinTree& tree);
        void (*afterLookup)(WinTree& tree); // between the pass's look and the removal
        Removal outcome;
        bool errorSet;
        bool left; // a file of that name is still there
    } cases[] = {
        {"unchanged", nothing, nothing, Removal::Removed, false, false},
        {"read-only attribute", makeReadOnly, nothing, Removal::ReadOnly, false, true},
        {"rewritten", nothing, [](WinTree& tree) { tree.Write("copy.txt", "other length"); },
         Removal::Changed, false, true},
        {"gone", nothing, removeCopy, Removal::Changed, true, false},
        {"replaced by a folder", nothing,
         [](WinTree& tree) {
             ASSERT_TRUE(DeleteFileW(SystemPath(tree.Path("copy.txt")).c_str()));
             tree.MakeDir("copy.txt");
         },
         Removal::Changed, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WinTree tree;
        tree.Write("copy.txt", "same");
        c.beforeLookup(tree);
        SystemError error;
        const FolderHandle folder = FolderHandle::OpenGiven(tree.Root(), error);
        ASSERT_TRUE(folder.IsOpen()) << error.text;
        const auto stamp = folder.LookupFile("copy.txt");
        ASSERT_TRUE(stamp);
        c.afterLookup(tree);

        EXPECT_EQ(folder.RemoveFileIfUnchanged("copy.txt", *stamp, error), c.outcome);
        EXPECT_EQ(static_cast<bool>(error), c.errorSet) << error.text;
        EXPECT_EQ(Exists(tree.Path("copy.txt")), c.left);
    }
}

TEST(Win32Deletion, AFileAnotherProgramWritesOrANameOutsideTheFolderIsNotRemoved) {
    WinTree tree;
    const std::string copy = tree.Write("copy.txt", "same");
    tree.Write("sub\\inner.txt", "same");
    SystemError error;
    const FolderHandle folder = FolderHandle::OpenGiven(tree.Root(), error);
    ASSERT_TRUE(folder.IsOpen()) << error.text;
    const auto stamp = folder.LookupFile("copy.txt");
    ASSERT_TRUE(stamp);
    {
        const OwnedHandle writer(CreateFileW(SystemPath(copy).c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_EQ(folder.RemoveFileIfUnchanged("copy.txt", *stamp, error),
                  FolderHandle::Removal::Changed);
        EXPECT_EQ(error.kind, SystemError::Kind::Denied) << error.text;
        EXPECT_TRUE(Exists(copy));
    }
    // A name that would reach past this folder is refused before anything is looked at.
    for (const char* name : {"sub\\inner.txt", "sub/inner.txt", "..", "C:inner.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(folder.RemoveFileIfUnchanged(name, *stamp, error),
                  FolderHandle::Removal::Changed);
        EXPECT_EQ(error.kind, SystemError::Kind::NotAllowed);
    }
    EXPECT_TRUE(Exists(tree.Path("sub\\inner.txt")));
    EXPECT_EQ(folder.RemoveFileIfUnchanged("copy.txt", *stamp, error),
              FolderHandle::Removal::Removed)
        << error.text;
}

// The done-when of deletion on Windows, through the engine: plain copies go,
// a read-only and a hidden one stay, and a copy whose original changed after
// the pass stays with its reason.
TEST(Win32Deletion, DeletesThePlainCopiesAndKeepsEachOtherWithItsReason) {
    WinTree tree;
    tree.Write("Orig.txt", "the same bytes");
    tree.Write("Sub\\Copy.txt", "the same bytes");
    const std::string readOnly = tree.Write("readonly.txt", "the same bytes");
    AddAttributes(readOnly, FILE_ATTRIBUTE_READONLY);
    const std::string hidden = tree.Write("hidden.txt", "the same bytes");
    AddAttributes(hidden, FILE_ATTRIBUTE_HIDDEN);
    tree.Write("a-other.txt", "other bytes, 14");
    tree.Write("Sub\\b-other.txt", "other bytes, 14");

    DuplicateList list = Search(tree.Root());
    ASSERT_EQ(list.size(), 3u);
    // The original of the second content changes after the pass.
    tree.Write("a-other.txt", "other bytes, 15!");

    const DeletionCounts counts = DeleteAllDuplicates(list);
    EXPECT_EQ(counts.deleted, 1u);
    EXPECT_THAT(Reasons(list),
                UnorderedElementsAre(readOnly + ": read-only",
                                     tree.Path("Sub\\b-other.txt") +
                                         ": the copy it duplicates changed since the search: " +
                                         tree.Path("a-other.txt")));
    EXPECT_FALSE(Exists(tree.Path("Sub\\Copy.txt")));
    for (const char* left : {"Orig.txt", "readonly.txt", "hidden.txt", "Sub\\b-other.txt"})
        EXPECT_TRUE(Exists(tree.Path(left))) << left;
}

TEST(Win32Deletion, AFolderSwappedAfterThePassRemovesNothing) {
    WinTree tree;
    tree.Write("Orig.txt", "same");
    tree.Write("Sub\\Copy.txt", "same");
    DuplicateList list = Search(tree.Root());
    ASSERT_EQ(list.size(), 1u);
    // The searched folder moves away and another of its name, with the same
    // file at the same place, takes its place.
    ASSERT_TRUE(
        MoveFileW(SystemPath(tree.Path("Sub")).c_str(), SystemPath(tree.Path("Moved")).c_str()));
    tree.Write("Sub\\Copy.txt", "same");

    DeleteAllDuplicates(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_THAT(list[0].keptReason, HasSubstr("no longer the one searched"));
    EXPECT_TRUE(Exists(tree.Path("Sub\\Copy.txt")));
    EXPECT_TRUE(Exists(tree.Path("Moved\\Copy.txt")));
}
