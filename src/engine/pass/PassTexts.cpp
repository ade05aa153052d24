// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/PassTexts.h"

#include "text/Keys.h"

namespace dupsweep {

// Builds the fixed wording of a pass's progress and summary lines by plain joining, from values
// the caller has already counted. Byte sizes go through GroupDigits, while counts are printed as
// bare digits.
std::string EnteringFolderText(std::string_view folderText) {
    return "dir " + std::string(folderText);
}

std::string ScannedFileText(std::int32_t number, std::string_view folderText,
                            std::string_view name) {
    // No separator is put between folder and name, so folderText must bring its own: 7, "/a/" and
    // "b" give "Scan =7  /a/b".
    return "Scan =" + std::to_string(number) + "  " + std::string(folderText) + std::string(name);
}

std::string SummaryText(const SearchTotals& t) {
    return "All scan files=" + std::to_string(t.scannedCount) +
           " All scan files size =" + GroupDigits(std::to_string(t.scannedSize)) +
           " All test=" + std::to_string(t.candidateCount) + " Dubl- " +
           std::to_string(t.duplicateCount) +
           " Size dubl= " + GroupDigits(std::to_string(t.duplicateSize));
}

std::string IndexUseText(const SearchTotals& t) {
    return IndexUseText(t.readCount, t.knownCount);
}

// The leading space lets this follow the summary directly.
std::string IndexUseText(std::uint64_t readCount, std::uint64_t knownCount) {
    return " Read= " + std::to_string(readCount) + " Known= " + std::to_string(knownCount);
}

std::string OwnersDifferText(const SearchTotals& t) {
    // Only exactly 1 takes the singular; 0 would read as plural.
    return t.ownersDifferCount == 1 ? "1 equal file not listed because its owner differs"
                                    : std::to_string(t.ownersDifferCount) +
                                          " equal files not listed because their owners differ";
}

std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path) {
    // The total shown is one below candidateCount: 10 gives "All=9".
    return "All=" + std::to_string(candidateCount - 1) + " Tek- " + std::to_string(index) +
           "Test " + path;
}

} // namespace dupsweep
