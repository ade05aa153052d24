// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SearchPass.h"
#include "platform/FileSystem.h"

#include <functional>
#include <string>
#include <vector>

namespace dupsweep {

// The statistics message: the number of listed files and the sum of their
// current sizes (a file no longer found adds nothing), on two lines.
std::string DuplicateStatisticsText(const DuplicateList& list, FileSystem& fs = SystemFileSystem());

// What became of one listed file. When it was kept, `reason` says why.
struct DeletionOutcome {
    std::string path;
    bool deleted = false;
    std::string reason;
    std::string retainedPath; // the copy it duplicates
};

struct DeletionCounts {
    std::size_t deleted = 0;
    std::size_t kept = 0;
};

using DeletionReport = std::function<void(const DeletionOutcome&)>;

// Deletes the listed file only when the pass's view of it still holds: it and
// the file it duplicates both exist where the search found them (each
// reached again from its given folder, never through a link, in the very
// folder the search listed), are still two different files, neither changed
// identity, size, modification time or change time, and the listed file is
// not read-only. Anything else keeps the file. The last check and the
// removal go through one open folder.
DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed, FolderWalker& walker);
DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed,
                                      FileSystem& fs = SystemFileSystem());

// Every entry in list order, each reported as it is decided; then the
// entries whose files were deleted leave the list, and those kept stay, in
// order, with their reasons. A stop asked for lets the file under way
// finish; no further one is touched, and their entries stay as they were.
DeletionCounts DeleteAllDuplicates(DuplicateList& list, const DeletionReport& report = {},
                                   FileSystem& fs = SystemFileSystem(), const StopCheck& stop = {});

// The single entry at `index`: its file under the same checks; the entry
// leaves the list when the file was deleted, and stays with its reason when
// it was kept.
DeletionOutcome DeleteOneDuplicate(DuplicateList& list, std::size_t index,
                                   FileSystem& fs = SystemFileSystem());

} // namespace dupsweep
