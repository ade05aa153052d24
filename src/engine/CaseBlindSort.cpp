// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaseBlindSort.h"

#include "CaseBlindOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <string_view>
#include <thread>

namespace dupsweep {

namespace {

// Byte strings packed back to back in blocks of 64 KiB: no block is ever moved
// or doubled while the store grows, so it takes little more than its content,
// and blocks this small reuse the memory the scan has just given back.
class PackedKeys {
  public:
    void Add(std::string_view key) {
        if (m_blocks.empty() || m_used + key.size() > kBlockSize) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(
                std::max<std::size_t>(kBlockSize, key.size())));
            m_used = 0;
        }
        std::memcpy(m_blocks.back().get() + m_used, key.data(), key.size());
        m_keys.push_back({static_cast<std::uint32_t>(m_blocks.size() - 1),
                          static_cast<std::uint32_t>(m_used),
                          static_cast<std::uint32_t>(key.size())});
        m_used += key.size();
    }
    std::string_view operator[](std::size_t i) const {
        const Slot& slot = m_keys[i];
        return {m_blocks[slot.block].get() + slot.offset, slot.length};
    }

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    struct Slot {
        std::uint32_t block, offset, length;
    };
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<Slot> m_keys;
    std::size_t m_used = 0;
};

// Whether to look at the stop check before the `i`th key: a million keys take
// seconds.
bool TimeToAsk(std::size_t i) {
    return i % 4096 == 0;
}

// The collation keys of texts 0 to count - 1. A long list is split in two
// halves, the second made on a helper thread with its own copy of the order.
// A stop leaves them unfinished.
class CollationKeys {
  public:
    CollationKeys(std::size_t count, const std::function<std::string(std::size_t)>& textAt,
                  const StopCheck& stop)
        : m_half(count >= kSplitFrom ? count / 2 : count) {
        const CaseBlindOrder& order = CaseBlindOrder::Instance();
        std::exception_ptr helperFailure;
        {
            std::jthread helper;
            if (m_half < count) {
                helper = std::jthread([&] {
                    try {
                        const CaseBlindOrder own(order);
                        for (std::size_t i = m_half; i < count; ++i) {
                            if (TimeToAsk(i) && StopAsked(stop))
                                return;
                            m_second.Add(own.CollationKey(textAt(i)));
                        }
                    } catch (...) {
                        helperFailure = std::current_exception();
                    }
                });
            }
            for (std::size_t i = 0; i < m_half; ++i) {
                if (TimeToAsk(i) && StopAsked(stop))
                    break;
                m_first.Add(order.CollationKey(textAt(i)));
            }
        }
        if (helperFailure)
            std::rethrow_exception(helperFailure);
    }
    std::string_view operator[](std::size_t i) const {
        return i < m_half ? m_first[i] : m_second[i - m_half];
    }

  private:
    static constexpr std::size_t kSplitFrom = 4096;
    std::size_t m_half;
    PackedKeys m_first, m_second;
};

} // namespace

// The same order as comparing whole sort keys, in less memory. A sort key is
// the collation key, which ends in its only 0 byte, followed by the text's own
// bytes; so the bytes decide only between texts whose collation keys are
// equal. Only the collation keys are kept, packed; whole keys are made again
// for the few runs of equal collation keys.
std::vector<std::size_t> CaseBlindUniqueOrder(std::size_t count,
                                              const std::function<std::string(std::size_t)>& textAt,
                                              const StopCheck& stop) {
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    const CollationKeys collationKey(count, textAt, stop);
    if (StopAsked(stop))
        return {};

    std::vector<std::uint32_t> index(count);
    std::iota(index.begin(), index.end(), 0u);
    std::stable_sort(index.begin(), index.end(), [&](std::uint32_t a, std::uint32_t b) {
        return collationKey[a] < collationKey[b];
    });

    std::vector<std::size_t> kept;
    kept.reserve(index.size());
    for (std::size_t from = 0; from < index.size();) {
        std::size_t to = from + 1;
        while (to < index.size() && collationKey[index[to]] == collationKey[index[from]])
            ++to;
        if (to - from == 1) {
            kept.push_back(index[from]);
        } else {
            std::vector<std::pair<std::string, std::size_t>> run;
            for (std::size_t k = from; k < to; ++k)
                run.emplace_back(order.SortKey(textAt(index[k])), index[k]);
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

std::vector<std::size_t> CaseBlindUniqueOrder(const std::vector<std::string>& texts) {
    return CaseBlindUniqueOrder(texts.size(), [&](std::size_t i) { return texts[i]; });
}

} // namespace dupsweep
