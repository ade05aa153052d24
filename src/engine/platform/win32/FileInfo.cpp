// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/FileInfo.h"

#include "platform/win32/WideText.h"

#include <windows.h>
#include <winternl.h>

namespace dupsweep {

namespace {

std::int64_t FileTimeValue(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

} // namespace

bool FileInfo::IsFolder() const {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileInfo::IsLink() const {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool ReadFileInfo(const OwnedHandle& handle, FileInfo& info, SystemError& error) {
    BY_HANDLE_FILE_INFORMATION byHandle{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(handle.Get(), &byHandle) ||
        !GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &basic, sizeof basic)) {
        error = Win32ErrorOf(GetLastError());
        return false;
    }
    info.attributes = byHandle.dwFileAttributes;
    info.stamp.device = byHandle.dwVolumeSerialNumber;
    info.stamp.inode =
        (static_cast<std::uint64_t>(byHandle.nFileIndexHigh) << 32) | byHandle.nFileIndexLow;
    info.stamp.size =
        (static_cast<std::uint64_t>(byHandle.nFileSizeHigh) << 32) | byHandle.nFileSizeLow;
    info.stamp.mtimeNs = NanosecondsOfFileTime(FileTimeValue(byHandle.ftLastWriteTime));
    info.stamp.ctimeNs = NanosecondsOfFileTime(basic.ChangeTime.QuadPart);
    error = {};
    return true;
}

OwnedHandle OpenToLookAt(const std::wstring& path, SystemError& error) {
    OwnedHandle handle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    error = handle.IsOpen() ? SystemError{} : Win32ErrorOf(GetLastError());
    return handle;
}

OwnedHandle OpenInFolder(const OwnedHandle& folder, std::string_view name, unsigned long access,
                         unsigned long sharing, SystemError& error) {
    std::wstring wide = WideFromUtf8(name);
    UNICODE_STRING objectName;
    objectName.Buffer = wide.data();
    objectName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &objectName, 0, folder.Get(), nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS result = NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &status, nullptr, 0, sharing, FILE_OPEN,
        FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr,
        0);
    // The system calls a folder in the way "access denied".
    constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BAL);
    if (result == kFileIsADirectory) {
        error = {SystemError::Kind::NotAllowed, "not an ordinary file"};
        return {};
    }
    if (result < 0) {
        error = Win32ErrorOf(RtlNtStatusToDosError(result));
        return {};
    }
    error = {};
    return OwnedHandle(handle);
}

} // namespace dupsweep
