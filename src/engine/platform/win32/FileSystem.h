// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows' file system and walker, for the layer and for the tests that
// drive them directly; everything else takes SystemFileSystem().

#include "platform/FileSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace dupsweep {

class Win32FileSystem final : public FileSystem {
  public:
    static Win32FileSystem& Instance();
    std::unique_ptr<FolderWalker> Walker() override;
};

// Reaches each folder from its given folder one name at a time, holding the
// folder it is in until the next one is open; the last folder reached is
// kept for the next call at the same place.
class Win32Walker final : public FolderWalker {
  public:
    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override;

  private:
    std::string m_root;
    std::string m_below;
    FolderHandle m_reached;
};

} // namespace dupsweep
