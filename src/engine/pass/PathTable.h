// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// Many paths held compactly: each folder once, as the scan recorded it (by
// its parent and its name), and each name packed in one block. A pass over
// a million files keeps its candidates here. Paths are made when asked for.
class PathTable {
  public:
    // Takes the folders the paths lie in; a path's folder is a number into them.
    void SetFolders(std::vector<FolderRecord> folders) { m_folders = std::move(folders); }
    // Adds one folder; returns its number.
    std::uint32_t AddFolder(FolderRecord folder);
    // Adds the file `name` of folder `folder`; returns its number, from 0.
    std::uint32_t Add(std::uint32_t folder, std::string_view name);
    std::string Path(std::uint32_t number) const;
    std::size_t Count() const { return m_folderOf.size(); }
    // A path's folder, as a number and as its record, and the name in it.
    std::uint32_t FolderOf(std::uint32_t number) const { return m_folderOf[number]; }
    const FolderRecord& Folder(std::uint32_t folderNumber) const { return m_folders[folderNumber]; }
    const std::vector<FolderRecord>& Folders() const { return m_folders; }
    // The text of folder `folderNumber`, made from its chain.
    std::string FolderText(std::uint32_t folderNumber) const;
    std::string_view Name(std::uint32_t number) const;
    // Where the path of `number` lies, for finding it again later.
    FilePlace Place(std::uint32_t number) const;
    // Gives back what the adding phase held in reserve.
    void Seal();

  private:
    std::string m_names;
    std::vector<std::uint32_t> m_nameEnd; // end of each name in m_names
    std::vector<std::uint32_t> m_folderOf;
    std::vector<FolderRecord> m_folders;
};

} // namespace dupsweep
