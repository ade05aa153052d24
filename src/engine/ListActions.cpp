#include "ListActions.h"

#include "Keys.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <optional>

namespace dupsweep {

namespace {

// Why the listed file must stay, or nothing when it may go.
std::optional<std::string> ReasonToKeep(const ListedDuplicate& listed, FileSystem& fs) {
    const auto now = fs.LookupFile(listed.path);
    if (!now)
        return "gone since the search";
    if (!(*now == listed.stamp))
        return "changed since the search";
    const auto retained = fs.LookupFile(listed.retainedPath);
    if (!retained)
        return "the copy it duplicates is gone: " + listed.retainedPath;
    if (!(*retained == listed.retainedStamp))
        return "the copy it duplicates changed since the search: " + listed.retainedPath;
    if (now->SameFile(*retained))
        return "it is the same file as the copy it duplicates: " + listed.retainedPath;
    if (fs.IsReadOnly(listed.path))
        return "read-only";
    return std::nullopt;
}

} // namespace

std::string DuplicateStatisticsText(const std::vector<ListedDuplicate>& list, FileSystem& fs) {
    std::uint64_t total = 0;
    for (const ListedDuplicate& listed : list) {
        if (const auto found = fs.LookupFile(listed.path))
            total += found->size;
    }
    return "All Dubl-" + std::to_string(list.size()) + "\r\nAll size dubl files-" +
           GroupDigits(std::to_string(total)) + " byte";
}

DeletionOutcome DeleteListedDuplicate(const ListedDuplicate& listed, FileSystem& fs) {
    DeletionOutcome outcome{listed.path, false, {}};
    if (auto reason = ReasonToKeep(listed, fs)) {
        outcome.reason = std::move(*reason);
        return outcome;
    }
    errno = 0;
    outcome.deleted = fs.RemoveFile(listed.path);
    if (!outcome.deleted) {
        const int error = errno;
        outcome.reason = error != 0 ? "could not be removed: " + SystemErrorText(error)
                                    : std::string("could not be removed");
    }
    return outcome;
}

void DeleteAllDuplicates(std::vector<ListedDuplicate>& list, const DeletionReport& report,
                         FileSystem& fs) {
    for (const ListedDuplicate& listed : list) {
        const DeletionOutcome outcome = DeleteListedDuplicate(listed, fs);
        if (report)
            report(outcome);
    }
    list.clear();
}

DeletionOutcome DeleteOneDuplicate(std::vector<ListedDuplicate>& list, std::size_t index,
                                   FileSystem& fs) {
    DeletionOutcome outcome = DeleteListedDuplicate(list.at(index), fs);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return outcome;
}

} // namespace dupsweep
