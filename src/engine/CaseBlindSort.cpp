#include "CaseBlindSort.h"

#include "TextList.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace dupsweep {

// The same order as comparing whole sort keys, in less memory. A sort key is
// the collation key, which ends in its only 0 byte, followed by the case-folded
// text; so the folded part decides only between texts whose collation keys are
// equal. Only the collation keys are kept, packed in one block; whole keys are
// made again for the few runs of equal collation keys.
std::vector<std::size_t> CaseBlindUniqueOrder(const std::vector<std::string>& texts) {
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    std::string packed;
    std::vector<std::size_t> start;
    start.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        start.push_back(packed.size());
        const std::string key = order.SortKey(text);
        packed.append(key, 0, key.find('\0') + 1);
    }
    start.push_back(packed.size());
    packed.shrink_to_fit();
    const auto collationKey = [&](std::size_t i) {
        return std::string_view(packed).substr(start[i], start[i + 1] - start[i]);
    };

    std::vector<std::uint32_t> index(texts.size());
    std::iota(index.begin(), index.end(), 0u);
    std::stable_sort(index.begin(), index.end(), [&](std::uint32_t a, std::uint32_t b) {
        return collationKey(a) < collationKey(b);
    });

    std::vector<std::size_t> kept;
    kept.reserve(index.size());
    for (std::size_t from = 0; from < index.size();) {
        std::size_t to = from + 1;
        while (to < index.size() && collationKey(index[to]) == collationKey(index[from]))
            ++to;
        if (to - from == 1) {
            kept.push_back(index[from]);
        } else {
            std::vector<std::pair<std::string, std::size_t>> run;
            for (std::size_t k = from; k < to; ++k)
                run.emplace_back(order.SortKey(texts[index[k]]), index[k]);
            std::stable_sort(run.begin(), run.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t k = 0; k < run.size(); ++k)
                if (k == 0 || run[k].first != run[k - 1].first)
                    kept.push_back(run[k].second);
        }
        from = to;
    }
    return kept;
}

} // namespace dupsweep
