// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PassHost.h"
#include "Scan.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/StopCheck.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace dupsweep {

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
    std::string keptReason; // why a deletion kept it, once one has
};

struct SearchResult {
    std::vector<ListedDuplicate> duplicates; // in list order
    SearchTotals totals;
    std::string summary;
    std::size_t unreadableCount = 0; // folders and files reported as not read

    std::vector<std::string> Paths() const;
};

// One whole search pass: scan, size phase, content phase.
SearchResult RunSearchPass(const SearchInputs& inputs, const PassHost& host,
                           FileSystem& fs = SystemFileSystem());
// The same for a host that shows progress only.
SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs = SystemFileSystem(), const WaitingFn& WhileWaiting = {});

std::string SummaryText(const SearchTotals& totals);
std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path);

} // namespace dupsweep
