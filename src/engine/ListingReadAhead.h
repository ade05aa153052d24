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
// walk as the scan (`walk`, handed a file system whose listings hold only the
// directories, so it walks alike but gathers no files) and takes its share of
// the listings in turn: the first worker lists the walk's first folder, the
// second the next one, and so on. For the others it looks only at the
// directories it needs to go on. It queues each listing of its share whole;
// the scan's own FindEntries calls, made in the same order, take them from
// the workers' queues in turn. A bounded number of listings wait at once.
// Everything else goes straight to `fs`. Destroying it stops and joins the
// workers.
class ListingReadAhead final : public FileSystem {
  public:
    using Walk = std::function<void(FileSystem& lister)>;

    ListingReadAhead(FileSystem& fs, Walk walk, unsigned workers = 2);
    ~ListingReadAhead() override;

    std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view mask,
                                      bool includeDirectories) override;
    std::vector<DirEntry> FindFolders(const std::string& folder, std::string_view mask) override;
    std::optional<FileStamp> LookupFile(const std::string& path) override;
    std::unique_ptr<FolderLookup> LookupFolder(const std::string& folder) override;
    bool RemoveFile(const std::string& path) override;
    bool IsReadOnly(const std::string& path) override;

  private:
    struct Listing {
        std::string folder; // the call it answers
        std::string mask;
        bool includeDirectories = false;
        std::vector<DirEntry> entries;
        std::exception_ptr failure;
    };
    // One worker's queue.
    struct Lane {
        std::deque<Listing> queue;
        bool walked = false; // the worker has no more to queue
    };
    class Lister;

    void Run(std::stop_token stop, const Walk& walk, std::size_t lane);
    void Push(std::size_t lane, Listing listing, std::stop_token stop);

    FileSystem& m_fs;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<Lane> m_lanes;
    std::size_t m_calls = 0;             // FindEntries calls made so far
    bool m_bypass = false;               // the calls left the workers' order: list directly
    std::vector<std::jthread> m_workers; // last: they stop and join before the rest goes
};

} // namespace dupsweep
