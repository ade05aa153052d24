// SPDX-License-Identifier: GPL-3.0-or-later
#include "WinTree.h"

#include "platform/win32/WideText.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <windows.h>

namespace dupsweep::test {

namespace {

std::filesystem::path FsPath(const std::string& path) {
    return std::filesystem::path(SystemPath(path));
}

} // namespace

WinTree::WinTree() {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0)
        throw std::runtime_error("no temporary folder");
    std::string base = Utf8FromWide(std::wstring_view(temp, length));
    if (base.back() != '\\')
        base.push_back('\\');
    // Wine gives the same small process numbers run after run, and a tree a
    // test could not remove (a path past what the removal reaches) stays:
    // a tree is always a folder of its own, never one left by another.
    for (;;) {
        m_root = base + "dupsweep-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(counter++);
        if (CreateDirectoryW(SystemPath(m_root).c_str(), nullptr))
            break;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot make a temporary folder");
    }
}

WinTree::~WinTree() {
    std::error_code ignored;
    // Attributes set by a test would keep the tree from going.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(m_root), ignored))
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(FsPath(m_root), ignored);
}

std::string WinTree::Path(std::string_view relative) const {
    return m_root + "\\" + std::string(relative);
}

std::string WinTree::Write(std::string_view relative, std::string_view content) {
    const std::string path = Path(relative);
    const auto fsPath = FsPath(path);
    std::filesystem::create_directories(fsPath.parent_path());
    std::ofstream out(fsPath, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string WinTree::MakeDir(std::string_view relative) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(FsPath(path));
    return path;
}

void AddAttributes(const std::string& path, unsigned long attributes) {
    const std::wstring wide = SystemPath(path);
    const DWORD now = GetFileAttributesW(wide.c_str());
    if (now == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(wide.c_str(), now | attributes))
        throw std::runtime_error("cannot set the attributes of " + path);
}

unsigned long AttributesOf(const std::string& path) {
    return GetFileAttributesW(SystemPath(path).c_str());
}

} // namespace dupsweep::test
