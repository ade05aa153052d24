// SPDX-License-Identifier: GPL-3.0-or-later
// The content index kept between runs, in an SQLite file of the user's own.
#include "platform/ContentIndex.h"
#include "platform/Environment.h"
#include "platform/Folders.h"

#include <sqlite3.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <initializer_list>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace dupsweep {

namespace {

constexpr std::int64_t kDayNs = 24LL * 3600 * 1'000'000'000;
// Entries of files no pass has seen for this long are dropped.
constexpr std::int64_t kForgottenAfterNs = 30 * kDayNs;
// PRAGMA application_id: "DupS"; user_version: this layout of the table.
constexpr int kApplicationId = 0x44757053;
constexpr int kSchemaVersion = 3;

// Each row holds a run of entries, packed: SQLite's work on a row (some 2 us)
// is spent once for thousands of files, not once for each. A file may have
// entries in several runs; the one read last counts. `oldest` is the
// earliest a pass saw any of the run's files, `count` how many it holds.
constexpr const char* kSchema = R"(
CREATE TABLE runs(
  seq INTEGER PRIMARY KEY, oldest INTEGER NOT NULL, count INTEGER NOT NULL,
  entries BLOB NOT NULL);
PRAGMA application_id = 1148547155;
PRAGMA user_version = 3;
)";

// SQLite keeps 64-bit numbers signed; ours are taken bit for bit.
std::int64_t Signed(std::uint64_t v) {
    std::int64_t s;
    std::memcpy(&s, &v, sizeof s);
    return s;
}
std::uint64_t Unsigned(std::int64_t v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Runs are kept little-endian, whatever the machine.
template <class U> U LittleEndian(U v) {
    static_assert(std::is_unsigned_v<U>);
    if constexpr (std::endian::native == std::endian::little || sizeof(U) == 1)
        return v;
    else if constexpr (sizeof(U) == 2)
        return __builtin_bswap16(v);
    else if constexpr (sizeof(U) == 4)
        return __builtin_bswap32(v);
    else
        return __builtin_bswap64(v);
}
template <class U> void Put(unsigned char*& at, U v) {
    v = LittleEndian(v);
    std::memcpy(at, &v, sizeof v);
    at += sizeof v;
}
template <class U> U Get(const unsigned char*& at) {
    U v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return LittleEndian(v);
}

bool IsDamage(int code) {
    code &= 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_st); }
    int Prepare(sqlite3* db, const char* sql) {
        sqlite3_finalize(m_st);
        m_st = nullptr;
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_st, nullptr);
    }
    sqlite3_stmt* get() const { return m_st; }
    void Clear() {
        sqlite3_finalize(m_st);
        m_st = nullptr;
    }
    void Reset() {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }

  private:
    sqlite3_stmt* m_st = nullptr;
};

// Why a file cannot be the index, or an empty text when it can be opened.
enum class Trouble { None, Busy, Damaged, Foreign, OtherVersion, NotOurs, Unopenable };

class ContentIndexFile final : public ContentIndex {
  public:
    ContentIndexFile(std::string path, IndexReport report, std::chrono::milliseconds patience,
                     IndexPasses passes)
        : m_path(std::move(path)), m_report(std::move(report)), m_patience(patience),
          m_onePass(passes == IndexPasses::OnePass) {}
    ~ContentIndexFile() override {
        WaitForPreload();
        // A pass that never ended: what was written ahead of it is not kept.
        StopWritingAhead();
        Close();
        if (m_spill >= 0)
            close(m_spill);
    }

    // Entries come from a copy of the file's rows in memory, read at the
    // first pass and kept up to date with what later passes write: a look-up
    // costs no SQLite step and takes no lock the helper threads would share.
    std::optional<IndexEntry> Find(const IndexKey& key) override {
        if (!m_ready.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_mutex);
            Prepare();
        }
        const std::optional<std::uint16_t> volume = KnownVolume(key);
        if (!volume)
            return std::nullopt;
        Row probe;
        probe.inode = key.inode;
        probe.volume = *volume;
        const Row* found = Held(probe);
        if (!found)
            return std::nullopt;
        if (found->flags & kSeenLongAgo) {
            std::lock_guard lock(m_mutex);
            m_seenAgain.push_back(*found);
        }
        return EntryOf(*found);
    }

    // The keys in the rows' order, each found from where the one before was:
    // the rows are read in one sweep, not at random. Told in the keys' order.
    void FindEach(std::span<const IndexKey> keys, const FoundFn& found) override {
        if (!m_ready.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_mutex);
            Prepare();
        }
        std::vector<Probe> probes = ProbesOf(keys);
        std::sort(probes.begin(), probes.end(), [](const Probe& a, const Probe& b) {
            return a.volume != b.volume ? a.volume < b.volume : a.inode < b.inode;
        });
        std::vector<const Row*> rowOf(keys.size(), nullptr);
        auto from = m_rows.cbegin();
        for (const Probe& probe : probes) {
            Row wanted;
            wanted.inode = probe.inode;
            wanted.volume = probe.volume;
            from = Gallop(from, wanted);
            if (from != m_rows.cend() && SameFile(*from, wanted))
                rowOf[probe.key] = &*from;
        }
        std::vector<Row> seenAgain;
        // Rows asked for a few keys ahead: they lie all over the table.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + kAhead < keys.size() && rowOf[i + kAhead])
                __builtin_prefetch(rowOf[i + kAhead]);
            if (!rowOf[i])
                continue;
            if (rowOf[i]->flags & kSeenLongAgo)
                seenAgain.push_back(*rowOf[i]);
            found(i, EntryOf(*rowOf[i]));
        }
        if (!seenAgain.empty()) {
            std::lock_guard lock(m_mutex);
            m_seenAgain.insert(m_seenAgain.end(), seenAgain.begin(), seenAgain.end());
        }
    }

    bool MayKnow(std::uint64_t fileSystem, std::uint64_t device) override {
        if (!m_ready.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_mutex);
            Prepare();
        }
        const std::optional<std::uint16_t> volume = KnownVolume({fileSystem, device, 0});
        return volume && *volume < m_volumeHasRows.size() && m_volumeHasRows[*volume];
    }

    // Nothing where the rows are in and there are none, or where no file
    // and no earlier pass of this run could have given any.
    bool MayKnowAny() override {
        if (m_ready.load(std::memory_order_acquire))
            return !m_rows.empty();
        std::lock_guard lock(m_mutex);
        struct stat st {};
        return !m_rows.empty() || m_loaded || stat(m_path.c_str(), &st) == 0;
    }

    void Record(const IndexKey& key, const IndexEntry& entry) override {
        std::lock_guard lock(m_mutex);
        const std::optional<std::uint16_t> volume = VolumeFor(key);
        if (!volume)
            return;
        Row row{key.inode,     *volume,       0,           entry.firstLength, entry.size,
                entry.mtimeNs, entry.ctimeNs, entry.first, entry.readAtNs};
        // A digest of the whole that is not the first block's is not kept:
        // no pass learns one yet.
        if (entry.whole && *entry.whole == entry.first)
            row.flags |= kWholeIsFirst;
        if (entry.crc && entry.firstLength == 0) {
            row.first = {*entry.crc, 0};
            row.flags |= kHasCrc;
        }
        // A file read again only because another file begins as it does
        // teaches nothing the index does not hold: no row to keep or write.
        if (m_ready.load(std::memory_order_relaxed)) {
            if (const Row* held = Held(row); held && SameContent(*held, row)) {
                if (held->flags & kSeenLongAgo)
                    m_seenAgain.push_back(*held);
                return;
            }
        }
        m_pending.push_back(row);
        if (m_pending.size() >= kSpillRows) {
            WriteAhead();
            Spill();
        }
    }

    void SettleWritingAhead() override {
        std::lock_guard lock(m_mutex);
        if (!m_writer.joinable())
            return;
        std::unique_lock ahead(m_aheadMutex);
        m_aheadSettled.wait(ahead, [this] { return m_aheadBlocks.empty() && !m_aheadWriting; });
    }

    void Preload() override {
        WaitForPreload();
        if (m_ready.load(std::memory_order_acquire))
            return;
        try {
            m_loader = std::thread([this] {
                std::lock_guard lock(m_mutex);
                Prepare();
            });
        } catch (const std::system_error&) {
            // made ready when first needed
        }
    }

    void BeginPass() override {
        WaitForPreload();
        std::lock_guard lock(m_mutex);
        Prepare();
        Deliver();
    }

    void EndPass(std::int64_t nowNs) override {
        WaitForPreload();
        std::lock_guard lock(m_mutex);
        // The rows written ahead are the first m_handed learned, in the
        // transaction the writer left open, unless it failed; the first
        // m_forgotten of them are held no longer.
        const bool ahead = m_writer.joinable();
        const int aheadRc = StopWritingAhead();
        const std::size_t handedHeld = m_handed - m_forgotten;
        const std::size_t forgotten = m_forgotten;
        m_handed = 0;
        m_forgotten = 0;
        if (aheadRc != SQLITE_OK)
            Failed(aheadRc);
        if (m_damageSeen)
            ConfirmDamage();
        std::vector<Row> learned = TakeLearned();
        m_liveRows += forgotten + learned.size(); // at most: some were known
        const bool begun = ahead && aheadRc == SQLITE_OK && m_db;
        std::vector<Row> rest;
        if (begun)
            rest.assign(learned.begin() +
                            static_cast<std::ptrdiff_t>(std::min(handedHeld, learned.size())),
                        learned.end());
        bool written = false;
        if (begun) {
            // What is held for later passes is sorted while the rest is written.
            SortLearned(rest);
            std::thread sort;
            try {
                if (!m_onePass)
                    sort = std::thread([&learned] { SortLearned(learned); });
            } catch (const std::system_error&) {
                SortLearned(learned);
            }
            written = Write(rest, nowNs, true);
            if (sort.joinable())
                sort.join();
        } else {
            SortLearned(learned);
            written = Usable() && !m_readOnly && Write(learned, nowNs, false);
        }
        if (written && m_madeNow && !m_onePass && KeepsALogFromNowOn())
            m_madeNow = false;
        // Kept in memory for the passes to come, written or not; what a busy
        // file did not take is offered again after the next pass.
        const bool done = written || m_readOnly || m_refused;
        if (!done)
            m_pending.assign(learned.begin(), learned.end());
        if (m_onePass) {
            // No pass of this run looks at them again; one that did would read
            // the file's rows anew.
            std::vector<Row>().swap(m_rows);
            m_loaded = false;
        } else if (m_rows.empty())
            m_rows.swap(learned);
        else if (!learned.empty())
            m_rows = Merged(m_rows, learned);
        if (!m_onePass && m_loaded)
            m_liveRows = m_rows.size();
        if (m_rows.size() > kMaxRows) {
            m_rows.clear(); // an index never written to is not worth the memory
            m_rows.shrink_to_fit();
        }
        m_seenAgain.clear();
        m_busy = false; // the next pass tries again
        m_ready.store(false, std::memory_order_relaxed);
        m_nowNs = nowNs;
        Deliver();
    }

  private:
    static constexpr std::size_t kMaxRows = 8'000'000;
    static constexpr std::uint8_t kWholeIsFirst = 1;
    static constexpr std::uint8_t kSeenLongAgo = 2; // last seen over a day ago
    // A file read alone: `first` holds its CRC-32, firstLength is 0.
    static constexpr std::uint8_t kHasCrc = 4;
    // What a row's flags say of the file's content, as the file keeps them.
    static constexpr std::uint8_t kLearned = kWholeIsFirst | kHasCrc;

    // One entry in 64 bytes: a million take 64 MB.
    struct Row {
        std::uint64_t inode = 0;
        std::uint16_t volume = 0; // m_volumes: the file system and device
        std::uint8_t flags = 0;
        std::uint32_t firstLength = 0;
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        ContentDigest first;
        std::int64_t readAtNs = 0;
    };
    static bool RowOrder(const Row& a, const Row& b) {
        return a.volume != b.volume ? a.volume < b.volume : a.inode < b.inode;
    }
    static bool SameFile(const Row& a, const Row& b) {
        return a.volume == b.volume && a.inode == b.inode;
    }
    // The same stamp and what was learned of it, held in a row that is
    // trusted.
    static bool SameContent(const Row& held, const Row& learned) {
        return held.size == learned.size && held.mtimeNs == learned.mtimeNs &&
               held.ctimeNs == learned.ctimeNs && held.firstLength == learned.firstLength &&
               held.first == learned.first &&
               (held.flags & kLearned) == (learned.flags & kLearned) &&
               held.readAtNs - held.ctimeNs >= kTrustMarginNs;
    }

    static IndexEntry EntryOf(const Row& row) {
        IndexEntry entry{row.size,        row.mtimeNs, row.ctimeNs, row.readAtNs,
                         row.firstLength, row.first,   std::nullopt};
        if (row.flags & kWholeIsFirst)
            entry.whole = row.first;
        if (row.flags & kHasCrc) {
            entry.first = {};
            entry.crc = static_cast<std::uint32_t>(row.first.low);
        }
        return entry;
    }

    // A key of FindEach as the row to look for, and its place among the keys.
    struct Probe {
        std::uint64_t inode = 0;
        std::uint32_t key = 0;
        std::uint16_t volume = 0;
    };
    // Those of the keys whose volume has rows; the volume of each run of keys
    // on one is asked once.
    std::vector<Probe> ProbesOf(std::span<const IndexKey> keys) {
        std::vector<Probe> probes;
        probes.reserve(keys.size());
        std::optional<std::uint16_t> volume;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const IndexKey& key = keys[i];
            if (i == 0 || key.fileSystem != keys[i - 1].fileSystem ||
                key.device != keys[i - 1].device)
                volume = KnownVolume(key);
            if (volume)
                probes.push_back({key.inode, static_cast<std::uint32_t>(i), *volume});
        }
        return probes;
    }

    // The first row not before `probe`, from `from` on: steps that double,
    // then halving, so that keys close together cost a few rows each.
    std::vector<Row>::const_iterator Gallop(std::vector<Row>::const_iterator from,
                                            const Row& probe) const {
        const auto end = m_rows.cend();
        std::ptrdiff_t step = 1;
        auto to = from;
        while (to != end && RowOrder(*to, probe)) {
            from = to + 1;
            to = end - to > step ? to + step : end;
            step *= 2;
        }
        return std::lower_bound(from, to, probe, RowOrder);
    }

    // The row of the file `probe` names, as this pass looks rows up.
    const Row* Held(const Row& probe) const {
        const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), probe, RowOrder);
        if (found == m_rows.end() || !SameFile(*found, probe))
            return nullptr;
        return &*found;
    }

    std::optional<std::uint16_t> KnownVolume(const IndexKey& key) {
        std::lock_guard lock(m_volumeMutex);
        for (std::size_t v = 0; v < m_volumes.size(); ++v) {
            if (m_volumes[v].first == key.fileSystem && m_volumes[v].second == key.device)
                return static_cast<std::uint16_t>(v);
        }
        return std::nullopt;
    }
    std::optional<std::uint16_t> VolumeFor(const IndexKey& key) {
        if (const auto known = KnownVolume(key))
            return known;
        std::lock_guard lock(m_volumeMutex);
        if (m_volumes.size() > 0xFFFF)
            return std::nullopt;
        m_volumes.emplace_back(key.fileSystem, key.device);
        return static_cast<std::uint16_t>(m_volumes.size() - 1);
    }

    // Makes the rows ready for this pass's look-ups: read from the file the
    // first time it can be. Under m_mutex.
    void Prepare() {
        if (m_ready.load(std::memory_order_relaxed))
            return;
        if (!m_loaded && Usable())
            Load();
        m_volumeHasRows.assign(m_volumes.size(), false);
        for (const Row& row : m_rows)
            m_volumeHasRows[row.volume] = true;
        m_ready.store(true, std::memory_order_release);
    }

    // Every file's entry, into memory, under what earlier passes of this run
    // learned.
    void Load() {
        std::vector<Row> learned;
        learned.swap(m_rows);
        Statement st;
        int rc = st.Prepare(m_db, "SELECT entries FROM runs ORDER BY seq");
        if (rc == SQLITE_ERROR) {
            // Our name and number on a table of other columns.
            m_rows.swap(learned);
            SetAsideAndRemake("is not an index of this program");
            return;
        }
        // Room for them all at once: grown a row at a time, the rows would
        // be held twice over at the moment they are moved. Counted from the
        // runs' sizes, which the file cannot overstate.
        std::int64_t bytes = 0;
        if (rc == SQLITE_OK &&
            Number("SELECT coalesce(sum(length(entries)), 0) FROM runs", bytes) == SQLITE_OK)
            m_rows.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(
                bytes / static_cast<std::int64_t>(kRunEntry), 0, kMaxRows)));
        const std::int64_t longAgoNs = m_nowNs - kDayNs;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(st.get())) != SQLITE_ROW)
                break;
            const std::size_t before = m_rows.size();
            const bool read = ReadRun(st.get(), 0, [&](Row row, std::int64_t seenNs) {
                m_oldestSeenNs = std::min(m_oldestSeenNs, seenNs);
                if (seenNs < longAgoNs)
                    row.flags |= kSeenLongAgo;
                m_rows.push_back(row);
            });
            if (!read) {
                m_rows.resize(before);
                Spoiled();
            }
        }
        if (rc != SQLITE_DONE) {
            m_rows.swap(learned);
            Failed(rc);
            if (m_damageSeen)
                ConfirmDamage();
            return;
        }
        KeepNewest(
            m_rows, [](const Row& row) -> const Row& { return row; },
            [](const Row& row) { return (row.flags & kSeenLongAgo) ? 0 : 1; });
        m_liveRows = m_rows.size();
        if (!learned.empty())
            m_rows = Merged(m_rows, learned);
        m_rows.shrink_to_fit();
        m_loaded = true;
        // The pages read on the way are held in rows now: not twice.
        sqlite3_db_release_memory(m_db);
    }

    // A run that does not read back as it was written: its files are read
    // again, and the runs are written anew at the next pass's end.
    void Spoiled() {
        m_spoiledSeen = true;
        Tell("holds entries that do not read back as written", "their files are read again");
    }

    // A run as the file keeps it, little-endian: "DSR1", the counts of its
    // volumes and entries, each volume's file system and device, each entry
    // (volume, flags, inode, size, mtime, ctime, read at, seen, first length,
    // first digest), and the XXH3-64 of all before it.
    static constexpr std::uint32_t kRunMagic = 0x31525344;
    static constexpr std::size_t kRunHead = 12;
    static constexpr std::size_t kRunVolume = 16;
    static constexpr std::size_t kRunEntry = 71;
    static constexpr std::size_t kRunCheck = 8;
    // Entries a run holds at most: what a run costs to make stays small.
    static constexpr std::size_t kRunEntries = 65536;

    using Volumes = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

    // `count` entries, entry k being rowOf(k) seen at seenOf(k), as a run;
    // `oldest` the earliest they were seen.
    template <class RowOf, class SeenOf>
    static std::vector<unsigned char> EncodeRun(std::size_t count, const RowOf& rowOf,
                                                const SeenOf& seenOf, const Volumes& volumes,
                                                std::int64_t& oldest) {
        constexpr std::uint16_t kUnused = 0xFFFF;
        std::vector<std::uint16_t> place(volumes.size(), kUnused);
        std::vector<std::uint16_t> used; // the run's volumes, by ours
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint16_t volume = rowOf(k).volume;
            if (place[volume] == kUnused) {
                place[volume] = static_cast<std::uint16_t>(used.size());
                used.push_back(volume);
            }
        }
        std::vector<unsigned char> bytes(kRunHead + used.size() * kRunVolume + count * kRunEntry +
                                         kRunCheck);
        unsigned char* at = bytes.data();
        Put<std::uint32_t>(at, kRunMagic);
        Put<std::uint32_t>(at, static_cast<std::uint32_t>(used.size()));
        Put<std::uint32_t>(at, static_cast<std::uint32_t>(count));
        for (const std::uint16_t volume : used) {
            Put<std::uint64_t>(at, volumes[volume].first);
            Put<std::uint64_t>(at, volumes[volume].second);
        }
        oldest = std::numeric_limits<std::int64_t>::max();
        for (std::size_t k = 0; k < count; ++k) {
            const Row& row = rowOf(k);
            const std::int64_t seenNs = seenOf(k);
            oldest = std::min(oldest, seenNs);
            Put<std::uint16_t>(at, place[row.volume]);
            Put<std::uint8_t>(at, row.flags & kLearned);
            Put<std::uint64_t>(at, row.inode);
            Put<std::uint64_t>(at, row.size);
            Put<std::uint64_t>(at, Unsigned(row.mtimeNs));
            Put<std::uint64_t>(at, Unsigned(row.ctimeNs));
            Put<std::uint64_t>(at, Unsigned(row.readAtNs));
            Put<std::uint64_t>(at, Unsigned(seenNs));
            Put<std::uint32_t>(at, row.firstLength);
            Put<std::uint64_t>(at, row.first.low);
            Put<std::uint64_t>(at, row.first.high);
        }
        Put<std::uint64_t>(at,
                           XXH3_64bits(bytes.data(), static_cast<std::size_t>(at - bytes.data())));
        return bytes;
    }

    // Each entry of the run in `column` of the statement's row, as
    // each(row, seenNs). False where the run does not read back as it was
    // written; then some of its entries may have been told already.
    template <class Each> bool ReadRun(sqlite3_stmt* st, int column, const Each& each) {
        if (sqlite3_column_type(st, column) != SQLITE_BLOB)
            return false;
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, column));
        if (!bytes || size < kRunHead + kRunCheck)
            return false;
        const unsigned char* at = bytes;
        const auto magic = Get<std::uint32_t>(at);
        const std::uint64_t volumeCount = Get<std::uint32_t>(at);
        const std::uint64_t count = Get<std::uint32_t>(at);
        const unsigned char* check = bytes + size - kRunCheck;
        if (magic != kRunMagic ||
            size != kRunHead + volumeCount * kRunVolume + count * kRunEntry + kRunCheck ||
            Get<std::uint64_t>(check) != XXH3_64bits(bytes, size - kRunCheck))
            return false;
        std::vector<std::optional<std::uint16_t>> volumes(volumeCount);
        for (auto& volume : volumes) {
            IndexKey key;
            key.fileSystem = Get<std::uint64_t>(at);
            key.device = Get<std::uint64_t>(at);
            volume = VolumeFor(key);
        }
        for (std::uint64_t k = 0; k < count; ++k) {
            const auto volume = Get<std::uint16_t>(at);
            if (volume >= volumeCount)
                return false;
            Row row;
            row.flags = Get<std::uint8_t>(at) & kLearned;
            row.inode = Get<std::uint64_t>(at);
            row.size = Get<std::uint64_t>(at);
            row.mtimeNs = Signed(Get<std::uint64_t>(at));
            row.ctimeNs = Signed(Get<std::uint64_t>(at));
            row.readAtNs = Signed(Get<std::uint64_t>(at));
            const std::int64_t seenNs = Signed(Get<std::uint64_t>(at));
            row.firstLength = Get<std::uint32_t>(at);
            row.first.low = Get<std::uint64_t>(at);
            row.first.high = Get<std::uint64_t>(at);
            if (!volumes[volume])
                continue; // more volumes than a run can tell apart
            row.volume = *volumes[volume];
            each(row, seenNs);
        }
        return true;
    }

    // One entry of each file, the one read last, in RowOrder, in place. Of
    // two read at the same moment, the later in `rows`, sorted by
    // tieOrder(entry), is kept; `rowOf(entry)` is its row.
    template <class T, class RowOf, class TieOrder>
    static void KeepNewest(std::vector<T>& rows, const RowOf& rowOf, const TieOrder& tieOrder) {
        std::sort(rows.begin(), rows.end(), [&](const T& a, const T& b) {
            const Row& x = rowOf(a);
            const Row& y = rowOf(b);
            if (!SameFile(x, y))
                return RowOrder(x, y);
            if (x.readAtNs != y.readAtNs)
                return x.readAtNs < y.readAtNs;
            return tieOrder(a) < tieOrder(b);
        });
        std::size_t kept = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (k + 1 < rows.size() && SameFile(rowOf(rows[k]), rowOf(rows[k + 1])))
                continue;
            rows[kept++] = rows[k];
        }
        rows.resize(kept);
    }

    // A first pass learns a row for each file it read, and writing them all
    // would follow the pass. Blocks of rows are written ahead instead, each
    // as a run, on a thread of their own while the pass reads on, in
    // the one transaction EndPass commits: begun at the first block, so
    // only a pass that learns much holds the file's write lock while it runs.
    // Under m_mutex, with m_pending full.
    void WriteAhead() {
        if (m_handed != m_forgotten + m_spilled || m_spillFailed || m_aheadStopped)
            return; // every block so far, in order, or none after
        if (!m_writer.joinable()) {
            if (!m_ready.load(std::memory_order_relaxed) || !m_db || m_busy || m_refused ||
                m_readOnly)
                return;
            m_aheadDone = false;
            m_aheadRc = SQLITE_OK;
            m_aheadSeenNs = SystemClockNs();
            try {
                m_writer = std::thread([this] { WriteAheadLoop(); });
            } catch (const std::system_error&) {
                m_aheadStopped = true; // all of it at the end, as before
                return;
            }
        }
        std::lock_guard lock(m_aheadMutex);
        if (m_aheadBlocks.size() >= kAheadBlocks || m_aheadRc != SQLITE_OK) {
            m_aheadStopped = true; // the writer fell behind: the rest at the end
            return;
        }
        m_aheadBlocks.emplace_back(m_pending.begin(), m_pending.end());
        m_handed += m_pending.size();
        if (m_onePass) {
            // Nothing after this pass needs them: handed over, not kept.
            m_forgotten += m_pending.size();
            m_pending.clear();
        }
        m_aheadWake.notify_one();
    }

    void WriteAheadLoop() {
        // Pages it is done with go to the log, not to memory the pass needs.
        Exec("PRAGMA cache_size=-1024");
        int rc = Exec("BEGIN IMMEDIATE");
        const bool begun = rc == SQLITE_OK;
        for (;;) {
            std::vector<Row> block;
            {
                std::unique_lock lock(m_aheadMutex);
                m_aheadWake.wait(lock, [this] { return !m_aheadBlocks.empty() || m_aheadDone; });
                if (m_aheadBlocks.empty())
                    break;
                block = std::move(m_aheadBlocks.front());
                m_aheadBlocks.pop_front();
                m_aheadWriting = true;
            }
            if (rc == SQLITE_OK) {
                SortLearned(block);
                rc = InsertRuns(block, m_aheadSeenNs);
            }
            {
                std::lock_guard lock(m_aheadMutex);
                if (rc != SQLITE_OK)
                    m_aheadRc = rc;
                m_aheadWriting = false;
            }
            m_aheadSettled.notify_all();
        }
        if (rc != SQLITE_OK && begun)
            Exec("ROLLBACK");
        std::lock_guard lock(m_aheadMutex);
        m_aheadRc = rc;
    }

    // Waits for the writer: SQLITE_OK when none ran or its rows are in the
    // open transaction, else why not (rolled back). Under m_mutex.
    int StopWritingAhead() {
        m_aheadStopped = false;
        if (!m_writer.joinable())
            return SQLITE_OK;
        {
            std::lock_guard lock(m_aheadMutex);
            m_aheadDone = true;
        }
        m_aheadWake.notify_one();
        m_writer.join();
        return m_aheadRc;
    }

    void WaitForPreload() {
        if (m_loader.joinable())
            m_loader.join();
    }

    // Rows learned beyond this many wait in a scratch file until the pass
    // ends: a first pass would otherwise hold a row for every file it read
    // beside its own peak. Read back once the pass let go of its memory.
    static constexpr std::size_t kSpillRows = 16384;
    static constexpr std::size_t kSpillBlock = 256; // rows a write

    // The learned rows, to the end of the scratch file, made (unnamed, ours
    // alone, beside the index) when it is first needed. Rows it does not
    // take stay in memory. Under m_mutex.
    void Spill() {
        if (m_spillFailed || m_pending.empty())
            return;
        if (m_spill < 0) {
            const std::size_t slash = m_path.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string(".")
                                       : slash == 0               ? std::string("/")
                                                                  : m_path.substr(0, slash);
            m_spill = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (m_spill < 0) {
                m_spillFailed = true;
                return;
            }
        }
        Row block[kSpillBlock];
        std::size_t taken = 0;
        while (taken < m_pending.size()) {
            const std::size_t count = std::min(kSpillBlock, m_pending.size() - taken);
            std::copy_n(m_pending.begin() + static_cast<std::ptrdiff_t>(taken), count, block);
            if (!WriteAll(m_spill, block, count * sizeof(Row),
                          static_cast<off_t>(m_spilled * sizeof(Row)))) {
                m_spillFailed = true;
                break;
            }
            m_spilled += count;
            taken += count;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(taken));
    }

    static bool WriteAll(int fd, const void* data, std::size_t count, off_t at) {
        const auto* bytes = static_cast<const char*>(data);
        while (count > 0) {
            const ssize_t done = pwrite(fd, bytes, count, at);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            bytes += done;
            count -= static_cast<std::size_t>(done);
            at += done;
        }
        return true;
    }

    // Every row learned, the spilled ones first, in the order they were
    // learned, in room made for them all; none left pending. Rows that cannot
    // be read back are not written: the next pass reads those files again.
    std::vector<Row> TakeLearned() {
        std::vector<Row> rows;
        rows.reserve(m_spilled + m_pending.size());
        if (m_spill >= 0) {
            rows.resize(m_spilled);
            const std::size_t bytes = m_spilled * sizeof(Row);
            std::size_t got = 0;
            while (got < bytes) {
                const ssize_t done = pread(m_spill, reinterpret_cast<char*>(rows.data()) + got,
                                           bytes - got, static_cast<off_t>(got));
                if (done < 0 && errno == EINTR)
                    continue;
                if (done <= 0)
                    break;
                got += static_cast<std::size_t>(done);
            }
            rows.resize(got / sizeof(Row));
            close(m_spill);
            m_spill = -1;
        }
        m_spilled = 0;
        m_spillFailed = false;
        rows.insert(rows.end(), m_pending.begin(), m_pending.end());
        std::deque<Row>().swap(m_pending);
        return rows;
    }

    // In file order, of each file the entry read last (of two read at one
    // moment, the one learned later), in place.
    static void SortLearned(std::vector<Row>& rows) {
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return SameFile(a, b) ? a.readAtNs < b.readAtNs : RowOrder(a, b);
        });
        std::size_t kept = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (k + 1 < rows.size() && SameFile(rows[k], rows[k + 1]))
                continue;
            rows[kept++] = rows[k];
        }
        rows.resize(kept);
    }

    // `over` replaces the rows of `rows` of the same files; both in RowOrder.
    template <class Over>
    static std::vector<Row> Merged(const std::vector<Row>& rows, const Over& over) {
        if (over.empty())
            return rows;
        std::vector<Row> merged;
        merged.reserve(rows.size() + over.size());
        auto old = rows.begin();
        for (const Row& row : over) {
            while (old != rows.end() && RowOrder(*old, row))
                merged.push_back(*old++);
            if (old != rows.end() && SameFile(*old, row))
                ++old;
            merged.push_back(row);
        }
        merged.insert(merged.end(), old, rows.end());
        return merged;
    }

    // Whether this pass may use the file: opened now if it is not yet.
    bool Usable() {
        if (m_busy || m_refused)
            return false;
        if (m_db)
            return true;
        switch (OpenFile()) {
        case Trouble::None:
            return true;
        case Trouble::Busy:
            Close();
            Tell("is busy", "this pass goes without it");
            m_busy = true;
            return false;
        case Trouble::Damaged:
            if (CheckFindsDamage())
                return SetAsideAndRemake("is damaged");
            Close();
            Tell("reports damage that SQLite's check does not find", "this pass goes without it");
            m_busy = true;
            return false;
        case Trouble::Foreign:
            Close();
            return SetAsideAndRemake("is not an index of this program");
        case Trouble::OtherVersion:
            Close();
            return SetAsideAndRemake("was kept by another version of this program");
        case Trouble::NotOurs:
        case Trouble::Unopenable:
            Close();
            m_refused = true;
            return false;
        }
        return false;
    }

    // The user's own file, private to the user, opened by SQLite with
    // defensive settings, its table checked or made.
    Trouble OpenFile() {
        m_madeNow = false;
        if (const Trouble t = CheckOwnFile(); t != Trouble::None)
            return t;
        int rc = sqlite3_open_v2(m_path.c_str(), &m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc != SQLITE_OK) {
            m_openError = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            Tell("cannot be opened (" + m_openError + ")", "not used");
            return Trouble::Unopenable;
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_busy_timeout(m_db, static_cast<int>(m_patience.count()));
        rc = Exec("PRAGMA trusted_schema=OFF");
        if (rc == SQLITE_OK)
            rc = CheckSchema();
        if (rc != SQLITE_OK)
            return TroubleOf(rc);
        m_readOnly = sqlite3_db_readonly(m_db, "main") == 1;
        if (m_readOnly)
            Tell("is read-only", "used without being brought up to date");
        else if ((rc = ChooseJournal()) != SQLITE_OK)
            return TroubleOf(rc);
        return Trouble::None;
    }

    Trouble TroubleOf(int rc) {
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            return Trouble::Busy;
        if (rc == kForeign)
            return Trouble::Foreign;
        if (rc == kOtherVersion)
            return Trouble::OtherVersion;
        if (IsDamage(rc))
            return Trouble::Damaged;
        m_openError = sqlite3_errmsg(m_db);
        Tell("cannot be used (" + m_openError + ")", "not used");
        return Trouble::Unopenable;
    }

    // Made private to the user when it is new; refused when it is another
    // user's, or no ordinary file.
    Trouble CheckOwnFile() {
        const std::size_t slash = m_path.rfind('/');
        std::string folderTrouble;
        if (slash != std::string::npos && slash > 0)
            folderTrouble = MakeFolderChain(m_path);
        int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // A missing folder is told by why it could not be made.
            const std::string why = errno == ENOENT && !folderTrouble.empty()
                                        ? "its folder cannot be made: " + folderTrouble
                                        : std::string(std::strerror(errno));
            Tell("cannot be opened (" + why + ")", "not used");
            return Trouble::Unopenable;
        }
        struct stat st {};
        const bool looked = fstat(fd, &st) == 0;
        Trouble t = Trouble::None;
        if (!looked || !S_ISREG(st.st_mode)) {
            Tell("is no ordinary file", "not used");
            t = Trouble::Unopenable;
        } else if (st.st_uid != geteuid()) {
            Tell("belongs to another user", "not used");
            t = Trouble::NotOurs;
        } else if ((st.st_mode & 077) != 0) {
            fchmod(fd, st.st_mode & 0700); // digests tell of contents: ours alone
        }
        close(fd);
        return t;
    }

    static constexpr int kForeign = -1;
    static constexpr int kOtherVersion = -2; // ours, of another layout

    // An empty file becomes our index; one that holds anything else is foreign.
    int CheckSchema() {
        std::int64_t application = 0;
        std::int64_t version = 0;
        std::int64_t tables = 0;
        int rc = Number("PRAGMA application_id", application);
        if (rc == SQLITE_OK)
            rc = Number("PRAGMA user_version", version);
        if (rc == SQLITE_OK)
            rc = Number("SELECT count(*) FROM sqlite_schema", tables);
        if (rc != SQLITE_OK)
            return rc;
        if (application == 0 && version == 0 && tables == 0) {
            if (sqlite3_db_readonly(m_db, "main") == 1)
                return kForeign; // nothing to read, nowhere to write
            // Large pages: a run of entries spans few of them, written in
            // few writes.
            m_madeNow = true;
            rc = Exec("PRAGMA page_size=65536");
            if (rc == SQLITE_OK)
                rc = Exec("BEGIN IMMEDIATE");
            if (rc == SQLITE_OK)
                rc = Exec(kSchema);
            if (rc == SQLITE_OK)
                rc = Exec("COMMIT");
            else
                Exec("ROLLBACK");
            return rc;
        }
        if (application == kApplicationId && version != kSchemaVersion)
            return kOtherVersion;
        if (application != kApplicationId)
            return kForeign;
        return SQLITE_OK;
    }

    // WAL where the file system allows it (it needs shared memory), a
    // rollback journal elsewhere. An index this run made holds nothing for
    // another run to read: its first pass writes its pages straight into the
    // file (new pages need no journal) rather than each into the log first
    // and then again into the file. Later passes and runs keep the log.
    int ChooseJournal() {
        if (m_madeNow)
            return Exec("PRAGMA synchronous=FULL");
        std::string mode;
        int rc = Text("PRAGMA journal_mode=WAL", mode);
        if (rc != SQLITE_OK)
            return rc;
        if (mode != "wal")
            rc = Text("PRAGMA journal_mode=DELETE", mode);
        if (rc == SQLITE_OK)
            rc = Exec(mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
        return rc;
    }

    // After the first pass of a run that made the file: the log from now on,
    // so that other runs read it while this run's later passes write. Not
    // waited for: false while another run holds the file, to be tried after
    // the next pass. Where the file system allows no log, the journal stays.
    bool KeepsALogFromNowOn() {
        sqlite3_busy_timeout(m_db, 0);
        std::string mode;
        const int rc = Text("PRAGMA journal_mode=WAL", mode);
        sqlite3_busy_timeout(m_db, static_cast<int>(m_patience.count()));
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            return false;
        if (rc == SQLITE_OK && mode == "wal")
            Exec("PRAGMA synchronous=NORMAL");
        return true;
    }

    // One transaction for the whole pass: its entries, the files seen again
    // after a day, and the runs written anew where they are due (see
    // CompactIfDue). `begun`: the transaction is open, rows written ahead in it.
    bool Write(const std::vector<Row>& learned, std::int64_t nowNs, bool begun) {
        if (!begun && learned.empty() && m_seenAgain.empty() && !PurgeDue(nowNs) && !m_spoiledSeen)
            return true;
        int rc = begun ? SQLITE_OK : Exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) {
            Failed(rc);
            return false;
        }
        rc = InsertRuns(learned, nowNs);
        if (rc == SQLITE_OK && !m_seenAgain.empty()) {
            // The entries as they were, seen now: read before anything
            // learned of their files since, which is kept over them.
            SortLearned(m_seenAgain);
            rc = InsertRuns(m_seenAgain, nowNs);
        }
        if (rc == SQLITE_OK)
            rc = CompactIfDue(nowNs);
        if (rc == SQLITE_OK)
            rc = Exec("COMMIT");
        if (rc != SQLITE_OK) {
            Exec("ROLLBACK");
            Failed(rc);
            return false;
        }
        if (nowNs >= m_purgedNs + kDayNs)
            m_purgedNs = nowNs;
        m_spoiledSeen = false;
        sqlite3_db_release_memory(m_db); // kept in rows until the next pass

        for (Row& row : m_rows)
            row.flags &= static_cast<std::uint8_t>(~kSeenLongAgo);
        return true;
    }

    // The rows, seen at `seenNs`, in runs of their own. From the writer's
    // thread too.
    int InsertRuns(const std::vector<Row>& rows, std::int64_t seenNs) {
        return InsertRuns(
            rows.size(), [&rows](std::size_t k) -> const Row& { return rows[k]; },
            [seenNs](std::size_t) { return seenNs; });
    }

    // Entry k being rowOf(k), seen at seenOf(k), in runs of kRunEntries at
    // most. The volumes are copied once, as other threads may grow them.
    template <class RowOf, class SeenOf>
    int InsertRuns(std::size_t count, const RowOf& rowOf, const SeenOf& seenOf) {
        if (count == 0)
            return SQLITE_OK;
        Volumes volumes;
        {
            std::lock_guard lock(m_volumeMutex);
            volumes = m_volumes;
        }
        Statement insert;
        int rc =
            insert.Prepare(m_db, "INSERT INTO runs(oldest, count, entries) VALUES (?1, ?2, ?3)");
        for (std::size_t from = 0; rc == SQLITE_OK && from < count; from += kRunEntries) {
            const std::size_t taken = std::min(kRunEntries, count - from);
            std::int64_t oldest = 0;
            const std::vector<unsigned char> bytes = EncodeRun(
                taken, [&](std::size_t k) -> const Row& { return rowOf(from + k); },
                [&](std::size_t k) { return seenOf(from + k); }, volumes, oldest);
            sqlite3_stmt* st = insert.get();
            sqlite3_bind_int64(st, 1, oldest);
            sqlite3_bind_int64(st, 2, static_cast<std::int64_t>(taken));
            sqlite3_bind_blob64(st, 3, bytes.data(), bytes.size(), SQLITE_STATIC);
            rc = sqlite3_step(st);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            insert.Reset();
        }
        return rc;
    }

    // The runs, written anew as few, where what they hold is much more than
    // the files they tell of (entries a file outgrew, runs of other passes
    // and runs), where they are many, where some did not read back, or where
    // some file's entry was last seen a month ago (those are dropped). In the
    // pass's transaction: what other runs wrote is read and kept too.
    int CompactIfDue(std::int64_t nowNs) {
        std::int64_t runs = 0;
        std::int64_t stored = 0;
        std::int64_t oldest = 0;
        const int rc =
            Numbers("SELECT count(*), coalesce(sum(count), 0), coalesce(min(oldest), 0) FROM runs",
                    {&runs, &stored, &oldest});
        if (rc != SQLITE_OK)
            return rc;
        const std::int64_t live = static_cast<std::int64_t>(m_liveRows);
        const std::int64_t forgetBeforeNs = nowNs - kForgottenAfterNs;
        const bool due = runs > kMostRuns ||
                         stored > live + live / 2 + static_cast<std::int64_t>(kRunEntries) ||
                         m_spoiledSeen || (runs > 0 && oldest < forgetBeforeNs);
        return due ? Compact(forgetBeforeNs) : SQLITE_OK;
    }
    static constexpr std::int64_t kMostRuns = 1024;

    // Every file's newest entry, unless it was last seen before
    // `forgetBeforeNs`, in place of all runs.
    int Compact(std::int64_t forgetBeforeNs) {
        struct Stored {
            Row row;
            std::int64_t seenNs = 0;
        };
        std::vector<Stored> all;
        Statement st;
        int rc = st.Prepare(m_db, "SELECT entries FROM runs ORDER BY seq");
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(st.get())) != SQLITE_ROW)
                break;
            const std::size_t before = all.size();
            if (!ReadRun(st.get(), 0, [&all](const Row& row, std::int64_t seenNs) {
                    all.push_back({row, seenNs});
                }))
                all.resize(before); // dropped: its files are read again
        }
        if (rc != SQLITE_DONE)
            return rc;
        st.Clear();
        KeepNewest(
            all, [](const Stored& s) -> const Row& { return s.row; },
            [](const Stored& s) { return s.seenNs; });
        std::erase_if(all, [forgetBeforeNs](const Stored& s) { return s.seenNs < forgetBeforeNs; });
        rc = Exec("DELETE FROM runs");
        if (rc == SQLITE_OK)
            rc = InsertRuns(
                all.size(), [&all](std::size_t k) -> const Row& { return all[k].row; },
                [&all](std::size_t k) { return all[k].seenNs; });
        if (rc == SQLITE_OK)
            m_liveRows = all.size();
        return rc;
    }

    // Once a day, unless no row read from the file is a month old: rows
    // written since it was read were seen since.
    bool PurgeDue(std::int64_t nowNs) const {
        return nowNs >= m_purgedNs + kDayNs &&
               !(m_loaded && m_oldestSeenNs >= nowNs - kForgottenAfterNs);
    }

    // A step that failed: busy ends the index's use for this pass; a sign of
    // damage is looked into at the pass's end.
    void Failed(int rc) {
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
            Tell("is busy", "this pass goes without it");
            m_busy = true;
        } else if (IsDamage(rc)) {
            m_damageSeen = true;
            m_busy = true;
        } else if ((rc & 0xFF) == SQLITE_READONLY) {
            Tell("is read-only", "used without being brought up to date");
            m_readOnly = true;
        } else {
            Tell(std::string("failed (") + sqlite3_errstr(rc) + ")", "this pass goes without it");
            m_busy = true;
        }
    }

    // Damage is believed only when SQLite's own check finds it; then the
    // file is set aside and made anew.
    void ConfirmDamage() {
        m_damageSeen = false;
        if (m_db && CheckFindsDamage())
            SetAsideAndRemake("is damaged");
    }

    // Closes the file when SQLite's quick check finds it damaged.
    bool CheckFindsDamage() {
        std::string verdict;
        const int rc = Text("PRAGMA quick_check", verdict);
        if (rc == SQLITE_OK && verdict == "ok")
            return false;
        Close();
        return true;
    }

    // Moves the file (and its journals, which must never meet a new file)
    // aside, and makes a new one in its place, once a run at most.
    bool SetAsideAndRemake(const std::string& why) {
        Close();
        if (m_remade) {
            Tell(why, "not used");
            m_refused = true;
            return false;
        }
        m_remade = true;
        // Nothing read from a damaged file is trusted any longer.
        m_rows.clear();
        m_loaded = false;
        m_liveRows = 0;
        m_spoiledSeen = false;
        const std::string aside = m_path + ".damaged";
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const std::string from = m_path + suffix;
            if (rename(from.c_str(), (aside + suffix).c_str()) != 0 && errno != ENOENT) {
                Tell(why + " and cannot be set aside (" + std::strerror(errno) + ")", "not used");
                m_refused = true;
                return false;
            }
        }
        Tell(why, "set aside as " + aside + "; a new one is made");
        m_busy = false;
        return Usable();
    }

    void Close() {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    int Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    int Number(const char* sql, std::int64_t& out) {
        std::string text;
        const int rc = Text(sql, text);
        out = rc == SQLITE_OK ? std::strtoll(text.c_str(), nullptr, 10) : 0;
        return rc;
    }

    // The columns of the one row `sql` gives, in turn.
    int Numbers(const char* sql, std::initializer_list<std::int64_t*> out) {
        Statement st;
        int rc = st.Prepare(m_db, sql);
        if (rc != SQLITE_OK)
            return rc;
        rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
        int column = 0;
        for (std::int64_t* number : out)
            *number = sqlite3_column_int64(st.get(), column++);
        return SQLITE_OK;
    }

    int Text(const char* sql, std::string& out) {
        Statement st;
        int rc = st.Prepare(m_db, sql);
        if (rc != SQLITE_OK)
            return rc;
        rc = sqlite3_step(st.get());
        if (rc == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(st.get(), 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
            return SQLITE_OK;
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Each trouble is told once a run, on the pass's own thread.
    void Tell(const std::string& what, const std::string& outcome) {
        std::string line = "content index " + m_path + " " + what + ": " + outcome;
        if (m_told.insert(line).second)
            m_toTell.push_back(std::move(line));
    }

    void Deliver() {
        std::vector<std::string> lines;
        lines.swap(m_toTell);
        if (m_report) {
            for (const std::string& line : lines)
                m_report(line);
        }
    }

    const std::string m_path;
    const IndexReport m_report;
    const std::chrono::milliseconds m_patience;
    const bool m_onePass; // no later pass of this run needs the rows in memory
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::atomic<bool> m_ready{false}; // m_rows as this pass looks them up
    bool m_loaded = false;            // the file's rows are among them
    std::vector<Row> m_rows;          // the file's, in RowOrder; not changed during a pass
    // Learned, not yet written: in blocks, so that a pass's rows grow without
    // a moment where they are held twice.
    std::deque<Row> m_pending;
    int m_spill = -1;             // the scratch file of learned rows, or none
    std::size_t m_spilled = 0;    // rows in it
    bool m_spillFailed = false;   // this pass keeps them in memory
    std::vector<Row> m_seenAgain; // seen a day after last time
    // Writing ahead: blocks of learned rows handed to m_writer, which owns
    // m_db from its start until StopWritingAhead.
    static constexpr std::size_t kAheadBlocks = 2;
    std::thread m_writer;
    std::thread m_loader; // Preload's
    std::mutex m_aheadMutex;
    std::condition_variable m_aheadWake;
    std::condition_variable m_aheadSettled; // a block was written, or failed
    bool m_aheadWriting = false;            // a block is being written
    std::deque<std::vector<Row>> m_aheadBlocks;
    bool m_aheadDone = false;
    int m_aheadRc = SQLITE_OK;
    std::int64_t m_aheadSeenNs = 0;
    std::size_t m_handed = 0;    // learned rows handed to it this pass, the first ones
    std::size_t m_forgotten = 0; // of those, no longer held (one pass only)
    bool m_aheadStopped = false; // this pass hands it no more
    std::mutex m_volumeMutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_volumes; // file system, device
    std::int64_t m_purgedNs = 0;
    std::int64_t m_oldestSeenNs =
        std::numeric_limits<std::int64_t>::max(); // of the rows read from the file
    std::vector<bool> m_volumeHasRows;            // by volume, as this pass looks them up
    // About how many files the runs tell of: whether they hold much more.
    std::size_t m_liveRows = 0;
    bool m_spoiledSeen = false; // a run did not read back: all are written anew
    std::int64_t m_nowNs = SystemClockNs();
    bool m_busy = false;
    bool m_refused = false;
    bool m_readOnly = false;
    bool m_damageSeen = false;
    bool m_remade = false;
    bool m_madeNow = false; // this run made the file: no log yet
    std::string m_openError;
    std::set<std::string> m_told;
    std::vector<std::string> m_toTell;
};

} // namespace

std::unique_ptr<ContentIndex> OpenContentIndex(const std::string& path, const IndexReport& report,
                                               std::chrono::milliseconds patience,
                                               IndexPasses passes) {
    if (path.empty())
        return std::make_unique<MemoryContentIndex>(); // nowhere to keep it: this run's only
    return std::make_unique<ContentIndexFile>(path, report, patience, passes);
}

std::string_view DefaultIndexPlace() {
    return "$XDG_CACHE_HOME/dupsweep/index.sqlite";
}

std::string DefaultIndexPath(const std::string& settingsFolder) {
    if (!settingsFolder.empty())
        return settingsFolder + "index.sqlite";
    if (const auto cache = EnvironmentValue("XDG_CACHE_HOME"); cache && cache->starts_with('/'))
        return *cache + "/dupsweep/index.sqlite";
    if (const auto home = EnvironmentValue("HOME"); home && !home->empty())
        return *home + "/.cache/dupsweep/index.sqlite";
    return {};
}

} // namespace dupsweep
