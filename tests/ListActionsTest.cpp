// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListActions.h"
#include "HookedFileSystem.h"
#include "TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A file's place below the given folder `root`, or with its own folder taken
// as the given one.
FilePlace PlaceOf(const std::string& path, const std::string& root = {}) {
    const std::string folder = FolderPart(path);
    const std::size_t rootLength = root.empty() ? folder.size() - 1 : root.size();
    return {static_cast<std::uint32_t>(rootLength), static_cast<std::uint32_t>(folder.size()),
            PosixWalker().List({folder, rootLength, {}}, "", {}).id};
}

FileStamp StampOf(const std::string& path) {
    return PosixWalker()
        .LookupFile(PlaceOf(path).FolderOf(path), PlaceOf(path).NameIn(path))
        .value();
}

ListedDuplicate Listed(const std::string& path, const std::string& retainedPath,
                       const std::string& root = {}) {
    return {path,
            StampOf(path),
            PlaceOf(path, root),
            retainedPath,
            StampOf(retainedPath),
            PlaceOf(retainedPath, root),
            {}};
}

std::vector<DeletionOutcome> DeleteAll(DuplicateList& list,
                                       FileSystem& fs = PosixFileSystem::Instance()) {
    std::vector<DeletionOutcome> outcomes;
    DeleteAllDuplicates(
        list, [&](const DeletionOutcome& o) { outcomes.push_back(o); }, fs);
    return outcomes;
}

void SetSize(const std::string& path, off_t size) {
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

void SetMtime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Real files, but a removal the system refuses.
class RefusingFileSystem final : public FileSystem {
  public:
    std::unique_ptr<FolderWalker> Walker() override { return std::make_unique<Walk>(); }

  private:
    class Walk final : public FolderWalker {
      public:
        FolderListing List(const FolderPlace& f, std::string_view mask, Wanted wanted) override {
            return m_real.List(f, mask, wanted);
        }
        const FolderHandle* Reach(const FolderPlace& f, SystemError& error) override {
            return m_real.Reach(f, error);
        }
        FolderHandle::Removal RemoveFileIfUnchanged(const FolderPlace&, std::string_view,
                                                    const FileStamp&, SystemError& error) override {
            error = {SystemError::Kind::Denied, "Permission denied"};
            return FolderHandle::Removal::Failed;
        }

      private:
        PosixWalker m_real;
    };
};

// Rewrites a file with other bytes of the same size and puts its old
// modification time back.
void RewriteKeepingTimes(const std::string& path) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::string bytes = test::ReadAll(path);
    for (char& b : bytes)
        b = static_cast<char>(b ^ 0x20);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST(DuplicateStatistics, CountsEveryEntryAndSumsCurrentSizes) {
    TempTree tree;
    const std::string original = tree.Write("original", "x");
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
            const std::string path =
                tree.Write("f" + std::to_string(i), std::string(c.sizes[i], 'a'));
            list.push_back(Listed(path, original));
        }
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
    SetSize(a, 3'000'000'000);
    SetSize(b, 3'000'000'000);
    const DuplicateList list{Listed(a, b), Listed(b, a)};
    EXPECT_EQ(DuplicateStatisticsText(list),
              "All Dubl-2\r\nAll size dubl files-6 000 000 000 byte");
}

TEST(DeleteAllDuplicates, DeletesEveryListedCopyKeepsEveryRetainedOneAndEmptiesTheList) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    const std::string c = tree.Write("sub/c", "same");
    const std::string x = tree.Write("x", "other");
    const std::string y = tree.Write("y", "other");
    SearchResult pass = RunSearchPass({{tree.Root()}, {"*.*"}, true}, [](const std::string&) {});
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
TEST(DeleteAllDuplicates, AnythingChangedSinceThePassKeepsTheFile) {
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
             std::filesystem::create_symlink(elsewhere, l);
         },
         "(not an ordinary file)"},
        {"retained file replaced",
         [](TempTree& t, const std::string&, const std::string& r) {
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
        DuplicateList list{Listed(listed, retained, tree.Root())};
        c.change(tree, listed, retained);
        const bool listedThere = std::filesystem::exists(listed);

        const auto outcomes = DeleteAll(list);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].deleted);
        EXPECT_THAT(outcomes[0].reason, HasSubstr(c.reason));
        EXPECT_EQ(std::filesystem::exists(listed), listedThere);
        // A kept file stays listed, with its reason.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].keptReason, outcomes[0].reason);
    }
}

TEST(DeleteAllDuplicates, TwoPathsOfOneFileAreNeverBothDeleted) {
    TempTree tree;
    const std::string retained = tree.Write("a", "same");
    const std::string listed = tree.Path("b");
    ASSERT_EQ(link(retained.c_str(), listed.c_str()), 0);
    // The pass would never list this; a record made of a stale view must
    // still not remove one name of the file that is kept.
    DuplicateList list{Listed(listed, retained)};
    const auto outcomes = DeleteAll(list);
    EXPECT_FALSE(outcomes.at(0).deleted);
    EXPECT_THAT(outcomes[0].reason, HasSubstr("same file"));
    EXPECT_TRUE(std::filesystem::exists(listed));
}

TEST(DeleteAllDuplicates, NeverRemovesTheLastCopyWhenItsRetainedFileWentEarlierInTheRun) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    DuplicateList list{Listed(a, b), Listed(b, a)};
    const auto outcomes = DeleteAll(list);
    EXPECT_TRUE(outcomes.at(0).deleted);
    EXPECT_FALSE(outcomes.at(1).deleted);
    EXPECT_TRUE(std::filesystem::exists(b));
}

TEST(DeleteAllDuplicates, ARefusedRemovalIsReportedWithTheSystemsReason) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    DuplicateList list{Listed(b, a)};
    RefusingFileSystem fs;
    const auto outcomes = DeleteAll(list, fs);
    EXPECT_FALSE(outcomes.at(0).deleted);
    EXPECT_EQ(outcomes[0].reason, "could not be removed: Permission denied");
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_EQ(list.size(), 1u);
}

// The entries of deleted files leave the list; a kept one stays, in order;
// a stop lets the file under way finish, and the rest stay as they were.
TEST(DeleteAllDuplicates, KeepsTheEntriesOfKeptFilesAndOfThoseAStopLeftUnreached) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    std::vector<std::string> copies;
    for (const char* name : {"b", "c", "d", "e"})
        copies.push_back(tree.Write(name, "same"));
    chmod(copies[1].c_str(), 0400); // c: read-only already at the search
    DuplicateList list;
    for (const std::string& copy : copies)
        list.push_back(Listed(copy, a));
    int decided = 0;
    const DeletionCounts counts = DeleteAllDuplicates(
        list, [&](const DeletionOutcome&) { ++decided; }, PosixFileSystem::Instance(),
        [&] { return decided == 3; }); // asked for while d is deleted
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

TEST(DeleteOneDuplicate, DeletesUnderTheSameChecksAndDropsOnlyTheEntryOfADeletedFile) {
    TempTree tree;
    const std::string a = tree.Write("a", "same");
    const std::string b = tree.Write("b", "same");
    const std::string c = tree.Write("c", "same");
    chmod(c.c_str(), 0400); // read-only already at the search
    DuplicateList list{Listed(b, a), Listed(c, a)};

    const DeletionOutcome kept = DeleteOneDuplicate(list, 1);
    EXPECT_FALSE(kept.deleted);
    EXPECT_EQ(kept.reason, "read-only");
    EXPECT_TRUE(std::filesystem::exists(c));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].keptReason, "read-only");

    const DeletionOutcome deleted = DeleteOneDuplicate(list, 0);
    EXPECT_TRUE(deleted.deleted);
    EXPECT_FALSE(std::filesystem::exists(b));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, c);
    EXPECT_TRUE(std::filesystem::exists(a));
}

// Between the last check and the removal the listed file's folder is moved
// away and a link to a folder with a file of the same name put in its place.
// The removal goes through the folder that was checked: the file elsewhere
// stays, and only the checked file can go.
TEST(DeleteAllDuplicates, AFolderSwappedForALinkAtTheLastMomentRemovesNothingElsewhere) {
    TempTree tree;
    const std::string retained = tree.Write("given/a", "same");
    const std::string listed = tree.Write("given/dir/b", "same");
    const std::string elsewhere = tree.Write("elsewhere/b", "same");
    DuplicateList list{Listed(listed, retained, tree.Path("given"))};
    int swaps = 0;
    test::HookedFileSystem fs([&](auto step, std::string_view, std::string_view name) {
        if (step != test::HookedFileSystem::Step::RemoveFile || name != "b" || swaps++ > 0)
            return;
        std::filesystem::rename(tree.Path("given/dir"), tree.Path("given/moved"));
        std::filesystem::create_directory_symlink(tree.Path("elsewhere"), tree.Path("given/dir"));
    });
    const auto outcomes = DeleteAll(list, fs);
    ASSERT_EQ(swaps, 1);
    EXPECT_EQ(test::ReadAll(elsewhere), "same");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(std::filesystem::exists(tree.Path("given/moved/b")), !outcomes[0].deleted);
    EXPECT_TRUE(std::filesystem::exists(retained));
}
