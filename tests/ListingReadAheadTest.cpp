// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/ListingReadAhead.h"
#include "FakeFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace dupsweep;

namespace {

std::vector<std::string> Texts(const std::vector<DirEntry>& entries) {
    std::vector<std::string> texts;
    for (const DirEntry& e : entries)
        texts.push_back(e.name + (e.kind == EntryKind::Directory ? "/" : " ") +
                        std::to_string(e.size));
    return texts;
}

// Lists a folder with its files and then every subfolder, depth first: a
// walk whose later calls depend on what the earlier ones found.
FolderPlace Place(const std::string& folder) {
    return {folder, folder.size() - 1, {}};
}

std::vector<DirEntry> ListIn(FolderWalker& walker, const std::string& folder, std::string_view mask,
                             bool directories) {
    return walker.List(Place(folder), mask, Wanted{true, directories}).entries;
}

void WalkFrom(FolderWalker& walker, const std::string& folder) {
    for (const DirEntry& e : ListIn(walker, folder, "*.*", true))
        if (e.kind == EntryKind::Directory)
            WalkFrom(walker, folder + e.name + "/");
}

// Counts listings and fails on one folder, from any thread.
class CountingFileSystem final : public FileSystem {
  public:
    std::unique_ptr<FolderWalker> Walker() override { return std::make_unique<Walk>(*this); }
    int Listed() const { return m_listed; }

  private:
    class Walk final : public FolderWalker {
      public:
        explicit Walk(CountingFileSystem& fs) : m_fs(fs) {}
        FolderListing List(const FolderPlace& folder, std::string_view, Wanted) override {
            ++m_fs.m_listed;
            if (folder.text == "bad/")
                throw std::runtime_error("cannot list bad/");
            return {{{"x", EntryKind::File, 1}}, {}, {}};
        }
        const FolderHandle* Reach(const FolderPlace&, SystemError&) override { return nullptr; }

      private:
        CountingFileSystem& m_fs;
    };
    std::atomic<int> m_listed{0};
};

} // namespace

TEST(ListingReadAhead, AnswersEveryListingAsTheFileSystemWouldAlsoOutOfTheWalksOrder) {
    test::FakeFileSystem fs;
    fs.AddFile("r/", "f1", 3);
    fs.AddFolder("r/", "d1");
    fs.AddFile("r/d1/", "g", 5);
    fs.AddFolder("r/d1/", "deep");
    fs.AddFile("r/d1/deep/", "h", 7);
    fs.AddFolder("r/", "d2");
    struct Call {
        std::string folder;
        std::string mask;
        bool directories;
    };
    const std::vector<Call> walkOrder = {{"r/", "*.*", true},
                                         {"r/d1/", "*.*", true},
                                         {"r/d1/deep/", "*.*", true},
                                         {"r/d2/", "*.*", true},
                                         {"r/", "*.*", true}}; // the last one after the walk ended
    const std::vector<Call> otherOrder = {
        {"r/", "*.*", true}, {"r/d1/", "g*", false}, {"r/d2/", "*.*", true}, {"r/", "*.*", true}};
    for (unsigned workers : {1u, 2u, 3u}) {
        for (const auto& calls : {walkOrder, otherOrder}) {
            ListingReadAhead listings(
                fs, [](FolderWalker& lister) { WalkFrom(lister, "r/"); }, {}, workers);
            const auto direct = fs.Walker();
            for (const Call& c : calls)
                EXPECT_EQ(Texts(ListIn(listings, c.folder, c.mask, c.directories)),
                          Texts(ListIn(*direct, c.folder, c.mask, c.directories)))
                    << workers << " workers: " << c.folder << " " << c.mask;
        }
    }
}

// Also when a worker whose share the folder is not meets the failure while it
// looks for directories.
TEST(ListingReadAhead, AFailedListingFailsTheCallThatAsksForIt) {
    for (bool directories : {false, true}) {
        CountingFileSystem fs;
        ListingReadAhead listings(fs, [&](FolderWalker& lister) {
            for (const char* folder : {"a/", "bad/", "c/"})
                ListIn(lister, folder, "*.*", directories);
        });
        EXPECT_EQ(ListIn(listings, "a/", "*.*", directories).size(), 1u);
        try {
            ListIn(listings, "bad/", "*.*", directories);
            ADD_FAILURE() << "no failure surfaced";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot list bad/");
        }
    }
}

// A fault of the walk itself, not the file system's, fails the scan at its
// next listing of that worker's share, never a listing made silently instead.
TEST(ListingReadAhead, AFaultOfTheWalkFailsTheScan) {
    CountingFileSystem fs;
    ListingReadAhead listings(
        fs,
        [&](FolderWalker& lister) {
            ListIn(lister, "a/", "*.*", false);
            throw std::logic_error("a fault in the walk");
        },
        {}, 1);
    EXPECT_EQ(ListIn(listings, "a/", "*.*", false).size(), 1u);
    EXPECT_THROW(ListIn(listings, "b/", "*.*", false), std::logic_error);
}

// A scan that ends early (its progress display threw) leaves a worker that
// waits for room in the queue: it stops without listing the rest.
TEST(ListingReadAhead, EndsWhileTheWorkerIsAheadAndListsNoMore) {
    CountingFileSystem fs;
    {
        ListingReadAhead listings(fs, [](FolderWalker& lister) {
            for (int k = 0; k < 100'000; ++k)
                ListIn(lister, "f" + std::to_string(k) + "/", "*.*", false);
        });
        ListIn(listings, "f0/", "*.*", false);
    }
    EXPECT_LT(fs.Listed(), 1000);
}
