// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderHandle.h"
#include "TempTree.h"
#include "pass/FolderHandles.h"
#include "pass/Scan.h"
#include "platform/FileSystem.h"
#include "platform/FolderWalkers.h"
#include "platform/OpenFileLimit.h"
#include "platform/ReadOnlyFile.h"
#include "platform/posix/FileSystem.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::TempTree;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

// A folder holding one of each kind of entry a walk may meet, and a folder
// outside it that links lead to.
struct MixedFolder {
    TempTree tree;
    MixedFolder() {
        tree.Write("d/file", "content");
        tree.Write("d/sub/inner", "inner");
        tree.Write("outside/file", "outside");
        tree.Write("outside/inner", "outside");
        EXPECT_EQ(mkfifo(tree.Path("d/fifo").c_str(), 0644), 0);
        EXPECT_EQ(symlink(tree.Path("d/file").c_str(), tree.Path("d/link").c_str()), 0);
        EXPECT_EQ(symlink(tree.Path("outside").c_str(), tree.Path("d/dirlink").c_str()), 0);
    }
    FolderHandle Open(const std::string& relative) const {
        SystemError error;
        FolderHandle handle = FolderHandle::OpenGiven(tree.Path(relative), error);
        EXPECT_TRUE(handle.IsOpen()) << error.text;
        return handle;
    }
};

FolderPlace Place(const std::string& text, const std::string& root) {
    return {text, root.size(), {}};
}

// Swaps a folder for a link to another one, as a user with write access to
// its parent can at any moment.
void SwapForLink(const std::string& folder, const std::string& target) {
    std::filesystem::rename(folder, folder + ".moved");
    ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
}

} // namespace

TEST(FolderHandle, ReachesOnlyRealFoldersAndOrdinaryFilesBelowIt) {
    MixedFolder mixed;
    const FolderHandle d = mixed.Open("d");
    SystemError error;
    EXPECT_TRUE(d.OpenSubfolder("sub", error).IsOpen());
    for (const char* refused :
         {"dirlink", "link", "file", "fifo", "missing", "", ".", "..", "sub/", "../outside"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(d.OpenSubfolder(refused, error).IsOpen());
        EXPECT_TRUE(error);
    }
    EXPECT_EQ(d.LookupFile("file")->size, 7u);
    for (const char* refused : {"link", "fifo", "sub", "dirlink", "missing", "../d/file"}) {
        EXPECT_FALSE(d.LookupFile(refused)) << refused;
        ReadOnlyFile file;
        EXPECT_FALSE(file.Open(d, refused)) << refused;
    }
    ReadOnlyFile byName, byPath;
    ASSERT_TRUE(byName.Open(d, "file"));
    ASSERT_TRUE(byPath.Open(mixed.tree.Path("d/file")));
    EXPECT_EQ(byName.Stamp(), byPath.Stamp());
}

TEST(FolderHandle, AnEmptyGivenFolderIsNeverTheRoot) {
    SystemError error;
    EXPECT_FALSE(FolderHandle::OpenGiven("", error).IsOpen());
    EXPECT_EQ(error.kind, SystemError::Kind::NotAllowed);
    EXPECT_TRUE(ListGivenFolder("", "*.*", Wanted{true, true}).empty());
}

TEST(FolderHandle, ListsOrdinaryFilesAndRealFoldersOnly) {
    MixedFolder mixed;
    SystemError error;
    std::vector<std::string> names;
    for (const DirEntry& e : mixed.Open("d").List("*.*", Wanted{true, true}, error))
        names.push_back(e.name + (e.kind == EntryKind::Directory ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file", "sub/"}));
    EXPECT_FALSE(error);
}

// Files are looked at in inode order, but listed in the system's order, each
// with its own size and inode.
TEST(FolderHandle, ListsInTheSystemsOrderWhateverOrderItLooksIn) {
    TempTree tree;
    for (int i = 0; i < 300; ++i)
        tree.Write("f" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x'));
    tree.MakeDir("sub");
    std::vector<std::string> systemOrder;
    std::vector<std::uint64_t> inodes;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
        systemOrder.push_back(entry.path().filename().string());
        struct stat st {};
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        inodes.push_back(st.st_ino);
    }
    ASSERT_FALSE(std::is_sorted(inodes.begin(), inodes.end())); // the orders differ

    SystemError error;
    SystemError openError;
    const FolderHandle folder = FolderHandle::OpenGiven(tree.Root(), openError);
    ASSERT_TRUE(folder.IsOpen()) << openError.text;
    std::vector<std::string> listed;
    for (const DirEntry& e : folder.List("*.*", Wanted{true, true}, error)) {
        listed.push_back(e.name);
        if (e.kind != EntryKind::File)
            continue;
        struct stat st {};
        ASSERT_EQ(lstat(tree.Path(e.name).c_str(), &st), 0);
        EXPECT_EQ(e.size, static_cast<std::uint64_t>(st.st_size)) << e.name;
        EXPECT_EQ(e.inode, static_cast<std::uint64_t>(st.st_ino)) << e.name;
    }
    EXPECT_FALSE(error);
    EXPECT_EQ(listed, systemOrder);
}

// A link under a given name is made through the file held, never over a
// name taken, and leads to that file.
TEST(FolderHandle, LinksTheFileHeldUnderAFreeNameOnly) {
    TempTree tree;
    tree.Write("d/kept", "content");
    tree.Write("d/taken", "other");
    SystemError error;
    const FolderHandle d = FolderHandle::OpenGiven(tree.Path("d"), error);
    ReadOnlyFile kept;
    ASSERT_TRUE(kept.Open(d, "kept"));
    ASSERT_TRUE(d.LinkAt(kept, "link", error)) << error.text;
    const auto link = d.LookupFile("link");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->SameFile(kept.Stamp()));
    EXPECT_FALSE(d.LinkAt(kept, "taken", error));
    EXPECT_EQ(test::ReadAll(tree.Path("d/taken")), "other");
    EXPECT_FALSE(d.LinkAt(kept, "../out", error));
    EXPECT_EQ(error.kind, SystemError::Kind::NotAllowed);
}

// A removal sets the file aside under a private name, checked to be the
// file held, and removes only that; another file that took the name at the
// last moment goes back, and a name taken meanwhile is never replaced.
TEST(FolderHandle, SetsAsideAndRemovesOnlyTheFileItHolds) {
    TempTree tree;
    const std::string path = tree.Write("d/file", "content");
    SystemError error;
    const FolderHandle d = FolderHandle::OpenGiven(tree.Path("d"), error);
    ReadOnlyFile held;
    ASSERT_TRUE(held.OpenToRemove(d, "file"));
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tree.Path("d")))
            names.push_back(e.path().filename().string());
        return names;
    };

    std::string aside;
    ASSERT_EQ(d.SetAside("file", held, aside, error), FolderHandle::Aside::Done) << error.text;
    EXPECT_EQ(aside.rfind(kAsidePrefix, 0), 0u) << aside;
    EXPECT_EQ(aside.size(), kAsidePrefix.size() + 16);
    EXPECT_EQ(entries(), std::vector<std::string>{aside});
    ASSERT_TRUE(d.PutBack(aside, "file", error)) << error.text;
    EXPECT_EQ(test::ReadAll(path), "content");

    ASSERT_EQ(d.SetAside("file", held, aside, error), FolderHandle::Aside::Done);
    const std::string heldAside = aside;
    tree.Write("d/file", "newcomer");
    EXPECT_FALSE(d.PutBack(aside, "file", error)) << "the newcomer is never replaced";
    EXPECT_EQ(test::ReadAll(path), "newcomer");
    EXPECT_EQ(test::ReadAll(tree.Path("d/" + aside)), "content");

    EXPECT_EQ(d.SetAside("file", held, aside, error), FolderHandle::Aside::NotHeld);
    EXPECT_EQ(error.kind, SystemError::Kind::Replaced);
    EXPECT_EQ(test::ReadAll(path), "newcomer") << "back under its name";

    EXPECT_FALSE(d.RemoveSetAside("file", held, error)) << "the newcomer is not the file held";
    EXPECT_TRUE(d.RemoveSetAside(heldAside, held, error)) << error.text;
    EXPECT_EQ(entries(), std::vector<std::string>{"file"});

    for (const char* name : {"", ".", "..", "sub/file"})
        EXPECT_EQ(d.SetAside(name, held, aside, error), FolderHandle::Aside::Failed) << name;
}

// The walker keeps the folders it reached last; a link put in place of one
// of them later is refused when the walk has to open that name again, and a
// folder replaced by another real one is told apart by its identity.
TEST(ChainWalker, NeverFollowsALinkBelowTheGivenFolder) {
    MixedFolder mixed;
    const std::string root = mixed.tree.Root();
    ChainWalker walker;
    SystemError error;
    EXPECT_TRUE(walker.LookupFile(Place(root + "/d/sub/", root), "inner"));
    EXPECT_FALSE(walker.LookupFile(Place(root + "/d/dirlink/", root), "inner", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::NotAllowed);

    const FolderId subId = walker.List(Place(root + "/d/sub/", root), "*.*", {}).id;
    ASSERT_TRUE(subId.Known());
    SwapForLink(mixed.tree.Path("d/sub"), mixed.tree.Path("outside"));
    walker.Reach(Place(root + "/d/", root), error); // away from sub, so it is opened again
    EXPECT_FALSE(walker.LookupFile({root + "/d/sub/", root.size(), subId}, "inner", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::NotAllowed);
    EXPECT_TRUE(walker.List(Place(root + "/d/sub/", root), "*.*", {}).entries.empty());

    // A real folder in its place is not the one listed.
    std::filesystem::remove(mixed.tree.Path("d/sub"));
    mixed.tree.Write("d/sub/inner", "inner");
    EXPECT_FALSE(walker.LookupFile({root + "/d/sub/", root.size(), subId}, "inner", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::Replaced);

    // The given folder itself is the user's choice: a link there is followed.
    const std::string given = mixed.tree.Path("d/dirlink");
    EXPECT_TRUE(walker.LookupFile(Place(given + "/", given), "file"));
}

TEST(FolderHandles, ReachTheFoldersARecordNamesAndNoOther) {
    MixedFolder mixed;
    const std::string root = mixed.tree.Root();
    ChainWalker walker;
    const auto idOf = [&](const std::string& text) {
        return walker.List(Place(text, root), "*.*", {}).id;
    };
    const std::vector<FolderRecord> records = {
        {root + "/", static_cast<std::uint32_t>(root.size()), FolderRecord::kNoParent,
         idOf(root + "/")},
        {"d/", 0, 0, idOf(root + "/d/"), 1},
        {"sub/", 0, 1, idOf(root + "/d/sub/"), 2},
        {"dirlink/", 0, 1, {}, 2},
        {"sub/", 0, 1, idOf(root + "/d/"), 2},
    };
    FolderHandles handles(records, 64);
    SystemError error;
    const auto sub = handles.Get(2, error);
    ASSERT_TRUE(sub);
    EXPECT_EQ(handles.Get(2, error).get(), sub.get()) << "opened once, then held";
    EXPECT_TRUE(sub->LookupFile("inner"));
    EXPECT_FALSE(handles.Get(3, error)) << "a link";
    EXPECT_EQ(error.kind, SystemError::Kind::NotAllowed);
    EXPECT_FALSE(handles.Get(4, error)) << "another folder than the one recorded";
    EXPECT_EQ(error.kind, SystemError::Kind::Replaced);
}

// A folder that could not be opened for want of descriptors is tried again
// once there are some: it is not taken for one that is gone.
TEST(FolderHandles, TryAgainAfterRunningOutOfDescriptors) {
    TempTree tree;
    tree.MakeDir("d");
    const auto rootLength = static_cast<std::uint32_t>(tree.Root().size());
    const std::vector<FolderRecord> records = {
        {tree.Root() + "/", rootLength, FolderRecord::kNoParent, {}},
        {"d/", 0, 0, {}, 1},
    };
    FolderHandles handles(records, std::size_t{1} << 40); // nothing held: each Get opens
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    SystemError error;
    {
        // The lowest free descriptor becomes the limit: every one below it
        // is in use, so nothing more can be opened.
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        EXPECT_FALSE(handles.Get(1, error));
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_EQ(error.kind, SystemError::Kind::TooManyOpen) << error.text;
    }
    EXPECT_TRUE(handles.Get(1, error)) << error.text;
}

// The entry point raises the limit on open files once, as far as the hard
// limit allows; handles never change it, and with no room at all a folder is
// opened for its caller alone.
TEST(FolderHandles, TheOpenFileLimitIsRaisedByTheProgramNotByTheHandles) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 8192)
        GTEST_SKIP() << "the hard limit on open files leaves no room to raise";
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    rlimit during{};
    const TempTree tree;
    const std::vector<FolderRecord> many(5000, {tree.Root() + "/",
                                                static_cast<std::uint32_t>(tree.Root().size()),
                                                FolderRecord::kNoParent,
                                                {}});
    {
        FolderHandles handles(many, 512);
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &during), 0);
    }
    {
        const std::vector<FolderRecord> one(many.begin(), many.begin() + 1);
        FolderHandles handles(one, std::size_t{1} << 40);
        SystemError error;
        const auto first = handles.Get(0, error);
        ASSERT_TRUE(first);
        EXPECT_NE(handles.Get(0, error).get(), first.get()) << "not held";
    }
    RaiseOpenFileLimit();
    rlimit raised{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(during.rlim_cur, 256u);
    EXPECT_GE(raised.rlim_cur, 8192u);
    // And the table of descriptors is grown then, once, not as a deep
    // chain of folders is opened under the walkers' threads.
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t tableSize = 0;
    while (std::getline(status, line))
        if (line.rfind("FDSize:", 0) == 0)
            tableSize = std::stoul(line.substr(7));
    EXPECT_GE(tableSize, 8192u);
}

namespace {

// Whether this file system refuses a read that may not wait for a file out
// of memory. Some (seen on a build machine) answer it from the disk anyway:
// there the refusal cannot be shown, only that the bytes are right. Asked of
// a probe of its own, out of memory, as a refusal may itself start reading
// the file in, and finish only after the file was evicted again.
bool RefusesAReadThatMayNotWait(const std::string& probe) {
    const int fd = open(probe.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char byte = 0;
    iovec part{&byte, 1};
    const bool refused = preadv2(fd, &part, 1, 0, RWF_NOWAIT) != 1;
    close(fd);
    return refused;
}

} // namespace

// A read that may not wait for the disk reads only what is in memory, and
// one that cannot leaves the file where it was for the ordinary read.
TEST(ReadOnlyFile, ReadIfCachedNeverWaitsAndKeepsThePlace) {
    TempTree tree;
    const std::string path = tree.Write("f", "abcdef");
    const std::string probe = tree.Write("probe", "abcdef");
    char got[7] = {};
    // A read refused starts reading the file in, and where the disk is
    // quick and the machine busy that may be done before the read looks
    // again, which then succeeds: tried again until one is refused.
    bool refused = false;
    bool systemRefuses = false;
    for (int attempt = 0; attempt < 50 && !refused; ++attempt) {
        ReadOnlyFile file;
        ASSERT_TRUE(file.Open(path));
        if (!test::EvictFromMemory(probe) || !test::EvictFromMemory(path))
            GTEST_SKIP() << "this file system keeps the file in memory";
        if (!RefusesAReadThatMayNotWait(probe))
            continue;
        systemRefuses = true;
        if (file.ReadIfCached(got, 2) != -1)
            continue;
        refused = true;
        EXPECT_FALSE(file.Error()) << "not a failure";
        ASSERT_EQ(file.Read(got, 6), 6);
        EXPECT_EQ(std::string(got, 6), "abcdef");
    }
    if (systemRefuses) {
        EXPECT_TRUE(refused) << "a read that may not wait read a file out of memory";
    }
    ASSERT_EQ(test::ReadAll(path), "abcdef"); // now in memory
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_EQ(file.ReadIfCached(got, 2), 2);
    ASSERT_EQ(file.Read(got + 2, 4), 4);
    EXPECT_EQ(std::string(got, 6), "abcdef");
}

// Each walker of the table, as a fresh one.
struct WalkerCase {
    const char* name;
    std::function<std::unique_ptr<FolderWalker>()> make;
};
const WalkerCase kWalkers[] = {
    {"one folder", [] { return std::make_unique<OneFolderWalker>(); }},
    {"chain", [] { return std::make_unique<ChainWalker>(); }},
    {"chain of two", [] { return std::make_unique<ChainWalker>(2); }},
};

// A given folder swapped for a link to another tree while its walk goes on
// leads the walk nowhere: whatever a walker opens again, it is the folder
// that was first found there or nothing.
TEST(FolderWalkers, AGivenFolderSwappedDuringTheWalkLeadsNowhere) {
    for (const WalkerCase& walkerCase : kWalkers) {
        SCOPED_TRACE(walkerCase.name);
        TempTree tree;
        tree.Write("given/a/x", "x");
        tree.Write("given/b/y", "y");
        tree.Write("outside/a/x", "x");
        tree.Write("outside/b/evil", "evil");
        const std::string root = tree.Path("given");
        const auto walker = walkerCase.make();
        EXPECT_EQ(walker->List(Place(root + "/", root), "*.*", {true, true}).entries.size(), 2u);
        EXPECT_EQ(walker->List(Place(root + "/a/", root), "*.*", {}).entries.size(), 1u);
        SwapForLink(root, tree.Path("outside"));
        const FolderListing b = walker->List(Place(root + "/b/", root), "*.*", {});
        for (const DirEntry& entry : b.entries)
            EXPECT_NE(entry.name, "evil");
        if (b.error) {
            EXPECT_EQ(b.error.kind, SystemError::Kind::Replaced);
        }
    }
}

// A folder named by its record is the folder its text names, whichever
// way the places before it came: records of one walk, of another, or texts.
TEST(FolderWalkers, ReachARecordedFolderAsItsText) {
    TempTree tree;
    tree.Write("g/a/b/in-b", "1");
    tree.Write("g/c/in-c", "2");
    tree.Write("h/a/in-ha", "3");
    const std::string g = tree.Path("g");
    const std::string h = tree.Path("h");
    const auto length = [](const std::string& text) {
        return static_cast<std::uint32_t>(text.size());
    };
    constexpr auto kNone = FolderRecord::kNoParent;
    // Two walks of g (as for two masks) in one table, one of h in another.
    const std::vector<FolderRecord> first = {{g + "/", length(g), kNone, {}, 0},
                                             {"a/", 0, 0, {}, 1},
                                             {"b/", 0, 1, {}, 2},
                                             {"c/", 0, 0, {}, 1},
                                             {g + "/", length(g), kNone, {}, 0},
                                             {"a/", 0, 4, {}, 1},
                                             {"b/", 0, 5, {}, 2},
                                             {"gone/", 0, 5, {}, 2}};
    const std::vector<FolderRecord> second = {{h + "/", length(h), kNone, {}, 0},
                                              {"a/", 0, 0, {}, 1}};
    const std::string bText = g + "/a/b/";
    const struct {
        FolderPlace place;
        const char* file; // the one file listed there; none when it cannot be reached
    } steps[] = {
        {PlaceOf(first, 2), "in-b"},  {PlaceOf(first, 3), "in-c"},   {Place(bText, g), "in-b"},
        {PlaceOf(first, 2), "in-b"},  {PlaceOf(second, 1), "in-ha"}, {PlaceOf(first, 6), "in-b"},
        {PlaceOf(first, 7), nullptr}, {PlaceOf(first, 3), "in-c"},   {PlaceOf(second, 0), nullptr},
        {PlaceOf(first, 1), nullptr},
    };
    for (const WalkerCase& walkerCase : kWalkers) {
        SCOPED_TRACE(walkerCase.name);
        const auto walker = walkerCase.make();
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const FolderListing listing = walker->List(steps[i].place, "*.*", {});
            if (!steps[i].file) {
                EXPECT_TRUE(listing.entries.empty()) << i;
                continue;
            }
            ASSERT_EQ(listing.entries.size(), 1u) << i << " " << listing.error.text;
            EXPECT_EQ(listing.entries[0].name, steps[i].file) << i;
        }
    }
}

// Past its bound, or with descriptors short, a chain walker closes the
// shallowest folders it holds and opens again only what it needs of the
// chain: every folder of a tree far deeper than the bound is still listed,
// also those reached on the way back up.
TEST(FolderWalkers, AChainDeeperThanItsBoundIsWalkedWhole) {
    TempTree tree;
    std::string chain;
    std::vector<std::string> files;
    for (int level = 1; level <= 300; ++level) {
        chain += "d/";
        if (level % 60 == 0) {
            files.push_back(chain + "e/side");
            tree.Write(files.back(), "side");
        }
    }
    files.push_back(chain + "bottom");
    tree.Write(files.back(), "bottom");
    const std::string root = tree.Root();
    const auto walkOf = [&](FolderWalker& walker) {
        std::vector<std::string> found;
        std::vector<std::string> failed;
        ScanLists lists;
        const ProgressFn progress = [](const std::string&) {};
        const FolderFailureFn report = [&](const std::string& folder, const SystemError& error) {
            failed.push_back(folder + ": " + error.text);
        };
        ScanSubfolders(root + "/", "*.*", lists, {walker, progress, report});
        for (std::uint32_t file = 0; file < lists.ScannedFiles.Count(); ++file)
            found.push_back(ScannedPath(lists, file).substr(root.size() + 1));
        EXPECT_THAT(failed, IsEmpty());
        return found;
    };
    for (const std::size_t bound : {2, 5, 64}) {
        ChainWalker walker(bound);
        EXPECT_THAT(walkOf(walker), UnorderedElementsAreArray(files)) << bound;
    }

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = dup(0);
    close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree + 20);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    ChainWalker walker;
    const std::vector<std::string> found = walkOf(walker);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_THAT(found, UnorderedElementsAreArray(files)) << "with descriptors short";
}
