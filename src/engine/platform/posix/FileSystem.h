// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Linux's file system and walker, for the layer and for the tests that
// drive them directly; everything else takes SystemFileSystem().

#include "platform/FileSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace dupsweep {

class PosixFileSystem final : public FileSystem {
  public:
    static PosixFileSystem& Instance();
    std::unique_ptr<FolderWalker> Walker() override;
};

// The walker of the system's own folders. When descriptors run out it
// holds only the folder it reached, and opens the way there again each time.
class PosixWalker final : public FolderWalker {
  public:
    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override;

  private:
    const FolderHandle* ReachHoldingChain(const FolderPlace& folder, SystemError& error);
    const FolderHandle* ReachHoldingOne(const FolderPlace& folder, SystemError& error);
    void Forget();

    bool m_holdOne = false;             // descriptors ran out once: hold no chain
    std::string m_root;                 // the given folder's text of the chain
    std::vector<FolderHandle> m_chain;  // the given folder, then one per name
    std::string m_below;                // the names of m_chain[1...], each with its separator
    std::vector<std::size_t> m_nameEnd; // where each of them ends in m_below
};

} // namespace dupsweep
