// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the Win32 layer only: a directory search, closed with FindClose when
// its owner goes, on every path out.

#include <windows.h>

namespace dupsweep {

class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : m_handle(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (m_handle != INVALID_HANDLE_VALUE)
            FindClose(m_handle);
    }

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

  private:
    HANDLE m_handle;
};

} // namespace dupsweep
