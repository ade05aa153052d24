// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Folders.h"
#include "TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dupsweep;
using dupsweep::test::TempTree;

namespace {
// Checks how volumes are read from the text of a mount table, how a folder that cannot be opened
// is reported, and how a chain of missing folders is made. The mount test passes its own text, so
// the machine's mounts play no part, while the others work on real folders in a temporary tree.
// Pairs cuts each volume down to mount point and label, so that a whole list can be compared in
// order.
std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<MountedVolume>& v) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& m : v)
        out.emplace_back(m.mountPoint, m.label);
    return out;
}
} // namespace

TEST(ParseMounts, NamesEachVolumeByLabelOrDeviceAndListsOnlyFileSystemsThatHoldFiles) {
    // The repeated /dev/sdb1 line must give one volume. In the mount points \040 and \134 are
    // octal for a space and a backslash. /runaway shares its first letters with /run but is kept,
    // so leaving out /run must not rest on the bare prefix.
    const std::string table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "sysfs /sys sysfs rw 0 0\n"
                              "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                              "devpts /dev/pts devpts rw 0 0\n"
                              "devpts /dev/pts devpts rw 0 0\n"
                              "mqueue /dev/mqueue mqueue rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "tmpfs /dev/shm tmpfs rw 0 0\n"
                              "systemd-1 /mnt/auto autofs rw 0 0\n"
                              "/dev/sdb1 /media/my\\040stick vfat rw 0 0\n"
                              "/dev/sdb1 /media/my\\040stick vfat rw 0 0\n"
                              "tmpfs /tmp tmpfs rw 0 0\n"
                              "tmpfs /srv/a\\134b tmpfs rw 0 0\n"
                              "/dev/sdc1 /runaway ext4 rw 0 0\n"
                              "\n";
    // A label wins over the device name; /dev/sda1 has none here and is shown by its device, and a
    // tmpfs gets an empty label.
    const std::map<std::string, std::string> labels{{"/dev/sdb1", "STICK"}};
    EXPECT_THAT(Pairs(ParseMounts(table, labels)),
                ::testing::ElementsAre(
                    ::testing::Pair("/", "/dev/sda1"), ::testing::Pair("/media/my stick", "STICK"),
                    ::testing::Pair("/tmp", ""), ::testing::Pair("/srv/a\\b", ""),
                    ::testing::Pair("/runaway", "/dev/sdc1")));
}

TEST(CheckFolderOpens, NamesTheFolderThatCannotBeOpened) {
    TempTree tree;
    EXPECT_NO_THROW(CheckFolderOpens(tree.Root()));
    const std::string missing = tree.Path("missing");
    try {
        CheckFolderOpens(missing);
        FAIL() << "no failure for a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open folder " + missing + ": No such file or directory");
    }
}

TEST(MakeFolderChain, MakesEveryMissingFolderPrivateToTheUser) {
    TempTree tree;
    // The closing slash makes c a folder of the chain too.
    EXPECT_EQ(MakeFolderChain(tree.Path("a/b/c/")), "");
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
        struct stat st {};
        ASSERT_EQ(stat(tree.Path(folder).c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(MakeFolderChain(tree.Path("a/b/c/file")), "") << "all there already";
}

// A folder that cannot be made is said why, the first one that could not.
TEST(MakeFolderChain, TellsWhyTheFirstFolderCouldNotBeMade) {
    TempTree tree;
    tree.Write("file", "");
    EXPECT_EQ(MakeFolderChain(tree.Path("file/a/b/index")), "Not a directory");
}
