// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ReadOnlyFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace dupsweep {

// Open candidates kept from one step of the content phase for the next one
// that needs them, where a pass opens each file once (OpensOnceToLookAndRead):
// a file looked at its turn waits for its read, a file read ahead of its
// turn for its look. At most `most` wait at once; past that, and once
// told that descriptors ran short, a file handed over is closed, and the
// step that wanted it opens the file anew.
//
// Threads: any thread may call any of it.
class HeldFiles {
  public:
    enum class Use : std::uint8_t { Read, Turn };

    explicit HeldFiles(std::size_t most) : m_most(most) {}

    // Holds `file` of candidate `at` for `use`, unless one is held for it
    // already or there is no room.
    void Keep(std::uint32_t at, Use use, std::unique_ptr<ReadOnlyFile> file);
    // The file held of candidate `at` for `use`, if any; no longer held.
    std::unique_ptr<ReadOnlyFile> Take(std::uint32_t at, Use use);
    // Closes what is held of candidate `at`: it is decided.
    void Drop(std::uint32_t at);
    // Closes all held and holds nothing more.
    void Release();

  private:
    struct Held {
        Use use;
        std::unique_ptr<ReadOnlyFile> file;
    };
    std::mutex m_mutex;
    std::size_t m_most;
    std::unordered_map<std::uint32_t, Held> m_files;
};

} // namespace dupsweep
