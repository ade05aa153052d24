// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "actions/PairRemoval.h"
#include "actions/RemovalAction.h"
#include "pass/DuplicateList.h"
#include "platform/FileSystem.h"
#include "platform/StopCheck.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dupsweep {

// The statistics message: the number of listed files and the sum of their
// current sizes (a file no longer found adds nothing), on two lines.
std::string DuplicateStatisticsText(const DuplicateList& list, FileSystem& fs = SystemFileSystem());

// What became of one listed file. When it was kept, `reason` says why.
struct DeletionOutcome {
    std::string path;
    bool deleted = false; // gone from its name: deleted, or what `action` says
    std::string reason;
    std::string retainedPath; // the copy it duplicates
    RemovalAction action = RemovalAction::Delete;
    // The stamp of the copy it duplicates after a link to it replaced this
    // one (the link changed its change time), for the rest of the run.
    std::optional<FileStamp> retainedStampNow = std::nullopt;
    // Removed on arrival: how long it had been unchanged.
    std::optional<std::chrono::milliseconds> sinceLastChange = std::nullopt;
};

struct DeletionCounts {
    std::size_t deleted = 0; // what the action did to them: deleted, trashed ...
    std::uint64_t bytes = 0; // their sizes at the search, added up
    std::size_t kept = 0;
    std::size_t notReached = 0; // left as they were by a stop or a failure
    // Why the run ended before the end of the list, when a stop asked for
    // did not end it: a record that could not be written, or a file
    // replaced at the last moment.
    std::string failure;
};

// Told of each listed file as it is decided, and answers whether the
// outcome was recorded. A deletion is told after the file is out of the way
// and before it is removed: a file whose deletion cannot be recorded stays,
// and so do all after it. Should the removal fail after all, the same file
// is told again, kept, with the reason.
using DeletionReport = std::function<bool(const DeletionOutcome&)>;

// Deletes the listed file only when the pass's view of it still holds: it and
// the file it duplicates both exist where the search found them (each
// reached again from its given folder, never through a link, in the very
// folder the search listed), are still two different files, neither changed
// identity, size, modification time or change time, and the listed file is
// not read-only. The removal itself takes the lock of the pair, which every
// dupsweep process honours, checks all that again, compares the two files'
// bytes once more and sets the file aside before it removes it
// (RemoveCopyUnderLock). Anything else keeps the file. `stopRun` is set
// when no further file should be removed in this run.
// `action` says what becomes of the file once those checks hold.
DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed, FileSystem& fs,
                                      PairWalkers& walkers, const DeletionReport& report,
                                      bool& stopRun, RemovalAction action = RemovalAction::Delete);
DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed,
                                      FileSystem& fs = SystemFileSystem(),
                                      RemovalAction action = RemovalAction::Delete);

// Every entry in list order, each reported as it is decided; then the
// entries whose files were deleted leave the list, and those kept stay, in
// order, with their reasons. A stop asked for lets the file under way
// finish; no further one is touched, and their entries stay as they were.
// So does a report that answers false, and a file replaced at the last
// moment.
DeletionCounts RemoveAllListed(DuplicateList& list, const DeletionReport& report = {},
                               FileSystem& fs = SystemFileSystem(), const StopCheck& stop = {},
                               RemovalAction action = RemovalAction::Delete);

// The single entry at `index`: its file under the same checks; the entry
// leaves the list when the file was deleted, and stays with its reason when
// it was kept.
DeletionOutcome RemoveOneListed(DuplicateList& list, std::size_t index,
                                FileSystem& fs = SystemFileSystem(),
                                RemovalAction action = RemovalAction::Delete);

} // namespace dupsweep
