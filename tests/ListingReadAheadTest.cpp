#include "ListingReadAhead.h"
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
void WalkFrom(FileSystem& fs, const std::string& folder) {
    for (const DirEntry& e : fs.FindEntries(folder, "*.*", true))
        if (e.kind == EntryKind::Directory)
            WalkFrom(fs, folder + e.name + "/");
}

// Counts listings and fails on one folder, from any thread.
class CountingFileSystem final : public FileSystem {
  public:
    std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view, bool) override {
        ++m_listed;
        if (folder == "bad/")
            throw std::runtime_error("cannot list bad/");
        return {{"x", EntryKind::File, 1}};
    }
    std::optional<FileStamp> LookupFile(const std::string&) override { return std::nullopt; }
    bool RemoveFile(const std::string&) override { return false; }
    int Listed() const { return m_listed; }

  private:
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
                fs, [](FileSystem& lister) { WalkFrom(lister, "r/"); }, workers);
            for (const Call& c : calls)
                EXPECT_EQ(Texts(listings.FindEntries(c.folder, c.mask, c.directories)),
                          Texts(fs.FindEntries(c.folder, c.mask, c.directories)))
                    << workers << " workers: " << c.folder << " " << c.mask;
        }
    }
}

// Also when a worker whose share the folder is not meets the failure while it
// looks for directories.
TEST(ListingReadAhead, AFailedListingFailsTheCallThatAsksForIt) {
    for (bool directories : {false, true}) {
        CountingFileSystem fs;
        ListingReadAhead listings(fs, [&](FileSystem& lister) {
            for (const char* folder : {"a/", "bad/", "c/"})
                lister.FindEntries(folder, "*.*", directories);
        });
        EXPECT_EQ(listings.FindEntries("a/", "*.*", directories).size(), 1u);
        try {
            listings.FindEntries("bad/", "*.*", directories);
            ADD_FAILURE() << "no failure surfaced";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot list bad/");
        }
    }
}

// A scan that ends early (its progress display threw) leaves a worker that
// waits for room in the queue: it stops without listing the rest.
TEST(ListingReadAhead, EndsWhileTheWorkerIsAheadAndListsNoMore) {
    CountingFileSystem fs;
    {
        ListingReadAhead listings(fs, [](FileSystem& lister) {
            for (int k = 0; k < 100'000; ++k)
                lister.FindEntries("f" + std::to_string(k) + "/", "*.*", false);
        });
        listings.FindEntries("f0/", "*.*", false);
    }
    EXPECT_LT(fs.Listed(), 1000);
}
