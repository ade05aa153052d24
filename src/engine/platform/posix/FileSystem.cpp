// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/FileSystem.h"

#include "platform/FolderWalkers.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dupsweep {

// Hands out the process's one file system object and answers questions about single paths, with
// failures told as false or an empty string.
FileSystem& SystemFileSystem() {
    return PosixFileSystem::Instance();
}

PosixFileSystem& PosixFileSystem::Instance() {
    static PosixFileSystem instance;
    return instance;
}

std::unique_ptr<FolderWalker> PosixFileSystem::Walker() {
    return std::make_unique<ChainWalker>();
}

std::optional<std::string> MisleadingFolderText(std::string_view) {
    return std::nullopt;
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    // The slash stays: "/a/b" gives "/a/", "/b" gives "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long target short without an error, so a full buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return FolderPart(path);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling one still exists.
    return lstat(path.c_str(), &st) == 0;
}

bool FolderIsWritable(const std::string& folder) {
    // Adding or removing entries needs search permission besides write.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace dupsweep
