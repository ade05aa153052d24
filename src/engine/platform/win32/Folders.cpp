// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Folders.h"
#include "platform/FolderText.h"

#include "platform/FolderHandle.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <stdexcept>
#include <windows.h>

namespace dupsweep {

// Finds, checks and creates folders through wide Win32 calls, with UTF-8 text on the outside.
// MakeFolderChain uses RootLength to skip the part of a path that cannot be created; the functions
// share no state. CheckFolderOpens reports failure by throwing, MakeFolderChain by returned text.
std::string CurrentFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    // Success gives a length without the terminator, so below size; a folder path grown since the
    // first call gives the larger size needed, and the result is emptied.
    folder.resize(length < size ? length : 0);
    return Utf8FromWide(folder);
}

void CheckFolderOpens(const std::string& folder) {
    SystemError error;
    const FolderHandle handle = FolderHandle::OpenGiven(folder, error);
    if (!handle.IsOpen())
        throw std::runtime_error("Cannot open folder \"" + folder + "\". " + error.text);
}

// Makes only what ends at a separator: "C:\a\b\c" creates "C:\a" and "C:\a\b", not "c". After a
// failure the rest is still tried, and the first reason is returned.
std::string MakeFolderChain(const std::string& path) {
    std::string reason;
    // Nothing is made of the root, a drive or a share.
    for (std::size_t end = path.find_first_of("\\/", std::max<std::size_t>(RootLength(path), 1));
         end != std::string::npos; end = path.find_first_of("\\/", end + 1)) {
        if (CreateDirectoryW(SystemPath(path.substr(0, end)).c_str(), nullptr))
            continue;
        const DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS && reason.empty())
            reason = Win32ErrorOf(code).text;
    }
    return reason;
}

// "C:\" (or "C:" alone), "\\server\share\", or "\" for the current drive.
std::size_t RootLength(const std::string& text) {
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    if (text.size() >= 2 && text[1] == ':')
        return text.size() >= 3 && isSeparator(text[2]) ? 3 : 2;
    if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
        std::size_t end = text.find_first_of("\\/", 2);
        if (end != std::string::npos)
            end = text.find_first_of("\\/", end + 1);
        // "\\server\share\x" gives 15, just past the share's separator; without that separator the
        // whole text is root.
        return end == std::string::npos ? text.size() : end + 1;
    }
    return !text.empty() && isSeparator(text[0]) ? 1 : 0;
}

std::string DefaultRoot() {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length >= 3 && length < MAX_PATH && windows[1] == L':')
        return Utf8FromWide(std::wstring(windows, 2)) + "\\";
    return "C:\\";
}

} // namespace dupsweep
