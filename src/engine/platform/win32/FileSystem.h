// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows' file system, for the layer and for the tests that drive it
// directly; everything else takes SystemFileSystem(). It holds one folder
// at a time, since a held folder cannot be renamed.

#include "platform/FileSystem.h"

#include <memory>

namespace dupsweep {

class Win32FileSystem final : public FileSystem {
  public:
    static Win32FileSystem& Instance();
    std::unique_ptr<FolderWalker> Walker() override;
};

} // namespace dupsweep
