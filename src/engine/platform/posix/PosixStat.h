// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the POSIX platform layer only: what a stat and an error number become.

#include "platform/FileStamp.h"
#include "platform/SystemError.h"

#include <string>
#include <sys/stat.h>

namespace dupsweep {

inline std::int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline FileStamp StampOfStat(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtimeNs = Nanoseconds(st.st_mtim);
    stamp.ctimeNs = Nanoseconds(st.st_ctim);
    stamp.owner = static_cast<std::uint32_t>(st.st_uid);
    return stamp;
}

inline FolderId FolderIdOfStat(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The system's text for an error number, without trailing blanks, control
// characters and full stops, ready to stand inside a sentence.
std::string SystemErrorText(int error);

// The error number as the layers above see it.
SystemError SystemErrorOf(int error);

} // namespace dupsweep
