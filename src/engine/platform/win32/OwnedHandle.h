// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <utility>

namespace dupsweep {

// An open Win32 handle, closed when its owner goes. Kept as an integer so
// that headers shared with the POSIX build need not include <windows.h>.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(void* handle);
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle();

    void* Get() const { return reinterpret_cast<void*>(m_handle); }
    bool IsOpen() const { return m_handle != kNone; }
    // Closes it now; false when closing failed.
    bool Close();

  private:
    static constexpr std::intptr_t kNone = -1; // INVALID_HANDLE_VALUE
    std::intptr_t m_handle = kNone;
};

} // namespace dupsweep
