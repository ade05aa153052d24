// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DuplicateList.h"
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
    // Equal files left off the list because their owners differ from the
    // kept file's, or are not known.
    std::int32_t ownersDifferCount = 0;
};

struct SearchResult {
    DuplicateList duplicates;
    SearchTotals totals;
    std::string summary;
    std::size_t unreadableCount = 0; // folders and files reported as not read

    std::vector<std::string> Paths() const { return duplicates.Paths(); }
};

// One whole search pass: scan, size phase, content phase.
SearchResult RunSearchPass(const SearchInputs& inputs, const PassHost& host,
                           FileSystem& fs = SystemFileSystem());
// The same for a host that shows progress only.
SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs = SystemFileSystem(), const WaitingFn& WhileWaiting = {});

std::string SummaryText(const SearchTotals& totals);
// The line after the summary when the owner rule left equal files off the list.
std::string OwnersDifferText(const SearchTotals& totals);
std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path);

} // namespace dupsweep
