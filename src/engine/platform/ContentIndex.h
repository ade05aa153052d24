// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dupsweep {

// A 128-bit digest of some bytes (XXH3-128): strong enough that two
// different digests prove two contents different. It never proves them equal.
struct ContentDigest {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const ContentDigest&) const = default;
};

// Which file an entry is about: its file system's id (statfs), the device
// and the inode. A device number alone may come back for another file
// system after a remount.
struct IndexKey {
    std::uint64_t fileSystem = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const IndexKey&) const = default;
};

// A file changed this little before it was read may change again within
// the same tick of a coarse clock, leaving its stamp as it was: what was
// read of it is not trusted.
constexpr std::int64_t kTrustMarginNs = 2'000'000'000;

// What a pass learned of one file: its stamp when it was read, when that
// was, and the digest of its first `firstLength` bytes and, where it was read
// whole, of all of it.
struct IndexEntry {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::int64_t readAtNs = 0; // the system clock, no later than the read began
    std::uint32_t firstLength = 0;
    ContentDigest first;
    std::optional<ContentDigest> whole;
    // The CRC-32 of all of it, where a file of a size group too large to be
    // judged as a whole was read alone; its firstLength is then 0.
    std::optional<std::uint32_t> crc = std::nullopt;
    bool operator==(const IndexEntry&) const = default;
};

// What an index says of a file as it is now, `stamp` (just looked at): only
// where it holds a trusted entry of exactly that stamp.
struct KnownFile {
    FileStamp stamp;
    ContentDigest first;
    std::optional<ContentDigest> whole;
    std::optional<std::uint32_t> crc = std::nullopt;
};

// What passes learned of files' contents, kept from pass to pass. It may be
// wrong (damaged, edited, behind the files): its callers use it only to prove
// files different and check every entry against the file's stamp now.
//
// Threads: Find and Record may be called from several threads at once;
// Preload, BeginPass and EndPass on the thread that runs the pass, before its
// helpers start and after they stopped.
class ContentIndex {
  public:
    virtual ~ContentIndex() = default;
    // A pass begins: the index is made ready, and what went wrong with it
    // since the last pass is told.
    virtual void BeginPass() {}
    // A pass begins its scan: what BeginPass needs may be made ready
    // meanwhile, on a thread of the index's own.
    virtual void Preload() {}
    virtual std::optional<IndexEntry> Find(const IndexKey& key) = 0;
    // Find for many files at once: `found(i, entry)` for each key i that has
    // an entry, in no particular order. Cheaper than a Find each where they
    // are many.
    using FoundFn = std::function<void(std::size_t, const IndexEntry&)>;
    virtual void FindEach(std::span<const IndexKey> keys, const FoundFn& found);
    // Whether it may hold entries of files of that file system and device:
    // a pass need not look at files it cannot know.
    virtual bool MayKnow(std::uint64_t fileSystem, std::uint64_t device) = 0;
    // Whether it may hold any entry at all, told at once, on the thread that
    // runs the pass, before Preload or after BeginPass: a pass of an index
    // that knows nothing keeps nothing for it from its scan and recalls
    // nothing.
    virtual bool MayKnowAny() { return true; }
    virtual void Record(const IndexKey& key, const IndexEntry& entry) = 0;
    // A pass ended, `nowNs` on the system clock: what it recorded is kept.
    virtual void EndPass(std::int64_t nowNs) = 0;
    // Returns once what this pass recorded and the index took up to write
    // while the pass runs is written, or failed to be, in the transaction
    // the pass's end commits: so that a test knows another run holds it.
    virtual void SettleWritingAhead() {}
    // The system clock, in nanoseconds since 1970 as file times are given;
    // a test's index may tell another time.
    virtual std::int64_t ClockNs();
};

struct IndexKeyHash {
    std::size_t operator()(const IndexKey& k) const noexcept;
};

// An index held in memory only, across the passes of one run. What a pass
// records counts from the next pass on, as in a file: within the pass that
// learned them no file is looked at again for them (on Windows a look is an
// open of the file).
class MemoryContentIndex final : public ContentIndex {
  public:
    using Clock = std::function<std::int64_t()>;
    explicit MemoryContentIndex(Clock clock = {}) : m_clock(std::move(clock)) {}
    std::optional<IndexEntry> Find(const IndexKey& key) override;
    bool MayKnow(std::uint64_t, std::uint64_t) override;
    bool MayKnowAny() override;
    void Record(const IndexKey& key, const IndexEntry& entry) override;
    void EndPass(std::int64_t) override;
    std::int64_t ClockNs() override;
    std::size_t size();

  private:
    Clock m_clock;
    std::mutex m_mutex;
    std::unordered_map<IndexKey, IndexEntry, IndexKeyHash> m_entries;
    bool m_kept = false; // entries were there when the last pass ended
};

// Told once of each trouble with an index file, in a line of its own: the
// pass goes on, without the index or with a new one. Called from BeginPass
// and EndPass only.
using IndexReport = std::function<void(const std::string&)>;

// How many passes a run makes over one index. With OnePass nothing the pass
// learned is held back in memory once it is written: a further pass would
// read it from the file again.
enum class IndexPasses { Many, OnePass };

// How long a pass waits for another process writing the index.
constexpr std::chrono::milliseconds kIndexPatience{3000};

// The index kept in `path` between runs; where the system keeps none on disk
// (Windows), or no path is given, one in memory for the run. A file that cannot be used is
// reported, and set aside and made anew where it is damaged or not an index of ours. Another
// process writing it is waited for up to `patience`; then the pass goes
// without it.
std::unique_ptr<ContentIndex> OpenContentIndex(const std::string& path, const IndexReport& report,
                                               std::chrono::milliseconds patience = kIndexPatience,
                                               IndexPasses passes = IndexPasses::Many);

// Where the index lives by default: in `settingsFolder` (ending in the
// separator) for a portable window, otherwise in the user's cache folder.
// Empty when neither is known.
std::string DefaultIndexPath(const std::string& settingsFolder = {});

// For the help: where the index lives by default, in a user's words.
std::string_view DefaultIndexPlace();

// The system clock in nanoseconds since 1970, as file times are given.
std::int64_t SystemClockNs();

} // namespace dupsweep
