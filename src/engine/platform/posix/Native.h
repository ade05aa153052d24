// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the POSIX layer only: what an open folder and an open file hold.

#include "platform/FolderHandle.h"
#include "platform/ReadOnlyFile.h"
#include "platform/posix/OwnedFd.h"

namespace dupsweep {

struct FolderHandle::Native {
    OwnedFd fd;
    bool listable = true; // opened for reading, not only for passing through
};

struct ReadOnlyFile::Native {
    OwnedFd fd;
};

} // namespace dupsweep
