// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/ListActions.h"

#include "actions/PairRemoval.h"
#include "platform/TextFile.h"
#include "text/Keys.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dupsweep {

namespace {

// Removes the duplicates a search listed, one at a time or the whole list, and sums up their sizes
// for a statistics text. Each deletion goes through RemoveCopyUnderLock, whose result becomes a
// DeletionOutcome. The list is then brought in line with it: a removed copy loses its entry, a
// kept one stays with its reason. A whole run shares one pair of walkers, while a single deletion
// makes its own.
std::optional<FileStamp> LookupListed(FolderWalker& walker, const std::string& path,
                                      const FilePlace& place, SystemError& error) {
    return walker.LookupFile(place.FolderOf(path), place.NameIn(path), &error);
}

} // namespace

std::string DuplicateStatisticsText(const DuplicateList& list, FileSystem& fs) {
    const auto walker = fs.Walker();
    std::uint64_t total = 0;
    for (const ListedDuplicate& listed : list) {
        SystemError error;
        // A file that cannot be looked up adds no bytes, but list.size() still counts it in the
        // text.
        if (const auto found = LookupListed(*walker, listed.path, listed.place, error))
            total += found->size;
    }
    return "All Dubl-" + std::to_string(list.size()) + "\r\nAll size dubl files-" +
           GroupDigits(std::to_string(total)) + " byte";
}

DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed, FileSystem& fs,
                                      PairWalkers& walkers, const DeletionReport& report,
                                      bool& stopRun, RemovalAction action) {
    DeletionOutcome outcome{listed.path, false, {}, listed.retainedPath, action};
    stopRun = false;
    const PairRemovalResult result = RemoveCopyUnderLock(
        listed, fs, walkers,
        [&] {
            // The report gets a copy already marked deleted, because `outcome` itself is filled in
            // only once the result is back. With no report set the answer is true, so a missing
            // report does not hold back a removal.
            DeletionOutcome deleted = outcome;
            deleted.deleted = true;
            return !report || report(deleted);
        },
        action);
    outcome.deleted = result.removed;
    outcome.reason = result.reason;
    outcome.retainedStampNow = result.keptStampNow;
    stopRun = result.stopRun;
    return outcome;
}

DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed, FileSystem& fs,
                                      RemovalAction action) {
    bool stopRun = false;
    const auto copies = fs.Walker();
    const auto kept = fs.Walker();
    PairWalkers walkers{*copies, *kept};
    return DeleteListedDuplicate(listed, fs, walkers, {}, stopRun, action);
}

DeletionCounts RemoveAllListed(DuplicateList& list, const DeletionReport& report, FileSystem& fs,
                               const StopCheck& stop, RemovalAction action) {
    // Walkers for the run, one for the copies and one for the files they
    // duplicate: neighbours share the folders their paths share, and the
    // two sides do not take each other's folders away.
    const auto copies = fs.Walker();
    const auto kept = fs.Walker();
    PairWalkers walkers{*copies, *kept};
    DeletionCounts counts;
    // Entries are only marked during the run and erased together at the end, so `next` names the
    // same file in `list` and in `deleted` throughout.
    std::vector<bool> deleted(list.size(), false);
    // Kept files that our own links changed (their change time): the stamp
    // each had at the search, and the one our last link left.
    std::vector<std::pair<FileStamp, FileStamp>> linkedTo;
    std::size_t next = 0;
    while (next < list.size() && !StopAsked(stop)) {
        bool stopRun = false;
        ListedDuplicate listed = list[next];
        // Linking changes the kept file's stamp, so the next copy of the same file would carry an
        // outdated one. With S0 at the search and S1 after the first link, the second copy goes in
        // with S1; the list itself keeps S0.
        for (const auto& [atSearch, now] : linkedTo)
            if (listed.retainedStamp == atSearch)
                listed.retainedStamp = now;
        const DeletionOutcome outcome =
            DeleteListedDuplicate(listed, fs, walkers, report, stopRun, action);
        if (outcome.retainedStampNow) {
            // The key is the stamp from the list, not the replaced one in `listed`, so a second
            // link turns the pair S0, S1 into S0, S2 instead of adding another pair.
            const FileStamp atSearch = list[next].retainedStamp;
            const auto same = std::find_if(linkedTo.begin(), linkedTo.end(), [&](const auto& pair) {
                return pair.first == atSearch;
            });
            if (same != linkedTo.end())
                same->second = *outcome.retainedStampNow;
            else
                linkedTo.emplace_back(atSearch, *outcome.retainedStampNow);
        }
        deleted[next] = outcome.deleted;
        if (outcome.deleted)
            counts.bytes += list[next].stamp.size;
        ++(outcome.deleted ? counts.deleted : counts.kept);
        if (!outcome.deleted)
            list.SetKeptReason(next, outcome.reason);
        // Advanced before the break below, so the entry that ended the run counts as reached:
        // stopping at index 2 of 5 leaves notReached at 2.
        ++next;
        // A deletion was told before the file went; a kept file is told now.
        const bool recorded = outcome.deleted || !report || report(outcome);
        if (stopRun || !recorded) {
            counts.failure = stopRun ? outcome.path + ": " + outcome.reason
                                     : "the outcome for " + outcome.path + " could not be recorded";
            break;
        }
    }
    counts.notReached = list.size() - next;
    list.EraseMarked(deleted);
    return counts;
}

DeletionOutcome RemoveOneListed(DuplicateList& list, std::size_t index, FileSystem& fs,
                                RemovalAction action) {
    DeletionOutcome outcome = DeleteListedDuplicate(list.at(index), fs, action);
    if (outcome.deleted)
        list.Erase(index);
    else
        list.SetKeptReason(index, outcome.reason);
    return outcome;
}

} // namespace dupsweep
