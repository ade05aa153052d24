// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace dupsweep {

// What we know of one file at one moment: which file it is (device and inode),
// the things that change when its content is rewritten, and whose it is. The
// change time is there because a rewrite can put the modification time back;
// the change time it cannot.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint32_t owner = 0; // the owning user's number; 0 where the system tells none

    bool SameFile(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp&) const = default;
};

// Which folder a folder is. All zero when not known (a stand-in file system
// may not tell); then nothing is checked against it.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool Known() const { return device != 0 || inode != 0; }
    bool operator==(const FolderId&) const = default;
};

} // namespace dupsweep
