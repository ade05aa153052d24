// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/ListingReadAhead.h"

namespace dupsweep {

namespace {

constexpr std::size_t kListingsAhead = 16; // in each worker's queue

struct WalkStopped {};

// Out of descriptors, a worker's walk ends and closes its folders, and the
// scan lists the rest of its share itself; stopped, the scan sees the stop
// at its own listing.
bool EndsWalk(const SystemError& error) {
    return error.kind == SystemError::Kind::TooManyOpen || error.kind == SystemError::Kind::Stopped;
}

bool SameWanted(Wanted a, Wanted b) {
    return a.files == b.files && a.directories == b.directories;
}

} // namespace

ListingReadAhead::Call ListingReadAhead::Call::Of(const FolderPlace& place) {
    if (!place.records)
        return {std::string(place.text), place.rootLength};
    const FolderRecord& record = (*place.records)[place.number];
    return {record.part, record.rootLength, true, place.number, record.parent};
}

// What a worker's walk lists through: the listings of its share are queued
// whole, and only their directories go back to the walk; of the others it
// lists the directories alone.
class ListingReadAhead::Lister final : public FolderWalker {
  public:
    Lister(ListingReadAhead& owner, std::size_t lane, std::stop_token stop)
        : m_owner(owner), m_lane(lane), m_stop(stop), m_walker(owner.MakeWalker()) {}

    FolderListing List(const FolderPlace& folder, std::string_view mask, Wanted wanted) override {
        const bool ours = m_calls++ % m_owner.m_lanes.size() == m_lane;
        if (!ours) {
            if (!wanted.directories)
                return {};
            FolderListing directories;
            try {
                directories = m_walker->List(folder, mask, Wanted{false, true});
            } catch (...) {
                // The scan meets this failure at its own listing, if at all.
                throw WalkStopped{};
            }
            if (EndsWalk(directories.error))
                throw WalkStopped{};
            return directories;
        }
        Listing listing{Call::Of(folder), std::string(mask), wanted, {}, nullptr};
        try {
            listing.result = m_walker->List(folder, mask, wanted);
        } catch (...) {
            listing.failure = std::current_exception();
        }
        if (EndsWalk(listing.result.error))
            throw WalkStopped{};
        FolderListing directories;
        directories.id = listing.result.id;
        for (const DirEntry& entry : listing.result.entries)
            if (entry.kind == EntryKind::Directory)
                directories.entries.push_back(entry);
        const bool failed = listing.failure != nullptr;
        m_owner.Push(m_lane, std::move(listing), m_stop);
        if (failed)
            throw WalkStopped{}; // the scan fails at this listing
        return directories;
    }
    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override {
        return m_walker->Reach(folder, error);
    }

  private:
    ListingReadAhead& m_owner;
    std::size_t m_lane;
    std::stop_token m_stop;
    std::unique_ptr<FolderWalker> m_walker;
    std::size_t m_calls = 0;
};

ListingReadAhead::ListingReadAhead(FileSystem& fs, Walk walk, StopCheck stop, unsigned workers)
    : m_fs(fs), m_stop(std::move(stop)), m_lanes(std::max(1u, workers)) {
    for (std::size_t lane = 0; lane < m_lanes.size(); ++lane)
        m_workers.emplace_back([this, walk, lane](std::stop_token stop) { Run(stop, walk, lane); });
}

ListingReadAhead::~ListingReadAhead() {
    StopWorkers();
}

// The stop is asked under the lock, so a worker between its check and its
// wait for room cannot miss it. (Not the wait that takes a stop token: on
// the Windows runtime, unregistering its callback can hang for good when a
// stop comes at the moment it wakes.)
void ListingReadAhead::StopWorkers() {
    {
        const std::lock_guard lock(m_mutex);
        for (std::jthread& worker : m_workers)
            worker.request_stop();
    }
    m_changed.notify_all();
    m_workers.clear();
}

void ListingReadAhead::Run(std::stop_token stop, const Walk& walk, std::size_t lane) {
    std::exception_ptr failure;
    try {
        Lister lister(*this, lane, stop);
        walk(lister);
    } catch (const WalkStopped&) {
        // Stopped, or a listing failed: what the scan needs is queued.
    } catch (...) {
        failure = std::current_exception(); // not the file system's: the scan fails with it
    }
    std::lock_guard lock(m_mutex);
    m_lanes[lane].walked = true;
    m_lanes[lane].failure = failure;
    m_changed.notify_all();
}

void ListingReadAhead::Push(std::size_t lane, Listing listing, std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    std::deque<Listing>& queue = m_lanes[lane].queue;
    m_changed.wait(lock, [&] { return stop.stop_requested() || queue.size() < kListingsAhead; });
    if (stop.stop_requested())
        throw WalkStopped{};
    queue.push_back(std::move(listing));
    m_changed.notify_all();
}

std::unique_ptr<FolderWalker> ListingReadAhead::MakeWalker() const {
    std::unique_ptr<FolderWalker> walker = m_fs.Walker();
    walker->SetStopCheck(m_stop);
    return walker;
}

FolderWalker& ListingReadAhead::Direct() {
    if (!m_direct)
        m_direct = MakeWalker();
    return *m_direct;
}

// When descriptors run out, the workers' folders are closed and the scan
// lists everything from then on itself.
FolderListing ListingReadAhead::ListDirectly(const FolderPlace& folder, std::string_view mask,
                                             Wanted wanted) {
    FolderListing listing = Direct().List(folder, mask, wanted);
    if (listing.error.kind != SystemError::Kind::TooManyOpen || m_workers.empty())
        return listing;
    {
        std::lock_guard lock(m_mutex);
        m_bypass = true;
    }
    StopWorkers();
    return Direct().List(folder, mask, wanted);
}

FolderListing ListingReadAhead::List(const FolderPlace& folder, std::string_view mask,
                                     Wanted wanted) {
    std::unique_lock lock(m_mutex);
    Lane& lane = m_lanes[m_calls++ % m_lanes.size()];
    m_changed.wait(lock, [&] { return !lane.queue.empty() || lane.walked || m_bypass; });
    if (lane.queue.empty() && lane.failure)
        std::rethrow_exception(lane.failure);
    if (lane.queue.empty() || m_bypass) {
        lock.unlock();
        return ListDirectly(folder, mask, wanted);
    }
    Listing next = std::move(lane.queue.front());
    lane.queue.pop_front();
    m_changed.notify_all();
    if (!(next.call == Call::Of(folder)) || next.mask != mask || !SameWanted(next.wanted, wanted)) {
        m_bypass = true; // not the walk the workers made; only if the folders changed meanwhile
        lock.unlock();
        return ListDirectly(folder, mask, wanted);
    }
    if (next.failure)
        std::rethrow_exception(next.failure);
    return std::move(next.result);
}

const FolderHandle* ListingReadAhead::Reach(const FolderPlace& folder, SystemError& error) {
    return Direct().Reach(folder, error);
}

} // namespace dupsweep
