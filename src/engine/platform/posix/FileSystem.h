// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Linux's file system, for the layer and for the tests that drive it
// directly; everything else takes SystemFileSystem(). It walks along a
// chain of held folders.

#include "platform/FileSystem.h"

#include <memory>

namespace dupsweep {

class PosixFileSystem final : public FileSystem {
  public:
    static PosixFileSystem& Instance();
    std::unique_ptr<FolderWalker> Walker() override;
};

} // namespace dupsweep
