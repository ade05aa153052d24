#include "platform/Folders.h"
#include "TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dupsweep;
using dupsweep::test::TempTree;

namespace {
std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<MountedVolume>& v) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& m : v)
        out.emplace_back(m.mountPoint, m.label);
    return out;
}
} // namespace

TEST(ParseMounts, NamesEachVolumeByLabelOrDevice) {
    const std::string table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "/dev/sdb1 /media/my\\040stick vfat rw 0 0\n"
                              "tmpfs /run/a\\134b tmpfs rw 0 0\n"
                              "\n";
    const std::map<std::string, std::string> labels{{"/dev/sdb1", "STICK"}};
    EXPECT_THAT(Pairs(ParseMounts(table, labels)),
                ::testing::ElementsAre(
                    ::testing::Pair("/", "/dev/sda1"), ::testing::Pair("/proc", ""),
                    ::testing::Pair("/media/my stick", "STICK"), ::testing::Pair("/run/a\\b", "")));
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
    MakeFolderChain(tree.Path("a/b/c/"));
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
        struct stat st {};
        ASSERT_EQ(stat(tree.Path(folder).c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}
