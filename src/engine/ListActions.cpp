// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListActions.h"

#include "Keys.h"
#include "PairRemoval.h"
#include "platform/TextFile.h"

#include <optional>

namespace dupsweep {

namespace {

// Why a file the search found could not be found again.
std::string NotFoundReason(const SystemError& error) {
    // Only NotFound means the file is really gone. The other answers keep the system's own text,
    // since the file may still be there.
    switch (error.kind) {
    case SystemError::Kind::NotFound:
        return "gone since the search";
    case SystemError::Kind::NotAllowed:
    case SystemError::Kind::Replaced:
        return "its folder or the file is no longer the one searched (" + error.text + ")";
    default:
        return "could not be checked: " + error.text;
    }
}

// Splits the path by its recorded place and lets the walker look the name up in that folder; on an
// empty result, `error` tells why.
std::optional<FileStamp> LookupListed(FolderWalker& walker, const std::string& path,
                                      const FilePlace& place, SystemError& error) {
    return walker.LookupFile(place.FolderOf(path), place.NameIn(path), &error);
}

// Why the listed file must stay, or nothing when it may go.
std::optional<std::string> ReasonToKeep(const ListedDuplicate& listed, FolderWalker& walker) {
    SystemError error;
    // The listed file is checked before its retained copy, so when both have changed the reason
    // names the listed file.
    const auto now = LookupListed(walker, listed.path, listed.place, error);
    if (!now)
        return NotFoundReason(error);
    if (!(*now == listed.stamp))
        return "changed since the search";
    const auto retained = LookupListed(walker, listed.retainedPath, listed.retainedPlace, error);
    if (!retained) {
        return error.kind == SystemError::Kind::NotFound
                   ? "the copy it duplicates is gone: " + listed.retainedPath
                   : "the copy it duplicates cannot be checked: " + listed.retainedPath + ": " +
                         NotFoundReason(error);
    }
    // The search's finding that the two match holds only for the retained file as it was then;
    // after a change the listed file may be the last copy of its content.
    if (!(*retained == listed.retainedStamp))
        return "the copy it duplicates changed since the search: " + listed.retainedPath;
    // Two paths can lead to one file, as hard links do. There is then no second copy that would
    // remain.
    if (now->SameFile(*retained))
        return "it is the same file as the copy it duplicates: " + listed.retainedPath;
    return std::nullopt;
}

} // namespace

std::string DuplicateStatisticsText(const DuplicateList& list, FileSystem& fs) {
    const auto walker = fs.Walker();
    std::uint64_t total = 0;
    // Sizes come from a new lookup and not from the stored stamps. An entry whose lookup fails for
    // whatever reason adds no bytes but is still in the count above them.
    for (const ListedDuplicate& listed : list) {
        SystemError error;
        if (const auto found = LookupListed(*walker, listed.path, listed.place, error))
            total += found->size;
    }
    return "All Dubl-" + std::to_string(list.size()) + "\r\nAll size dubl files-" +
           GroupDigits(std::to_string(total)) + " byte";
}

DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed, FileSystem& fs,
                                      FolderWalker& walker, const DeletionReport& report,
                                      bool& stopRun) {
    DeletionOutcome outcome{listed.path, false, {}, listed.retainedPath};
    stopRun = false;
    // The cheap checks by name first: they say best why a file stays.
    if (auto reason = ReasonToKeep(listed, walker)) {
        outcome.reason = std::move(*reason);
        return outcome;
    }
    // The report gets a copy already marked as deleted, while `outcome` itself is marked only once
    // the result says the file was removed. The callback's answer tells whether the report was
    // recorded; with no report set it is true.
    const PairRemovalResult result = RemoveCopyUnderLock(listed, fs, walker, [&] {
        DeletionOutcome deleted = outcome;
        deleted.deleted = true;
        return !report || report(deleted);
    });
    outcome.deleted = result.removed;
    outcome.reason = result.reason;
    stopRun = result.stopRun;
    return outcome;
}

DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed, FileSystem& fs) {
    bool stopRun = false;
    // The temporary walker lives until the call returns. With an empty report nothing has to be
    // recorded before the removal.
    return DeleteListedDuplicate(listed, fs, *fs.Walker(), {}, stopRun);
}

DeletionCounts DeleteAllDuplicates(DuplicateList& list, const DeletionReport& report,
                                   FileSystem& fs, const StopCheck& stop) {
    // One walker for the run: neighbours share the folders their paths share.
    const auto walker = fs.Walker();
    DeletionCounts counts;
    // Deleted entries are only marked during the loop, so `next` keeps pointing at the right
    // entry; the list shrinks once, at the end.
    std::vector<bool> deleted(list.size(), false);
    std::size_t next = 0;
    while (next < list.size() && !StopAsked(stop)) {
        bool stopRun = false;
        const DeletionOutcome outcome =
            DeleteListedDuplicate(list[next], fs, *walker, report, stopRun);
        deleted[next] = outcome.deleted;
        ++(outcome.deleted ? counts.deleted : counts.kept);
        if (!outcome.deleted)
            list.SetKeptReason(next, outcome.reason);
        // Counted as reached before the checks that may end the run: of 5 entries, a run that
        // breaks off at the third has next at 3 and leaves 2 not reached.
        ++next;
        // A deletion was told before the file went; a kept file is told now.
        const bool recorded = outcome.deleted || !report || report(outcome);
        if (stopRun || !recorded) {
            // A stopRun from the removal takes precedence and passes on its reason; otherwise it
            // was the report that failed.
            counts.failure = stopRun ? outcome.path + ": " + outcome.reason
                                     : "the outcome for " + outcome.path + " could not be recorded";
            break;
        }
    }
    counts.notReached = list.size() - next;
    list.EraseMarked(deleted);
    return counts;
}

// The outcome holds its own strings, so it can still be returned after its entry has left the
// list.
DeletionOutcome DeleteOneDuplicate(DuplicateList& list, std::size_t index, FileSystem& fs) {
    DeletionOutcome outcome = DeleteListedDuplicate(list.at(index), fs);
    if (outcome.deleted)
        list.Erase(index);
    else
        list.SetKeptReason(index, outcome.reason);
    return outcome;
}

} // namespace dupsweep
