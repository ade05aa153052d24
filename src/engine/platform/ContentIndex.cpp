// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ContentIndex.h"

#include <chrono>

namespace dupsweep {

// Keeps what passes learned of files in a hash map, with one mutex shared by lookups and records.
// Record fills the map at once, but the MayKnow answers turn true only after an EndPass that finds
// entries there. The hash mixes inode, device and file system in turn.
std::size_t IndexKeyHash::operator()(const IndexKey& k) const noexcept {
    std::uint64_t h = k.inode * 0x9E3779B97F4A7C15ull;
    h ^= k.device + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= k.fileSystem + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
    return std::hash<std::uint64_t>{}(h);
}

std::optional<IndexEntry> MemoryContentIndex::Find(const IndexKey& key) {
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

// Answers for the index as a whole, so a yes may still be followed by a Find that returns nothing.
bool MemoryContentIndex::MayKnow(std::uint64_t, std::uint64_t) {
    std::lock_guard lock(m_mutex);
    return m_kept;
}

bool MemoryContentIndex::MayKnowAny() {
    std::lock_guard lock(m_mutex);
    return m_kept;
}

void MemoryContentIndex::EndPass(std::int64_t) {
    std::lock_guard lock(m_mutex);
    m_kept = !m_entries.empty();
}

void MemoryContentIndex::Record(const IndexKey& key, const IndexEntry& entry) {
    std::lock_guard lock(m_mutex);
    // A second record of a key replaces the first entirely; a whole digest only the older one held
    // is lost.
    m_entries[key] = entry;
}

// One Find per key: in the memory index `found` runs with the mutex released.
void ContentIndex::FindEach(std::span<const IndexKey> keys, const FoundFn& found) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (const std::optional<IndexEntry> entry = Find(keys[i]))
            found(i, *entry);
    }
}

std::int64_t ContentIndex::ClockNs() {
    return SystemClockNs();
}

std::int64_t MemoryContentIndex::ClockNs() {
    return m_clock ? m_clock() : SystemClockNs();
}

std::size_t MemoryContentIndex::size() {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::int64_t SystemClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace dupsweep
