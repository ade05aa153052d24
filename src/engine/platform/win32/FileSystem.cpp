// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/FileSystem.h"

#include "platform/FolderWalkers.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace dupsweep {

// Gives out the single Win32 file system object and its folder walkers, and answers separate
// questions about paths: whether a drive text is ambiguous, where the program lies, what exists
// and where a file can be made.
FileSystem& SystemFileSystem() {
    return Win32FileSystem::Instance();
}

Win32FileSystem& Win32FileSystem::Instance() {
    // Built on the first call, even when several threads arrive together, and kept until the
    // program ends; callers borrow it.
    static Win32FileSystem instance;
    return instance;
}

std::unique_ptr<FolderWalker> Win32FileSystem::Walker() {
    // Enough for a neighbour to cost only the names that differ, whatever
    // the depth, while the handles a walk holds stay few.
    return std::make_unique<ChainWalker>(64);
}

std::optional<std::string> MisleadingFolderText(std::string_view text) {
    const bool bareDrive =
        text.size() == 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (!bareDrive)
        return std::nullopt;
    const std::string drive(text);
    return drive + " alone names no one folder: " + drive + "\\ for the root, " + drive +
           ". for its current folder";
}

std::string FolderPart(const std::string& path) {
    const auto end = path.find_last_of("\\/:");
    // The separator stays: "C:\a\b.txt" gives "C:\a\", and "C:b.txt" gives "C:".
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut and its length reported as the buffer's size, so only a
        // smaller length proves it whole. Otherwise the buffer doubles, from 260 to 520 and on.
        if (length < path.size()) {
            path.resize(length);
            return FolderPart(Utf8FromWide(path));
        }
        path.resize(path.size() * 2);
    }
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FolderIsWritable(const std::string& folder) {
    // Windows tells no more than trying does: a file made and gone at once.
    const std::wstring probe =
        SystemPath(folder + "\\.dupsweep-probe-" + std::to_string(GetCurrentProcessId()));
    // CREATE_NEW fails on a name already taken, so an existing file is never opened and then
    // deleted; the answer is false then. The probe goes when `file` closes its handle on return.
    const OwnedHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                       nullptr));
    return file.IsOpen();
}

} // namespace dupsweep
