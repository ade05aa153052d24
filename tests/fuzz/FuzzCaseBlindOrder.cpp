// SPDX-License-Identifier: GPL-3.0-or-later
// The case-blind order: a total order consistent with byte equality (ties
// between texts that differ only in case go by bytes), the same as the order
// of its sort keys, and the unique order of a list agrees with it.
#include "FuzzSupport.h"
#include "text/CaseBlindOrder.h"
#include "text/CaseBlindSort.h"

#include <algorithm>

using namespace dupsweep;
using namespace dupsweep::fuzz;

namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> t = Pieces(data, size, 3);
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    const auto cmp = [&](std::size_t i, std::size_t j) { return Sign(order.Compare(t[i], t[j])); };
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            Check((cmp(i, j) == 0) == (t[i] == t[j]), "equal exactly when the bytes are equal");
            Check(cmp(i, j) == -cmp(j, i), "antisymmetric");
            const int keys = Sign(order.SortKey(t[i]).compare(order.SortKey(t[j])));
            Check(keys == cmp(i, j), "the sort keys give the same order");
            for (std::size_t k = 0; k < 3; ++k)
                if (cmp(i, j) < 0 && cmp(j, k) < 0)
                    Check(cmp(i, k) < 0, "transitive");
        }
    }
    const std::vector<std::size_t> unique = CaseBlindUniqueOrder(t);
    std::vector<std::string> expected = t;
    std::sort(expected.begin(), expected.end(),
              [&](const std::string& a, const std::string& b) { return order.Compare(a, b) < 0; });
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    Check(unique.size() == expected.size(), "one of each text");
    for (std::size_t i = 0; i < unique.size(); ++i)
        Check(t[unique[i]] == expected[i], "the unique order is the order");
    return 0;
}
