// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderChanges.h"

#include "platform/win32/FileInfo.h"
#include "platform/win32/Native.h"
#include "platform/win32/TerminationWake.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <climits>
#include <map>
#include <vector>
#include <windows.h>
#include <winternl.h>

namespace dupsweep {

namespace {

// Names made, moved in or out, and removed, of files and of folders (so
// that a folder made is seen), and bytes written. The last two come while
// a file is written; Windows tells of no close.
constexpr DWORD kFollowed = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                            FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// Each folder's own buffer, filled while we are busy elsewhere: small, as a
// tree may hold many folders, and one that overflows costs a full pass, not
// a copy missed.
constexpr DWORD kBufferBytes = 8 * 1024;

constexpr NTSTATUS kNotifyEnumDir = 0x0000010C; // more changed than the buffer holds
constexpr NTSTATUS kCancelled = static_cast<NTSTATUS>(0xC0000120L);
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043L);

enum class Entry { File, Folder, PassedOver };

// Windows names what arrived without saying what it is. What a pass's
// listing passes over (hidden and system entries, links and junctions) is
// passed over here too; an entry gone again is left to the judging.
Entry EntryIn(const OwnedHandle& root, std::string_view name) {
    long status = 0;
    const OwnedHandle entry =
        OpenEntry(root, name, FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, status);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!entry.IsOpen() || !GetFileInformationByHandle(entry.Get(), &info))
        return Entry::File;
    if (info.dwFileAttributes &
        (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT))
        return Entry::PassedOver;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Entry::Folder : Entry::File;
}

} // namespace

class SystemFolderChanges final : public FolderChanges {
  public:
    explicit SystemFolderChanges(OwnedHandle port) : m_port(std::move(port)) {
        WakeOnTermination(m_port.Get());
    }

    ~SystemFolderChanges() override {
        ForgetWakeOnTermination(m_port.Get());
        while (!m_followed.empty())
            Unfollow(m_followed.begin()->first);
    }

    int Follow(const FolderHandle& folder, SystemError& error) override {
        const FolderId id = folder.Id();
        if (id.Known())
            if (const auto known = m_watchOf.find({id.device, id.inode}); known != m_watchOf.end())
                return known->second;
        // Opened again from the handle we hold, for waiting without blocking:
        // the folder followed is the one held, whatever its path leads to by
        // now. Others may rename and remove it meanwhile, as they could
        // without us.
        auto followed = std::make_unique<Followed>();
        followed->folder =
            OwnedHandle(ReOpenFile(folder.m_native->handle.Get(), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED));
        if (!followed->folder.IsOpen()) {
            error = Win32ErrorOf(GetLastError());
            return -1;
        }
        const int watch = m_next;
        if (!CreateIoCompletionPort(followed->folder.Get(), m_port.Get(),
                                    static_cast<ULONG_PTR>(watch), 0) ||
            !Arm(*followed)) {
            error = Win32ErrorOf(GetLastError());
            return -1;
        }
        ++m_next;
        followed->id = id;
        if (id.Known())
            m_watchOf[{id.device, id.inode}] = watch;
        m_followed.emplace(watch, std::move(followed));
        return watch;
    }

    void Unfollow(int watch) override {
        const auto it = m_followed.find(watch);
        if (it == m_followed.end())
            return;
        Followed& followed = *it->second;
        // The system writes into the buffer until the request is over; its
        // packet, still on the port, is passed over as no longer followed.
        if (followed.pending) {
            CancelIoEx(followed.folder.Get(), &followed.overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(followed.folder.Get(), &followed.overlapped, &ignored, TRUE);
        }
        Forget(it);
    }

    // `wake` stays -1 here: a termination request posts to the port instead.
    std::vector<FolderChange> Wait(std::chrono::milliseconds timeout, int) override {
        std::vector<FolderChange> changes;
        DWORD waitMs = static_cast<DWORD>(std::clamp<long long>(timeout.count(), 0, INT_MAX));
        OVERLAPPED_ENTRY entries[64];
        for (;;) {
            ULONG got = 0;
            if (!GetQueuedCompletionStatusEx(m_port.Get(), entries, 64, &got, waitMs, FALSE))
                break; // nothing (more) came
            bool wake = false;
            for (ULONG i = 0; i < got; ++i) {
                if (entries[i].lpCompletionKey == kTerminationKey)
                    wake = true;
                else
                    Completed(static_cast<int>(entries[i].lpCompletionKey),
                              entries[i].dwNumberOfBytesTransferred, changes);
            }
            if (wake)
                break;
            waitMs = 0; // and whatever else is there already
        }
        return changes;
    }

    // Nobody writes when the file opens for reading without letting others
    // write: the system refuses that while anyone holds it open for writing
    // (or, seldom, reading without sharing). Closed again at once.
    Writers WritersOf(const FolderHandle& folder, std::string_view name) override {
        long status = 0;
        const OwnedHandle file =
            OpenEntry(folder.m_native->handle, name, FILE_READ_DATA,
                      FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_NON_DIRECTORY_FILE, status);
        if (file.IsOpen())
            return Writers::None;
        return status == kSharingViolation ? Writers::Some : Writers::Unknown;
    }

  private:
    struct Followed {
        OwnedHandle folder;
        FolderId id;
        OVERLAPPED overlapped{};
        bool pending = false;
        std::vector<DWORD> buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));
    };
    using FollowedMap = std::map<int, std::unique_ptr<Followed>>;

    bool Arm(Followed& followed) {
        followed.overlapped = {};
        followed.pending =
            ReadDirectoryChangesW(followed.folder.Get(), followed.buffer.data(), kBufferBytes,
                                  FALSE, kFollowed, nullptr, &followed.overlapped, nullptr) != 0;
        return followed.pending;
    }

    void Forget(FollowedMap::iterator it) {
        const FolderId id = it->second->id;
        if (id.Known())
            m_watchOf.erase({id.device, id.inode});
        m_followed.erase(it);
    }

    // What one folder's finished request told; asked again at once.
    void Completed(int watch, DWORD bytes, std::vector<FolderChange>& changes) {
        using Kind = FolderChange::Kind;
        const auto it = m_followed.find(watch);
        if (it == m_followed.end())
            return; // unfollowed meanwhile
        Followed& followed = *it->second;
        followed.pending = false;
        const auto status = static_cast<NTSTATUS>(followed.overlapped.Internal);
        if (status == kNotifyEnumDir || status == kCancelled || (status >= 0 && bytes == 0)) {
            changes.push_back({Kind::Lost, -1, ""});
        } else if (status < 0) {
            // The folder is removed (or its volume gone): nothing more comes.
            changes.push_back({Kind::Gone, watch, ""});
            Forget(it);
            return;
        } else {
            Translate(followed, watch, bytes, changes);
        }
        if (!Arm(followed)) {
            changes.push_back({Kind::Gone, watch, ""});
            Forget(it);
        }
    }

    static void Translate(const Followed& followed, int watch, DWORD bytes,
                          std::vector<FolderChange>& changes) {
        using Kind = FolderChange::Kind;
        // A file written in pieces is named again and again: looked at once.
        std::map<std::string, Entry> looked;
        const auto entryOf = [&](const std::string& name) {
            const auto known = looked.find(name);
            if (known != looked.end())
                return known->second;
            return looked[name] = EntryIn(followed.folder, name);
        };
        const auto* base = reinterpret_cast<const char*>(followed.buffer.data());
        for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
            std::string name = Utf8FromWide(
                std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t)));
            switch (record->Action) {
            case FILE_ACTION_ADDED:
            case FILE_ACTION_RENAMED_NEW_NAME:
            case FILE_ACTION_MODIFIED:
                // Written, and perhaps done: with no close to tell, the
                // settle time and the writers decide. A folder written is
                // one whose entries changed; its own watch tells of them.
                switch (entryOf(name)) {
                case Entry::File:
                    changes.push_back({Kind::File, watch, std::move(name)});
                    break;
                case Entry::Folder:
                    if (record->Action != FILE_ACTION_MODIFIED)
                        changes.push_back({Kind::Folder, watch, std::move(name)});
                    break;
                case Entry::PassedOver:
                    break;
                }
                break;
            default:
                break; // moved out or removed: nothing to judge
            }
            if (record->NextEntryOffset == 0)
                break;
            at += record->NextEntryOffset;
        }
    }

    OwnedHandle m_port;
    FollowedMap m_followed;
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> m_watchOf;
    int m_next = 0;
};

std::unique_ptr<FolderChanges> OpenFolderChanges(std::string& whyNot) {
    OwnedHandle port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (!port.IsOpen()) {
        whyNot = "cannot follow folders for changes: " + Win32ErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<SystemFolderChanges>(std::move(port));
}

} // namespace dupsweep
