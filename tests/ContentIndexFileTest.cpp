// SPDX-License-Identifier: GPL-3.0-or-later
// The index file kept between runs: private to its user, and a damaged,
// foreign or busy one costs time, never a wrong answer.
#include "TempTree.h"
#include "platform/ContentIndex.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace dupsweep;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

const IndexKey kKey{1, 2, 3};
// A file of one block: its first block is all of it.
const IndexEntry kEntry{4096, 11, 12, 13, 4096, ContentDigest{5, 6}, ContentDigest{5, 6}};

struct Opened {
    std::vector<std::string> told;
    std::unique_ptr<ContentIndex> index;
};

Opened Open(const std::string& path, IndexPasses passes = IndexPasses::Many,
            std::chrono::milliseconds patience = kIndexPatience) {
    Opened o;
    o.index = OpenContentIndex(
        path, [&told = o.told](const std::string& line) { told.push_back(line); }, patience,
        passes);
    return o;
}

constexpr IndexPasses kBothKindsOfRun[] = {IndexPasses::Many, IndexPasses::OnePass};
const char* KindOfRun(IndexPasses passes) {
    return passes == IndexPasses::Many ? "many passes" : "one pass";
}

// An index of kKey and `count` more files, written through our own code.
void WriteEntries(const std::string& path, std::uint64_t count) {
    Opened o = Open(path);
    o.index->Record(kKey, kEntry);
    for (std::uint64_t k = 0; k < count; ++k)
        o.index->Record({1, 3, k}, kEntry);
    o.index->EndPass(SystemClockNs());
    ASSERT_THAT(o.told, IsEmpty());
}

void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::int64_t SqlNumber(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::int64_t number = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        number = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return number;
}

// One byte of the first run the index file holds, changed as a disk might.
void SpoilFirstRun(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT seq, entries FROM runs ORDER BY seq", -1, &st, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const std::int64_t seq = sqlite3_column_int64(st, 0);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, 1));
    std::vector<unsigned char> spoiled(bytes, bytes + sqlite3_column_bytes(st, 1));
    sqlite3_finalize(st);
    spoiled.at(40) ^= 1;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "UPDATE runs SET entries = ?1 WHERE seq = ?2", -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_blob(st, 1, spoiled.data(), static_cast<int>(spoiled.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, seq);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(ContentIndexFile, KeepsWhatAPassLearnedPrivateToItsUser) {
    TempTree tree;
    const std::string path = tree.Path("cache/dupsweep/index.sqlite");
    WriteEntries(path, 0);

    Opened again = Open(path);
    EXPECT_EQ(again.index->Find(kKey), kEntry);
    EXPECT_FALSE(again.index->Find({9, 2, 0})); // same device and inode, another file system
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(tree.Path("cache/dupsweep").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_THAT(again.told, IsEmpty());
}

// Many files at once, in any order, some unknown and on several volumes:
// each found as Find finds it, and told where it was asked; a file that
// knows nothing yet keeps nothing for a pass's scan.
TEST(ContentIndexFile, FindEachFindsWhatFindFinds) {
    TempTree tree;
    const std::string path = tree.Path("index.sqlite");
    EXPECT_FALSE(Open(path).index->MayKnowAny());
    {
        Opened o = Open(path);
        for (std::uint64_t inode = 1; inode <= 300; inode += 3) {
            IndexEntry entry = kEntry;
            entry.first = {inode, inode * 7};
            o.index->Record({1, 2, inode}, entry);
            o.index->Record({8, 9, inode * 1000}, entry);
        }
        o.index->EndPass(SystemClockNs());
    }
    Opened o = Open(path);
    EXPECT_TRUE(o.index->MayKnowAny());
    // Every file, backwards, known or not; then a few far apart.
    std::vector<IndexKey> dense;
    for (std::uint64_t inode = 310; inode-- > 0;) {
        dense.push_back({1, 2, inode});
        dense.push_back({8, 9, inode * 1000});
        dense.push_back({8, 2, inode}); // a volume the index does not know
    }
    const std::vector<IndexKey> sparse{{1, 2, 298}, {1, 2, 4}, {1, 2, 151}, {8, 9, 100'000}};
    for (const auto& [keys, knownCount] :
         {std::pair{dense, std::size_t{200}}, std::pair{sparse, std::size_t{4}}}) {
        std::vector<std::optional<IndexEntry>> found(keys.size());
        o.index->FindEach(keys, [&](std::size_t i, const IndexEntry& entry) {
            EXPECT_FALSE(found[i]) << "told twice";
            found[i] = entry;
        });
        std::size_t known = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(found[i], o.index->Find(keys[i])) << i;
            known += found[i].has_value();
        }
        EXPECT_EQ(known, knownCount);
    }
    EXPECT_THAT(o.told, IsEmpty());
}

// Whether or not the pass read the file's rows before it ended (which tells
// it how old the oldest is). A file the pass found in the index, unchanged,
// was seen as much as one it read again.
TEST(ContentIndexFile, EntriesNoPassSawForAMonthAreDropped) {
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "rows read first" : "rows not read");
        TempTree tree;
        const std::string path = tree.Path("index.sqlite");
        const IndexKey seenAgain{1, 2, 5};
        {
            Opened o = Open(path);
            o.index->Record(kKey, kEntry);
            o.index->Record({1, 2, 4}, kEntry);
            o.index->Record(seenAgain, kEntry);
            o.index->EndPass(SystemClockNs() - 40LL * 24 * 3600 * 1'000'000'000);
        }
        {
            Opened o = Open(path);
            if (readFirst) {
                o.index->BeginPass();
                EXPECT_TRUE(o.index->Find(seenAgain));
            }
            o.index->Record({1, 2, 4}, kEntry); // learned again
            o.index->EndPass(SystemClockNs());
        }
        Opened o = Open(path);
        EXPECT_FALSE(o.index->Find(kKey));
        EXPECT_TRUE(o.index->Find({1, 2, 4}));
        EXPECT_EQ(o.index->Find(seenAgain).has_value(), readFirst);
    }
}

// Entries the file holds that do not read back as they were written (a disk
// that changed a byte) are told of once and not believed: those files are
// read again, the others are still known, and the next pass's end writes
// what is left anew.
TEST(ContentIndexFile, EntriesThatDoNotReadBackAreNotBelieved) {
    TempTree tree;
    const std::string path = tree.Path("index.sqlite");
    WriteEntries(path, 0);
    {
        Opened o = Open(path);
        o.index->Record({1, 2, 9}, kEntry);
        o.index->EndPass(SystemClockNs());
    }
    SpoilFirstRun(path);
    {
        Opened o = Open(path);
        EXPECT_FALSE(o.index->Find(kKey));
        EXPECT_EQ(o.index->Find({1, 2, 9}), kEntry);
        o.index->EndPass(SystemClockNs());
        EXPECT_THAT(o.told, ElementsAre(HasSubstr("do not read back as written: their files are "
                                                  "read again")));
    }
    Opened o = Open(path);
    EXPECT_EQ(o.index->Find({1, 2, 9}), kEntry);
    EXPECT_THAT(o.told, IsEmpty());
}

// Each pass that learns something adds a run. Where they grow many, they
// are written anew as few, with the newest entry of every file, whichever
// run wrote it.
TEST(ContentIndexFile, ManyRunsAreWrittenAnewAsFew) {
    TempTree tree;
    const std::string path = tree.Path("index.sqlite");
    Opened other = Open(path);
    other.index->Record(kKey, kEntry);
    other.index->EndPass(SystemClockNs());
    Opened o = Open(path);
    o.index->BeginPass();
    IndexEntry entry = kEntry;
    constexpr int kPasses = 1100;
    for (int pass = 0; pass < kPasses; ++pass) {
        ++entry.readAtNs;
        entry.mtimeNs = pass; // changed each pass
        o.index->Record({1, 2, 100 + static_cast<std::uint64_t>(pass % 3)}, entry);
        o.index->EndPass(SystemClockNs());
        o.index->BeginPass();
    }
    EXPECT_LT(SqlNumber(path, "SELECT count(*) FROM runs"), kPasses - 50);
    Opened again = Open(path);
    EXPECT_EQ(again.index->Find(kKey), kEntry);
    EXPECT_EQ(again.index->Find({1, 2, 100 + (kPasses - 1) % 3}), entry);
    EXPECT_EQ(again.index->Find({1, 2, 100 + (kPasses - 2) % 3})->mtimeNs, kPasses - 2);
    EXPECT_THAT(o.told, IsEmpty());
    EXPECT_THAT(again.told, IsEmpty());
}

// Each bad file is told of once, set aside, and a new index works in its place.
TEST(ContentIndexFile, ADamagedOrForeignFileIsSetAsideAndMadeAnew) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"garbage", [](const std::string& path) { std::ofstream(path) << std::string(8192, 'x'); }},
        {"truncated",
         [](const std::string& path) {
             WriteEntries(path, 20000);
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         }},
        {"another program's",
         [](const std::string& path) { Sql(path, "CREATE TABLE notes(text)"); }},
        {"our name and number on other columns",
         [](const std::string& path) {
             Sql(path, "CREATE TABLE runs(x); PRAGMA application_id = 1148547155; "
                       "PRAGMA user_version = 3");
         }},
        {"another layout of ours",
         [](const std::string& path) {
             WriteEntries(path, 0);
             Sql(path, "PRAGMA user_version = 99");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string path = tree.Path("index.sqlite");
        c.spoil(path);
        Opened o = Open(path);
        for (std::uint64_t k = 0; k < 20000; k += 97)
            o.index->Find({1, 3, k});
        o.index->Record(kKey, kEntry);
        o.index->EndPass(SystemClockNs());
        o.index->EndPass(SystemClockNs());
        ASSERT_THAT(o.told, SizeIs(1));
        EXPECT_THAT(o.told[0], HasSubstr("set aside as " + path + ".damaged"));
        EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));

        Opened again = Open(path);
        EXPECT_EQ(again.index->Find(kKey), kEntry);
        EXPECT_THAT(again.told, IsEmpty());
    }
}

// A pass that learns of many files keeps every row, and the one read last
// of a file read twice, however the rows were held until the pass ended:
// written while the pass runs, in blocks, a run of one pass keeps none of
// them in memory once handed over, a run of many keeps them all.
TEST(ContentIndexFile, APassThatLearnsOfManyFilesKeepsThemAll) {
    for (const IndexPasses passes : kBothKindsOfRun) {
        SCOPED_TRACE(KindOfRun(passes));
        TempTree tree;
        const std::string path = tree.Path("index.sqlite");
        IndexEntry before = kEntry;
        before.mtimeNs = 21;
        before.readAtNs = kEntry.readAtNs - 1;
        IndexEntry changed = before;
        changed.readAtNs = kEntry.readAtNs + 1;
        constexpr std::uint64_t kFiles = 40000;
        Opened o = Open(path, passes);
        o.index->BeginPass();
        o.index->Record({1, 3, 7}, before); // learned first, then again
        for (std::uint64_t k = 0; k < kFiles; ++k)
            o.index->Record({1, 3, k}, kEntry);
        o.index->Record({1, 3, 5}, changed); // learned last, in another block
        o.index->EndPass(SystemClockNs());
        Opened again = Open(path);
        for (ContentIndex* index : {o.index.get(), again.index.get()}) {
            std::uint64_t found = 0;
            for (std::uint64_t k = 0; k < kFiles; ++k)
                found += index->Find({1, 3, k}) == (k == 5 ? changed : kEntry);
            EXPECT_EQ(found, kFiles);
        }
        EXPECT_THAT(o.told, IsEmpty());
    }
}

// A run that makes the index writes its first pass straight into the file.
// From then on the index keeps a log, so that another program writing it
// does not stop a run reading it: after that first pass where the run makes
// more, else from the next run on.
TEST(ContentIndexFile, OnceMadeTheIndexIsReadWhileAnotherProgramWritesIt) {
    for (const IndexPasses passes : kBothKindsOfRun) {
        SCOPED_TRACE(KindOfRun(passes));
        TempTree tree;
        const std::string path = tree.Path("index.sqlite");
        Opened maker = Open(path, passes);
        maker.index->Record(kKey, kEntry);
        maker.index->EndPass(SystemClockNs());
        if (passes == IndexPasses::OnePass) {
            maker.index.reset();
            EXPECT_EQ(Open(path).index->Find(kKey), kEntry); // the next run
        }
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; UPDATE runs SET oldest = oldest + 1",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        Opened reader = Open(path, IndexPasses::Many, std::chrono::milliseconds(0));
        EXPECT_EQ(reader.index->Find(kKey), kEntry);
        EXPECT_THAT(reader.told, IsEmpty());
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
}

// A file read again only to tell it from a file that begins as it does
// teaches nothing when the index holds the same, trusted: that row stays as
// it was, in memory and on disk. Anything else learned replaces it.
TEST(ContentIndexFile, AFileReadAgainUnchangedAddsNoRow) {
    const std::int64_t trusted = kEntry.ctimeNs + kTrustMarginNs;
    const std::int64_t later = trusted + 5;
    const struct {
        const char* what;
        std::int64_t heldReadAt;
        ContentDigest learned;
        std::int64_t readAtAfter;
    } cases[] = {
        {"held and trusted: kept", trusted, kEntry.first, trusted},
        {"held, not trusted: replaced", kEntry.readAtNs, kEntry.first, later},
        {"another content: replaced", trusted, ContentDigest{7, 8}, later},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string path = tree.Path("index.sqlite");
        {
            Opened o = Open(path);
            IndexEntry held = kEntry;
            held.readAtNs = c.heldReadAt;
            o.index->Record(kKey, held);
            o.index->EndPass(SystemClockNs());
        }
        Opened o = Open(path);
        o.index->BeginPass();
        ASSERT_TRUE(o.index->Find(kKey));
        IndexEntry again = kEntry;
        again.readAtNs = later;
        again.first = c.learned;
        again.whole = c.learned;
        o.index->Record(kKey, again);
        o.index->EndPass(SystemClockNs());
        EXPECT_EQ(o.index->Find(kKey)->readAtNs, c.readAtAfter);
        EXPECT_EQ(o.index->Find(kKey)->first, c.learned);
        EXPECT_EQ(Open(path).index->Find(kKey)->readAtNs, c.readAtAfter);
        EXPECT_THAT(o.told, IsEmpty());
    }
}

// A writer that holds the index beyond the wait costs this pass its index,
// and what it learned waits for the next pass.
TEST(ContentIndexFile, ABusyIndexIsNotWaitedForPastItsPatience) {
    TempTree tree;
    const std::string path = tree.Path("index.sqlite");
    WriteEntries(path, 0);
    Sql(path, "PRAGMA journal_mode=DELETE");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    Opened o = Open(path, IndexPasses::Many, std::chrono::milliseconds(0));
    EXPECT_FALSE(o.index->Find(kKey));
    o.index->Record({1, 2, 9}, kEntry);
    o.index->EndPass(SystemClockNs());
    EXPECT_THAT(o.told, ElementsAre(HasSubstr("busy: this pass goes without it")));

    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(o.index->Find(kKey), kEntry);
    o.index->EndPass(SystemClockNs());
    EXPECT_EQ(Open(path).index->Find({1, 2, 9}), kEntry);
}

// A pass that learns of many files writes them while it runs, in the one
// transaction its end commits. A writer that cannot begin, or another run
// writing ahead at that moment, costs this pass its write, never its rows:
// they are written after the next pass, and not before.
TEST(ContentIndexFile, RowsWrittenAheadAreKeptOnlyOnceTheirPassIsCommitted) {
    constexpr std::uint64_t kFiles = 40000; // more than a block a pass writes ahead
    const struct {
        const char* what;
        bool othersRunAhead; // else another program holds the file
    } cases[] = {{"another program writes", false}, {"another run writes ahead", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string path = tree.Path("index.sqlite");
        WriteEntries(path, 0);
        Opened other = Open(path);
        sqlite3* holder = nullptr;
        if (c.othersRunAhead) {
            other.index->BeginPass();
            for (std::uint64_t k = 0; k < kFiles; ++k)
                other.index->Record({1, 4, k}, kEntry);
            other.index->SettleWritingAhead(); // its transaction is begun
        } else {
            ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        Opened o = Open(path, IndexPasses::Many, std::chrono::milliseconds(0));
        o.index->BeginPass();
        EXPECT_EQ(o.index->Find(kKey), kEntry);
        for (std::uint64_t k = 0; k < kFiles; ++k)
            o.index->Record({1, 3, k}, kEntry);
        o.index->EndPass(SystemClockNs());
        EXPECT_THAT(o.told, ElementsAre(HasSubstr("busy: this pass goes without it")));
        EXPECT_FALSE(Open(path).index->Find({1, 3, 0}));

        if (c.othersRunAhead) {
            EXPECT_FALSE(Open(path).index->Find({1, 4, 0})); // not before its pass ends
            other.index->EndPass(SystemClockNs());
            EXPECT_THAT(other.told, IsEmpty());
        } else {
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        o.index->BeginPass();
        o.index->EndPass(SystemClockNs());
        Opened again = Open(path);
        std::uint64_t found = 0;
        for (std::uint64_t k = 0; k < kFiles; ++k)
            found += (again.index->Find({1, 3, k}) == kEntry) +
                     (!c.othersRunAhead || again.index->Find({1, 4, k}) == kEntry);
        EXPECT_EQ(found, 2 * kFiles);
        EXPECT_THAT(o.told, SizeIs(1));
    }
}

// Two runs on one index at once, each with its own passes: both are kept.
TEST(ContentIndexFile, TwoRunsShareOneIndex) {
    TempTree tree;
    const std::string path = tree.Path("index.sqlite");
    Opened one = Open(path);
    Opened two = Open(path);
    one.index->Find(kKey);
    two.index->Find(kKey);
    one.index->Record({1, 2, 1}, kEntry);
    two.index->Record({1, 2, 2}, kEntry);
    two.index->EndPass(SystemClockNs());
    one.index->EndPass(SystemClockNs());
    EXPECT_THAT(one.told, IsEmpty());
    EXPECT_THAT(two.told, IsEmpty());
    Opened three = Open(path);
    EXPECT_EQ(three.index->Find({1, 2, 1}), kEntry);
    EXPECT_EQ(three.index->Find({1, 2, 2}), kEntry);
}

TEST(ContentIndexFile, AReadOnlyIndexIsReadAndLeftAsItIs) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only files";
    TempTree tree;
    const std::string path = tree.Path("index.sqlite");
    WriteEntries(path, 0);
    Sql(path, "PRAGMA journal_mode=DELETE");
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    Opened o = Open(path);
    EXPECT_EQ(o.index->Find(kKey), kEntry);
    o.index->Record({1, 2, 9}, kEntry);
    o.index->EndPass(SystemClockNs());
    EXPECT_THAT(o.told, ElementsAre(HasSubstr("read-only")));
}

// Where its folder cannot be made, that is the reason told, not that the
// file is missing.
TEST(ContentIndexFile, AFolderThatCannotBeMadeIsToldAsTheReason) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root makes folders anywhere";
    TempTree tree;
    const std::string locked = tree.MakeDir("locked");
    ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
    Opened o = Open(locked + "/dupsweep/index.sqlite");
    EXPECT_FALSE(o.index->Find(kKey));
    o.index->EndPass(SystemClockNs());
    chmod(locked.c_str(), 0700);
    EXPECT_THAT(o.told, ElementsAre(HasSubstr(
                            "cannot be opened (its folder cannot be made: Permission denied)")));
}

TEST(ContentIndexFile, AnotherUsersIndexIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    TempTree tree;
    const std::string path = tree.Path("index.sqlite");
    WriteEntries(path, 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    Opened o = Open(path);
    EXPECT_FALSE(o.index->Find(kKey));
    o.index->EndPass(SystemClockNs());
    EXPECT_THAT(o.told, ElementsAre(HasSubstr("belongs to another user: not used")));
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

} // namespace
