// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"
#include "platform/FolderHandle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace dupsweep {

// Open handles on the folders a search listed, each opened when first asked
// for and held until this is destroyed, so that files can be opened by their
// name in an open folder. A folder is reached again as the search reached it:
// from its given folder, one name at a time, never through a link, and it
// must still be the folder the search listed.
//
// Threads: Get may be called from several threads at once.
class FolderHandles {
  public:
    // Handles for `folders`, which must outlive this, as far as the process's
    // limit on open files allows with `keptFree` descriptors left for
    // everything else; the limit itself is left as it is.
    FolderHandles(const std::vector<FolderRecord>& folders, std::size_t keptFree);
    ~FolderHandles();
    FolderHandles(const FolderHandles&) = delete;
    FolderHandles& operator=(const FolderHandles&) = delete;

    // The folder `number` of the records, or nullptr with the reason when it
    // cannot be reached. When the limit on open files leaves no room to hold
    // it, the handle is opened for the caller alone. A folder that cannot be
    // reached for want of descriptors is tried again at the next call.
    std::shared_ptr<const FolderHandle> Get(std::uint32_t number, SystemError& error);

  private:
    // Opens folder `number` in its parent's handle (none for a given folder)
    // and holds it when the budget allows.
    std::shared_ptr<const FolderHandle> Hold(std::uint32_t number, const FolderHandle* parent,
                                             SystemError& error);
    FolderHandle Open(std::uint32_t number, const FolderHandle* parent, SystemError& error);
    bool TakeFromBudget();

    const std::vector<FolderRecord>& m_folders;
    std::unique_ptr<std::atomic<FolderHandle*>[]> m_handles;
    std::atomic<std::size_t> m_budget; // handles that may still be held
};

} // namespace dupsweep
