// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the Win32 layer only: what an open folder and an open file hold.

#include "platform/FolderHandle.h"
#include "platform/ReadOnlyFile.h"
#include "platform/win32/OwnedHandle.h"

#include <cstdint>
#include <string>

namespace dupsweep {

// Windows lists and opens by path: the held handle keeps the folder from
// being renamed or replaced while its path is in use.
struct FolderHandle::Native {
    OwnedHandle handle;
    std::wstring path; // the system's form, without a trailing separator
};

struct ReadOnlyFile::Native {
    OwnedHandle handle;
    std::uint64_t device = 0; // the volume's serial number, known from the file's folder
};

} // namespace dupsweep
