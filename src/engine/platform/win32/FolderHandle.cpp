// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderHandle.h"

#include "platform/ReadOnlyFile.h"
#include "platform/Wildcard.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/FindHandle.h"
#include "platform/win32/Native.h"
#include "platform/win32/WideText.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include <windows.h>
#include <winternl.h>

namespace dupsweep {

namespace {

SystemError RefusedName(std::string_view name) {
    return {SystemError::Kind::NotAllowed, "not a name in a folder: " + std::string(name)};
}

// Held for reading attributes and listing; others may read and write in it,
// but not rename or remove it while it is held. `device` is the serial number
// of its volume when known (its parent's), else 0 to ask for it.
OwnedHandle OpenFolder(const std::wstring& path, DWORD extraFlags, std::uint64_t device,
                       FolderId& id, SystemError& error) {
    OwnedHandle handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr));
    if (!handle.IsOpen()) {
        error = Win32ErrorOf(GetLastError());
        return handle;
    }
    FileInfo info;
    if (device != 0 ? !ReadFileInfo(handle, device, info, error)
                    : !ReadFileInfoWithVolume(handle, info, error))
        return {};
    if (!info.IsFolder() || info.IsLink()) {
        error = {SystemError::Kind::NotAllowed,
                 info.IsLink() ? "a link, not a folder" : "not a folder"};
        return {};
    }
    id = {info.stamp.device, info.stamp.inode};
    return handle;
}

// The folder's path as the system takes it, without the separator at its end.
std::wstring WithoutEndSeparator(std::wstring path) {
    while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':' &&
           path[path.size() - 2] != L'?')
        path.pop_back();
    return path;
}

// Hidden and system entries are passed over, as the user's file manager
// does; reparse points (symbolic links, junctions, mount points) lead out
// of the folder and are never listed.
bool PassedOver(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes &
            (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

bool IsDotName(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Marks the open file for deletion: at once from the folder where the system
// offers POSIX semantics, else when its last handle closes (older Windows and
// Wine refuse the first with "the parameter is incorrect").
bool MarkForDeletion(const OwnedHandle& file, SystemError& error) {
    // Named here because the headers offer them only to builds for Windows 10.
    constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    constexpr DWORD kDelete = 0x1;
    constexpr DWORD kPosixSemantics = 0x2;
    DWORD flags = kDelete | kPosixSemantics;
    if (SetFileInformationByHandle(file.Get(), kDispositionInfoEx, &flags, sizeof flags))
        return true;
    const DWORD refused = GetLastError();
    if (refused != ERROR_INVALID_PARAMETER && refused != ERROR_NOT_SUPPORTED &&
        refused != ERROR_INVALID_FUNCTION) {
        error = Win32ErrorOf(refused);
        return false;
    }
    FILE_DISPOSITION_INFO classic{};
    classic.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file.Get(), FileDispositionInfo, &classic, sizeof classic)) {
        error = Win32ErrorOf(GetLastError());
        return false;
    }
    return true;
}

// A name nobody else uses, of a fixed length whatever the file's own name:
// a start of the clock and the process for each thread, counted on from there.
std::string PrivateName() {
    thread_local std::uint64_t next = [] {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^
               (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetCurrentThreadId();
    }();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(next++));
    return std::string(kAsidePrefix) + hex;
}

// Renames the open file to `name` in the folder `root`, never over another
// file: through the handle, so it is this file that moves whatever its name
// leads to meanwhile. The name goes relative to the folder's handle, not
// as a path, which the Win32 call would resolve against the current folder.
bool RenameHeld(const OwnedHandle& file, const OwnedHandle& root, std::string_view name,
                SystemError& error) {
    const std::wstring wide = WideFromUtf8(name);
    std::vector<char> space(sizeof(FILE_RENAME_INFORMATION) + wide.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(space.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = root.Get();
    rename->FileNameLength = static_cast<ULONG>(wide.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, wide.data(), rename->FileNameLength);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtSetInformationFile(
        file.Get(), &status, rename, static_cast<ULONG>(space.size()), FileRenameInformation);
    if (result < 0) {
        SetLastError(RtlNtStatusToDosError(result)); // a name taken: ERROR_ALREADY_EXISTS
        error = Win32ErrorOf(GetLastError());
        return false;
    }
    return true;
}

} // namespace

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

FolderHandle::FolderHandle() : m_native(std::make_unique<Native>()) {}
FolderHandle::FolderHandle(std::unique_ptr<Native> native) : m_native(std::move(native)) {}
FolderHandle::FolderHandle(FolderHandle&& other) noexcept = default;
FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept = default;
FolderHandle::~FolderHandle() = default;

bool FolderHandle::IsOpen() const {
    return m_native && m_native->handle.IsOpen();
}

FolderHandle FolderHandle::OpenAsWritten(const std::string& text, SystemError& error) {
    // As the folder's listing pattern would name it: "C:" is the drive's root.
    const std::wstring path = WithoutEndSeparator(SystemPath(text + "\\"));
    FolderId id;
    OwnedHandle handle = OpenFolder(path, 0, 0, id, error);
    if (!handle.IsOpen())
        return {};
    FolderHandle given(std::make_unique<Native>(Native{std::move(handle), path}));
    given.m_id = id;
    return given;
}

FolderHandle FolderHandle::OpenSubfolder(std::string_view name, SystemError& error) const {
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return {};
    }
    std::wstring path = JoinedPath(m_native->path, name);
    // Wine tells a link to a folder only by the attributes of its name, not
    // through a handle opened on it; Windows tells it both ways.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = {SystemError::Kind::NotAllowed, "a link, not a folder"};
        return {};
    }
    // A folder reached by a name that is no reparse point lies on its
    // parent's volume: a volume mounted in a folder is reached through one.
    FolderId id;
    OwnedHandle handle = OpenFolder(path, FILE_FLAG_OPEN_REPARSE_POINT, Id().device, id, error);
    if (!handle.IsOpen())
        return {};
    FolderHandle subfolder(std::make_unique<Native>(Native{std::move(handle), std::move(path)}));
    subfolder.m_id = id;
    return subfolder;
}

// Known from the moment the folder was opened.
FolderId FolderHandle::Id() const {
    return m_id;
}

std::uint64_t FolderHandle::FileSystemId() const {
    return 0; // the volume's serial number is the device already
}

std::vector<DirEntry> FolderHandle::List(std::string_view mask, Wanted wanted, SystemError& error,
                                         const StopCheck& stop) const {
    std::vector<DirEntry> entries;
    error = {};
    // An empty mask leaves a pattern ending in the separator, which matches no file.
    if (mask.empty())
        wanted.files = false;
    if (!wanted.files && !wanted.directories)
        return entries;
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = JoinedPath(m_native->path, "*");
    const FindHandle search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH));
    if (!search.IsOpen()) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_NO_MORE_FILES)
            error = Win32ErrorOf(code);
        return entries;
    }
    std::size_t looked = 0;
    do {
        // A cold folder of many entries takes seconds to list.
        if (++looked % 64 == 0 && StopAsked(stop)) {
            error = {SystemError::Kind::Stopped, "stopped"};
            return {};
        }
        if (IsDotName(entry.cFileName) || PassedOver(entry))
            continue;
        std::string name = Utf8FromWide(entry.cFileName);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (wanted.directories)
                entries.push_back({std::move(name), EntryKind::Directory, 0});
        } else if (wanted.files && MatchesMask(name, mask)) {
            const std::uint64_t size =
                (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            entries.push_back({std::move(name), EntryKind::File, size});
        }
    } while (FindNextFileW(search.Get(), &entry));
    if (const DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES) {
        error = Win32ErrorOf(code);
        return {};
    }
    return entries;
}

std::optional<FileStamp> FolderHandle::LookupFile(std::string_view name, SystemError* error) const {
    SystemError failure;
    const auto fail = [&](SystemError why) -> std::optional<FileStamp> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    if (!IsPlainName(name))
        return fail(RefusedName(name));
    const OwnedHandle handle = OpenToLookAt(JoinedPath(m_native->path, name), failure);
    FileInfo info;
    if (!handle.IsOpen() || !ReadFileInfo(handle, m_id.device, info, failure))
        return fail(std::move(failure));
    if (info.IsFolder() || info.IsLink())
        return fail({SystemError::Kind::NotAllowed, "not an ordinary file"});
    return info.stamp;
}

// The held handle was opened in this folder with the right to delete and
// shares neither writing nor deleting: nobody else can rename the file,
// replace its name or remove it while it is held, and it moves through it.
FolderHandle::Aside FolderHandle::SetAside(std::string_view name, const ReadOnlyFile& held,
                                           std::string& aside, SystemError& error) const {
    error = {};
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return Aside::Failed;
    }
    const auto now = LookupFile(name, &error);
    if (!now || !now->SameFile(held.Stamp())) {
        error = {SystemError::Kind::Replaced, "another file took its name at the last moment"};
        return Aside::NotHeld;
    }
    for (int tries = 0;; ++tries) {
        aside = PrivateName();
        if (RenameHeld(held.m_native->handle, m_native->handle, aside, error))
            break;
        if (GetLastError() != ERROR_ALREADY_EXISTS || tries == 3)
            return Aside::Failed;
    }
    const auto moved = LookupFile(aside, &error);
    if (moved && moved->SameFile(held.Stamp()))
        return Aside::Done;
    error = {SystemError::Kind::Replaced, "the file set aside as " + aside + " is another now"};
    return Aside::Stranded;
}

bool FolderHandle::RemoveSetAside(const std::string&, const ReadOnlyFile& held,
                                  SystemError& error) const {
    return MarkForDeletion(held.m_native->handle, error);
}

bool FolderHandle::Restore(const std::string&, std::string_view name, const ReadOnlyFile& held,
                           SystemError& error) const {
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return false;
    }
    return RenameHeld(held.m_native->handle, m_native->handle, name, error);
}

// A file made here is held by nobody: it moves by its name, never over another.
bool FolderHandle::PutBack(const std::string& aside, std::string_view name,
                           SystemError& error) const {
    if (!IsPlainName(aside) || !IsPlainName(name)) {
        error = RefusedName(IsPlainName(name) ? aside : name);
        return false;
    }
    if (MoveFileExW(JoinedPath(m_native->path, aside).c_str(),
                    JoinedPath(m_native->path, name).c_str(), 0))
        return true;
    error = Win32ErrorOf(GetLastError());
    return false;
}

bool FolderHandle::LinksMadeAside() {
    return false;
}

bool FolderHandle::LinkAside(const ReadOnlyFile&, std::string&, SystemError& error) const {
    error = {SystemError::Kind::Unsupported, "a link is made under the copy's own name here"};
    return false;
}

// The target is held open without sharing its deletion, so its name still
// leads to it; the new link is checked to be it all the same.
bool FolderHandle::LinkAt(const ReadOnlyFile& target, std::string_view name,
                          SystemError& error) const {
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return false;
    }
    std::wstring targetPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(target.m_native->handle.Get(), targetPath.data(),
                                      static_cast<DWORD>(targetPath.size()), VOLUME_NAME_DOS);
        if (length == 0) {
            error = Win32ErrorOf(GetLastError());
            return false;
        }
        if (length < targetPath.size()) {
            targetPath.resize(length);
            break;
        }
        targetPath.resize(length);
    }
    // No replacing: an existing name fails the call.
    if (!CreateHardLinkW(JoinedPath(m_native->path, name).c_str(), targetPath.c_str(), nullptr)) {
        const DWORD code = GetLastError();
        error = Win32ErrorOf(code);
        if (code == ERROR_NOT_SAME_DEVICE || code == ERROR_INVALID_FUNCTION ||
            code == ERROR_NOT_SUPPORTED)
            error.kind = SystemError::Kind::Unsupported;
        return false;
    }
    const auto made = LookupFile(name, &error);
    if (made && made->SameFile(target.Stamp()))
        return true;
    error = {SystemError::Kind::Replaced,
             "the new link " + std::string(name) + " leads to another file"};
    return false;
}

// No clones on Windows: the copy is kept with this reason.
bool FolderHandle::CloneAside(const ReadOnlyFile&, const ReadOnlyFile&, std::string&, FileStamp&,
                              SystemError& error) const {
    error = {SystemError::Kind::Unsupported, "no clone is made on Windows"};
    return false;
}

bool FolderHandle::RemoveMade(const std::string& made, const FileStamp& file,
                              SystemError& error) const {
    if (!IsPlainName(made)) {
        error = RefusedName(made);
        return false;
    }
    const OwnedHandle handle =
        OpenInFolder(m_native->handle, made, DELETE | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, error);
    FileInfo info;
    if (!handle.IsOpen() || !ReadFileInfo(handle, m_id.device, info, error))
        return false;
    if (!info.stamp.SameFile(file)) {
        error = {SystemError::Kind::Replaced, "the file made as " + made + " is another now"};
        return false;
    }
    return MarkForDeletion(handle, error);
}

} // namespace dupsweep
