/*
 * Lists folders ahead of a scan on worker threads and hands the results over in the order the scan
 * asks for them. Every worker makes the same walk through its own Lister, which queues the
 * listings of its share and fetches only directories for the rest. Call number n belongs to lane n
 * modulo the number of lanes, on both sides, so walk and scan must make the same FindEntries calls
 * in the same order. When a queued listing does not match the request, the scan lists for itself
 * from then on. One mutex guards the queues and flags.
 */
#include "ListingReadAhead.h"

namespace dupsweep {

namespace {

// Bounds the memory when the scan is slower than the workers: 4 workers queue at most 64 listings.
constexpr std::size_t kListingsAhead = 16; // in each worker's queue

// Thrown out of a listing to unwind the walk; Run catches it.
struct WalkStopped {};

} // namespace

// What a worker's walk lists through: the listings of its share are queued
// whole, and only their directories go back to the walk; of the others it
// lists the directories alone.
class ListingReadAhead::Lister final : public FileSystem {
  public:
    Lister(ListingReadAhead& owner, std::size_t lane, std::stop_token stop)
        : m_owner(owner), m_lane(lane), m_stop(stop) {}

    std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view mask,
                                      bool includeDirectories) override {
        // Counted on every call, also those that return early below, or the lanes would fall out
        // of step with the scan. With 3 lanes, lane 1 takes calls 1, 4 and 7.
        const bool ours = m_calls++ % m_owner.m_lanes.size() == m_lane;
        if (!ours) {
            if (!includeDirectories)
                return {};
            try {
                return m_owner.m_fs.FindFolders(folder, mask);
            } catch (...) {
                // The scan meets this failure at its own listing, if at all.
                throw WalkStopped{};
            }
        }
        Listing listing{folder, std::string(mask), includeDirectories, {}, nullptr};
        try {
            listing.entries = m_owner.m_fs.FindEntries(folder, mask, includeDirectories);
        } catch (...) {
            listing.failure = std::current_exception();
        }
        std::vector<DirEntry> directories;
        for (const DirEntry& entry : listing.entries)
            if (entry.kind == EntryKind::Directory)
                directories.push_back(entry);
        // Read before the listing is moved into the queue.
        const bool failed = listing.failure != nullptr;
        m_owner.Push(m_lane, std::move(listing), m_stop);
        if (failed)
            throw WalkStopped{}; // the scan fails at this listing
        return directories;
    }
    // A walk ahead of the scan may only list, so lookups find nothing and removals do nothing.
    std::optional<FileStamp> LookupFile(const std::string&) override { return std::nullopt; }
    bool RemoveFile(const std::string&) override { return false; }

  private:
    ListingReadAhead& m_owner;
    std::size_t m_lane;
    std::stop_token m_stop;
    std::size_t m_calls = 0;
};

// The lanes are complete before the first worker starts. The workers call `fs` at the same time as
// each other and the scan, so it must allow that and outlive this object.
ListingReadAhead::ListingReadAhead(FileSystem& fs, Walk walk, unsigned workers)
    : m_fs(fs), m_lanes(std::max(1u, workers)) {
    for (std::size_t lane = 0; lane < m_lanes.size(); ++lane)
        m_workers.emplace_back([this, walk, lane](std::stop_token stop) { Run(stop, walk, lane); });
}

ListingReadAhead::~ListingReadAhead() {
    for (std::jthread& worker : m_workers)
        worker.request_stop(); // wakes a worker waiting for room in its queue
    // Joins the workers while the mutex and lanes they use still exist.
    m_workers.clear();
}

void ListingReadAhead::Run(std::stop_token stop, const Walk& walk, std::size_t lane) {
    Lister lister(*this, lane, stop);
    try {
        walk(lister);
    } catch (...) {
        // Stopped, or a listing failed: what the scan needs is queued.
    }
    std::lock_guard lock(m_mutex);
    // Set after a failed walk too; otherwise the scan would wait forever on an empty queue.
    m_lanes[lane].walked = true;
    m_changed.notify_all();
}

void ListingReadAhead::Push(std::size_t lane, Listing listing, std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    std::deque<Listing>& queue = m_lanes[lane].queue;
    m_changed.wait(lock, stop, [&] { return queue.size() < kListingsAhead; });
    // The wait also ends on a stop, when the queue may still be full.
    if (stop.stop_requested())
        throw WalkStopped{};
    queue.push_back(std::move(listing));
    m_changed.notify_all();
}

std::vector<DirEntry> ListingReadAhead::FindEntries(const std::string& folder,
                                                    std::string_view mask,
                                                    bool includeDirectories) {
    std::unique_lock lock(m_mutex);
    Lane& lane = m_lanes[m_calls++ % m_lanes.size()];
    m_changed.wait(lock, [&] { return !lane.queue.empty() || lane.walked || m_bypass; });
    if (lane.queue.empty() || m_bypass) {
        // Listing can be slow, so the workers get the mutex back first.
        lock.unlock();
        return m_fs.FindEntries(folder, mask, includeDirectories);
    }
    Listing next = std::move(lane.queue.front());
    lane.queue.pop_front();
    m_changed.notify_all();
    if (next.folder != folder || next.mask != mask ||
        next.includeDirectories != includeDirectories) {
        m_bypass = true; // not the walk the workers made; only if the folders changed meanwhile
        lock.unlock();
        return m_fs.FindEntries(folder, mask, includeDirectories);
    }
    // The failure surfaces on the scan's thread, at the call that would have met it without
    // reading ahead.
    if (next.failure)
        std::rethrow_exception(next.failure);
    return std::move(next.entries);
}

std::vector<DirEntry> ListingReadAhead::FindFolders(const std::string& folder,
                                                    std::string_view mask) {
    // Not counted in m_calls, so it does not shift the lanes.
    return m_fs.FindFolders(folder, mask);
}

std::optional<FileStamp> ListingReadAhead::LookupFile(const std::string& path) {
    return m_fs.LookupFile(path);
}

std::unique_ptr<FolderLookup> ListingReadAhead::LookupFolder(const std::string& folder) {
    return m_fs.LookupFolder(folder);
}

bool ListingReadAhead::RemoveFile(const std::string& path) {
    return m_fs.RemoveFile(path);
}

bool ListingReadAhead::IsReadOnly(const std::string& path) {
    return m_fs.IsReadOnly(path);
}

} // namespace dupsweep
