// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextFile.h"

#include "platform/FileSystem.h"
#include "platform/posix/OwnedDir.h"
#include "platform/posix/OwnedFd.h"
#include "platform/posix/PosixStat.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dupsweep {

namespace {

// Reads files whole, replaces them through a new file beside the target, and appends to files that
// rotate by size. A replacement is written and synced under a temporary name and then renamed over
// the target, so a reader finds the old content or the new, not a part. The temporary name carries
// the process ID, which RemoveLeftoversOfReplace reads back to tell abandoned files from those of
// running processes. Failed reads, writes and replacements reach the caller as TextFileError,
// while the clean-up passes over its failures silently.
[[noreturn]] void ThrowCannotOpen(const std::string& path, int error) {
    throw TextFileError("Cannot open file \"" + path + "\". " + SystemErrorText(error));
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, int error) {
    throw TextFileError("Cannot create file \"" + path + "\". " + SystemErrorText(error));
}

[[noreturn]] void ThrowWriteError() {
    throw TextFileError("Stream write error");
}

// A link is followed, so that replacing a linked settings file changes the
// file it points to, not the link.
std::string ResolvedTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    // A link that leads nowhere cannot be resolved; the path itself is then the target, and the
    // rename replaces the link.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The names of the new files beside `name`: ".NAME.new-PID-COUNT".
std::string SiblingPrefix(const std::string& name) {
    return "." + name + ".new-";
}

// The process that made a new file of that name, when the name is one.
std::optional<pid_t> SiblingMaker(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix))
        return std::nullopt;
    entry.remove_prefix(prefix.size());
    const auto dash = entry.find('-');
    const auto digits = [](std::string_view text) {
        // At most 18 digits fit a long long, so std::stoll below cannot throw.
        return !text.empty() && text.size() <= 18 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // For "a.txt", ".a.txt.new-1234-7" leaves "1234-7" and gives 1234. A second dash, as in
    // "1234-7-8", fails the digit test on "7-8".
    if (dash == std::string_view::npos || !digits(entry.substr(0, dash)) ||
        !digits(entry.substr(dash + 1)))
        return std::nullopt;
    return static_cast<pid_t>(std::stoll(std::string(entry.substr(0, dash))));
}

bool ProcessRuns(pid_t pid) {
    // Signal 0 sends nothing and only checks. An error other than ESRCH, such as EPERM for another
    // user's process, still means it exists. Zero and negative numbers would address process
    // groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

// A new, empty file beside `target`, with the permissions the target has, or
// those a new file gets.
OwnedFd CreateSibling(const std::string& target, std::string& siblingPath) {
    // Shared by all threads, so two replacements at once in one process get different names.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderPart(target);
    const std::string name = target.substr(folder.size());
    for (int attempt = 0;; ++attempt) {
        siblingPath = folder + SiblingPrefix(name) + std::to_string(getpid()) + "-" +
                      std::to_string(counter++);
        OwnedFd fd = OpenFd(AT_FDCWD, siblingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        // O_EXCL never opens an existing file; a taken name leads to the next count, for at most
        // 101 tries. The caller must check whether the result is open.
        if (fd.IsOpen() || errno != EEXIST || attempt == 100)
            return fd;
    }
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes; the rest goes out in the next round.
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ThrowWriteError();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The rename itself lasts through a power loss only once the folder is synced. Failure is ignored,
// since the new content is already in place.
void SyncFolder(const std::string& folder) {
    const OwnedFd fd =
        OpenFd(AT_FDCWD, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd.IsOpen())
        fsync(fd.Get());
}

} // namespace

std::string SystemErrorText(int error) {
    char buffer[256];
    // This strerror_r returns a pointer that need not be `buffer`, so the returned text is the one
    // to use.
    std::string text = strerror_r(error, buffer, sizeof buffer);
    // Without the cast, bytes of UTF-8 letters could be negative and be cut off as blanks.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

bool TextFileExists(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    // A link that leads nowhere counts as existing; a folder, or a link to one, does not.
    return stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

std::string ReadWholeFile(const std::string& path) {
    // O_NONBLOCK keeps a named pipe from blocking the open; the S_ISREG test below then refuses
    // it.
    const OwnedFd fd = OpenFd(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK);
    if (!fd.IsOpen())
        ThrowCannotOpen(path, errno);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        ThrowCannotOpen(path, errno);
    if (!S_ISREG(st.st_mode))
        ThrowCannotOpen(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw TextFileError("Stream read error");
        if (got == 0)
            return bytes;
        bytes.append(block, static_cast<std::size_t>(got));
    }
}

void ReplaceFileContent(const std::string& path, std::string_view bytes) {
    const std::string target = ResolvedTarget(path);
    std::string siblingPath;
    OwnedFd fd = CreateSibling(target, siblingPath);
    if (!fd.IsOpen())
        ThrowCannotCreate(path, errno);
    try {
        struct stat old {};
        // Done before any content is written, so the text of a 0600 file is not readable by others
        // under the new file's default mode. fchmod is not narrowed by the umask.
        if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            fchmod(fd.Get(), old.st_mode & 07777);
        WriteAll(fd.Get(), bytes);
        // Synced before the rename: otherwise a crash could leave the target's name on an empty or
        // partial file.
        if (fsync(fd.Get()) != 0 || !fd.Close())
            ThrowWriteError();
        if (rename(siblingPath.c_str(), target.c_str()) != 0)
            ThrowCannotCreate(path, errno);
    } catch (...) {
        // Reached only while the temporary name may still exist, as nothing in the block can throw
        // after a successful rename.
        unlink(siblingPath.c_str());
        throw;
    }
    SyncFolder(FolderPart(target));
}

std::string ReadSettingsText(const std::string& path) {
    return ReadWholeFile(path);
}

void ReplaceSettingsText(const std::string& path, std::string_view text) {
    ReplaceFileContent(path, text);
}

void AppendToFile(const std::string& path, std::string_view bytes, std::uint64_t rotateAt) {
    const auto openForAppend = [&] {
        OwnedFd fd =
            OpenFd(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0644);
        if (!fd.IsOpen())
            ThrowCannotCreate(path, errno);
        return fd;
    };
    OwnedFd file = openForAppend();
    struct stat st {};
    // The size is tested before the write, so the file may pass the limit by one write: with
    // rotateAt 1000, 50 bytes added to 999 make 1049, and the next call rotates.
    if (fstat(file.Get(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= rotateAt) {
        file.Close();
        // Replaces an earlier ".1", so a single old file is kept.
        if (rename(path.c_str(), (path + ".1").c_str()) != 0)
            ThrowCannotCreate(path + ".1", errno);
        file = openForAppend();
    }
    WriteAll(file.Get(), bytes);
    if (!file.Close())
        ThrowWriteError();
}

void RemoveLeftoversOfReplace(const std::string& path) {
    const std::string target = ResolvedTarget(path);
    const std::string folder = FolderPart(target);
    const std::string prefix = SiblingPrefix(target.substr(folder.size()));
    const OwnedDir dir(folder.empty() ? "." : folder);
    if (!dir.IsOpen())
        return;
    const int dirFd = dirfd(dir.Get());
    while (const dirent* entry = readdir(dir.Get())) {
        const auto maker = SiblingMaker(entry->d_name, prefix);
        // This process counts as running too, so replacements under way in its other threads keep
        // their files.
        if (!maker || ProcessRuns(*maker))
            continue;
        struct stat st {};
        // Only regular files go; a link or folder with a fitting name stays.
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirFd, entry->d_name, 0);
    }
}

} // namespace dupsweep
