// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two ways of walking to a folder; each system's file system chooses
// the one that suits it.

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dupsweep {

// The given folder a walker opens by its text, and the folder it found
// there first: opened by the same text again, it must still be that one, so
// a given folder swapped for another while a walk goes on leads nowhere.
class GivenFolder {
  public:
    FolderHandle Open(std::string_view text, SystemError& error);

  private:
    std::string m_text;
    FolderId m_id;
};

// Holds only the folder it reached last, and reaches any other from the
// given folder one name at a time. Its cost grows with depth: the walks
// take ChainWalker.
class OneFolderWalker final : public FolderWalker {
  public:
    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override;

  private:
    GivenFolder m_given;
    std::string m_root;  // the given folder's text of m_reached
    std::string m_below; // the names below it, each with its separator
    FolderHandle m_reached;
};

// Keeps open the chain of folders from the given folder to the one it
// reached last, so that a neighbour costs only the names that differ. It
// holds a bounded number of them: the given folder and the deepest ones.
// Past the bound, or once descriptors run short, it closes the shallowest
// held folder below the given one, and a folder of the chain that is no
// longer held is opened again from its nearest held ancestor. A walk down
// a tree of any depth thus costs the same for each folder.
class ChainWalker final : public FolderWalker {
  public:
    // At most `mostHeld` folders open at once (at least two are); 0 for as
    // many as descriptors allow. Once they run short it holds half of what
    // it held then, leaving the rest to others.
    explicit ChainWalker(std::size_t mostHeld = 0) : m_mostHeld(mostHeld) {}

    const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override;

  private:
    const FolderHandle* ReachAlongChain(const FolderPlace& folder, SystemError& error);
    const FolderHandle* ReachByRecords(const FolderPlace& folder, SystemError& error);
    bool OpenGivenAsChain(std::string_view root, SystemError& error);
    bool ReopenClosed(std::size_t kept, SystemError& error);
    std::string_view NameOfLevel(std::size_t level) const;
    bool OpenAt(std::size_t level, std::string_view name, SystemError& error);
    bool CloseShallowest(std::size_t below);
    void Truncate(std::size_t levels);
    void Forget();

    std::size_t m_mostHeld;
    GivenFolder m_given;
    std::string m_root;                 // the given folder's text of the chain
    std::vector<FolderHandle> m_chain;  // the given folder, then one per name; some closed
    std::size_t m_held = 0;             // of m_chain, those open
    std::size_t m_firstHeld = 1;        // below the given folder, none above it is open
    std::string m_below;                // the names of m_chain[1...], each with its separator
    std::vector<std::size_t> m_nameEnd; // where each of them ends in m_below
    // A chain of recorded folders: their records, and the number of each
    // level's (m_below is not kept then).
    const std::vector<FolderRecord>* m_records = nullptr;
    std::vector<std::uint32_t> m_numbers;
    std::vector<std::uint32_t> m_missing; // of the place being reached, deepest first
};

} // namespace dupsweep
