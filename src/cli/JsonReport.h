// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/SearchPass.h"

#include <string>
#include <vector>

namespace dupsweep::cli {

// What find --json prints: one JSON document with the summary figures, every
// group of equal files (its size, the kept file, the listed ones in list
// order) and what the pass could not read. Every path and reason is escaped
// as on a terminal (\xff for a byte that is not UTF-8, \\ for the backslash,
// \n and the like for control characters), so each keeps its exact bytes and
// the document stays valid UTF-8.
std::string FindReportJson(const SearchResult& result, const std::vector<ReadFailure>& failures);

} // namespace dupsweep::cli
