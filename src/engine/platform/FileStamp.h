#pragma once

#include <cstdint>

namespace dupsweep {

// What we know of one file at one moment: which file it is (device and inode)
// and the two things that change when its content is rewritten.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;

    bool SameFile(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp&) const = default;
};

} // namespace dupsweep
