// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/OwnedFd.h"

#include "TempTree.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::TempTree;

namespace {

// F_GETFD fails on a number that names no open descriptor, so this asks about the number itself.
// The answer holds only until something else opens a file, because the system hands freed numbers
// out again.
bool IsOpenDescriptor(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// A closed number gives -1, which has every bit set, so without the test for -1 it would pass as
// closing on exec.
bool ClosesOnExec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags != -1 && (flags & FD_CLOEXEC) != 0;
}

} // namespace

// A descriptor that survives exec reaches whatever program the window starts
// to open a file, and keeps the file or folder busy there.
TEST(OwnedFd, EveryWayOfOpeningClosesOnExec) {
    TempTree tree;
    tree.Write("file", "x");
    const OwnedFd folder = OpenFd(AT_FDCWD, tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(folder.IsOpen());
    const struct {
        const char* name;
        // Only the bare names `file` and `new` are looked up in the open folder; the other cases
        // pass AT_FDCWD.
        int at;
        std::string path;
        int flags;
    } cases[] = {
        {"a path as it stands", AT_FDCWD, tree.Path("file"), O_RDONLY},
        {"a name in an open folder", folder.Get(), "file", O_RDONLY | O_NOFOLLOW},
        {"a folder passed through", AT_FDCWD, tree.Root(), O_PATH | O_DIRECTORY},
        {"a new file", folder.Get(), "new", O_WRONLY | O_CREAT | O_EXCL},
    };
    EXPECT_TRUE(ClosesOnExec(folder.Get()));
    for (const auto& c : cases) {
        // The mode counts only for the case with O_CREAT; the other opens ignore it.
        const OwnedFd fd = OpenFd(c.at, c.path.c_str(), c.flags, 0600);
        ASSERT_TRUE(fd.IsOpen()) << c.name;
        EXPECT_TRUE(ClosesOnExec(fd.Get())) << c.name;
    }
    // Plain numbers with no owner, so the loop below has to close both ends itself.
    int ends[2];
    ASSERT_TRUE(OpenPipe(ends, O_NONBLOCK));
    for (const int end : ends) {
        EXPECT_TRUE(ClosesOnExec(end));
        EXPECT_NE(fcntl(end, F_GETFL) & O_NONBLOCK, 0); // the flags asked for are kept
        close(end);
    }
}

TEST(OwnedFd, AFailedOpenOwnsNothingAndLeavesTheReasonInErrno) {
    TempTree tree;
    // Cleared first, so that a value left over from building the tree cannot pass for the reason
    // of this open.
    errno = 0;
    const OwnedFd fd = OpenFd(AT_FDCWD, tree.Path("missing").c_str(), O_RDONLY);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fd.IsOpen());
    EXPECT_EQ(fd.Get(), -1);
}

TEST(OwnedFd, ClosesOnceWhenItsLastOwnerGoes) {
    TempTree tree;
    const std::string file = tree.Write("file", "x");
    int raw = -1;
    {
        OwnedFd first = OpenFd(AT_FDCWD, file.c_str(), O_RDONLY);
        // The number is noted here because `first` gives it up in the next step, and the checks
        // after the block still need it.
        raw = first.Get();
        OwnedFd second(std::move(first));
        EXPECT_FALSE(first.IsOpen());
        OwnedFd third;
        third = std::move(second);
        EXPECT_FALSE(second.IsOpen());
        EXPECT_EQ(third.Get(), raw);
        EXPECT_TRUE(IsOpenDescriptor(raw)); // handing over closes nothing
    }
    // `third` was the only owner left at the brace, so its end is what closed the descriptor.
    EXPECT_FALSE(IsOpenDescriptor(raw));

    OwnedFd kept = OpenFd(AT_FDCWD, file.c_str(), O_RDONLY);
    OwnedFd replaced = OpenFd(AT_FDCWD, file.c_str(), O_RDONLY);
    // Both files are open at once, so the two numbers differ, and nothing is opened between the
    // assignment and the checks that could take the old number again.
    const int old = replaced.Get();
    replaced = std::move(kept); // the one it held is closed
    EXPECT_FALSE(IsOpenDescriptor(old));
    EXPECT_TRUE(IsOpenDescriptor(replaced.Get()));
}

TEST(OwnedFd, CloseAndReleaseEndTheOwnership) {
    TempTree tree;
    const std::string file = tree.Write("file", "x");
    OwnedFd closed = OpenFd(AT_FDCWD, file.c_str(), O_RDONLY);
    const int raw = closed.Get();
    EXPECT_TRUE(closed.Close());
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_FALSE(IsOpenDescriptor(raw));
    EXPECT_TRUE(closed.Close()); // nothing left to close

    // Declared outside the block, so that the number outlives the owner that released it.
    int released = -1;
    {
        OwnedFd owner = OpenFd(AT_FDCWD, file.c_str(), O_RDONLY);
        released = owner.Release();
        EXPECT_FALSE(owner.IsOpen());
    }
    EXPECT_TRUE(IsOpenDescriptor(released)); // now the caller's to close
    close(released);
}
