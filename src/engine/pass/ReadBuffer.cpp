// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/ReadBuffer.h"

#include <mutex>
#include <stdexcept>

namespace dupsweep {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

// Trivially destroyed, so nothing runs for it at a thread's end.
thread_local ReadSpace* t_space = nullptr;

// The spaces of threads that made none: the window's, the program's main
// thread, a test's. They go when the program ends.
struct UnownedSpaces {
    std::mutex mutex;
    std::vector<std::unique_ptr<ReadSpace>> spaces;
};

UnownedSpaces& Unowned() {
    static UnownedSpaces unowned;
    return unowned;
}

} // namespace

ReadSpace::ReadSpace() : m_before(t_space) {
    t_space = this;
}

ReadSpace::~ReadSpace() {
    if (t_space == this)
        t_space = m_before;
}

std::span<unsigned char> ReadSpace::Block(std::size_t which) {
    if (which >= kReadBufferCount)
        throw std::out_of_range("no such read buffer");
    if (!m_blocks[which])
        m_blocks[which] = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    return {m_blocks[which].get(), kBlockSize};
}

unsigned char* ReadSpace::Room(std::size_t bytes) {
    if (m_room.size() < bytes)
        m_room.resize(bytes);
    return m_room.data();
}

ReadSpace& ThisThreadsReadSpace() {
    if (!t_space) {
        UnownedSpaces& unowned = Unowned();
        const std::lock_guard lock(unowned.mutex);
        unowned.spaces.push_back(std::make_unique<ReadSpace>()); // becomes this thread's
    }
    return *t_space;
}

} // namespace dupsweep
