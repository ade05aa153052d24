// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/FileInfo.h"

#include "platform/win32/WideText.h"

#include <windows.h>
#include <winternl.h>

namespace dupsweep {

// Opens files and folders without following a reparse point at the end of the name, and reads
// identity, size, times and attributes from the open handle, so that the answers concern one file
// whatever its name leads to later. A caller opens by path or through a held folder, then passes
// the handle to ReadFileInfo when the volume is known, or to ReadFileInfoWithVolume, which finds
// the serial number first. Failures come back as a SystemError, except from OpenEntry, which hands
// on the raw status.
bool FileInfo::IsFolder() const {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileInfo::IsLink() const {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool ReadFileInfo(const OwnedHandle& handle, std::uint64_t device, FileInfo& info,
                  SystemError& error) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(handle.Get(), FileStandardInfo, &standard, sizeof standard)) {
        error = Win32ErrorOf(GetLastError());
        return false;
    }
    // The file's number on its volume, as GetFileInformationByHandle gives it,
    // without the volume's serial number that call asks for too.
    FILE_INTERNAL_INFORMATION internal{};
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtQueryInformationFile(handle.Get(), &status, &internal,
                                                   sizeof internal, FileInternalInformation);
    // A native call returns its status and leaves GetLastError alone, so the status itself is
    // translated. Only negative values are failures.
    if (result < 0) {
        error = Win32ErrorOf(RtlNtStatusToDosError(result));
        return false;
    }
    // Nothing is stored in `info` until the three queries have succeeded: a failure leaves it as
    // the caller passed it.
    info.attributes = basic.FileAttributes;
    info.stamp.device = device;
    info.stamp.inode = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    info.stamp.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    info.stamp.mtimeNs = NanosecondsOfFileTime(basic.LastWriteTime.QuadPart);
    // ChangeTime also moves when the name or the attributes change, which LastWriteTime does not
    // show.
    info.stamp.ctimeNs = NanosecondsOfFileTime(basic.ChangeTime.QuadPart);
    error = {};
    return true;
}

bool ReadFileInfoWithVolume(const OwnedHandle& handle, FileInfo& info, SystemError& error) {
    DWORD serial = 0;
    if (!GetVolumeInformationByHandleW(handle.Get(), nullptr, 0, &serial, nullptr, nullptr, nullptr,
                                       0)) {
        error = Win32ErrorOf(GetLastError());
        return false;
    }
    return ReadFileInfo(handle, serial, info, error);
}

OwnedHandle OpenToLookAt(const std::wstring& path, SystemError& error) {
    // Without FILE_FLAG_BACKUP_SEMANTICS the system refuses to open a folder, and this path may
    // lead to one.
    OwnedHandle handle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    error = handle.IsOpen() ? SystemError{} : Win32ErrorOf(GetLastError());
    return handle;
}

OwnedHandle OpenEntry(const OwnedHandle& folder, std::string_view name, unsigned long access,
                      unsigned long sharing, unsigned long options, long& status) {
    std::wstring wide = WideFromUtf8(name);
    UNICODE_STRING objectName;
    objectName.Buffer = wide.data();
    // Counted in bytes and without an ending null: "ab" gives 4.
    objectName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &objectName, 0, folder.Get(), nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    // FILE_OPEN takes only what exists and creates nothing. SYNCHRONIZE is added to any access
    // asked for because FILE_SYNCHRONOUS_IO_NONALERT requires it; without it the call fails.
    status = NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, sharing, FILE_OPEN,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return status < 0 ? OwnedHandle() : OwnedHandle(handle);
}

OwnedHandle OpenInFolder(const OwnedHandle& folder, std::string_view name, unsigned long access,
                         unsigned long sharing, SystemError& error) {
    long result = 0;
    OwnedHandle handle = OpenEntry(folder, name, access, sharing, FILE_NON_DIRECTORY_FILE, result);
    // The system calls a folder in the way "access denied".
    constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BAL);
    // Tested before the general case below, which this negative status would also enter.
    if (result == kFileIsADirectory) {
        error = {SystemError::Kind::NotAllowed, "not an ordinary file"};
        return {};
    }
    if (result < 0) {
        error = Win32ErrorOf(RtlNtStatusToDosError(result));
        return {};
    }
    error = {};
    return handle;
}

} // namespace dupsweep
