// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Folders.h"

#include "platform/FolderHandle.h"
#include "platform/win32/WideText.h"

#include <stdexcept>
#include <windows.h>

namespace dupsweep {

std::string CurrentFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    folder.resize(length < size ? length : 0);
    return Utf8FromWide(folder);
}

void CheckFolderOpens(const std::string& folder) {
    SystemError error;
    const FolderHandle handle = FolderHandle::OpenGiven(folder, error);
    if (!handle.IsOpen())
        throw std::runtime_error("Cannot open folder \"" + folder + "\". " + error.text);
}

void MakeFolderChain(const std::string& path) {
    for (std::size_t end = path.find_first_of("\\/", 1); end != std::string::npos;
         end = path.find_first_of("\\/", end + 1)) {
        if (path[end - 1] != ':')
            CreateDirectoryW(SystemPath(path.substr(0, end)).c_str(), nullptr);
    }
}

} // namespace dupsweep
