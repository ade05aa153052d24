// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "actions/ListActions.h"
#include "pass/SearchPass.h"
#include "timed/InstantRemoval.h"

#include <chrono>
#include <functional>

namespace dupsweep {

// What a watch with instant removal follows the folders with, how long a
// file must be quiet before it is judged, its clock and reports (whose
// Deleted, when empty, is the watch's), and a descriptor that becomes
// readable once a stop is asked for (-1 for none: the stop is then seen
// when something changes or falls due).
struct InstantWatch {
    FolderChanges& changes;
    std::chrono::milliseconds settle{2000};
    InstantHost host = {};
    int wake = -1;
};

// What the unattended cycle talks to: each pass's host (its progress, amounts,
// failures and stop check, which also ends the cycle), and the cycle's own
// callbacks. Wait returns after the interval, or earlier once a stop has been
// asked for.
struct WatchHost {
    PassHost Pass;
    std::function<void(std::chrono::milliseconds)> Wait;
    std::function<void(const SearchResult&)> PassDone;
    DeletionReport Deleted;
    // What each pass's deletion does to the listed files, and what it did.
    RemovalAction Action = RemovalAction::Delete;
    std::function<void(const DeletionCounts&)> DeletionDone;
    // With instant removal: a full pass at once, then arrivals removed as
    // they settle, and a full pass again after each interval, or as soon as
    // something was missed.
    const InstantWatch* instant = nullptr;
};

// Until a stop is asked for: wait the interval, run a pass, delete what it
// listed. Each given folder is pinned at the first pass that reaches it
// (FolderPins): a text that later leads to another folder is reported as a
// folder not read, and not searched. A stop during a pass ends it within a
// fraction of a second with nothing deleted; during a deletion, the file
// under way is finished and no further one is touched.
void RunWatch(const SearchInputs& inputs, std::chrono::milliseconds interval, const WatchHost& host,
              FileSystem& fs = SystemFileSystem());

} // namespace dupsweep
