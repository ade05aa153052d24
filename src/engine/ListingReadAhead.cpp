#include "ListingReadAhead.h"

namespace dupsweep {

namespace {

constexpr std::size_t kListingsAhead = 16;

struct WalkStopped {};

} // namespace

// What the worker's walk lists through: each listing is queued whole, and
// only its directories go back to the walk.
class ListingReadAhead::Lister final : public FileSystem {
  public:
    Lister(ListingReadAhead& owner, std::stop_token stop) : m_owner(owner), m_stop(stop) {}

    std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view mask,
                                      bool includeDirectories) override {
        std::vector<DirEntry> entries = m_owner.m_fs.FindEntries(folder, mask, includeDirectories);
        std::vector<DirEntry> directories;
        for (const DirEntry& entry : entries)
            if (entry.kind == EntryKind::Directory)
                directories.push_back(entry);
        m_owner.Push({folder, std::string(mask), includeDirectories, std::move(entries), nullptr},
                     m_stop);
        return directories;
    }
    std::optional<FileStamp> LookupFile(const std::string&) override { return std::nullopt; }
    bool RemoveFile(const std::string&) override { return false; }

  private:
    ListingReadAhead& m_owner;
    std::stop_token m_stop;
};

ListingReadAhead::ListingReadAhead(FileSystem& fs, Walk walk)
    : m_fs(fs),
      m_worker([this, walk = std::move(walk)](std::stop_token stop) { Run(stop, walk); }) {}

ListingReadAhead::~ListingReadAhead() {
    m_worker.request_stop(); // wakes the worker waiting for room in the queue
    if (m_worker.joinable())
        m_worker.join();
}

void ListingReadAhead::Run(std::stop_token stop, const Walk& walk) {
    Lister lister(*this, stop);
    std::exception_ptr failure;
    try {
        walk(lister);
    } catch (const WalkStopped&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    if (failure)
        m_queue.push_back({{}, {}, false, {}, failure});
    m_walked = true;
    m_changed.notify_all();
}

void ListingReadAhead::Push(Listing listing, std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, stop, [&] { return m_queue.size() < kListingsAhead; });
    if (stop.stop_requested())
        throw WalkStopped{};
    m_queue.push_back(std::move(listing));
    m_changed.notify_all();
}

std::vector<DirEntry> ListingReadAhead::FindEntries(const std::string& folder,
                                                    std::string_view mask,
                                                    bool includeDirectories) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_queue.empty() || m_walked || m_bypass; });
    if (m_queue.empty() || m_bypass) {
        lock.unlock();
        return m_fs.FindEntries(folder, mask, includeDirectories);
    }
    Listing next = std::move(m_queue.front());
    m_queue.pop_front();
    m_changed.notify_all();
    if (next.failure)
        std::rethrow_exception(next.failure);
    if (next.folder != folder || next.mask != mask ||
        next.includeDirectories != includeDirectories) {
        m_bypass = true; // not the walk the worker made; never expected
        lock.unlock();
        return m_fs.FindEntries(folder, mask, includeDirectories);
    }
    return std::move(next.entries);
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
