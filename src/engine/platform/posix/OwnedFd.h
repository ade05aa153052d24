// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>
#include <utility>

namespace dupsweep {

// An open descriptor, closed when its owner goes. Every descriptor the program
// opens itself comes from OpenFd or OpenPipe, close-on-exec, so that a program
// the window starts (to open a listed file) inherits none of them; opendir's
// are close-on-exec already.
class OwnedFd {
  public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : m_fd(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : m_fd(other.Release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd();

    // The descriptor, or -1 when none is open.
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor over; none is owned after.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes it now; false when closing failed, which is where a write that
    // never reached the disk may show.
    bool Close();

  private:
    int m_fd = -1;
};

// openat() with close-on-exec added to `flags`; `folder` is AT_FDCWD for a
// path as it stands. Not open, with errno set, when it fails.
OwnedFd OpenFd(int folder, const char* path, int flags, mode_t mode = 0);

// pipe2() with close-on-exec added to `flags`, for a pipe kept open for the
// program's whole life. False, with errno set, when it fails.
bool OpenPipe(int (&ends)[2], int flags);

} // namespace dupsweep
