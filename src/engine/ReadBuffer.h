// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>

namespace dupsweep {

// The block buffers that every file read of the engine goes through: each is
// allocated when first used and reused for every file after, so memory stays
// flat whatever the file size. Several, for reading files side by side.
//
// Threads: each thread has buffers of its own.
constexpr std::size_t kReadBufferCount = 8;
std::span<unsigned char> ReadBuffer(std::size_t which);

inline std::span<unsigned char> ReadBuffer() {
    return ReadBuffer(0);
}
inline std::span<unsigned char> SecondReadBuffer() {
    return ReadBuffer(1);
}

} // namespace dupsweep
