// SPDX-License-Identifier: GPL-3.0-or-later
// The content index kept between runs, in an SQLite file of the user's own.
#include "platform/ContentIndex.h"
#include "platform/Environment.h"
#include "platform/Folders.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dupsweep {

namespace {

constexpr std::int64_t kDayNs = 24LL * 3600 * 1'000'000'000;
// Entries of files no pass has seen for this long are dropped.
constexpr std::int64_t kForgottenAfterNs = 30 * kDayNs;
// PRAGMA application_id: "DupS"; user_version: this layout of the table.
constexpr int kApplicationId = 0x44757053;
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema = R"(
CREATE TABLE files(
  fs INTEGER NOT NULL, dev INTEGER NOT NULL, ino INTEGER NOT NULL,
  size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL,
  read_at INTEGER NOT NULL, first_length INTEGER NOT NULL,
  first BLOB NOT NULL, whole BLOB, seen INTEGER NOT NULL,
  PRIMARY KEY(fs, dev, ino)) WITHOUT ROWID;
CREATE INDEX files_seen ON files(seen);
PRAGMA application_id = 1148547155;
PRAGMA user_version = 1;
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

void PutDigest(const ContentDigest& d, unsigned char* out) {
    std::memcpy(out, &d.low, 8);
    std::memcpy(out + 8, &d.high, 8);
}
std::optional<ContentDigest> GetDigest(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) != SQLITE_BLOB || sqlite3_column_bytes(st, column) != 16)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, column));
    ContentDigest d;
    std::memcpy(&d.low, bytes, 8);
    std::memcpy(&d.high, bytes + 8, 8);
    return d;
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
enum class Trouble { None, Busy, Damaged, Foreign, NotOurs, Unopenable };

class ContentIndexFile final : public ContentIndex {
  public:
    ContentIndexFile(std::string path, IndexReport report, std::chrono::milliseconds patience)
        : m_path(std::move(path)), m_report(std::move(report)), m_patience(patience) {}
    ~ContentIndexFile() override { Close(); }

    std::optional<IndexEntry> Find(const IndexKey& key) override {
        std::lock_guard lock(m_mutex);
        if (const auto pending = m_pending.find(key); pending != m_pending.end())
            return pending->second;
        if (!Usable())
            return std::nullopt;
        sqlite3_stmt* st = m_find.get();
        sqlite3_bind_int64(st, 1, Signed(key.fileSystem));
        sqlite3_bind_int64(st, 2, Signed(key.device));
        sqlite3_bind_int64(st, 3, Signed(key.inode));
        const int rc = sqlite3_step(st);
        std::optional<IndexEntry> entry;
        if (rc == SQLITE_ROW) {
            entry = Row(st);
            if (entry && sqlite3_column_int64(st, 7) < m_nowNs - kDayNs)
                m_seenAgain.push_back(key);
        } else if (rc != SQLITE_DONE) {
            Failed(rc);
        }
        m_find.Reset();
        return entry;
    }

    void Record(const IndexKey& key, const IndexEntry& entry) override {
        std::lock_guard lock(m_mutex);
        m_pending[key] = entry;
    }

    void BeginPass() override {
        std::lock_guard lock(m_mutex);
        Usable();
        Deliver();
    }

    void EndPass(std::int64_t nowNs) override {
        std::lock_guard lock(m_mutex);
        if (m_damageSeen)
            ConfirmDamage();
        if (Usable() && !m_readOnly)
            Write(nowNs);
        if (m_pending.size() > kMaxPending)
            m_pending.clear(); // an index never written to is not worth the memory
        m_seenAgain.clear();
        m_busy = false; // the next pass tries again
        m_nowNs = nowNs;
        Deliver();
    }

  private:
    static constexpr std::size_t kMaxPending = 4'000'000;
    struct KeyHash {
        std::size_t operator()(const IndexKey& k) const noexcept { return IndexKeyHash{}(k); }
    };

    static std::optional<IndexEntry> Row(sqlite3_stmt* st) {
        IndexEntry e;
        e.size = Unsigned(sqlite3_column_int64(st, 0));
        e.mtimeNs = sqlite3_column_int64(st, 1);
        e.ctimeNs = sqlite3_column_int64(st, 2);
        e.readAtNs = sqlite3_column_int64(st, 3);
        e.firstLength = static_cast<std::uint32_t>(sqlite3_column_int64(st, 4));
        const auto first = GetDigest(st, 5);
        if (!first)
            return std::nullopt;
        e.first = *first;
        e.whole = GetDigest(st, 6);
        return e;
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
        rc = m_find.Prepare(m_db, "SELECT size, mtime, ctime, read_at, first_length, first, whole, "
                                  "seen FROM files WHERE fs=?1 AND dev=?2 AND ino=?3");
        if (rc == SQLITE_OK && !m_readOnly)
            rc = m_insert.Prepare(m_db, "INSERT OR REPLACE INTO files VALUES "
                                        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        if (rc == SQLITE_OK && !m_readOnly)
            rc =
                m_touch.Prepare(m_db, "UPDATE files SET seen=?4 WHERE fs=?1 AND dev=?2 AND ino=?3");
        return rc == SQLITE_OK ? Trouble::None : TroubleOf(rc);
    }

    Trouble TroubleOf(int rc) {
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            return Trouble::Busy;
        if (rc == kForeign)
            return Trouble::Foreign;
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
        if (slash != std::string::npos && slash > 0)
            MakeFolderChain(m_path);
        int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            Tell(std::string("cannot be opened (") + std::strerror(errno) + ")", "not used");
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

    // An empty file becomes our index; one that holds anything else is foreign.
    int CheckSchema() {
        int application = 0;
        int version = 0;
        int tables = 0;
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
            rc = Exec("BEGIN IMMEDIATE");
            if (rc == SQLITE_OK)
                rc = Exec(kSchema);
            if (rc == SQLITE_OK)
                rc = Exec("COMMIT");
            else
                Exec("ROLLBACK");
            return rc;
        }
        if (application != kApplicationId || version != kSchemaVersion)
            return kForeign;
        return SQLITE_OK;
    }

    // WAL where the file system allows it (it needs shared memory), a
    // rollback journal elsewhere.
    int ChooseJournal() {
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

    // One transaction for the whole pass: its entries, the files seen again
    // after a day, and the entries no pass has seen for a month gone.
    void Write(std::int64_t nowNs) {
        int rc = Exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK)
            return Failed(rc);
        for (const auto& [key, e] : m_pending) {
            sqlite3_stmt* st = m_insert.get();
            unsigned char first[16];
            unsigned char whole[16];
            PutDigest(e.first, first);
            sqlite3_bind_int64(st, 1, Signed(key.fileSystem));
            sqlite3_bind_int64(st, 2, Signed(key.device));
            sqlite3_bind_int64(st, 3, Signed(key.inode));
            sqlite3_bind_int64(st, 4, Signed(e.size));
            sqlite3_bind_int64(st, 5, e.mtimeNs);
            sqlite3_bind_int64(st, 6, e.ctimeNs);
            sqlite3_bind_int64(st, 7, e.readAtNs);
            sqlite3_bind_int64(st, 8, e.firstLength);
            sqlite3_bind_blob(st, 9, first, 16, SQLITE_STATIC);
            if (e.whole) {
                PutDigest(*e.whole, whole);
                sqlite3_bind_blob(st, 10, whole, 16, SQLITE_STATIC);
            }
            sqlite3_bind_int64(st, 11, nowNs);
            rc = sqlite3_step(st);
            m_insert.Reset();
            if (rc != SQLITE_DONE)
                break;
        }
        for (std::size_t k = 0; rc == SQLITE_DONE || rc == SQLITE_OK; ++k) {
            if (k == m_seenAgain.size()) {
                rc = SQLITE_OK;
                break;
            }
            sqlite3_stmt* st = m_touch.get();
            sqlite3_bind_int64(st, 1, Signed(m_seenAgain[k].fileSystem));
            sqlite3_bind_int64(st, 2, Signed(m_seenAgain[k].device));
            sqlite3_bind_int64(st, 3, Signed(m_seenAgain[k].inode));
            sqlite3_bind_int64(st, 4, nowNs);
            rc = sqlite3_step(st);
            m_touch.Reset();
        }
        if (rc == SQLITE_OK)
            rc =
                Exec(("DELETE FROM files WHERE seen < " + std::to_string(nowNs - kForgottenAfterNs))
                         .c_str());
        if (rc == SQLITE_OK)
            rc = Exec("COMMIT");
        if (rc != SQLITE_OK) {
            Exec("ROLLBACK");
            return Failed(rc);
        }
        m_pending.clear();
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
        m_find.Clear();
        m_insert.Clear();
        m_touch.Clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    int Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    int Number(const char* sql, int& out) {
        std::string text;
        const int rc = Text(sql, text);
        out = rc == SQLITE_OK ? std::atoi(text.c_str()) : 0;
        return rc;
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
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    Statement m_find;
    Statement m_insert;
    Statement m_touch;
    std::unordered_map<IndexKey, IndexEntry, KeyHash> m_pending; // learned, not yet written
    std::vector<IndexKey> m_seenAgain;                           // seen a day after last time
    std::int64_t m_nowNs = SystemClockNs();
    bool m_busy = false;
    bool m_refused = false;
    bool m_readOnly = false;
    bool m_damageSeen = false;
    bool m_remade = false;
    std::string m_openError;
    std::set<std::string> m_told;
    std::vector<std::string> m_toTell;
};

} // namespace

std::unique_ptr<ContentIndex> OpenContentIndex(const std::string& path, const IndexReport& report,
                                               std::chrono::milliseconds patience) {
    if (path.empty())
        return std::make_unique<MemoryContentIndex>(); // nowhere to keep it: this run's only
    return std::make_unique<ContentIndexFile>(path, report, patience);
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
