// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"
#include "platform/posix/FileSystem.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace dupsweep::test {

// The system's own folders, with a hook called just before each step a
// walker takes, so that a test can change the tree at that exact moment.
// Walkers on helper threads call it too.
class HookedFileSystem final : public FileSystem {
  public:
    // A walker's steps, then those of a removal (FileSystem::RemovalStep).
    enum class Step { List, Reach, Lock, Compare, Replace, SetAside, RemoveFile };
    // The step, the folder text it is about, and the file name (removal steps).
    using Hook = std::function<void(Step, std::string_view folder, std::string_view name)>;

    // Called for each file opened for reading, with its name: it may set a
    // read fault on the file.
    using OpenHook = std::function<void(std::string_view name, ReadOnlyFile& file)>;

    explicit HookedFileSystem(Hook hook, OpenHook openHook = {})
        : m_hook(std::move(hook)), m_openHook(std::move(openHook)) {}

    // Asked after the hook at each removal step: an error it gives fails
    // that step as the system would.
    using RemovalFault = std::function<std::optional<SystemError>(Step, std::string_view name)>;
    void SetRemovalFault(RemovalFault fault) { m_fault = std::move(fault); }
    // How long a removal waits for a lock someone else holds; none by default,
    // so that a test never waits.
    void SetLockPatience(std::chrono::milliseconds patience) { m_patience = patience; }

    std::unique_ptr<FolderWalker> Walker() override { return std::make_unique<Walk>(*this); }

    std::optional<SystemError> BeforeRemovalStep(RemovalStep step, std::string_view folder,
                                                 std::string_view name) override {
        const Step told = StepOf(step);
        m_hook(told, folder, name);
        return m_fault ? m_fault(told, name) : std::nullopt;
    }
    std::chrono::milliseconds LockPatience() override { return m_patience; }
    // Whether a pass opens each file once for its look and its read, as on
    // Windows; not by default, as the system's own here.
    void SetOpensOnce(bool once) { m_opensOnce = once; }
    bool OpensOnceToLookAndRead() override { return m_opensOnce; }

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
            m_fs.m_hook(Step::List, TextOf(folder), {});
            return m_inner->List(folder, mask, wanted);
        }
        const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) override {
            m_fs.m_hook(Step::Reach, TextOf(folder), {});
            return m_inner->Reach(folder, error);
        }

      private:
        // A place named by its record alone is told to the hook by its text.
        static std::string TextOf(const FolderPlace& folder) {
            if (folder.text.empty() && folder.records)
                return FolderText(*folder.records, folder.number);
            return std::string(folder.text);
        }

        HookedFileSystem& m_fs;
        std::unique_ptr<FolderWalker> m_inner;
    };

    static Step StepOf(RemovalStep step) {
        switch (step) {
        case RemovalStep::Lock:
            return Step::Lock;
        case RemovalStep::Compare:
            return Step::Compare;
        case RemovalStep::Replace:
            return Step::Replace;
        case RemovalStep::SetAside:
            return Step::SetAside;
        case RemovalStep::Remove:
            break;
        }
        return Step::RemoveFile;
    }

    Hook m_hook;
    OpenHook m_openHook;
    RemovalFault m_fault;
    std::chrono::milliseconds m_patience{0};
    bool m_opensOnce = false;
};

} // namespace dupsweep::test
