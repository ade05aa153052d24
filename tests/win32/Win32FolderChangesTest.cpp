// SPDX-License-Identifier: GPL-3.0-or-later
// Folders followed for arrivals on Windows: what the system's records
// become, a followed folder's buffer overflowing, and who writes a file.
#include "WinTree.h"
#include "platform/FolderChanges.h"
#include "platform/FolderHandle.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>
#include <windows.h>

using namespace dupsweep;
using dupsweep::test::AddAttributes;
using dupsweep::test::WinTree;
using Kind = FolderChange::Kind;

namespace {

// Follows real folders in a temporary tree and checks which changes are told, under which watch,
// and who is seen as writing a file. A test opens a folder, hands it to Follow, changes the tree
// and then collects changes with WaitFor, while Told checks that the expected one carries the
// right watch number. Changes are used up as they are read, so each test depends on the order of
// its writes and waits. The last test follows nothing and asks WritersOf while a handle from Hold
// is open.
FolderHandle Open(const std::string& path) {
    SystemError error;
    FolderHandle folder = FolderHandle::OpenGiven(path, error);
    EXPECT_TRUE(folder.IsOpen()) << path << ": " << error.text;
    return folder;
}

std::unique_ptr<FolderChanges> Changes() {
    std::string why;
    auto changes = OpenFolderChanges(why);
    EXPECT_TRUE(changes) << why;
    return changes;
}

// Waits, a bounded number of times, until `wanted` is told; what came.
std::vector<FolderChange> WaitFor(FolderChanges& changes, Kind kind, const std::string& name) {
    std::vector<FolderChange> seen;
    // Ten rounds of up to two seconds bound the wait to about 20 seconds, while a change that
    // comes early ends it at once.
    for (int round = 0; round < 10; ++round) {
        for (FolderChange& change : changes.Wait(std::chrono::seconds(2), -1)) {
            // Compared before the move below, which may leave change.name empty. The watch is not
            // looked at here; Told does that.
            const bool found = change.kind == kind && change.name == name;
            seen.push_back(std::move(change));
            if (found)
                return seen;
        }
    }
    ADD_FAILURE() << "never told of " << name;
    return seen;
}

// After a WaitFor that gave up this is false as well, so a missing change shows up as two
// failures.
bool Told(const std::vector<FolderChange>& seen, Kind kind, const std::string& name, int watch) {
    for (const FolderChange& change : seen)
        if (change.kind == kind && change.name == name && change.watch == watch)
            return true;
    return false;
}

// The file counts as held only while the returned handle lives. With sharing 0 the open succeeds
// only if no one else has the file open for reading or writing.
OwnedHandle Hold(const std::string& path, DWORD access, DWORD sharing) {
    OwnedHandle file(CreateFileW(SystemPath(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file.IsOpen()) << path;
    return file;
}

} // namespace

TEST(Win32FolderChanges, WhatArrivesIsToldByKindAndFollowedFolder) {
    WinTree tree;
    tree.MakeDir("watched");
    tree.Write("outside", "content");
    const auto changes = Changes();
    const FolderHandle watched = Open(tree.Path("watched"));
    SystemError error;
    const int watch = changes->Follow(watched, error);
    ASSERT_GE(watch, 0) << error.text;
    // The same folder through another handle is the same watch.
    EXPECT_EQ(changes->Follow(Open(tree.Path("watched")), error), watch);

    tree.Write("watched\\written", "content");
    EXPECT_TRUE(Told(WaitFor(*changes, Kind::File, "written"), Kind::File, "written", watch));
    tree.MakeDir("watched\\made");
    EXPECT_TRUE(Told(WaitFor(*changes, Kind::Folder, "made"), Kind::Folder, "made", watch));
    // A rename inside the tree brings in a file whose content was written elsewhere, so the
    // arrival has to be told from the move alone.
    ASSERT_TRUE(MoveFileW(SystemPath(tree.Path("outside")).c_str(),
                          SystemPath(tree.Path("watched\\moved")).c_str()));
    EXPECT_TRUE(Told(WaitFor(*changes, Kind::File, "moved"), Kind::File, "moved", watch));
    // Non-recursive: what lands in the folder made is not told of its
    // parent, nor (as a pass passes over them) hidden and system entries.
    tree.Write("watched\\made\\below", "content");
    for (const char* name : {"hidden", "system"}) {
        // The attribute is given at creation, so there is no moment at which the entry is visible.
        const OwnedHandle made(
            CreateFileW(SystemPath(tree.Path(std::string("watched\\") + name)).c_str(),
                        GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        name[0] == 'h' ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM, nullptr));
        DWORD written = 0;
        EXPECT_TRUE(made.IsOpen() && WriteFile(made.Get(), "content", 7, &written, nullptr));
    }
    // CreateDirectoryW takes no attributes, so the folder is plain until the next line hides it.
    // No Wait may come between the two, or it could rightly be told as a visible folder.
    ASSERT_TRUE(CreateDirectoryW(SystemPath(tree.Path("watched\\hidden-folder")).c_str(), nullptr));
    AddAttributes(tree.Path("watched\\hidden-folder"), FILE_ATTRIBUTE_HIDDEN);
    // Written last, so that whatever was wrongly told of the entries before it is already in the
    // list WaitFor returns. Without such a marker, their absence could just mean that they had not
    // come yet.
    tree.Write("watched\\marker", "content");
    for (const FolderChange& change : WaitFor(*changes, Kind::File, "marker")) {
        EXPECT_NE(change.name, "below");
        EXPECT_EQ(change.name.find("hidden"), std::string::npos) << change.name;
        EXPECT_NE(change.name, "system");
        EXPECT_FALSE(change.kind == Kind::File && change.name == "made");
    }

    changes->Unfollow(watch);
    tree.Write("watched\\late", "content");
    // An empty result also shows that nothing from before Unfollow was still waiting to be told.
    EXPECT_TRUE(changes->Wait(std::chrono::milliseconds(500), -1).empty());
}

TEST(Win32FolderChanges, MoreThanTheBufferHoldsIsLostAndFollowingGoesOn) {
    WinTree tree;
    tree.MakeDir("watched");
    const auto changes = Changes();
    const FolderHandle watched = Open(tree.Path("watched"));
    SystemError error;
    const int watch = changes->Follow(watched, error);
    ASSERT_GE(watch, 0) << error.text;
    // All made before the first wait: far more names than a folder's
    // buffer holds are waiting when it is asked again.
    const std::string longName(100, 'n');
    // The names have 101 to 103 characters, 30,790 in all, which is 61,580 bytes in UTF-16 before
    // any record header is counted.
    for (int i = 0; i < 300; ++i)
        tree.Write("watched\\" + longName + std::to_string(i), "x");
    // The result is not needed, as WaitFor fails the test itself if no loss is told. The name is
    // empty because a loss stands for no single entry.
    WaitFor(*changes, Kind::Lost, "");
    // Follow is not called again: the old watch number must still bring news after the loss.
    tree.Write("watched\\after", "content");
    EXPECT_TRUE(Told(WaitFor(*changes, Kind::File, "after"), Kind::File, "after", watch));
}

TEST(Win32FolderChanges, WritersAreThoseHoldingTheFileOpenForWriting) {
    WinTree tree;
    const std::string path = tree.Write("file", "content");
    const auto changes = Changes();
    const FolderHandle root = Open(tree.Root());
    struct Case {
        const char* what;
        DWORD access; // 0: nobody holds it
        DWORD sharing;
        Writers writers;
    };
    // Each holder shares both reading and writing or only lacks a holder at all, so the answer
    // turns on the access asked for. Appending alone, without the right to overwrite, already
    // counts as writing.
    const Case cases[] = {
        {"nobody", 0, 0, Writers::None},
        {"a reader", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, Writers::None},
        {"a writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, Writers::Some},
        {"an appender", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, Writers::Some},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each holder is closed before the next case opens the
        // file.
        OwnedHandle held;
        if (c.access != 0)
            held = Hold(path, c.access, c.sharing);
        EXPECT_EQ(changes->WritersOf(root, "file"), c.writers) << c.what;
    }
    // Asking kept nobody from writing it afterwards.
    EXPECT_TRUE(Hold(path, GENERIC_WRITE, 0).IsOpen());
    // A file that is not there must give Unknown rather than None, which would say that nobody is
    // writing it.
    EXPECT_EQ(changes->WritersOf(root, "missing"), Writers::Unknown);
}
