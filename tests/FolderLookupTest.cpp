/*
 * Checks on real temporary trees that names looked up or opened through a folder reached earlier
 * give what their whole paths give. A folder lookup stays with the folder it found even after a
 * rename, while folder handles give one descriptor per index, or -1 when the folder cannot be
 * opened. The last test changes the open file limit of the whole process, so it saves the limit
 * first and restores it before checking its results.
 */
#include "TempTree.h"
#include "platform/FileSystem.h"
#include "platform/FolderHandles.h"
#include "platform/ReadOnlyFile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::TempTree;

namespace {

// A folder holding one of each kind of entry a lookup may meet.
struct MixedFolder {
    TempTree tree;
    MixedFolder() {
        tree.Write("d/file", "content");
        tree.MakeDir("d/sub");
        // EXPECT is used because the fatal ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_EQ(mkfifo(tree.Path("d/fifo").c_str(), 0644), 0);
        EXPECT_EQ(symlink(tree.Path("d/file").c_str(), tree.Path("d/link").c_str()), 0);
        EXPECT_EQ(symlink(tree.Path("d").c_str(), tree.Path("dirlink").c_str()), 0);
    }
};

} // namespace

TEST(FolderLookup, FindsWhatAWalkOfTheWholePathFinds) {
    MixedFolder mixed;
    PosixFileSystem& fs = PosixFileSystem::Instance();
    // A real folder, a link to it, a missing folder, and an ordinary file where a folder should
    // be.
    const std::vector<std::string> folders = {mixed.tree.Path("d/"), mixed.tree.Path("dirlink/"),
                                              mixed.tree.Path("gone/"), mixed.tree.Path("d/file/")};
    for (const std::string& folder : folders) {
        const auto lookup = fs.LookupFolder(folder);
        // The empty name makes the whole path the folder itself, and the lookup must agree there
        // too.
        for (const char* name : {"file", "sub", "fifo", "link", "missing", ""}) {
            SCOPED_TRACE(folder + name);
            EXPECT_EQ(lookup->LookupFile(name), fs.LookupFile(folder + name));
        }
    }
    // The comparisons above would also hold if both sides found nothing, so one real hit is
    // required.
    EXPECT_TRUE(fs.LookupFolder(mixed.tree.Path("d/"))->LookupFile("file").has_value());
}

TEST(FolderLookup, NamesAreLookedUpInTheFolderThePathLedToWhenItWasMade) {
    TempTree tree;
    tree.Write("old/file", "content");
    const auto lookup = PosixFileSystem::Instance().LookupFolder(tree.Path("old/"));
    // The lookup made before the rename still finds the file; a fresh one for the old path must
    // not.
    ASSERT_EQ(std::rename(tree.Path("old").c_str(), tree.Path("new").c_str()), 0);
    EXPECT_TRUE(lookup->LookupFile("file").has_value());
    EXPECT_FALSE(PosixFileSystem::Instance().LookupFolder(tree.Path("old/"))->LookupFile("file"));
}

TEST(FolderHandles, OpensEachFolderOnceAndFilesByNameThroughIt) {
    MixedFolder mixed;
    FolderHandles handles(4, 64);
    const std::string folder = mixed.tree.Path("d/");
    const int fd = handles.Get(0, folder);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(handles.Get(0, folder), fd);
    // Each failing folder has its own index, apart from the descriptor held at index 0.
    EXPECT_EQ(handles.Get(1, ""), -1);
    EXPECT_EQ(handles.Get(2, mixed.tree.Path("gone/")), -1);
    EXPECT_EQ(handles.Get(3, mixed.tree.Path("d/file/")), -1);

    ReadOnlyFile byName, byPath;
    // The location carries the whole path, the folder's descriptor and the length of the folder
    // part, which is where the name starts.
    ASSERT_TRUE(byName.Open(FileLocation{folder + "file", fd, folder.size()}));
    ASSERT_TRUE(byPath.Open(folder + "file"));
    EXPECT_EQ(byName.Stamp(), byPath.Stamp());
    // The link is refused although the file it leads to opens under its own name.
    for (const char* refused : {"link", "fifo", "sub"}) {
        ReadOnlyFile file;
        EXPECT_FALSE(file.Open(FileLocation{folder + refused, fd, folder.size()})) << refused;
    }
}

// More folders than the limit on open files leaves room for: the limit is
// raised while the handles are held, and put back afterwards.
TEST(FolderHandles, RaiseTheOpenFileLimitOnlyWhileHeld) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 8192)
        GTEST_SKIP() << "the hard limit on open files leaves no room to raise";
    rlimit low = saved;
    // Only the soft limit drops; the hard limit stays, so the process may raise it again without
    // privileges.
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    rlimit during{};
    {
        // The inner scope matters: the limit is read while the handles live, and again after they
        // are destroyed.
        FolderHandles handles(5000, 512);
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &during), 0);
    }
    {
        // No room at all: folders are then opened by their paths.
        const TempTree tree;
        // The shift needs the std::size_t operand, as 1 << 40 would overflow an int.
        FolderHandles handles(1, std::size_t{1} << 40);
        EXPECT_EQ(handles.Get(0, tree.Root() + "/"), -1);
    }
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    // Restored before the checks, so later tests in this process do not run with 256.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_GE(during.rlim_cur, 5000u);
    EXPECT_EQ(after.rlim_cur, 256u);
}
