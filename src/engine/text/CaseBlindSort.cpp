// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CaseBlindSort.h"

#include "text/CaseBlindOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <string_view>
#include <thread>
#include <tuple>

namespace dupsweep {

namespace {

// Byte strings packed back to back in blocks of 64 KiB: no block is ever moved
// or doubled while the store grows, so it takes little more than its content,
// and blocks this small reuse the memory the scan has just given back.
class PackedBytes {
  public:
    struct Slot {
        std::uint32_t block, offset, length;
    };
    Slot Add(std::string_view bytes) {
        if (m_blocks.empty() || m_used + bytes.size() > kBlockSize) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(
                std::max<std::size_t>(kBlockSize, bytes.size())));
            m_used = 0;
        }
        std::memcpy(m_blocks.back().get() + m_used, bytes.data(), bytes.size());
        const Slot slot{static_cast<std::uint32_t>(m_blocks.size() - 1),
                        static_cast<std::uint32_t>(m_used),
                        static_cast<std::uint32_t>(bytes.size())};
        m_used += bytes.size();
        return slot;
    }
    std::string_view operator[](const Slot& slot) const {
        return {m_blocks[slot.block].get() + slot.offset, slot.length};
    }

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = 0;
};

// A key held as the beginning of an anchor key and its own remaining bytes.
struct SplitKey {
    std::string_view head, tail;
};

// The order of two split keys: the order of the whole byte strings.
int CompareSplit(SplitKey a, SplitKey b) {
    std::string_view aPiece = a.head, bPiece = b.head;
    bool aInTail = false, bInTail = false;
    for (;;) {
        if (aPiece.empty() && !aInTail) {
            aPiece = a.tail;
            aInTail = true;
            continue;
        }
        if (bPiece.empty() && !bInTail) {
            bPiece = b.tail;
            bInTail = true;
            continue;
        }
        if (aPiece.empty() || bPiece.empty())
            return aPiece.empty() ? (bPiece.empty() ? 0 : -1) : 1;
        const std::size_t n = std::min(aPiece.size(), bPiece.size());
        if (const int c = std::memcmp(aPiece.data(), bPiece.data(), n); c != 0)
            return c;
        aPiece.remove_prefix(n);
        bPiece.remove_prefix(n);
    }
}

// Collation keys stored by difference. The keys of one group (the files of
// one folder) begin alike, with the key of their folder's path; the first key
// of a group is kept whole as its anchor, and every later one as the length
// it shares with the anchor and the bytes after that. A million paths take a
// fifth of the memory their whole keys would.
class AnchoredKeys {
  public:
    void Add(std::string_view key, std::uint32_t group) {
        if (m_anchors.empty() || group != m_group) {
            m_anchors.push_back(m_bytes.Add(key));
            m_group = group;
        }
        const std::string_view anchor = m_bytes[m_anchors.back()];
        const std::size_t shared = static_cast<std::size_t>(
            std::mismatch(anchor.begin(), anchor.end(), key.begin(), key.end()).first -
            anchor.begin());
        m_keys.push_back({static_cast<std::uint32_t>(m_anchors.size() - 1),
                          static_cast<std::uint32_t>(shared), m_bytes.Add(key.substr(shared))});
    }
    SplitKey operator[](std::size_t i) const {
        const Key& key = m_keys[i];
        return {m_bytes[m_anchors[key.anchor]].substr(0, key.shared), m_bytes[key.tail]};
    }
    void Reserve(std::size_t count) { m_keys.reserve(count); }

  private:
    struct Key {
        std::uint32_t anchor;
        std::uint32_t shared;
        PackedBytes::Slot tail;
    };
    PackedBytes m_bytes;
    std::vector<PackedBytes::Slot> m_anchors;
    std::vector<Key> m_keys;
    std::uint32_t m_group = 0;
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
    CollationKeys(std::size_t count, const TextAtFn& textAt, const TextGroupFn& groupAt,
                  const StopCheck& stop)
        : m_half(count >= kSplitFrom ? count / 2 : count) {
        const auto group = [&](std::size_t i) { return groupAt ? groupAt(i) : 0u; };
        m_first.Reserve(m_half);
        m_second.Reserve(count - m_half);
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
                            m_second.Add(own.CollationKey(textAt(i)), group(i));
                        }
                    } catch (...) {
                        helperFailure = std::current_exception();
                    }
                });
            }
            for (std::size_t i = 0; i < m_half; ++i) {
                if (TimeToAsk(i) && StopAsked(stop))
                    break;
                m_first.Add(order.CollationKey(textAt(i)), group(i));
            }
        }
        if (helperFailure)
            std::rethrow_exception(helperFailure);
    }
    SplitKey operator[](std::size_t i) const {
        return i < m_half ? m_first[i] : m_second[i - m_half];
    }
    int Compare(std::size_t a, std::size_t b) const { return CompareSplit((*this)[a], (*this)[b]); }

  private:
    static constexpr std::size_t kSplitFrom = 4096;
    std::size_t m_half;
    AnchoredKeys m_first, m_second;
};

} // namespace

// The same order as comparing whole sort keys, in less memory. A sort key is
// the collation key, which ends in its only 0 byte, followed by the text's own
// bytes; so the bytes decide only between texts whose collation keys are
// equal. Only the collation keys are kept, packed; whole keys are made again
// for the few runs of equal collation keys.
std::vector<std::size_t> CaseBlindUniqueOrder(std::size_t count, const TextAtFn& textAt,
                                              const StopCheck& stop, const TextGroupFn& groupAt,
                                              const TextAtFn& orderTextAt) {
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    const TextAtFn& keyTextAt = orderTextAt ? orderTextAt : textAt;
    const CollationKeys collationKey(count, keyTextAt, groupAt, stop);
    if (StopAsked(stop))
        return {};

    std::vector<std::uint32_t> index(count);
    std::iota(index.begin(), index.end(), 0u);
    std::stable_sort(index.begin(), index.end(), [&](std::uint32_t a, std::uint32_t b) {
        return collationKey.Compare(a, b) < 0;
    });

    std::vector<std::size_t> kept;
    kept.reserve(index.size());
    for (std::size_t from = 0; from < index.size();) {
        std::size_t to = from + 1;
        while (to < index.size() && collationKey.Compare(index[to], index[from]) == 0)
            ++to;
        if (to - from == 1) {
            kept.push_back(index[from]);
        } else {
            // The order text's sort key, then the text's own bytes; without
            // order texts the key holds the text already.
            struct Tied {
                std::string key, text;
                std::size_t index;
            };
            const auto tie = [](const Tied& t) { return std::tie(t.key, t.text); };
            std::vector<Tied> run;
            for (std::size_t k = from; k < to; ++k)
                run.push_back({order.SortKey(keyTextAt(index[k])),
                               orderTextAt ? textAt(index[k]) : std::string(), index[k]});
            std::stable_sort(run.begin(), run.end(),
                             [&](const Tied& x, const Tied& y) { return tie(x) < tie(y); });
            for (std::size_t k = 0; k < run.size(); ++k)
                if (k == 0 || tie(run[k]) != tie(run[k - 1]))
                    kept.push_back(run[k].index);
        }
        from = to;
    }
    return kept;
}

std::vector<std::size_t> CaseBlindUniqueOrder(const std::vector<std::string>& texts) {
    return CaseBlindUniqueOrder(texts.size(), [&](std::size_t i) { return texts[i]; });
}

} // namespace dupsweep
