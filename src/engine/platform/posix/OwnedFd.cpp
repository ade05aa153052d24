// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/OwnedFd.h"

#include <fcntl.h>
#include <unistd.h>

namespace dupsweep {

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far, which would otherwise leak.
        Close();
        m_fd = other.Release();
    }
    return *this;
}

OwnedFd::~OwnedFd() {
    Close();
}

bool OwnedFd::Close() {
    if (m_fd < 0)
        return true;
    // Released before closing, so m_fd is -1 even when close fails and the destructor cannot close
    // a number since reused.
    return close(Release()) == 0;
}

OwnedFd OpenFd(int folder, const char* path, int flags, mode_t mode) {
    return OwnedFd(openat(folder, path, flags | O_CLOEXEC, mode));
}

bool OpenPipe(int (&ends)[2], int flags) {
    return pipe2(ends, flags | O_CLOEXEC) == 0;
}

} // namespace dupsweep
