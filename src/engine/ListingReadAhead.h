#pragma once

#include "platform/FileSystem.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace dupsweep {

// Lists folders on a worker thread ahead of the scan. The worker runs the same
// walk as the scan (`walk`, handed a file system whose listings hold only the
// directories, so it walks alike but gathers no files) and queues each whole
// listing; the scan's own FindEntries calls, made in the same order, take
// them from the queue. A bounded number of listings wait at once. Everything
// else goes straight to `fs`. Destroying it stops and joins the worker.
class ListingReadAhead final : public FileSystem {
  public:
    using Walk = std::function<void(FileSystem& lister)>;

    ListingReadAhead(FileSystem& fs, Walk walk);
    ~ListingReadAhead() override;

    std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view mask,
                                      bool includeDirectories) override;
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
    class Lister;

    void Run(std::stop_token stop, const Walk& walk);
    void Push(Listing listing, std::stop_token stop);

    FileSystem& m_fs;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Listing> m_queue;
    bool m_walked = false; // the worker has no more to queue
    bool m_bypass = false; // the calls left the worker's order: list directly
    std::jthread m_worker; // last: it stops and joins before the rest goes
};

} // namespace dupsweep
