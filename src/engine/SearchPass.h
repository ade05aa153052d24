#pragma once

#include "Scan.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dupsweep {

// What a pass searches, taken once when it starts.
struct SearchInputs {
    std::vector<std::string> folders; // used unchanged; "/" is appended to each
    std::vector<std::string> masks;   // one file mask per entry
    bool subfolders = false;
};

struct SearchTotals {
    std::int32_t scannedCount = 0;
    std::uint64_t scannedSize = 0;
    std::int32_t candidateCount = 0;
    std::int32_t duplicateCount = 0;
    std::uint64_t duplicateSize = 0;
};

// A listed file, with what a later deletion must find unchanged before it may
// remove it: the file itself and the retained file it duplicates.
struct ListedDuplicate {
    std::string path;
    FileStamp stamp;
    FilePlace place; // where the search found it, to reach it again the same way
    std::string retainedPath;
    FileStamp retainedStamp;
    FilePlace retainedPlace;
};

struct SearchResult {
    std::vector<ListedDuplicate> duplicates; // in list order
    SearchTotals totals;
    std::string summary;

    std::vector<std::string> Paths() const;
};

// Called over and over, a few times a second, while a pass waits for its
// helper threads to read files, so that the host can stay responsive. It may
// throw to end the pass.
using WaitingFn = std::function<void()>;

// One whole search pass: scan, size phase, content phase. Every progress text
// goes to `ShowProgress`; an exception it throws ends the pass.
SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs = PosixFileSystem::Instance(),
                           const WaitingFn& WhileWaiting = {});

std::string SummaryText(const SearchTotals& totals);
std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path);

} // namespace dupsweep
