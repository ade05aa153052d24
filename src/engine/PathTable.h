#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dupsweep {

// Many paths held compactly: each folder text once, each name packed in one
// block. A pass over a million files keeps its candidates here.
class PathTable {
  public:
    // Adds a path, split after its last "/"; returns its number, from 0.
    std::uint32_t Add(std::string_view path);
    std::string Path(std::uint32_t number) const;
    std::size_t Count() const { return m_folderOf.size(); }
    // A path's folder, as a number and as the text up to and including its
    // last "/" (empty for a bare name), and the name after it.
    std::uint32_t FolderOf(std::uint32_t number) const { return m_folderOf[number]; }
    const std::string& Folder(std::uint32_t folderNumber) const { return m_folders[folderNumber]; }
    std::size_t FolderCount() const { return m_folders.size(); }
    std::string_view Name(std::uint32_t number) const;
    // Releases what the adding phase held only to find folders again.
    void Seal();

  private:
    std::string m_names;
    std::vector<std::uint32_t> m_nameEnd; // end of each name in m_names
    std::vector<std::uint32_t> m_folderOf;
    std::vector<std::string> m_folders;
    std::unordered_map<std::string, std::uint32_t> m_folderNumber;
};

} // namespace dupsweep
