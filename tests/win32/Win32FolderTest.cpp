// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 layer as a search meets it: what a listing passes over, links,
// files other programs hold, long paths.
#include "WinTree.h"
#include "pass/PassHost.h"
#include "pass/SearchPass.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"
#include "platform/Folders.h"
#include "platform/ReadOnlyFile.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <windows.h>

using namespace dupsweep;
using dupsweep::test::AddAttributes;
using dupsweep::test::AttributesOf;
using dupsweep::test::WinTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct Pass {
    SearchResult result;
    std::vector<ReadFailure> failures;
};

Pass RunPass(std::vector<std::string> folders, bool subfolders) {
    Pass pass;
    PassHost host;
    host.ShowProgress = [](const std::string&) {};
    host.ReportFailure = [&](const ReadFailure& failure) { pass.failures.push_back(failure); };
    pass.result = RunSearchPass({std::move(folders), {"*.*"}, subfolders}, host);
    return pass;
}

std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const DirEntry& entry : entries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<DirEntry> ListAll(const std::string& folder) {
    SystemError error;
    const FolderHandle handle = FolderHandle::OpenGiven(folder, error);
    EXPECT_TRUE(handle.IsOpen()) << folder << ": " << error.text;
    auto entries = handle.List("*.*", Wanted{true, true}, error);
    EXPECT_FALSE(error) << error.text;
    return entries;
}

// The folder the test harness filled with links from the Linux side.
std::string LinkFixture() {
    const char* folder = std::getenv("DUPSWEEP_LINK_FIXTURE");
    return folder ? folder : "";
}

} // namespace

TEST(Win32Folder, HiddenAndSystemEntriesArePassedOverAndNotEntered) {
    WinTree tree;
    tree.Write("kept.txt", "same");
    tree.Write("Readonly.txt", "same");
    AddAttributes(tree.Write("hidden.txt", "same"), FILE_ATTRIBUTE_HIDDEN);
    AddAttributes(tree.Write("system.txt", "same"), FILE_ATTRIBUTE_SYSTEM);
    AddAttributes(tree.Path("Readonly.txt"), FILE_ATTRIBUTE_READONLY);
    tree.Write("shown\\inner.txt", "same");
    tree.Write("HiddenDir\\inner.txt", "same");
    tree.Write("SystemDir\\inner.txt", "same");
    AddAttributes(tree.Path("HiddenDir"), FILE_ATTRIBUTE_HIDDEN);
    AddAttributes(tree.Path("SystemDir"), FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(AttributesOf(tree.Path("hidden.txt")) & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(AttributesOf(tree.Path("SystemDir")) & FILE_ATTRIBUTE_SYSTEM);

    EXPECT_THAT(Names(ListAll(tree.Root())), ElementsAre("Readonly.txt", "kept.txt", "shown"));

    const Pass pass = RunPass({tree.Root()}, true);
    EXPECT_THAT(pass.result.Paths(),
                ElementsAre(tree.Path("Readonly.txt"), tree.Path("shown\\inner.txt")));
    EXPECT_THAT(pass.failures, IsEmpty());
}

TEST(Win32Folder, ReparsePointsAreNeverListedOrEntered) {
    const std::string fixture = LinkFixture();
    ASSERT_FALSE(fixture.empty()) << "DUPSWEEP_LINK_FIXTURE is not set";
    const std::string folderLink = fixture + "\\folder-link";
    // Wine shows the Linux side's symlink as a reparse point; without one
    // there is nothing to test.
    ASSERT_NE(AttributesOf(folderLink), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(AttributesOf(folderLink) & FILE_ATTRIBUTE_REPARSE_POINT);

    EXPECT_THAT(Names(ListAll(fixture)), ElementsAre("outside.txt", "real"));

    SystemError error;
    const FolderHandle folder = FolderHandle::OpenGiven(fixture, error);
    ASSERT_TRUE(folder.IsOpen()) << error.text;
    EXPECT_FALSE(folder.OpenSubfolder("folder-link", error).IsOpen());
    EXPECT_EQ(error.kind, SystemError::Kind::NotAllowed);
    EXPECT_TRUE(folder.OpenSubfolder("real", error).IsOpen()) << error.text;

    // The file inside is found once, by its real folder; the link adds nothing.
    const Pass pass = RunPass({fixture}, true);
    EXPECT_THAT(pass.result.Paths(), ElementsAre(fixture + "\\real\\inside.txt"));
    EXPECT_EQ(pass.result.totals.scannedCount, 2);
}

TEST(Win32Folder, AFileAnotherProgramWritesIsReportedNotRead) {
    WinTree tree;
    tree.Write("a.txt", "same bytes");
    const std::string busy = tree.Write("b.txt", "same bytes");
    tree.Write("c.txt", "same bytes");
    // A writer that lets others read, and one that lets nobody in: both keep
    // the file from being read while it may be half-written.
    const struct {
        const char* what;
        DWORD access;
        DWORD sharing;
    } writers[] = {
        {"writer sharing reads", GENERIC_WRITE, FILE_SHARE_READ},
        {"writer sharing nothing", GENERIC_WRITE, 0},
        {"reader sharing nothing", GENERIC_READ, 0},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        const OwnedHandle held(CreateFileW(SystemPath(busy).c_str(), writer.access, writer.sharing,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.IsOpen());

        ReadOnlyFile file;
        EXPECT_FALSE(file.Open(busy));
        EXPECT_EQ(file.Error().kind, SystemError::Kind::Denied) << file.Error().text;

        const Pass pass = RunPass({tree.Root()}, false);
        EXPECT_THAT(pass.result.Paths(), ElementsAre(tree.Path("c.txt")));
        ASSERT_EQ(pass.failures.size(), 1u);
        EXPECT_EQ(pass.failures[0].path, busy);
        EXPECT_EQ(pass.result.unreadableCount, 1u);
    }
    // A reader that shares reading is no obstacle.
    const OwnedHandle reader(CreateFileW(SystemPath(busy).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_THAT(RunPass({tree.Root()}, false).result.Paths(),
                ElementsAre(tree.Path("b.txt"), tree.Path("c.txt")));
}

TEST(Win32Folder, PathsLongerThanTheOldLimitAreSearched) {
    WinTree tree;
    const std::string name(60, 'n');
    std::string deep;
    for (int level = 0; level < 6; ++level)
        deep += name + "\\";
    const std::string first = tree.Write(deep + "first.txt", "same");
    const std::string second = tree.Write(deep + "second.txt", "same");
    ASSERT_GT(second.size(), 300u);
    ASSERT_NE(AttributesOf(second), INVALID_FILE_ATTRIBUTES);

    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(second)) << file.Error().text;
    char bytes[8];
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 4);

    const Pass pass = RunPass({tree.Root()}, true);
    EXPECT_THAT(pass.result.Paths(), ElementsAre(second));
    EXPECT_THAT(pass.failures, IsEmpty());
}

TEST(Win32Folder, OneFileReachedUnderTwoFolderTextsIsListedOnce) {
    WinTree tree;
    tree.Write("Data\\one.txt", "same");
    // The same folder under another letter case and with a "." inside.
    const Pass pass = RunPass({tree.Path("Data"), tree.Path("DATA"), tree.Path("Data\\.")}, false);
    EXPECT_THAT(pass.result.Paths(), IsEmpty());
    EXPECT_EQ(pass.result.totals.scannedCount, 3);
}

TEST(Win32Folder, IdentityAndTimesComeFromTheHandle) {
    WinTree tree;
    const std::string path = tree.Write("file.txt", "12345");
    ReadOnlyFile first;
    ReadOnlyFile second;
    ASSERT_TRUE(first.Open(path));
    ASSERT_TRUE(second.Open(tree.Path("FILE.TXT")));
    EXPECT_TRUE(first.Stamp().SameFile(second.Stamp()));
    EXPECT_NE(first.Stamp().inode, 0u);
    EXPECT_EQ(first.Stamp().size, 5u);
    EXPECT_GT(first.Stamp().mtimeNs, 0);

    const std::string other = tree.Write("other.txt", "12345");
    ReadOnlyFile third;
    ASSERT_TRUE(third.Open(other));
    EXPECT_FALSE(first.Stamp().SameFile(third.Stamp()));
}

// A file's volume comes from the folder it is reached through, asked of the
// system only for a given folder or file: every way of reaching one file
// must still give one and the same stamp, and a folder reached by names
// below another the same identity as when it is given.
TEST(Win32Folder, EveryWayToAFileGivesTheSameStamp) {
    WinTree tree;
    const std::string path = tree.Write("a\\b\\file.txt", "12345");
    SystemError error;
    const FolderHandle top = FolderHandle::OpenGiven(tree.Root(), error);
    ASSERT_TRUE(top.IsOpen()) << error.text;
    const FolderHandle a = top.OpenSubfolder("a", error);
    ASSERT_TRUE(a.IsOpen()) << error.text;
    const FolderHandle b = a.OpenSubfolder("b", error);
    ASSERT_TRUE(b.IsOpen()) << error.text;
    const FolderHandle givenB = FolderHandle::OpenGiven(tree.Path("a\\b"), error);
    ASSERT_TRUE(givenB.IsOpen()) << error.text;
    EXPECT_EQ(b.Id(), givenB.Id());
    EXPECT_NE(b.Id(), a.Id());
    EXPECT_EQ(b.Id().device, top.Id().device);

    FileStamp expected;
    {
        // Closed again: a file held for reading cannot be opened to remove.
        ReadOnlyFile given;
        ASSERT_TRUE(given.Open(path)) << given.Error().text;
        expected = given.Stamp();
    }
    EXPECT_NE(expected.device, 0u);
    const struct {
        const char* way;
        std::function<std::optional<FileStamp>()> stamp;
    } ways[] = {
        {"opened in the folder reached by names",
         [&]() -> std::optional<FileStamp> {
             ReadOnlyFile file;
             if (!file.Open(b, "file.txt"))
                 return std::nullopt;
             return file.Stamp();
         }},
        {"opened to remove in the given folder",
         [&]() -> std::optional<FileStamp> {
             ReadOnlyFile file;
             if (!file.OpenToRemove(givenB, "file.txt"))
                 return std::nullopt;
             return file.Stamp();
         }},
        {"refreshed",
         [&]() -> std::optional<FileStamp> {
             ReadOnlyFile file;
             SystemError refreshError;
             if (!file.Open(b, "file.txt") || !file.Refresh(refreshError))
                 return std::nullopt;
             return file.Stamp();
         }},
        {"looked up in the folder reached by names", [&] { return b.LookupFile("file.txt"); }},
        {"looked up in the given folder", [&] { return givenB.LookupFile("file.txt"); }},
    };
    for (const auto& way : ways) {
        const std::optional<FileStamp> stamp = way.stamp();
        ASSERT_TRUE(stamp) << way.way;
        EXPECT_EQ(*stamp, expected) << way.way;
    }
}

// A pass holds a file open from its read to its look at its turn, or from
// its look to its read, and takes it as it is then: what it stands on is
// that nobody can write, rename, remove or replace the file while it is
// held, and that its stamp then is the one a new look by name would give.
TEST(Win32Folder, AFileHeldBetweenItsLookAndItsReadStaysWhereAndWhatItWas) {
    WinTree tree;
    const std::string path = tree.Write("file.txt", "12345");
    const std::string other = tree.Write("other.txt", "67890");
    SystemError error;
    const FolderHandle folder = FolderHandle::OpenGiven(tree.Root(), error);
    ASSERT_TRUE(folder.IsOpen()) << error.text;
    ASSERT_TRUE(Win32FileSystem::Instance().OpensOnceToLookAndRead());
    ReadOnlyFile held;
    ASSERT_TRUE(held.Open(folder, "file.txt")) << held.Error().text;
    const std::wstring name = SystemPath(path);
    const std::wstring moved = SystemPath(tree.Path("moved.txt"));
    EXPECT_FALSE(MoveFileExW(name.c_str(), moved.c_str(), 0)) << "renamed";
    EXPECT_FALSE(MoveFileExW(SystemPath(other).c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "replaced";
    EXPECT_FALSE(DeleteFileW(name.c_str())) << "removed";
    const OwnedHandle writer(CreateFileW(name.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(writer.IsOpen()) << "opened to write";

    const std::optional<FileStamp> looked = folder.LookupFile("file.txt", &error);
    ASSERT_TRUE(looked) << error.text;
    ASSERT_TRUE(held.Refresh(error)) << error.text;
    EXPECT_EQ(held.Stamp(), *looked);
    char bytes[8];
    EXPECT_EQ(held.Read(bytes, sizeof bytes), 5);
}

TEST(Win32Folder, NamesConvertBothWaysWithoutLoss) {
    const struct {
        const char* what;
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"plain", "plain.txt", L"plain.txt"},
        {"Cyrillic", "\xD0\x9F\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA", L"\u041F\u043E\u0438\u0441\u043A"},
        {"beyond the first plane", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        // Windows allows names with unpaired surrogates; WTF-8 keeps them.
        {"lone high surrogate",
         "a\xED\xA0\x80"
         "b",
         L"a\xD800"
         "b"},
        {"lone low surrogate", "\xED\xB0\x80", L"\xDC00"},
        {"low before high", "\xED\xB0\x80\xED\xA0\x80", L"\xDC00\xD800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WideFromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(Utf8FromWide(c.utf16), c.utf8);
    }
}

TEST(Win32Folder, NamesRoundTripThroughTheSystem) {
    WinTree tree;
    // Wine cannot store a name with an unpaired surrogate on Linux, so those
    // are checked above, as texts only.
    const std::string names[] = {"plain.txt", "\xD0\x9F\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA.txt",
                                 "\xF0\x9F\x98\x80.txt", "trailing space .txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const OwnedHandle made(CreateFileW(SystemPath(tree.Path(name)).c_str(), GENERIC_WRITE, 0,
                                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(made.IsOpen());
    }
    const std::vector<DirEntry> entries = ListAll(tree.Root());
    ASSERT_EQ(entries.size(), std::size(names));
    SystemError error;
    const FolderHandle folder = FolderHandle::OpenGiven(tree.Root(), error);
    for (const DirEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_NE(std::find(std::begin(names), std::end(names), entry.name), std::end(names));
        ReadOnlyFile file;
        EXPECT_TRUE(file.Open(folder, entry.name)) << file.Error().text;
    }
}

TEST(Win32Folder, ADriveLetterAloneIsTheDrivesRoot) {
    WinTree tree;
    ASSERT_EQ(tree.Root().substr(1, 2), ":\\");
    // In the tree's folder while it is searched, out of it before it goes.
    struct CurrentFolder {
        explicit CurrentFolder(const std::string& folder) {
            SetCurrentDirectoryW(SystemPath(folder).c_str());
        }
        ~CurrentFolder() { SetCurrentDirectoryW(L"C:\\"); }
    } inTree(tree.Root());
    const std::string drive = tree.Root().substr(0, 2);
    SystemError error;
    const FolderHandle alone = FolderHandle::OpenGiven(drive, error);
    const FolderHandle root = FolderHandle::OpenGiven(drive + "\\", error);
    const FolderHandle current = FolderHandle::OpenGiven(".", error);
    ASSERT_TRUE(alone.IsOpen() && root.IsOpen() && current.IsOpen());
    EXPECT_EQ(alone.Id(), root.Id());
    EXPECT_NE(alone.Id(), current.Id());
}

// Folders are made below the drive, or told why not.
TEST(Win32Folder, AFolderChainIsMadeBelowTheDriveOrToldWhyNot) {
    WinTree tree;
    EXPECT_EQ(MakeFolderChain(tree.Path("a\\b\\c\\")), "");
    EXPECT_NE(GetFileAttributesW(SystemPath(tree.Path("a\\b\\c")).c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(MakeFolderChain(tree.Path("a\\b\\c\\file")), "") << "all there already";
    tree.Write("file", "");
    EXPECT_NE(MakeFolderChain(tree.Path("file\\a\\index")), "");
}
