// SPDX-License-Identifier: GPL-3.0-or-later
// Passes that use a content index: what they leave unread, and that the list
// is made of bytes compared in the pass whatever the index says.
#include "platform/ContentIndex.h"
#include "HookedFileSystem.h"
#include "TempTree.h"
#include "pass/KnownContent.h"
#include "pass/SearchPass.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/stat.h>

using namespace dupsweep;
using dupsweep::test::HookedFileSystem;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

// An index in front of another that may tell something else than it holds.
class LyingIndex final : public ContentIndex {
  public:
    using Lie = std::function<std::optional<IndexEntry>(std::optional<IndexEntry>)>;
    LyingIndex(ContentIndex& truth, Lie lie) : m_truth(truth), m_lie(std::move(lie)) {}
    std::optional<IndexEntry> Find(const IndexKey& key) override {
        return m_lie(m_truth.Find(key));
    }
    bool MayKnow(std::uint64_t, std::uint64_t) override { return true; }
    void Record(const IndexKey&, const IndexEntry&) override {}
    void EndPass(std::int64_t) override {}
    std::int64_t ClockNs() override { return m_truth.ClockNs(); }

  private:
    ContentIndex& m_truth;
    Lie m_lie;
};

// A tree cleaned of its copies, searched again and again with one index
// whose clock runs `ahead` of the system's, so that files just written
// count as settled when it is more than the trust margin.
class IndexedPasses : public ::testing::Test {
  protected:
    IndexedPasses() {
        tree.Write("a.txt", "aaaa");
        tree.Write("b.txt", "bbbb");
        tree.Write("sub/c.txt", "cccc");
        tree.Write("big1.bin", std::string(100'000, '1'));
        tree.Write("big2.bin", std::string(100'000, '2'));
        // Alike in their first blocks: only reading on tells them apart.
        tree.Write("same1.bin", std::string(90'000, 's') + "1");
        tree.Write("same2.bin", std::string(90'000, 's') + "2");
    }

    SearchResult Run(ContentIndex* use) {
        {
            std::lock_guard lock(mutex);
            opened.clear();
        }
        SearchInputs inputs{{tree.Root()}, {"*.*"}, true};
        inputs.index = use;
        PassHost host{[](const std::string&) {}, {}, {}, {}, {}};
        if (quiet)
            host.ShowProgress = {};
        host.ShowAmount = [this](const PassAmount& amount) { lastAmount = amount; };
        return RunSearchPass(inputs, host, fs);
    }
    SearchResult Run() { return Run(&index); }

    std::multiset<std::string> Opened() {
        std::lock_guard lock(mutex);
        return opened;
    }

    TempTree tree;
    PassAmount lastAmount; // the progress display's last
    std::int64_t ahead = 10 * kSecondNs;
    bool quiet = false; // no progress display
    MemoryContentIndex index{[this] { return SystemClockNs() + ahead; }};
    std::mutex mutex;
    std::multiset<std::string> opened;
    HookedFileSystem::Hook onStep = [](auto, auto, auto) {};
    HookedFileSystem fs{[this](HookedFileSystem::Step step, std::string_view folder,
                               std::string_view name) { onStep(step, folder, name); },
                        [this](std::string_view name, ReadOnlyFile&) {
                            std::lock_guard lock(mutex);
                            opened.insert(std::string(name));
                        }};
};

TEST_F(IndexedPasses, ARepeatPassReadsOnlyFilesThatBeginAlike) {
    const SearchResult first = Run();
    EXPECT_THAT(first.Paths(), IsEmpty());
    EXPECT_EQ(first.totals.readCount, 7);
    EXPECT_EQ(first.totals.knownCount, 0);
    EXPECT_EQ(Opened().size(), 7u);

    const SearchResult again = Run();
    EXPECT_THAT(again.Paths(), IsEmpty());
    EXPECT_EQ(again.summary, first.summary + " Read= 2 Known= 5");
    EXPECT_THAT(Opened(), UnorderedElementsAre("same1.bin", "same2.bin"));
    EXPECT_EQ(again.totals.knownCount, 5);
    EXPECT_EQ(again.totals.readCount, 2);
    EXPECT_EQ(lastAmount.filesKnown, 5u);
    EXPECT_EQ(lastAmount.filesRead, 2u);
}

TEST_F(IndexedPasses, ACleanedTreeOfFilesThatBeginUnlikeOpensNothing) {
    std::filesystem::remove(tree.Path("same2.bin"));
    Run();
    Run();
    EXPECT_THAT(Opened(), IsEmpty());
}

TEST_F(IndexedPasses, ANewCopyIsComparedWithItsTwinOnly) {
    Run();
    tree.Write("sub/copy.txt", "bbbb");
    tree.Write("big3.bin", std::string(100'000, '2'));
    const SearchResult result = Run();
    EXPECT_THAT(result.Paths(),
                UnorderedElementsAre(tree.Path("big3.bin"), tree.Path("sub/copy.txt")));
    EXPECT_THAT(Opened(), UnorderedElementsAre("b.txt", "copy.txt", "big2.bin", "big3.bin",
                                               "same1.bin", "same2.bin"));
}

// Where nobody sees the progress, a turn waits for its group's verdicts: a
// file they show known unread is not looked at again at its turn.
TEST_F(IndexedPasses, AQuietRepeatPassLooksAgainOnlyAtTheFilesItReads) {
    quiet = true;
    std::atomic<int> reached{0};
    onStep = [&](HookedFileSystem::Step step, std::string_view, std::string_view) {
        if (step == HookedFileSystem::Step::Reach)
            ++reached;
    };
    const SearchResult first = Run();
    const int firstReached = reached.exchange(0);
    const SearchResult again = Run();
    EXPECT_EQ(again.totals.knownCount, 5);
    EXPECT_EQ(firstReached - reached, again.totals.knownCount);
    EXPECT_EQ(again.summary, first.summary + " Read= 2 Known= 5");
}

// Files changed or removed after the scan, in a group the index had decided
// and at any later step: the list is still made of this pass's bytes.
TEST_F(IndexedPasses, AGroupTheIndexDecidedStillSeesFilesChangedSinceTheScan) {
    Run();
    // The listing workers call the hook at once: the first does the change
    // while the others wait, so that no folder is listed before it is done.
    std::once_flag changed;
    bool done = false;
    onStep = [&](HookedFileSystem::Step step, std::string_view, std::string_view) {
        if (step != HookedFileSystem::Step::List)
            return;
        std::call_once(changed, [&] {
            tree.Write("b.txt", "aaaa");
            std::filesystem::remove(tree.Path("sub/c.txt"));
            done = true;
        });
    };
    const SearchResult result = Run();
    EXPECT_TRUE(done);
    EXPECT_THAT(result.Paths(), ElementsAre(tree.Path("b.txt")));
    EXPECT_EQ(result.duplicates[0].retainedPath, tree.Path("a.txt"));
    EXPECT_EQ(result.totals.knownCount, 2); // the two big files
    onStep = [](auto, auto, auto) {};
    tree.Write("b.txt", "bbbb");
    EXPECT_THAT(Run().Paths(), IsEmpty());
}

// Where the index knows every file of a cleaned tree as the scan found it,
// the content phase reaches no folder and looks at no file, whether anyone
// sees its progress or not.
TEST_F(IndexedPasses, ARepeatPassOverACleanedTreeReachesNothingAfterItsScan) {
    std::filesystem::remove(tree.Path("same2.bin"));
    for (const bool quietRun : {false, true}) {
        quiet = quietRun;
        Run();
        std::atomic<int> reached{0};
        onStep = [&](HookedFileSystem::Step step, std::string_view, std::string_view) {
            if (step == HookedFileSystem::Step::Reach)
                ++reached;
        };
        const SearchResult again = Run();
        onStep = [](auto, auto, auto) {};
        EXPECT_EQ(reached, 0) << "quiet " << quietRun;
        EXPECT_EQ(again.totals.knownCount, 5);
        EXPECT_EQ(again.totals.candidateCount, 5);
        EXPECT_EQ(lastAmount.filesKnown, 5u);
        EXPECT_THAT(again.Paths(), IsEmpty());
    }
}

// The index is asked of each file as the scan found it. One rewritten into
// a copy after the scan is judged as it was then: never listed on the
// index's word, and read at the next pass, whose scan sees its new stamp.
TEST_F(IndexedPasses, AFileRewrittenAfterTheScanIsReadAtTheNextPass) {
    for (const bool quietRun : {false, true}) {
        quiet = quietRun;
        tree.Write("a.txt", "aaaa");
        Run();
        // The first folder reached is the first the content phase reads in
        // (the files that begin alike), once the scan is over; the workers
        // reaching with it wait until the rewrite is done.
        std::once_flag rewrite;
        bool rewritten = false;
        onStep = [&](HookedFileSystem::Step step, std::string_view, std::string_view) {
            if (step != HookedFileSystem::Step::Reach)
                return;
            std::call_once(rewrite, [&] {
                tree.Write("a.txt", "bbbb");
                rewritten = true;
            });
        };
        const SearchResult during = Run();
        onStep = [](auto, auto, auto) {};
        ASSERT_TRUE(rewritten);
        EXPECT_THAT(during.Paths(), IsEmpty()) << "quiet " << quietRun;
        EXPECT_EQ(Opened().count("a.txt"), 0u);
        const SearchResult next = Run();
        EXPECT_THAT(next.Paths(), ElementsAre(tree.Path("b.txt"))) << "quiet " << quietRun;
        EXPECT_EQ(next.duplicates[0].retainedPath, tree.Path("a.txt"));
    }
}

// A rewrite that puts the modification time back still moves the change
// time: the file is read again and found equal.
TEST_F(IndexedPasses, AFileRewrittenWithItsOldModificationTimeIsReadAgain) {
    Run();
    struct stat before {};
    ASSERT_EQ(stat(tree.Path("b.txt").c_str(), &before), 0);
    tree.Write("b.txt", "aaaa");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("b.txt").c_str(), times, 0), 0);

    EXPECT_THAT(Run().Paths(), ElementsAre(tree.Path("b.txt")));
}

// Read less than the trust margin after its last change, a file may change
// again within the same tick of its clock: what was read is not trusted.
TEST_F(IndexedPasses, FilesReadJustAfterTheyChangedAreReadAgain) {
    ahead = 0;
    Run();
    const SearchResult again = Run();
    EXPECT_EQ(Opened().size(), 7u);
    EXPECT_EQ(again.totals.knownCount, 0);
}

// Whatever an index says, equal files are listed only from bytes compared
// in the pass, and an entry that does not fit the file now counts for nothing.
TEST_F(IndexedPasses, AnIndexThatIsWrongNeverMakesTheListWrong) {
    Run();
    tree.Write("copy.txt", "aaaa");
    const struct {
        const char* lie;
        LyingIndex::Lie tell;
    } cases[] = {
        {"every file begins alike",
         [](std::optional<IndexEntry> e) {
             if (e)
                 e->first = ContentDigest{1, 2};
             return e;
         }},
        {"another modification time",
         [](std::optional<IndexEntry> e) {
             if (e)
                 e->mtimeNs += 1;
             return e;
         }},
        {"another change time",
         [](std::optional<IndexEntry> e) {
             if (e)
                 e->ctimeNs -= 1;
             return e;
         }},
        {"another size",
         [](std::optional<IndexEntry> e) {
             if (e)
                 e->size += 1;
             return e;
         }},
        {"read as it changed",
         [](std::optional<IndexEntry> e) {
             if (e)
                 e->readAtNs = e->ctimeNs + kTrustMarginNs - 1;
             return e;
         }},
        {"another first block",
         [](std::optional<IndexEntry> e) {
             if (e)
                 e->firstLength += 1;
             return e;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lie);
        LyingIndex lying(index, c.tell);
        EXPECT_THAT(Run(&lying).Paths(), ElementsAre(tree.Path("copy.txt")));
        EXPECT_EQ(Opened().size(), 8u);
    }
}

// A size group too large to be judged as a whole (more than 16 MiB of
// files read whole by their first block) is decided one file at a time: the
// index's checksum of each unchanged file is its key, and a file is read
// only when another has that key.
TEST_F(IndexedPasses, FilesDecidedOneAtATimeAreReadOnlyWhenTheyMayBeEqual) {
    for (int k = 0; k < 300; ++k) {
        std::string content(60'000, 'x');
        std::snprintf(content.data(), 16, "file %06d", k);
        tree.Write("alone/f" + std::to_string(1000 + k), content);
    }
    Run();
    const SearchResult again = Run();
    EXPECT_THAT(again.Paths(), IsEmpty());
    EXPECT_THAT(Opened(), UnorderedElementsAre("same1.bin", "same2.bin"));
    EXPECT_EQ(again.totals.knownCount, 305);

    std::filesystem::copy_file(tree.Path("alone/f1007"), tree.Path("alone/zz-copy"));
    const SearchResult copied = Run();
    EXPECT_THAT(copied.Paths(), ElementsAre(tree.Path("alone/zz-copy")));
    const std::multiset<std::string> opened = Opened();
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()),
              (std::set<std::string>{"f1007", "zz-copy", "same1.bin", "same2.bin"}));

    // A copy that sorts first is kept: the unchanged file the index knows
    // is compared with it, and listed.
    std::filesystem::remove(tree.Path("alone/zz-copy"));
    std::filesystem::copy_file(tree.Path("alone/f1010"), tree.Path("alone/a-copy"));
    EXPECT_THAT(Run().Paths(), ElementsAre(tree.Path("alone/f1010")));
}

// An entry is kept under the file system's id too: the same device and
// inode on another file system are another file.
TEST(KnownContent, AnEntryIsForItsFileSystemOnly) {
    MemoryContentIndex index;
    KnownContent known(index, 100 * kSecondNs);
    const FileStamp file{7, 42, 4, 1, 1, 0};
    known.Learn(1, file, 4, ContentDigest{3, 4}, nullptr);
    EXPECT_TRUE(known.Recall(1, file, 4));
    EXPECT_FALSE(known.Recall(2, file, 4));
    FileStamp otherDevice = file;
    otherDevice.device = 8;
    EXPECT_FALSE(known.Recall(1, otherDevice, 4));
}

// What a pass learns into an index in memory counts from the next pass on,
// as from a file: the pass that learns it looks at no file again for it.
TEST(MemoryContentIndex, WhatAPassRecordsMayBeKnownFromTheNextPassOn) {
    MemoryContentIndex index;
    EXPECT_FALSE(index.MayKnow(1, 7));
    index.EndPass(0);
    EXPECT_FALSE(index.MayKnow(1, 7)) << "nothing recorded";
    index.BeginPass();
    index.Record({1, 7, 42}, IndexEntry{});
    EXPECT_FALSE(index.MayKnow(1, 7)) << "recorded by this pass";
    EXPECT_TRUE(index.Find({1, 7, 42}));
    index.EndPass(0);
    index.BeginPass();
    EXPECT_TRUE(index.MayKnow(1, 7));
}

} // namespace
