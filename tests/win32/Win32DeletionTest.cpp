// SPDX-License-Identifier: GPL-3.0-or-later
// Deletion on Windows: the file is opened through its recorded folder,
// checked on that handle and only then marked for deletion.
#include "WinTree.h"
#include "actions/ListActions.h"
#include "pass/PassHost.h"
#include "pass/SearchPass.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/ReadOnlyFile.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/WideText.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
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

// Each change between the pass and the deletion keeps the copy, with its reason.
TEST(Win32Deletion, RemovesOnlyTheUnchangedWritableCopy) {
    // Setting an attribute is itself a change, so the read-only file is made
    // so before the pass looks at it.
    const auto nothing = [](WinTree&) {};
    const auto makeReadOnly = [](WinTree& tree) {
        AddAttributes(tree.Path("copy.txt"), FILE_ATTRIBUTE_READONLY);
    };
    const struct {
        const char* what;
        void (*beforePass)(WinTree& tree);
        void (*afterPass)(WinTree& tree);
        const char* reason; // empty: deleted
        bool left;          // a file of that name is still there
    } cases[] = {
        {"unchanged", nothing, nothing, "", false},
        {"read-only attribute", makeReadOnly, nothing, "read-only", true},
        {"rewritten", nothing, [](WinTree& tree) { tree.Write("copy.txt", "other length"); },
         "changed since the search", true},
        {"gone", nothing,
         [](WinTree& tree) { ASSERT_TRUE(DeleteFileW(SystemPath(tree.Path("copy.txt")).c_str())); },
         "gone since the search", false},
        {"replaced by a folder", nothing,
         [](WinTree& tree) {
             ASSERT_TRUE(DeleteFileW(SystemPath(tree.Path("copy.txt")).c_str()));
             tree.MakeDir("copy.txt");
         },
         "not an ordinary file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WinTree tree;
        tree.Write("a-orig.txt", "same");
        tree.Write("copy.txt", "same");
        c.beforePass(tree);
        DuplicateList list = Search(tree.Root());
        ASSERT_EQ(list.size(), 1u);
        c.afterPass(tree);

        const DeletionCounts counts = RemoveAllListed(list);
        EXPECT_EQ(counts.deleted, c.reason[0] ? 0u : 1u);
        if (c.reason[0]) {
            EXPECT_THAT(list.at(0).keptReason, HasSubstr(c.reason));
        }
        EXPECT_EQ(Exists(tree.Path("copy.txt")), c.left);
        EXPECT_TRUE(Exists(tree.Path("a-orig.txt")));
    }
}

// On Windows the sharing of the open files is the lock: a copy another
// program writes cannot be opened to be removed, a kept file held by a run
// cannot be removed by another, and a name that would reach past its folder
// is refused before anything is looked at.
TEST(Win32Deletion, SharingKeepsWhatAnotherProgramOrRunHolds) {
    WinTree tree;
    const std::string copy = tree.Write("copy.txt", "same");
    tree.Write("sub\\inner.txt", "same");
    SystemError error;
    const FolderHandle folder = FolderHandle::OpenGiven(tree.Root(), error);
    ASSERT_TRUE(folder.IsOpen()) << error.text;
    {
        const OwnedHandle writer(CreateFileW(SystemPath(copy).c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.IsOpen());
        ReadOnlyFile held;
        EXPECT_FALSE(held.OpenToRemove(folder, "copy.txt"));
        EXPECT_EQ(held.Error().kind, SystemError::Kind::Denied) << held.Error().text;
    }
    {
        ReadOnlyFile keptByAnotherRun;
        ASSERT_TRUE(keptByAnotherRun.Open(folder, "copy.txt"));
        ReadOnlyFile held;
        EXPECT_FALSE(held.OpenToRemove(folder, "copy.txt"));
    }
    for (const char* name : {"sub\\inner.txt", "sub/inner.txt", "..", "C:inner.txt"}) {
        SCOPED_TRACE(name);
        ReadOnlyFile held;
        EXPECT_FALSE(held.OpenToRemove(folder, name));
        EXPECT_EQ(held.Error().kind, SystemError::Kind::NotAllowed);
    }
    EXPECT_TRUE(Exists(tree.Path("sub\\inner.txt")));

    {
        ReadOnlyFile held;
        ASSERT_TRUE(held.OpenToRemove(folder, "copy.txt")) << held.Error().text;
        std::string aside;
        ASSERT_EQ(folder.SetAside("copy.txt", held, aside, error), FolderHandle::Aside::Done)
            << error.text;
        EXPECT_TRUE(folder.RemoveSetAside(aside, held, error)) << error.text;
    } // the classic disposition removes it at the last close
    EXPECT_FALSE(Exists(copy));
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

    const DeletionCounts counts = RemoveAllListed(list);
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

// No clone is made on Windows: after every check the copy stays as it was,
// with the reason.
TEST(Win32Deletion, ReflinkKeepsTheCopyWithTheReason) {
    WinTree tree;
    tree.Write("a.txt", "the same bytes");
    const std::string copy = tree.Write("b.txt", "the same bytes");
    DuplicateList list = Search(tree.Root());
    ASSERT_EQ(list.size(), 1u);
    const DeletionCounts counts =
        RemoveAllListed(list, {}, SystemFileSystem(), {}, RemovalAction::Reflink);
    EXPECT_EQ(counts.deleted, 0u);
    EXPECT_THAT(Reasons(list),
                UnorderedElementsAre(copy + ": not cloned: no clone is made on Windows"));
    EXPECT_TRUE(Exists(copy));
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

    RemoveAllListed(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_THAT(list[0].keptReason, HasSubstr("no longer the one searched"));
    EXPECT_TRUE(Exists(tree.Path("Sub\\Copy.txt")));
    EXPECT_TRUE(Exists(tree.Path("Moved\\Copy.txt")));
}

namespace {

// The system's folders, with a hook just before the last step of each
// removal, to change the tree at that very moment.
class HookedAtRemoval final : public FileSystem {
  public:
    using Hook = std::function<std::optional<SystemError>(std::string_view name)>;
    explicit HookedAtRemoval(Hook hook) : m_hook(std::move(hook)) {}
    std::unique_ptr<FolderWalker> Walker() override { return SystemFileSystem().Walker(); }
    std::optional<SystemError> BeforeRemovalStep(RemovalStep step, std::string_view,
                                                 std::string_view name) override {
        return step == RemovalStep::Remove ? m_hook(name) : std::nullopt;
    }

  private:
    Hook m_hook;
};

std::uint64_t FileIdOf(const std::string& path) {
    const OwnedHandle file(CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                       nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.IsOpen() || !GetFileInformationByHandle(file.Get(), &info))
        return 0;
    return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

std::string ContentOf(const std::string& path) {
    const OwnedHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    char bytes[64];
    DWORD got = 0;
    if (!file.IsOpen() || !ReadFile(file.Get(), bytes, sizeof bytes, &got, nullptr))
        return "(unreadable)";
    return std::string(bytes, got);
}

// The names in the folder that begin as a file set aside for removal does.
std::vector<std::string> LeftAside(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileW(SystemPath(folder + "\\" + std::string(kAsidePrefix) + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(Utf8FromWide(entry.cFileName));
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace

// Each plain copy becomes a name of the file it duplicates; one whose
// attributes differ from that file's (here the original is read-only, which
// the link would make the copy's name too) is kept with the reason.
TEST(Win32Actions, HardLinkMakesEachPlainCopyANameOfTheKeptFile) {
    WinTree tree;
    const std::string kept = tree.Write("a.txt", "the same bytes");
    tree.Write("b.txt", "the same bytes");
    tree.Write("Sub\\c.txt", "the same bytes");
    const std::string readOnly = tree.Write("m.txt", "other bytes, 14");
    AddAttributes(readOnly, FILE_ATTRIBUTE_READONLY);
    const std::string writable = tree.Write("n.txt", "other bytes, 14");
    DuplicateList list = Search(tree.Root());
    ASSERT_EQ(list.size(), 3u);

    const DeletionCounts counts =
        RemoveAllListed(list, {}, SystemFileSystem(), {}, RemovalAction::HardLink);
    EXPECT_EQ(counts.deleted, 2u);
    EXPECT_THAT(Reasons(list),
                UnorderedElementsAre(writable + ": not linked: its owner, group or permissions "
                                                "differ from those of the copy it duplicates, and "
                                                "a link would change who may do what"));
    for (const char* name : {"b.txt", "Sub\\c.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileIdOf(tree.Path(name)), FileIdOf(kept));
        EXPECT_EQ(ContentOf(tree.Path(name)), "the same bytes");
    }
    EXPECT_NE(FileIdOf(writable), FileIdOf(readOnly));
    EXPECT_THAT(LeftAside(tree.Root()), ::testing::IsEmpty());
    EXPECT_THAT(LeftAside(tree.Path("Sub")), ::testing::IsEmpty());
}

// With the copy set aside and its name free: a step that fails puts it back
// under its name through its handle; a file that took the name meanwhile
// stays, and the copy stays under its private name, said so. Nothing is lost.
TEST(Win32Actions, HardLinkThatCannotTakeTheNameKeepsTheCopy) {
    const struct {
        const char* what;
        bool takeName;
    } cases[] = {{"the step fails", false}, {"another file takes the name", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WinTree tree;
        tree.Write("a.txt", "the same bytes");
        const std::string copy = tree.Write("b.txt", "the same bytes");
        DuplicateList list = Search(tree.Root());
        ASSERT_EQ(list.size(), 1u);
        HookedAtRemoval fs([&](std::string_view) -> std::optional<SystemError> {
            EXPECT_FALSE(Exists(copy)) << "the copy is set aside";
            if (!c.takeName)
                return SystemError{SystemError::Kind::Other, "refused here"};
            tree.Write("b.txt", "a newcomer");
            return std::nullopt;
        });
        const DeletionCounts counts = RemoveAllListed(list, {}, fs, {}, RemovalAction::HardLink);
        EXPECT_EQ(counts.deleted, 0u);
        ASSERT_EQ(list.size(), 1u);
        const std::vector<std::string> aside = LeftAside(tree.Root());
        if (!c.takeName) {
            EXPECT_EQ(list[0].keptReason, "not linked: refused here");
            EXPECT_EQ(ContentOf(copy), "the same bytes");
            EXPECT_THAT(aside, ::testing::IsEmpty());
        } else {
            EXPECT_THAT(list[0].keptReason, HasSubstr("not linked: "));
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_THAT(list[0].keptReason, HasSubstr("it is left as " + aside[0]));
            EXPECT_EQ(ContentOf(copy), "a newcomer");
            EXPECT_EQ(ContentOf(tree.Path(aside[0])), "the same bytes");
        }
    }
}

// Only the Recycle Bin takes a copy, never a deletion for good. Wine's file
// operation is a stub: there every copy stays, with the reason, untouched.
TEST(Win32Actions, TrashRecyclesOrKeepsTheCopyNeverDeletesIt) {
    WinTree tree;
    tree.Write("a.txt", "the same bytes");
    const std::string copy = tree.Write("b.txt", "the same bytes");
    DuplicateList list = Search(tree.Root());
    ASSERT_EQ(list.size(), 1u);
    const DeletionCounts counts =
        RemoveAllListed(list, {}, SystemFileSystem(), {}, RemovalAction::Trash);
    EXPECT_THAT(LeftAside(tree.Root()), ::testing::IsEmpty());
    if (!UnderWine()) {
        // Where it was recycled it is gone from here; where not, it stays.
        EXPECT_EQ(counts.deleted == 1u, !Exists(copy));
        return;
    }
    EXPECT_EQ(counts.deleted, 0u);
    EXPECT_THAT(Reasons(list),
                UnorderedElementsAre(copy + ": not trashed: no trash to take it: the "
                                            "system's file operations cannot move "
                                            "files to the Recycle Bin here (Not "
                                            "implemented, 0x80004001)"));
    EXPECT_EQ(ContentOf(copy), "the same bytes");
}
