// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "actions/RemovalAction.h"
#include "pass/DuplicateList.h"
#include "platform/FileSystem.h"

#include <functional>
#include <optional>
#include <string>

namespace dupsweep {

// The walkers of a run of removals: one reaches the copies' folders, the
// other those of the files they duplicate, each keeping its own way open.
struct PairWalkers {
    FolderWalker& copies;
    FolderWalker& kept;
};

// What became of one listed copy.
struct PairRemovalResult {
    bool removed = false;
    std::string reason; // why it was kept; also when its record was written but
                        // the removal failed after it
    // Something else is at work on these files, or a record could not be
    // written: no further copy should be removed in this run.
    bool stopRun = false;
    // The kept file's stamp once a link to it took the copy's place: the
    // link changed its change time, and only that.
    std::optional<FileStamp> keptStampNow = std::nullopt;
};

// Asked once the copy is out of the way and before it is removed: true when
// its removal is recorded. A copy whose removal cannot be recorded stays.
using RemovalRecord = std::function<bool()>;

// Removes the listed copy so that every dupsweep process, and any rename at
// any moment, leaves its content a copy:
//  1. both files of the pair are opened and locked, in one order for every
//     process (device, then inode), waiting at most fs.LockPatience() for
//     another run to let go;
//  2. with both locks held, each name must still lead to the locked file,
//     each file must be as the search found it, and the copy writable;
//  3. their bytes are compared once more, to the end, through the locked
//     files, so a write the stamps cannot see (a shared mapping) keeps it;
//  4. the copy is set aside (a private name in its folder), checked to be
//     the locked file, recorded, and only then removed, or given to the
//     action that takes its place (RemovalAction).
// A write by a program that ignores the lock, after step 3, cannot be seen.
PairRemovalResult RemoveCopyUnderLock(const ListedDuplicate& listed, FileSystem& fs,
                                      PairWalkers& walkers, const RemovalRecord& record,
                                      RemovalAction action = RemovalAction::Delete);

} // namespace dupsweep
