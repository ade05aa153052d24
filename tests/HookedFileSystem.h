// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"

#include <functional>
#include <string>

namespace dupsweep::test {

// The system's own folders, with a hook called just before each step a
// walker takes, so that a test can change the tree at that exact moment.
// Walkers on helper threads call it too.
class HookedFileSystem final : public FileSystem {
  public:
    enum class Step { List, Reach, RemoveFile };
    // The step, the folder text it is about, and the file name (RemoveFile).
    using Hook = std::function<void(Step, std::string_view folder, std::string_view name)>;

    // Called for each file opened for reading, with its name: it may set a
    // read fault on the file.
    using OpenHook = std::function<void(std::string_view name, ReadOnlyFile& file)>;

    explicit HookedFileSystem(Hook hook, OpenHook openHook = {})
        : m_hook(std::move(hook)), m_openHook(std::move(openHook)) {}

    std::unique_ptr<FolderWalker> Walker() override { return std::make_unique<Walk>(*this); }

    bool OpenFile(const FolderHandle& folder, std::string_view name, ReadOnlyFile& file) override {
        if (!FileSystem::OpenFile(folder, name, file))
            return false;
        if (m_openHook)
            m_openHook(name, file);
        return true;
    }

  private:
    class Walk final : public FolderWalker {
      public:
        explicit Walk(HookedFileSystem& fs)
            : m_fs(fs), m_inner(PosixFileSystem::Instance().Walker()) {}
        FolderListing List(const FolderPlace& folder, std::string_view mask,
                           Wanted wanted) override {
            m_fs.m_hook(Step::List, folder.text, {});
            return m_inner->List(folder, mask, wanted);
        }
        const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override {
            m_fs.m_hook(Step::Reach, folder.text, {});
            return m_inner->Reach(folder, error);
        }
        FolderHandle::Removal RemoveFileIfUnchanged(const FolderPlace& folder,
                                                    std::string_view name,
                                                    const FileStamp& expected,
                                                    SystemError& error) override {
            m_fs.m_hook(Step::RemoveFile, folder.text, name);
            return m_inner->RemoveFileIfUnchanged(folder, name, expected, error);
        }

      private:
        HookedFileSystem& m_fs;
        std::unique_ptr<FolderWalker> m_inner;
    };

    Hook m_hook;
    OpenHook m_openHook;
};

} // namespace dupsweep::test
