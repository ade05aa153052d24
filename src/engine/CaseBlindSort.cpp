#include "CaseBlindSort.h"

#include "TextList.h"

#include <algorithm>
#include <numeric>

namespace dupsweep {

std::vector<std::size_t> CaseBlindUniqueOrder(const std::vector<std::string>& texts) {
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const auto& t : texts)
        keys.push_back(order.SortKey(t));
    std::vector<std::size_t> index(texts.size());
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    const auto last = std::unique(index.begin(), index.end(),
                                  [&](std::size_t a, std::size_t b) { return keys[a] == keys[b]; });
    index.erase(last, index.end());
    return index;
}

} // namespace dupsweep
