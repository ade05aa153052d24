#pragma once

#include "platform/FileSystem.h"
#include "platform/Wildcard.h"

#include <map>

namespace dupsweep::test {

// Folders with entries in a fixed listing order, for tests that depend on the
// order in which the system yields entries.
class FakeFileSystem final : public FileSystem {
  public:
    void AddFile(const std::string& folder, const std::string& name, std::uint64_t size) {
        m_folders[folder].push_back({name, EntryKind::File, size});
    }
    void AddFolder(const std::string& folder, const std::string& name) {
        m_folders[folder].push_back({name, EntryKind::Directory, 0});
        m_folders[folder + name + "/"];
    }

    std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view mask,
                                      bool includeDirectories) override {
        std::vector<DirEntry> out;
        const auto it = m_folders.find(folder);
        if (it == m_folders.end())
            return out;
        for (const DirEntry& e : it->second) {
            if ((e.kind == EntryKind::File || includeDirectories) && MatchesMask(e.name, mask))
                out.push_back(e);
        }
        return out;
    }
    std::optional<FileStamp> LookupFile(const std::string&) override { return std::nullopt; }
    bool RemoveFile(const std::string&) override { return false; }

  private:
    std::map<std::string, std::vector<DirEntry>> m_folders;
};

} // namespace dupsweep::test
