#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dupsweep {

// The positions of `texts` in case-blind order, keeping only the first of each
// run of equal texts: the order SortUnique gives, for callers that carry more
// than the text along.
std::vector<std::size_t> CaseBlindUniqueOrder(const std::vector<std::string>& texts);

} // namespace dupsweep
