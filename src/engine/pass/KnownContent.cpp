// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/KnownContent.h"

#include <vector>

namespace dupsweep {

KnownContent::KnownContent(ContentIndex& index, std::int64_t readAtNs)
    : m_index(index), m_readAtNs(readAtNs), m_mayKnowAny(index.MayKnowAny()) {}

std::optional<KnownFile> KnownContent::Recall(std::uint64_t fileSystem, const FileStamp& now,
                                              std::uint32_t firstLength) const {
    return Trusted(m_index.Find({fileSystem, now.device, now.inode}), now, firstLength);
}

void KnownContent::RecallEach(
    std::span<const Ask> asks,
    const std::function<void(std::size_t, const KnownFile&)>& known) const {
    std::vector<IndexKey> keys;
    keys.reserve(asks.size());
    for (const Ask& ask : asks)
        keys.push_back({ask.fileSystem, ask.now.device, ask.now.inode});
    m_index.FindEach(keys, [&](std::size_t i, const IndexEntry& entry) {
        if (const std::optional<KnownFile> file = Trusted(entry, asks[i].now, asks[i].firstLength))
            known(i, *file);
    });
}

// The entry's word on the file as it is `now`: only where every field of
// its stamp is the entry's and the entry was read well after its last change.
std::optional<KnownFile> KnownContent::Trusted(const std::optional<IndexEntry>& entry,
                                               const FileStamp& now, std::uint32_t firstLength) {
    if (!entry || entry->size != now.size || entry->mtimeNs != now.mtimeNs ||
        entry->ctimeNs != now.ctimeNs || entry->firstLength != firstLength ||
        entry->readAtNs - entry->ctimeNs < kTrustMarginNs)
        return std::nullopt;
    return KnownFile{now, entry->first, entry->whole, entry->crc};
}

void KnownContent::Learn(std::uint64_t fileSystem, const FileStamp& opened,
                         std::uint32_t firstLength, const ContentDigest& first,
                         const ContentDigest* whole, const std::uint32_t* crc) {
    if (m_readAtNs - opened.ctimeNs < kTrustMarginNs)
        return; // would not be trusted: the next pass reads it again
    IndexEntry entry{opened.size, opened.mtimeNs, opened.ctimeNs, m_readAtNs,
                     firstLength, first,          std::nullopt};
    if (whole)
        entry.whole = *whole;
    if (crc)
        entry.crc = *crc;
    m_index.Record({fileSystem, opened.device, opened.inode}, entry);
}

} // namespace dupsweep
