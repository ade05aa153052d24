// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadBuffer.h"

#include <memory>
#include <stdexcept>

namespace dupsweep {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

} // namespace

std::span<unsigned char> ReadBuffer(std::size_t which) {
    // Asking twice for one number on a thread gives the same memory, so files read side by side
    // need different numbers.
    thread_local std::unique_ptr<unsigned char[]> blocks[kReadBufferCount];
    if (which >= kReadBufferCount)
        throw std::out_of_range("no such read buffer");
    // Left unzeroed: only bytes a read has filled mean anything.
    if (!blocks[which])
        blocks[which] = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    return {blocks[which].get(), kBlockSize};
}

} // namespace dupsweep
