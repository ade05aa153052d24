// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/OwnedHandle.h"

#include <windows.h>

namespace dupsweep {

// Keeps a Win32 handle under one owner; null is stored as kNone, so both failure values, null and
// INVALID_HANDLE_VALUE, count as not open.
OwnedHandle::OwnedHandle(void* handle)
    : m_handle(handle == nullptr ? kNone : reinterpret_cast<std::intptr_t>(handle)) {}

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, kNone);
    }
    return *this;
}

OwnedHandle::~OwnedHandle() {
    Close();
}

bool OwnedHandle::Close() {
    if (!IsOpen())
        return true;
    const bool closed = CloseHandle(Get()) != 0;
    // Reset even when CloseHandle fails, so the destructor does not try again.
    m_handle = kNone;
    return closed;
}

} // namespace dupsweep
