// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/ListActions.h"
#include "HookedFileSystem.h"
#include "ListedFiles.h"
#include "TempTree.h"
#include "pass/SearchPass.h"
#include "platform/FolderWalkers.h"
#include "platform/posix/FileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::Listed;
using dupsweep::test::PlaceOf;
using dupsweep::test::StampOf;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Runs the whole list and gathers the outcomes in the order they are told. The callback returns
// true, which accepts each record, so no run through this helper ends for want of one. The list is
// changed in place, so a test can check both the outcomes and what stayed listed.
std::vector<DeletionOutcome> DeleteAll(DuplicateList& list,
                                       FileSystem& fs = PosixFileSystem::Instance()) {
    std::vector<DeletionOutcome> outcomes;
    RemoveAllListed(
        list,
        [&](const DeletionOutcome& o) {
            outcomes.push_back(o);
            return true;
        },
        fs);
    return outcomes;
}

// A file that grows this way is filled with zero bytes, and on file systems with sparse files the
// added length takes no room. A failed ASSERT leaves only this helper, not the test that called
// it.
void SetSize(const std::string& path, off_t size) {
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// Sets the access and the modification time to the same whole second. The bytes stay as they are,
// but the system moves the change time to the present.
void SetMtime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Rewrites a file with other bytes of the same size and puts its old
// modification time back.
void RewriteKeepingTimes(const std::string& path) {
    // The times have to be read before the write, since writing moves the modification time.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::string bytes = test::ReadAll(path);
    // Flipping one bit makes every byte differ while the length stays: 's' (0x73) becomes 'S'
    // (0x53).
    for (char& b : bytes)
        b = static_cast<char>(b ^ 0x20);
    // Opened without O_TRUNC and under the same name, so the file keeps its identity and is
    // overwritten in place.
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    // Only the access and modification times can be put back. The call itself moves the change
    // time, and that is the trace left in the file's stamp.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST(DuplicateStatistics, CountsEveryEntryAndSumsCurrentSizes) {
    TempTree tree;
    const std::string original = tree.Write("original", "x");
    // The space in "files- 123" belongs to the expected text: digit grouping puts a space before
    // every full group of three, even a leading one, so 123 gives " 123" and 1234 gives "1 234".
    const struct {
        std::vector<std::size_t> sizes; // one listed file of each size
        bool withGoneFile;
        const char* text;
    } cases[] = {
        {{}, false, "All Dubl-0\r\nAll size dubl files-0 byte"},
        {{5}, false, "All Dubl-1\r\nAll size dubl files-5 byte"},
        {{100, 23}, false, "All Dubl-2\r\nAll size dubl files- 123 byte"},
        {{1000, 234}, false, "All Dubl-2\r\nAll size dubl files-1 234 byte"},
        {{1000, 234}, true, "All Dubl-3\r\nAll size dubl files-1 234 byte"},
    };
    for (const auto& c : cases) {
        DuplicateList list;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            // The names f0, f1 come back in each case and are written anew: the files of 100 and
            // 23 bytes in the third case have 1000 and 234 in the fourth.
            const std::string path =
                tree.Write("f" + std::to_string(i), std::string(c.sizes[i], 'a'));
            list.push_back(Listed(path, original));
        }
        // A file that is gone still counts as an entry but adds no bytes: three entries, yet 1000
        // + 234 = 1 234, without the 777. It is listed while it still exists and removed
        // afterwards.
        if (c.withGoneFile) {
            const std::string gone = tree.Write("gone", std::string(777, 'g'));
            list.push_back(Listed(gone, original));
            std::filesystem::remove(gone);
        }
        EXPECT_EQ(DuplicateStatisticsText(list), c.text);
        EXPECT_EQ(list.size(), c.sizes.size() + (c.withGoneFile ? 1 : 0)) << "list unchanged";
    }
}

TEST(DuplicateStatistics, TotalsBeyondThirtyTwoBits) {
    TempTree tree;
    const std::string a = tree.Write("a", "");
    const std::string b = tree.Write("b", "");
    // Each size fits an unsigned 32-bit number, but the sum does not: 6,000,000,000 would wrap to
    // 1,705,032,704.
    SetSize(a, 3'000'000'000);
    SetSize(b, 3'000'000'000);
    const DuplicateList list{Listed(a, b), Listed(b, a)};
    EXPECT_EQ(DuplicateStatisticsText(list),
              "All Dubl-2\r\nAll size dubl files-6 000 000 000 byte");
}

TEST(RemoveAllListed, DeletesEveryListedCopyKeepsEveryRetainedOneAndEmptiesTheList) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    const std::string c = tree.Write("sub/c", "same");
    const std::string x = tree.Write("x", "other");
    const std::string y = tree.Write("y", "other");
    // The pass makes the records here, not the Listed helper, so this covers the way from search
    // to deletion. None of the names has a dot, and the mask "*.*" must still take them.
    SearchResult pass = RunSearchPass({{tree.Root()}, {"*.*"}, true}, [](const std::string&) {});
    // The first path of each group of equal content is retained and not listed: a stands for b and
    // sub/c, x stands for y.
    ASSERT_THAT(pass.Paths(), ElementsAre(b, c, y));

    const auto outcomes = DeleteAll(pass.duplicates);
    EXPECT_THAT(pass.duplicates, IsEmpty());
    ASSERT_EQ(outcomes.size(), 3u);
    for (const DeletionOutcome& o : outcomes) {
        EXPECT_TRUE(o.deleted) << o.path << ": " << o.reason;
        EXPECT_FALSE(std::filesystem::exists(o.path));
    }
    EXPECT_EQ(outcomes[0].path, b);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(x));
}

// Each change made between the pass and the deletion keeps the listed file.
TEST(RemoveAllListed, AnythingChangedSinceThePassKeepsTheFile) {
    // Each case gives a change to make after the listing and a part of the reason expected. The
    // wording tells which file gave the run pause: the listed one, or the retained one as "the
    // copy it duplicates".
    const struct {
        const char* name;
        std::function<void(TempTree&, const std::string& listed, const std::string& retained)>
            change;
        const char* reason;
    } cases[] = {
        {"listed file gone",
         [](TempTree&, const std::string& l, const std::string&) { std::filesystem::remove(l); },
         "gone since the search"},
        {"listed file replaced by another with the same content",
         [](TempTree& t, const std::string& l, const std::string&) {
             // The rename puts a different file under the listed name. Its bytes are equal, so
             // only the file's identity and times can tell it from the one searched.
             const std::string other = t.Write("elsewhere", "same content");
             std::filesystem::rename(other, l);
         },
         "changed since the search"},
        {"listed file grew",
         [](TempTree&, const std::string& l, const std::string&) { SetSize(l, 100); },
         "changed since the search"},
        {"listed file rewritten in place",
         [](TempTree&, const std::string& l, const std::string&) { SetMtime(l, 1000); },
         "changed since the search"},
        {"retained file gone",
         [](TempTree&, const std::string&, const std::string& r) { std::filesystem::remove(r); },
         "the copy it duplicates is gone"},
        {"retained file shrank",
         [](TempTree&, const std::string&, const std::string& r) { SetSize(r, 3); },
         "the copy it duplicates changed"},
        {"retained file rewritten in place, its modification time put back",
         [](TempTree&, const std::string&, const std::string& r) { RewriteKeepingTimes(r); },
         "the copy it duplicates changed"},
        {"listed file's folder swapped for a link to a copy elsewhere",
         [](TempTree& t, const std::string& l, const std::string&) {
             const std::string elsewhere = t.MakeDir("elsewhere");
             // The folder is copied before it is moved away, since the move takes the source path
             // with it. Afterwards dir/b still leads to a file with the same bytes, but through a
             // link, so the folder is what has to be checked.
             std::filesystem::copy(FolderPart(l), elsewhere,
                                   std::filesystem::copy_options::recursive);
             std::filesystem::rename(FolderPart(l), t.Path("moved"));
             std::filesystem::create_directory_symlink(elsewhere, t.Path("dir"));
         },
         "is no longer the one searched"},
        {"listed file swapped for a link to a copy elsewhere",
         [](TempTree& t, const std::string& l, const std::string&) {
             const std::string elsewhere = t.Write("elsewhere/b", "same content");
             std::filesystem::remove(l);
             // The path still resolves to equal content, but the name itself is now a link, and a
             // link is not to be followed to its target.
             std::filesystem::create_symlink(elsewhere, l);
         },
         "(not an ordinary file)"},
        {"retained file replaced",
         [](TempTree& t, const std::string&, const std::string& r) {
             // Equal bytes under the retained name are not enough either: the replacement is not
             // the file the search compared.
             std::filesystem::rename(t.Write("elsewhere", "same content"), r);
         },
         "the copy it duplicates changed"},
        {"listed file made read-only (its change time moves)",
         [](TempTree&, const std::string& l, const std::string&) { chmod(l.c_str(), 0444); },
         "changed since the search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string retained = tree.Write("a", "same content");
        const std::string listed = tree.Write("dir/b", "same content");
        // The record is made before the change, so it holds the state the search would have seen.
        // Made afterwards, it would agree with the changed file and the case would test nothing.
        DuplicateList list{Listed(listed, retained, tree.Root())};
        c.change(tree, listed, retained);
        // Taken after the change and before the deletion, because in one case the change itself
        // removes the listed file. The comparison below then shows what the run did, not what the
        // change did.
        const bool listedThere = std::filesystem::exists(listed);

        const auto outcomes = DeleteAll(list);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].deleted);
        EXPECT_THAT(outcomes[0].reason, HasSubstr(c.reason));
        EXPECT_EQ(std::filesystem::exists(listed), listedThere);
        // A kept file stays listed, with its reason.
        ASSERT_EQ(list.size(), 1u);
        // The reason told to the caller and the one kept in the list must be the same text.
        EXPECT_EQ(list[0].keptReason, outcomes[0].reason);
    }
}

TEST(RemoveAllListed, TwoPathsOfOneFileAreNeverBothDeleted) {
    TempTree tree;
    const std::string retained = tree.Write("a", "same");
    const std::string listed = tree.Path("b");
    // A hard link gives one file two names, so bytes, size and times agree by nature. Only
    // comparing the identity of the two files can refuse this pair.
    ASSERT_EQ(link(retained.c_str(), listed.c_str()), 0);
    // The pass would never list this; a record made of a stale view must
    // still not remove one name of the file that is kept.
    DuplicateList list{Listed(listed, retained)};
    const auto outcomes = DeleteAll(list);
    // The at() call throws if nothing was told, so the plain index on the next line is reached
    // only when there is an outcome.
    EXPECT_FALSE(outcomes.at(0).deleted);
    EXPECT_THAT(outcomes[0].reason, HasSubstr("same file"));
    EXPECT_TRUE(std::filesystem::exists(listed));
}

TEST(RemoveAllListed, NeverRemovesTheLastCopyWhenItsRetainedFileWentEarlierInTheRun) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    // Each entry names the other file as its retained copy. The first removes a because b is
    // there; for the second, a is gone, so b must stay. The retained file has to be checked for
    // each entry as it is reached, not once for the whole run.
    DuplicateList list{Listed(a, b), Listed(b, a)};
    const auto outcomes = DeleteAll(list);
    EXPECT_TRUE(outcomes.at(0).deleted);
    EXPECT_FALSE(outcomes.at(1).deleted);
    EXPECT_TRUE(std::filesystem::exists(b));
}

TEST(RemoveAllListed, ARefusedRemovalIsReportedWithTheSystemsReason) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    DuplicateList list{Listed(b, a)};
    // Root may rename anything: the refusal comes through the seam.
    test::HookedFileSystem fs([](auto, std::string_view, std::string_view) {});
    // A fault is given for the SetAside step alone; nullopt lets the other steps go through. The
    // removal therefore passes its checks and fails where the file would be moved from its name.
    fs.SetRemovalFault([](auto step, std::string_view) -> std::optional<SystemError> {
        if (step != test::HookedFileSystem::Step::SetAside)
            return std::nullopt;
        return SystemError{SystemError::Kind::Denied, "Permission denied"};
    });
    const auto outcomes = DeleteAll(list, fs);
    EXPECT_FALSE(outcomes.at(0).deleted);
    // The whole text is compared: the system's own message follows the fixed beginning unchanged.
    EXPECT_EQ(outcomes[0].reason, "could not be removed: Permission denied");
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_EQ(list.size(), 1u);
}

// The entries of deleted files leave the list; a kept one stays, in order;
// a stop lets the file under way finish, and the rest stay as they were.
TEST(RemoveAllListed, KeepsTheEntriesOfKeptFilesAndOfThoseAStopLeftUnreached) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    std::vector<std::string> copies;
    for (const char* name : {"b", "c", "d", "e"})
        copies.push_back(tree.Write(name, "same"));
    // The mode is changed before the listing, so the recorded change time already includes it.
    // Done after the listing, the file would be kept as "changed since the search" and not as
    // "read-only".
    chmod(copies[1].c_str(), 0400); // c: read-only already at the search
    DuplicateList list;
    for (const std::string& copy : copies)
        list.push_back(Listed(copy, a));
    int decided = 0;
    // Outcomes come for b (deleted, 1), c (kept, 2) and d (deleted, 3). The count reaches 3 while
    // d is being told, so d is finished and e is never begun. That leaves two deleted, one kept,
    // and c and e in the list.
    const DeletionCounts counts = RemoveAllListed(
        list,
        [&](const DeletionOutcome&) {
            ++decided;
            return true;
        },
        PosixFileSystem::Instance(), [&] { return decided == 3; }); // asked for while d is deleted
    EXPECT_EQ(counts.deleted, 2u);
    EXPECT_EQ(counts.kept, 1u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, copies[1]);
    EXPECT_EQ(list[0].keptReason, "read-only");
    EXPECT_EQ(list[1].path, copies[3]); // not reached: stays as it was
    EXPECT_TRUE(list[1].keptReason.empty());
    EXPECT_TRUE(std::filesystem::exists(copies[3]));
    EXPECT_FALSE(std::filesystem::exists(copies[2]));
}

TEST(RemoveOneListed, DeletesUnderTheSameChecksAndDropsOnlyTheEntryOfADeletedFile) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    const std::string c = tree.Write("c", "same");
    chmod(c.c_str(), 0400); // read-only already at the search
    DuplicateList list{Listed(b, a), Listed(c, a)};

    // The second entry goes first: it is kept, so the list does not shrink and index 0 still means
    // b afterwards.
    const DeletionOutcome kept = RemoveOneListed(list, 1);
    EXPECT_FALSE(kept.deleted);
    EXPECT_EQ(kept.reason, "read-only");
    EXPECT_TRUE(std::filesystem::exists(c));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].keptReason, "read-only");

    const DeletionOutcome deleted = RemoveOneListed(list, 0);
    EXPECT_TRUE(deleted.deleted);
    EXPECT_FALSE(std::filesystem::exists(b));
    ASSERT_EQ(list.size(), 1u);
    // With b's entry gone, c has moved up from index 1 to 0. Indexes taken before a deletion do
    // not hold after it.
    EXPECT_EQ(list[0].path, c);
    EXPECT_TRUE(std::filesystem::exists(a));
}

// Between the last check and the removal the listed file's folder is moved
// away and a link to a folder with a file of the same name put in its place.
// The removal goes through the folder that was checked: the file elsewhere
// stays, and only the checked file can go.
TEST(RemoveAllListed, AFolderSwappedForALinkAtTheLastMomentRemovesNothingElsewhere) {
    TempTree tree;
    const std::string retained = tree.Write("given/a", "same");
    const std::string listed = tree.Write("given/dir/b", "same");
    const std::string elsewhere = tree.Write("elsewhere/b", "same");
    DuplicateList list{Listed(listed, retained, tree.Path("given"))};
    int swaps = 0;
    test::HookedFileSystem fs([&](auto step, std::string_view, std::string_view name) {
        // The counter is raised only when the step and the name both match, so the swap happens
        // once. A second matching call would raise it to 2 and fail the check on swaps below.
        if (step != test::HookedFileSystem::Step::RemoveFile || name != "b" || swaps++ > 0)
            return;
        // The real folder has to leave its name before the link can take it. From here on the path
        // given/dir/b means the file elsewhere.
        std::filesystem::rename(tree.Path("given/dir"), tree.Path("given/moved"));
        std::filesystem::create_directory_symlink(tree.Path("elsewhere"), tree.Path("given/dir"));
    });
    const auto outcomes = DeleteAll(list, fs);
    ASSERT_EQ(swaps, 1);
    EXPECT_EQ(test::ReadAll(elsewhere), "same");
    ASSERT_EQ(outcomes.size(), 1u);
    // Either outcome is allowed, but the report must be true of the file that was checked, which
    // now lies in given/moved: it is there exactly when the run says it was not deleted.
    EXPECT_EQ(std::filesystem::exists(tree.Path("given/moved/b")), !outcomes[0].deleted);
    EXPECT_TRUE(std::filesystem::exists(retained));
}

namespace {

// Deletes `list` through `fs`, counting what the run told.
struct DeletionRun {
    std::vector<DeletionOutcome> told;
    DeletionCounts counts;
    DeletionRun(DuplicateList& list, FileSystem& fs, std::function<bool()> record = {}) {
        counts = RemoveAllListed(
            list,
            [&](const DeletionOutcome& o) {
                told.push_back(o);
                // Only a deletion asks for a record; a kept file is always accepted. An empty
                // function is tested for first, since calling one would throw. False tells the run
                // that the record could not be made.
                return !o.deleted || !record || record();
            },
            fs);
    }
};

// For tests that want only the removal faults of the hooked file system, or a second instance that
// does not interfere.
test::HookedFileSystem::Hook NoHook() {
    return [](auto, std::string_view, std::string_view) {};
}

// Sorted because a directory is read in no fixed order. Every name directly in the folder is
// returned, so a file left under a temporary name shows up in the comparison.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Two runs that disagree on which copy stays: the second runs whole at each
// step of the first one's removal. Whichever gets the pair first removes
// its copy; the other finds its kept file gone or the pair locked, and keeps.
TEST(RemoveAllListed, TwoRunsThatDisagreeOnTheKeptCopyLeaveOneCopyAtEveryStep) {
    using Step = test::HookedFileSystem::Step;
    // The other run is let in before each stage in turn, from before the pair is locked up to the
    // last moment before the file is removed.
    for (const Step step : {Step::Lock, Step::Compare, Step::SetAside, Step::RemoveFile}) {
        SCOPED_TRACE(static_cast<int>(step));
        TempTree tree;
        const std::string a = tree.Write("a", "same");
        const std::string b = tree.Write("b", "same");
        DuplicateList first{Listed(b, a)};  // keeps a
        DuplicateList second{Listed(a, b)}; // keeps b
        std::vector<DeletionOutcome> secondTold;
        test::HookedFileSystem secondFs(NoHook());
        bool ran = false;
        test::HookedFileSystem firstFs([&](Step at, std::string_view, std::string_view) {
            if (at != step || ran)
                return;
            // Set before the second run starts, so the hook does its work once even if the step
            // comes again. The second run has its own file system with an empty hook and so cannot
            // set off this one.
            ran = true;
            secondTold = DeletionRun(second, secondFs).told;
        });
        const auto firstTold = DeletionRun(first, firstFs).told;
        ASSERT_TRUE(ran);
        ASSERT_EQ(firstTold.size(), 1u);
        ASSERT_EQ(secondTold.size(), 1u);
        // Exactly one of the two may report a deletion. If both did, the content would be lost; if
        // neither did, the runs would have blocked each other.
        EXPECT_NE(firstTold.back().deleted, secondTold.back().deleted)
            << firstTold.back().reason << " / " << secondTold.back().reason;
        EXPECT_EQ(NamesIn(tree.Root()).size(), 1u);
        for (const std::string& left : NamesIn(tree.Root()))
            EXPECT_EQ(test::ReadAll(tree.Path(left)), "same");
    }
}

// The same over thousands of pairs, the two runs side by side on two threads
// with their own descriptors: not one content is lost, and exactly one copy
// of each pair goes.
TEST(RemoveAllListed, TwoRunsSideBySideOverThousandsOfPairsLoseNoContent) {
    constexpr int kPairs = 2000;
    TempTree tree;
    // The two lists hold the same pairs with the roles exchanged: keepA lists each b, keepB lists
    // each a.
    DuplicateList keepA;
    DuplicateList keepB;
    for (int i = 0; i < kPairs; ++i) {
        const std::string content = "content " + std::to_string(i);
        const std::string a = tree.Write("a" + std::to_string(i), content);
        const std::string b = tree.Write("b" + std::to_string(i), content);
        keepA.push_back(Listed(b, a));
        keepB.push_back(Listed(a, b));
    }
    DeletionCounts countsA;
    DeletionCounts countsB;
    // Each thread works on its own list and its own counts; only the files on disk are shared.
    // countsB may be read only after the join.
    std::thread other([&] { countsB = RemoveAllListed(keepB); });
    countsA = RemoveAllListed(keepA);
    other.join();
    EXPECT_EQ(countsA.deleted + countsB.deleted, static_cast<std::size_t>(kPairs));
    int lost = 0;
    for (int i = 0; i < kPairs; ++i) {
        const std::string content = "content " + std::to_string(i);
        int left = 0;
        for (const std::string& name : {"a" + std::to_string(i), "b" + std::to_string(i)})
            if (std::filesystem::exists(tree.Path(name))) {
                ++left;
                EXPECT_EQ(test::ReadAll(tree.Path(name)), content);
            }
        // Adds one for each pair with no file left. Together with the limit of one file per pair
        // below, zero lost means that exactly one of each pair remains.
        lost += left == 0;
        EXPECT_LE(left, 1) << i;
    }
    EXPECT_EQ(lost, 0);
    // Of 4000 files 2000 must remain. A further name would be a file moved aside and never removed
    // or put back.
    EXPECT_EQ(NamesIn(tree.Root()).size(), static_cast<std::size_t>(kPairs)) << "nothing set aside";
}

// A writer that holds the kept file mapped and already dirtied rewrites it
// after the search; neither its modification nor its change time moves. The
// bytes compared under the lock keep the copy: it is the old content's last.
TEST(RemoveAllListed, AWriteThroughASharedMappingKeepsTheCopy) {
    TempTree tree;
    const std::string kept = tree.Write("a", std::string(4096, 'x'));
    const std::string copy = tree.Write("b", std::string(4096, 'x'));
    // Opened for reading and writing because a shared mapping that may be written needs both.
    const int fd = open(kept.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<char*>(mapped);
    bytes[0] = 'x'; // the page is the writer's now, its times taken
    // The listing has to fall between the two stores. The first one makes the system mark the page
    // as written and move the file's times, so the stamp is taken after that; the second must come
    // later, so that the content differs from what was listed.
    DuplicateList list{Listed(copy, kept)};
    bytes[1] = 'y'; // no fault, no new time
    EXPECT_EQ(StampOf(kept), list[0].retainedStamp) << "the stamps cannot see this write";

    // The mapping stays open during the run, as with a writer still at work.
    DeletionRun run(list, PosixFileSystem::Instance());
    munmap(mapped, 4096);
    close(fd);
    ASSERT_EQ(run.told.size(), 1u);
    EXPECT_FALSE(run.told[0].deleted);
    EXPECT_THAT(run.told[0].reason, HasSubstr("changed since the search"));
    EXPECT_EQ(test::ReadAll(copy), std::string(4096, 'x'));
}

// An editor saves the listed file the way editors do (write a new file,
// rename it over the name) after the last check: the newcomer was never
// compared with anything and stays, and the run removes nothing more.
TEST(RemoveAllListed, ANameReplacedAtTheLastMomentKeepsTheNewFileAndStopsTheRun) {
    TempTree tree;
    const std::string kept = tree.Write("a", "same");
    const std::string copy = tree.Write("b", "same");
    const std::string later = tree.Write("c", "same");
    DuplicateList list{Listed(copy, kept), Listed(later, kept)};
    test::HookedFileSystem fs([&](auto step, std::string_view, std::string_view name) {
        // By the SetAside step the checks on b have passed. The rename then puts a file with other
        // bytes under the name that is about to be moved.
        if (step == test::HookedFileSystem::Step::SetAside && name == "b")
            std::filesystem::rename(tree.Write("b.tmp", "edited"), copy);
    });
    DeletionRun run(list, fs);
    ASSERT_EQ(run.told.size(), 1u);
    EXPECT_FALSE(run.told[0].deleted);
    EXPECT_THAT(run.told[0].reason, HasSubstr("changed since the search"));
    EXPECT_EQ(test::ReadAll(copy), "edited");
    // The entry for c is not judged at all: one outcome told and one entry not reached make up the
    // list of two. A replaced name ends the run, and the failure text names the file.
    EXPECT_EQ(run.counts.notReached, 1u);
    EXPECT_THAT(run.counts.failure, HasSubstr(copy));
    // No b.tmp, since the rename took that name away, and no temporary name from the removal: the
    // newcomer is back under b.
    EXPECT_EQ(NamesIn(tree.Root()), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(list.size(), 2u) << "both stay listed";
}

// A removal that cannot be recorded does not happen: the file goes back
// under its name, it is told again as kept, and nothing after it is touched.
// A removal that fails once recorded is told again, kept, with its reason.
TEST(RemoveAllListed, NothingIsRemovedWithoutItsRecord) {
    for (const bool recordFails : {true, false}) {
        SCOPED_TRACE(recordFails ? "record fails" : "removal fails after the record");
        TempTree tree;
        const std::string kept = tree.Write("a", "same");
        const std::string copy = tree.Write("b", "same");
        const std::string later = tree.Write("c", "same");
        DuplicateList list{Listed(copy, kept), Listed(later, kept)};
        test::HookedFileSystem fs(NoHook());
        fs.SetRemovalFault([&](auto step, std::string_view) -> std::optional<SystemError> {
            if (recordFails || step != test::HookedFileSystem::Step::RemoveFile)
                return std::nullopt;
            return SystemError{SystemError::Kind::Other, "Input/output error"};
        });
        // With recordFails the callback answers false and the file is put back. Otherwise the
        // record is accepted and the fault strikes at RemoveFile, the step after it. Both ways end
        // with the same files on disk.
        DeletionRun run(list, fs, [&] { return !recordFails; });
        // Both outcomes are about b: one asks for the record, one takes it back. Nothing is told
        // of c.
        ASSERT_EQ(run.told.size(), 2u);
        EXPECT_TRUE(run.told[0].deleted) << "the record asked for";
        EXPECT_FALSE(run.told[1].deleted);
        EXPECT_EQ(run.told[1].path, copy);
        EXPECT_THAT(run.told[1].reason,
                    HasSubstr(recordFails ? "could not be recorded" : "Input/output error"));
        // The counts give the final result, so the deletion told first and then taken back is not
        // in them. Counting the deleted outcomes in told would give 1.
        EXPECT_EQ(run.counts.deleted, 0u);
        EXPECT_EQ(run.counts.notReached, 1u);
        EXPECT_EQ(NamesIn(tree.Root()), (std::vector<std::string>{"a", "b", "c"}));
    }
}

// A lock nobody can take keeps the copy, with the reason.
TEST(RemoveAllListed, ACopyThatCannotBeLockedStays) {
    TempTree tree;
    const std::string kept = tree.Write("a", "same");
    const std::string copy = tree.Write("b", "same");
    {
        SCOPED_TRACE("a file system without locks");
        DuplicateList list{Listed(copy, kept)};
        test::HookedFileSystem fs(NoHook());
        // Only locking fails here, with the kind that stands for an operation the file system does
        // not offer. The expected reason is worded for that case and does not quote the system's
        // message.
        fs.SetRemovalFault([](auto step, std::string_view) -> std::optional<SystemError> {
            if (step != test::HookedFileSystem::Step::Lock)
                return std::nullopt;
            return SystemError{SystemError::Kind::Unsupported, "Operation not supported"};
        });
        DeletionRun run(list, fs);
        EXPECT_EQ(run.told.at(0).reason, "cannot lock on this file system");
    }
    {
        SCOPED_TRACE("the kept file locked by another run");
        DuplicateList list{Listed(copy, kept)};
        const int other = open(kept.c_str(), O_RDONLY);
        // The lock belongs to this opening of the file, not to the process, so it stands against
        // the run's own opening of the same file although both are in one process. Closing the
        // descriptor after the run releases it.
        ASSERT_EQ(flock(other, LOCK_EX), 0);
        test::HookedFileSystem fs(NoHook());
        DeletionRun run(list, fs);
        close(other);
        EXPECT_THAT(run.told.at(0).reason, HasSubstr("holds it locked"));
        EXPECT_EQ(run.counts.notReached, 0u) << "a lock held elsewhere stops nothing";
    }
    // Both blocks use the same pair, so this covers the two refusals together.
    EXPECT_TRUE(std::filesystem::exists(copy));
}
