// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/DuplicateList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dupsweep {

// What a pass counted, for the summary.
struct SearchTotals {
    std::int32_t scannedCount = 0;
    std::uint64_t scannedSize = 0;
    std::int32_t candidateCount = 0;
    std::int32_t duplicateCount = 0;
    std::uint64_t duplicateSize = 0;
    // Equal files left off the list because their owners differ from the
    // kept file's, or are not known.
    std::int32_t ownersDifferCount = 0;
    // Candidates whose content the pass read, and those the content index
    // showed to differ from every other without a read.
    std::int32_t readCount = 0;
    std::int32_t knownCount = 0;
};

// What a pass found: the list, its totals and the summary line.
struct SearchResult {
    DuplicateList duplicates;
    SearchTotals totals;
    std::string summary;
    std::size_t unreadableCount = 0; // folders and files reported as not read

    std::vector<std::string> Paths() const { return duplicates.Paths(); }
};

} // namespace dupsweep
