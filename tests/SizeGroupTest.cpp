// SPDX-License-Identifier: GPL-3.0-or-later
#include "SortedTextList.h"
#include "TempTree.h"
#include "pass/SearchPass.h"
#include "platform/posix/FileSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::EvictFromMemory;
using dupsweep::test::ReadAll;
using dupsweep::test::SortUnique;
using dupsweep::test::TempTree;

namespace {

// The list as the plain rule gives it: candidates (sizes found twice) in
// case-blind order, each read whole; the first of each content is retained,
// a later one is listed as its duplicate unless it is that very file or a
// file listed already under another name.
std::vector<std::pair<std::string, std::string>> ExpectedList(const TempTree& tree) {
    std::map<std::uint64_t, int> sizeCount;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
        paths.push_back(entry.path().string());
        ++sizeCount[entry.file_size()];
    }
    std::erase_if(
        paths, [&](const std::string& p) { return sizeCount[std::filesystem::file_size(p)] < 2; });
    SortUnique(paths);
    std::map<std::string, std::string> retainedOf; // content -> retained path
    std::vector<std::pair<std::string, std::string>> listed;
    const auto listedAlready = [&](const std::string& p) {
        return std::any_of(listed.begin(), listed.end(),
                           [&](const auto& l) { return std::filesystem::equivalent(l.first, p); });
    };
    for (const std::string& p : paths) {
        const auto [it, fresh] = retainedOf.emplace(ReadAll(p), p);
        if (!fresh && !std::filesystem::equivalent(it->second, p) && !listedAlready(p))
            listed.emplace_back(p, it->second);
    }
    return listed;
}

std::vector<std::pair<std::string, std::string>>
ActualList(const TempTree& tree, FileSystem& fs = PosixFileSystem::Instance()) {
    const SearchResult result = RunSearchPass(
        {{tree.Root()}, {"*.*"}, false}, [](auto&) {}, fs);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ListedDuplicate& d : result.duplicates)
        listed.emplace_back(d.path, d.retainedPath);
    return listed;
}

std::string Bytes(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
}

std::string LastByteChanged(std::string s) {
    s.back() ^= 0x55;
    return s;
}

// Files that share a size in each way they can be judged together: by their
// first block, side by side for a few, by checksum for more; with second
// names for retained and listed files.
void WriteMixedSizes(TempTree& tree) {
    struct File {
        const char* name;
        std::string content;
    };
    const std::string probeLess = Bytes(4095, 'a'), probeExact = Bytes(4096, 'b'),
                      probeMore = Bytes(4097, 'c'), mid = Bytes(10'000, 'd'),
                      big = Bytes((2 << 20) + 3, 'e');
    const std::vector<File> files = {
        {"empty1", ""},
        {"Empty2", ""},
        {"empty3", ""},
        {"less-a", probeLess},
        {"less-b", probeLess},
        {"less-c", LastByteChanged(probeLess)},
        {"exact-a", probeExact},
        {"exact-b", LastByteChanged(probeExact)},
        {"more-b", probeMore},
        {"More-a", probeMore},
        {"pair-end-a", LastByteChanged(Bytes(5000, 'f'))},
        {"pair-end-b", Bytes(5000, 'f')},
        {"pair-start-a", Bytes(6000, 'g')},
        {"pair-start-b", Bytes(6000, 'h')},
        {"mid-1", mid},
        {"mid-2", LastByteChanged(mid)},
        {"mid-3", mid},
        {"mid-4", LastByteChanged(mid)},
        {"mid-5", Bytes(10'000, 'z')},
        {"big-a", big},
        {"big-b", big},
        {"big-c", LastByteChanged(big)},
        {"big-d", LastByteChanged(big)},
        {"bigpair-a", Bytes((2 << 20) + 9, 'k')},
        {"bigpair-b", LastByteChanged(Bytes((2 << 20) + 9, 'k'))},
    };
    for (const File& f : files)
        tree.Write(f.name, f.content);
    // More files that begin alike than are read side by side.
    const std::string wide = Bytes(70'000, 'w');
    for (int i = 0; i < 10; ++i)
        tree.Write("wide-" + std::to_string(i), i % 3 == 0 ? wide : LastByteChanged(wide));
    // A second name for a retained file and one for a listed file.
    ASSERT_EQ(link(tree.Path("less-a").c_str(), tree.Path("less-link").c_str()), 0);
    ASSERT_EQ(link(tree.Path("mid-3").c_str(), tree.Path("mid-link").c_str()), 0);
    ASSERT_EQ(link(tree.Path("big-c").c_str(), tree.Path("big-c-link").c_str()), 0);
    ASSERT_EQ(link(tree.Path("wide-1").c_str(), tree.Path("wide-link").c_str()), 0);
}

// The system's folders, as on a rotating disk: files are to be read in inode
// order. It records, for each file opened, its name when a read starts at
// its first byte.
class RotatingDisk final : public FileSystem {
  public:
    std::unique_ptr<FolderWalker> Walker() override { return PosixFileSystem::Instance().Walker(); }
    bool ReadsInInodeOrder(const FolderId&) override { return true; }
    bool OpenFile(const FolderHandle& folder, std::string_view name, ReadOnlyFile& file) override {
        if (!FileSystem::OpenFile(folder, name, file))
            return false;
        file.SetReadFault([this, name = std::string(name)](std::uint64_t offset) {
            if (offset == 0) {
                std::lock_guard lock(m_mutex);
                m_firstReads.push_back(name);
            }
            return std::optional<SystemError>();
        });
        return true;
    }
    // The names whose first bytes were read, in the order of their first read.
    std::vector<std::string> FirstReads() const {
        std::vector<std::string> order;
        for (const std::string& name : m_firstReads)
            if (std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
        return order;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_firstReads;
};

std::uint64_t InodeOf(const TempTree& tree, const std::string& name) {
    struct stat st {};
    EXPECT_EQ(lstat(tree.Path(name).c_str(), &st), 0) << name;
    return st.st_ino;
}

// The inodes of names, grouped by the file's size, in the order given.
std::map<std::uint64_t, std::vector<std::uint64_t>>
InodesBySize(const TempTree& tree, const std::vector<std::string>& names) {
    std::map<std::uint64_t, std::vector<std::uint64_t>> bySize;
    for (const std::string& name : names)
        bySize[std::filesystem::file_size(tree.Path(name))].push_back(InodeOf(tree, name));
    return bySize;
}

} // namespace

// Each way of judging a group must give the plain rule's list.
TEST(SizeGroups, ListEqualsThePlainRule) {
    TempTree tree;
    WriteMixedSizes(tree);
    const auto expected = ExpectedList(tree);
    EXPECT_EQ(expected.size(), 16u); // the fixture does hold what it should
    EXPECT_EQ(ActualList(tree), expected);
}

// On a cold disk the groups open their members ahead and ask for their
// blocks at once: the list, its order and the byte-for-byte comparisons are
// those of a warm pass.
TEST(SizeGroups, FilesOutOfMemoryGiveThePlainRule) {
    TempTree tree;
    WriteMixedSizes(tree);
    const auto expected = ExpectedList(tree); // reads them all: evicted after
    for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
        if (!EvictFromMemory(entry.path().string()) && entry.file_size() > 0)
            GTEST_SKIP() << "this file system keeps the files in memory";
    }
    EXPECT_EQ(ActualList(tree), expected);
}

// Where the disk rotates, each group's first blocks are read in inode order;
// the list, its order and the comparisons stay those of the plain rule.
TEST(SizeGroups, ARotatingDiskIsReadInInodeOrderWithTheSameList) {
    TempTree tree;
    WriteMixedSizes(tree);
    const auto expected = ExpectedList(tree);
    std::vector<std::string> listOrder;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
        listOrder.push_back(entry.path().filename().string());
    SortUnique(listOrder);
    const auto inodesInListOrder = InodesBySize(tree, listOrder);
    // The fixture has a group whose list order is not its inode order.
    ASSERT_TRUE(std::any_of(inodesInListOrder.begin(), inodesInListOrder.end(), [](const auto& g) {
        return !std::is_sorted(g.second.begin(), g.second.end());
    }));

    RotatingDisk disk;
    EXPECT_EQ(ActualList(tree, disk), expected);
    const auto inodesAsRead = InodesBySize(tree, disk.FirstReads());
    for (const auto& [size, inodes] : inodesInListOrder) {
        if (inodes.size() < 2)
            continue; // no candidate
        ASSERT_TRUE(inodesAsRead.contains(size)) << size;
        EXPECT_TRUE(std::is_sorted(inodesAsRead.at(size).begin(), inodesAsRead.at(size).end()))
            << "size " << size;
    }
}

TEST(SizeGroups, MoreFilesOfOneSizeThanAGroupHoldsGiveThePlainRule) {
    TempTree tree;
    // Larger than one read takes whole, and more than may be held open at once.
    for (int i = 0; i < 130; ++i)
        tree.Write("f" + std::to_string(i), Bytes(65'537, static_cast<char>('a' + i % 3)));
    const auto expected = ExpectedList(tree);
    EXPECT_EQ(expected.size(), 127u);
    EXPECT_EQ(ActualList(tree), expected);
}

// A retained file that is gone by its turn is no one's original: the next
// copy of it is retained instead, whether its size group was read before the
// file went or after.
TEST(SizeGroups, ARetainedFileGoneBeforeItsTurnLeavesTheNextCopyRetained) {
    struct Case {
        const char* goneAtProgress; // the progress text after which files go
        std::vector<const char*> gone;
    };
    for (const Case& c : {Case{"All=3 Tek- 0Test ", {"2a"}}, Case{"Scan =4", {"1x", "2a"}}}) {
        TempTree tree;
        tree.Write("1x", "other");
        for (const char* name : {"2a", "3b", "4c"})
            tree.Write(name, "equal");
        bool done = false;
        const SearchResult result =
            RunSearchPass({{tree.Root()}, {"*.*"}, false}, [&](const std::string& text) {
                if (!done && text.starts_with(c.goneAtProgress)) {
                    for (const char* name : c.gone)
                        unlink(tree.Path(name).c_str());
                    done = true;
                }
            });
        ASSERT_EQ(result.duplicates.size(), 1u) << c.goneAtProgress;
        EXPECT_EQ(result.duplicates[0].path, tree.Path("4c"));
        EXPECT_EQ(result.duplicates[0].retainedPath, tree.Path("3b"));
    }
}
