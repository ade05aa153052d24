// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/SearchResult.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dupsweep {

// The texts a pass shows and prints, in one place: scripts and users read
// them, so each keeps its exact form.

// A folder the scan goes into: "dir " and its folder text.
std::string EnteringFolderText(std::string_view folderText);
// A file the scan recorded: "Scan =", its number from 1, and its path.
std::string ScannedFileText(std::int32_t number, std::string_view folderText,
                            std::string_view name);
// A candidate the content phase takes up.
std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path);
// The summary of a pass.
std::string SummaryText(const SearchTotals& totals);
// What the content index spared, for the end of the summary when it spared
// any reads: " Read= R Known= K", the candidates read and those it showed
// different unread.
std::string IndexUseText(const SearchTotals& totals);
std::string IndexUseText(std::uint64_t readCount, std::uint64_t knownCount);
// The line after the summary when the owner rule left equal files off the list.
std::string OwnersDifferText(const SearchTotals& totals);

} // namespace dupsweep
