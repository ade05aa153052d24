// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"
#include "platform/Wildcard.h"

#include <map>

namespace dupsweep::test {

// Folders with entries in a fixed listing order, for tests that depend on the
// order in which the system yields entries. Folders are known by their whole
// text; nothing can be opened, looked up or removed.
class FakeFileSystem final : public FileSystem {
  public:
    void AddFile(const std::string& folder, const std::string& name, std::uint64_t size) {
        m_folders[folder].push_back({name, EntryKind::File, size});
    }
    void AddFolder(const std::string& folder, const std::string& name) {
        m_folders[folder].push_back({name, EntryKind::Directory, 0});
        m_folders[folder + name + "/"];
    }
    // Listing the folder fails with this error.
    void Fail(const std::string& folder, SystemError error) { m_failing[folder] = error; }

    std::unique_ptr<FolderWalker> Walker() override { return std::make_unique<Walk>(*this); }

  private:
    class Walk final : public FolderWalker {
      public:
        explicit Walk(FakeFileSystem& fs) : m_fs(fs) {}
        FolderListing List(const FolderPlace& folder, std::string_view mask,
                           Wanted wanted) override {
            FolderListing out;
            if (const auto failing = m_fs.m_failing.find(std::string(folder.text));
                failing != m_fs.m_failing.end()) {
                out.error = failing->second;
                return out;
            }
            const auto it = m_fs.m_folders.find(std::string(folder.text));
            if (it == m_fs.m_folders.end()) {
                out.error = {SystemError::Kind::NotFound, "No such file or directory"};
                return out;
            }
            for (const DirEntry& e : it->second) {
                // As the system's listing: the mask takes files, directories all.
                const bool taken = e.kind == EntryKind::File
                                       ? wanted.files && MatchesMask(e.name, mask)
                                       : wanted.directories;
                if (taken)
                    out.entries.push_back(e);
            }
            return out;
        }
        const FolderHandle* Reach(const FolderPlace&, SystemError& error) override {
            error = {SystemError::Kind::NotFound, "No such file or directory"};
            return nullptr;
        }

      private:
        FakeFileSystem& m_fs;
    };

    std::map<std::string, std::vector<DirEntry>> m_folders;
    std::map<std::string, SystemError> m_failing;
};

} // namespace dupsweep::test
