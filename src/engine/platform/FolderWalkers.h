// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two ways of walking to a folder; each system's file system chooses
// the one that suits it.

#include "platform/FileSystem.h"

#include <cstddef>
#include <string>
#include <vector>

namespace dupsweep {

// Holds only the folder it reached last, and reaches any other from the
// given folder one name at a time. For a system where a held folder cannot
// be renamed, and for when descriptors run short.
class OneFolderWalker final : public FolderWalker {
  public:
    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override;

  private:
    std::string m_root;  // the given folder's text of m_reached
    std::string m_below; // the names below it, each with its separator
    FolderHandle m_reached;
};

// Keeps open the chain of folders from the given folder to the one it
// reached last, so that a neighbour costs only the names that differ. Once
// descriptors run out it holds one folder at a time from then on.
class ChainWalker final : public FolderWalker {
  public:
    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override;

  private:
    const FolderHandle* ReachAlongChain(const FolderPlace& folder, SystemError& error);
    void Forget();

    bool m_holdOne = false; // descriptors ran out once: hold no chain
    OneFolderWalker m_one;
    std::string m_root;                 // the given folder's text of the chain
    std::vector<FolderHandle> m_chain;  // the given folder, then one per name
    std::string m_below;                // the names of m_chain[1...], each with its separator
    std::vector<std::size_t> m_nameEnd; // where each of them ends in m_below
};

} // namespace dupsweep
