// SPDX-License-Identifier: GPL-3.0-or-later
#include "SortedTextList.h"

#include "text/CaseBlindOrder.h"
#include "text/CaseBlindSort.h"

#include <algorithm>

namespace dupsweep::test {

// Finds the place by binary search over the sort keys, so m_keys must stay sorted. An equal key
// means a repeat, and nothing changes.
bool SortedTextList::Add(std::string text) {
    std::string key = CaseBlindOrder::Instance().SortKey(text);
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    if (at != m_keys.end() && *at == key)
        return false;
    // The index is taken before the insertion, which invalidates the iterator. Using it for both
    // lists keeps each item beside its key.
    const auto pos = at - m_keys.begin();
    m_keys.insert(at, std::move(key));
    m_items.insert(m_items.begin() + pos, std::move(text));
    return true;
}

bool SortedTextList::Contains(std::string_view text) const {
    return std::binary_search(m_keys.begin(), m_keys.end(),
                              CaseBlindOrder::Instance().SortKey(text));
}

void SortUnique(std::vector<std::string>& texts) {
    std::vector<std::string> result;
    const std::vector<std::size_t> order = CaseBlindUniqueOrder(texts);
    result.reserve(order.size());
    // The strings are moved out, so each index may occur only once in the order.
    for (std::size_t i : order)
        result.push_back(std::move(texts[i]));
    texts = std::move(result);
}

} // namespace dupsweep::test
