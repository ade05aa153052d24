// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace dupsweep {

// Lists folders on worker threads ahead of the scan. Each worker runs the same
// walk as the scan (`walk`, handed a walker whose listings hold only the
// directories, so it walks alike but gathers no files) through a walker of its
// own, and takes its share of the listings in turn: the first worker lists the
// walk's first folder, the second the next one, and so on. For the others it
// looks only at the directories it needs to go on. It queues each listing of
// its share whole; the scan's own List calls, made in the same order, take
// them from the workers' queues in turn. A bounded number of listings wait at
// once. Anything else goes to a walker of the scan's own. A worker that runs
// out of descriptors ends its walk, and when the scan's own walker runs out
// every worker ends, closing its folders; the scan then lists the rest
// itself. Destroying it stops and joins the workers.
//
// The workers and the scan must walk alike: in a pass both run WalkFolders,
// whose listings do not depend on who follows them. Should the scan's calls
// ever leave the workers' order (a folder changed between two listings of
// it), it lists directly from then on. Anything the walk throws that is not
// the file system's fails the scan at its next listing of that worker's
// share.
//
// Threads: `walk` runs on each worker, and calls `fs.Walker()` there; this
// walker itself serves the thread that made it.
class ListingReadAhead final : public FolderWalker {
  public:
    using Walk = std::function<void(FolderWalker& lister)>;

    // `stop` is handed to every walker it makes.
    ListingReadAhead(FileSystem& fs, Walk walk, StopCheck stop = {}, unsigned workers = 2);
    ~ListingReadAhead() override;

    FolderListing List(const FolderPlace& folder, std::string_view mask, Wanted wanted) override;
    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override;

  private:
    // Which call a listing answers. A folder named by its record is told by
    // its number, its parent's and its own part of the text: the walks
    // record alike, so those agree for as long as the walks do, and a deep
    // folder's whole text is never compared.
    struct Call {
        std::string folder; // its text, or its record's part
        std::size_t rootLength = 0;
        bool byRecord = false;
        std::uint32_t number = 0;
        std::uint32_t parent = 0;

        static Call Of(const FolderPlace& place);
        bool operator==(const Call&) const = default;
    };
    struct Listing {
        Call call;
        std::string mask;
        Wanted wanted;
        FolderListing result;
        std::exception_ptr failure;
    };
    // One worker's queue.
    struct Lane {
        std::deque<Listing> queue;
        bool walked = false;        // the worker has no more to queue
        std::exception_ptr failure; // what ended its walk, other than the file system
    };
    class Lister;

    void Run(std::stop_token stop, const Walk& walk, std::size_t lane);
    void Push(std::size_t lane, Listing listing, std::stop_token stop);
    void StopWorkers();
    FolderWalker& Direct();
    FolderListing ListDirectly(const FolderPlace& folder, std::string_view mask, Wanted wanted);
    std::unique_ptr<FolderWalker> MakeWalker() const;

    FileSystem& m_fs;
    StopCheck m_stop;
    std::unique_ptr<FolderWalker> m_direct; // made when first needed
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Lane> m_lanes;
    std::size_t m_calls = 0;             // List calls made so far
    bool m_bypass = false;               // the calls left the workers' order: list directly
    std::vector<std::jthread> m_workers; // last: they stop and join before the rest goes
};

} // namespace dupsweep
