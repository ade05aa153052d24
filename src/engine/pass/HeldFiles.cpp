// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/HeldFiles.h"

#include <utility>

namespace dupsweep {

// Files are closed outside the lock: a close may take a while.
void HeldFiles::Keep(std::uint32_t at, Use use, std::unique_ptr<ReadOnlyFile> file) {
    const std::lock_guard lock(m_mutex);
    // try_emplace leaves `file` unmoved when `at` is already present, so a refused file stays with
    // the parameter, which is destroyed after the lock.
    if (m_files.size() < m_most)
        m_files.try_emplace(at, Held{use, std::move(file)});
}

std::unique_ptr<ReadOnlyFile> HeldFiles::Take(std::uint32_t at, Use use) {
    const std::lock_guard lock(m_mutex);
    const auto held = m_files.find(at);
    // A file held for the other use stays in the map.
    if (held == m_files.end() || held->second.use != use)
        return nullptr;
    std::unique_ptr<ReadOnlyFile> file = std::move(held->second.file);
    m_files.erase(held);
    return file;
}

void HeldFiles::Drop(std::uint32_t at) {
    // Declared before the lock, so destroyed after it: the close runs unlocked.
    std::unique_ptr<ReadOnlyFile> file;
    const std::lock_guard lock(m_mutex);
    const auto held = m_files.find(at);
    if (held == m_files.end())
        return;
    file = std::move(held->second.file);
    m_files.erase(held);
}

void HeldFiles::Release() {
    std::unordered_map<std::uint32_t, Held> files;
    const std::lock_guard lock(m_mutex);
    // With room for 0, every later Keep finds the map full.
    m_most = 0;
    files.swap(m_files);
}

} // namespace dupsweep
