// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows' file system, for the layer and for the tests that drive it
// directly; everything else takes SystemFileSystem(). Its walkers hold a
// short chain of folders: a held folder cannot be renamed, but neither can
// one with a held folder below it, so the chain above the deepest folder
// keeps nothing more from being renamed than the deepest folder alone does.

#include "platform/FileSystem.h"

#include <memory>

namespace dupsweep {

class Win32FileSystem final : public FileSystem {
  public:
    static Win32FileSystem& Instance();
    std::unique_ptr<FolderWalker> Walker() override;
    // Each open of a file asks the system much, more so under Wine, and a
    // file opened to be read shares only reading.
    bool OpensOnceToLookAndRead() override { return true; }
};

} // namespace dupsweep
