// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RealFolderPath.h"

#include "platform/win32/FileInfo.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/WideText.h"

#include <vector>
#include <windows.h>

namespace dupsweep {

namespace {

// A path as a user writes it: without the "\\?\" the system's form begins
// with ("\\?\UNC\server" is "\\server").
std::wstring WithoutSystemPrefix(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\"))
        return path.substr(4);
    return path;
}

// The name the system keeps for the open folder, with its links resolved
// and its names in their stored letter case; empty when it does not tell.
std::wstring FinalPath(const OwnedHandle& handle) {
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::vector<wchar_t> path(MAX_PATH + 1);
    DWORD length = GetFinalPathNameByHandleW(handle.Get(), path.data(),
                                             static_cast<DWORD>(path.size()), kFlags);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle.Get(), path.data(),
                                           static_cast<DWORD>(path.size()), kFlags);
    }
    if (length == 0 || length >= path.size())
        return {};
    return std::wstring(path.data(), length);
}

} // namespace

std::string RealFolderPath(const std::string& text, const FolderId& expected) {
    if (text.empty())
        return {};
    // Opened as the search opens a given folder, as written: "C:" is the
    // drive's root, and a link there leads to its folder.
    std::wstring path = SystemPath(text + "\\");
    while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':' &&
           path[path.size() - 2] != L'?')
        path.pop_back();
    const OwnedHandle handle(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsOpen())
        return {};
    FileInfo info;
    SystemError error;
    if (!ReadFileInfoWithVolume(handle, info, error) || !info.IsFolder() ||
        FolderId{info.stamp.device, info.stamp.inode} != expected)
        return {};
    std::wstring real = FinalPath(handle);
    if (real.empty())
        real = path; // already made whole by GetFullPathNameW, links left as they are
    return Utf8FromWide(WithoutSystemPrefix(real));
}

} // namespace dupsweep
