#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace dupsweep {

// Open handles on numbered folders, each opened when first asked for and held
// until this is destroyed, so that files can be opened by their name in an
// open folder instead of by walking their whole path each time. Safe to use
// from several threads at once. A handle names the folder its path led to
// when it was opened: whoever opens a file through it must check that the file
// is the one its path leads to when that matters.
class FolderHandles {
  public:
    // Handles for `folderCount` folders, as far as the limit on open files
    // allows with `keptFree` descriptors left for everything else.
    FolderHandles(std::size_t folderCount, std::size_t keptFree);
    ~FolderHandles();
    FolderHandles(const FolderHandles&) = delete;
    FolderHandles& operator=(const FolderHandles&) = delete;

    // The handle of folder `number`, whose text is `folder` (ending in the
    // separator); -1 when the folder text is empty, the folder cannot be
    // opened, or the process has no descriptors to spare for it.
    int Get(std::uint32_t number, const std::string& folder);

  private:
    static constexpr int kNotOpened = -2;
    bool TakeFromBudget();

    std::size_t m_count;
    std::unique_ptr<std::atomic<int>[]> m_handles;
    std::atomic<std::size_t> m_budget;           // handles that may still be opened
    std::optional<std::uint64_t> m_loweredLimit; // the soft limit to go back to
};

// The limit on open files the process now has.
std::size_t OpenFileLimit();

} // namespace dupsweep
