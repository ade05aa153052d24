// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RealFolderPath.h"

#include "platform/posix/OwnedFd.h"
#include "platform/posix/PosixStat.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace dupsweep {

namespace {

bool IsFolder(const struct stat& st, const FolderId& expected) {
    return S_ISDIR(st.st_mode) && FolderIdOfStat(st) == expected;
}

// The kernel's name for an open descriptor; empty without /proc, past what
// the kernel names (a page), or for a folder it cannot name from this
// process's root (then not a path).
std::string NameOfDescriptor(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string name(4096, '\0');
    const ssize_t length = readlink(link.c_str(), name.data(), name.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= name.size())
        return {};
    name.resize(static_cast<std::size_t>(length));
    return name.front() == '/' ? name : std::string();
}

} // namespace

std::string RealFolderPath(const std::string& text, const FolderId& expected) {
    if (text.empty())
        return {};
    // Opened as the search opens a given folder, as written: a link there
    // leads to the folder, whose name is then taken from the open folder.
    const OwnedFd fd = OpenFd(AT_FDCWD, text.c_str(), O_PATH | O_DIRECTORY);
    struct stat st {};
    if (!fd.IsOpen() || fstat(fd.Get(), &st) != 0 || !IsFolder(st, expected))
        return {};
    std::string name = NameOfDescriptor(fd.Get());
    if (!name.empty())
        return name;
    // Without /proc, the text resolved once more, and still that folder.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(text.c_str(), nullptr),
                                                               &std::free);
    if (!resolved || stat(resolved.get(), &st) != 0 || !IsFolder(st, expected))
        return {};
    return resolved.get();
}

} // namespace dupsweep
