// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace dupsweep {

constexpr std::size_t kReadBufferCount = 8;

// The memory that the file reads of one thread go through: block buffers,
// several for reading files side by side, and room for the first blocks of
// a group's files. Each is allocated when first used and reused for every
// file after, so memory stays flat whatever the file size.
//
// Threads: a ReadSpace made on a thread serves that thread's reads until it
// goes; a thread the engine starts makes one in the function it runs. A
// thread without one is given one that lasts until the program ends. No
// thread_local object with a destructor holds them: at a thread's end the
// Windows runtime may free such an object's storage before its destructor
// runs.
class ReadSpace {
  public:
    ReadSpace();
    ~ReadSpace();
    ReadSpace(const ReadSpace&) = delete;
    ReadSpace& operator=(const ReadSpace&) = delete;

    std::span<unsigned char> Block(std::size_t which);
    // At least `bytes` of room, kept from one call to the next.
    unsigned char* Room(std::size_t bytes);

  private:
    std::unique_ptr<unsigned char[]> m_blocks[kReadBufferCount];
    std::vector<unsigned char> m_room;
    ReadSpace* m_before; // the thread's space before this one, back in use after it
};

// The read space of the calling thread.
ReadSpace& ThisThreadsReadSpace();

inline std::span<unsigned char> ReadBuffer(std::size_t which) {
    return ThisThreadsReadSpace().Block(which);
}
inline std::span<unsigned char> ReadBuffer() {
    return ReadBuffer(0);
}
inline std::span<unsigned char> SecondReadBuffer() {
    return ReadBuffer(1);
}

} // namespace dupsweep
