// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderHandle.h"

#include "platform/OwnedFd.h"
#include "platform/PosixStat.h"
#include "platform/TextFile.h"
#include "platform/Wildcard.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace dupsweep {

namespace {

// Opened for reading where that is allowed, so that the folder can be listed
// through the same handle; a folder that may be passed through but not read
// is held all the same, and says so when it is listed.
OwnedFd OpenFolderAt(int at, const char* name, int extraFlags, bool& listable) {
    listable = true;
    OwnedFd fd = OpenFd(at, name, O_RDONLY | O_DIRECTORY | extraFlags);
    if (fd.IsOpen() || errno != EACCES)
        return fd;
    listable = false;
    return OpenFd(at, name, O_PATH | O_DIRECTORY | extraFlags);
}

SystemError RefusedName(std::string_view name) {
    return {SystemError::Kind::NotAllowed, "not a name in a folder: " + std::string(name)};
}

// Room for the raw entries of one read of a folder, kept for the thread.
std::vector<char>& ListingSpace() {
    thread_local std::vector<char> space(64 * 1024);
    return space;
}

} // namespace

SystemError SystemErrorOf(int error) {
    using Kind = SystemError::Kind;
    Kind kind = Kind::Other;
    switch (error) {
    case 0:
        return {};
    case ENOENT:
        kind = Kind::NotFound;
        break;
    case EACCES:
    case EPERM:
        kind = Kind::Denied;
        break;
    case ELOOP:
    case ENOTDIR:
    case EISDIR:
        kind = Kind::NotAllowed;
        break;
    case EMFILE:
    case ENFILE:
        kind = Kind::TooManyOpen;
        break;
    default:
        break;
    }
    return {kind, SystemErrorText(error)};
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

FolderHandle FolderHandle::OpenGiven(const std::string& text, SystemError& error) {
    if (text.empty()) {
        error = {SystemError::Kind::NotAllowed, "an empty folder text names no folder"};
        return {};
    }
    bool listable = true;
    OwnedFd fd = OpenFolderAt(AT_FDCWD, text.c_str(), 0, listable);
    error = fd.IsOpen() ? SystemError{} : SystemErrorOf(errno);
    return FolderHandle(std::move(fd), listable);
}

FolderHandle FolderHandle::OpenSubfolder(std::string_view name, SystemError& error) const {
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return {};
    }
    bool listable = true;
    OwnedFd fd = OpenFolderAt(m_fd.Get(), std::string(name).c_str(), O_NOFOLLOW, listable);
    error = fd.IsOpen() ? SystemError{} : SystemErrorOf(errno);
    return FolderHandle(std::move(fd), listable);
}

FolderId FolderHandle::Id() const {
    if (!m_id.Known() && m_fd.IsOpen()) {
        struct stat st {};
        if (fstat(m_fd.Get(), &st) == 0)
            m_id = FolderIdOfStat(st);
    }
    return m_id;
}

std::vector<DirEntry> FolderHandle::List(std::string_view mask, Wanted wanted, SystemError& error,
                                         const StopCheck& stop) const {
    std::vector<DirEntry> entries;
    error = {};
    // An empty mask leaves a pattern ending in the separator, which matches no file.
    if (mask.empty())
        wanted.files = false;
    if (!wanted.files && !wanted.directories)
        return entries;
    if (!m_listable) {
        error = SystemErrorOf(EACCES);
        return entries;
    }
    if (lseek(m_fd.Get(), 0, SEEK_SET) != 0) {
        error = SystemErrorOf(errno);
        return entries;
    }
    std::vector<char>& space = ListingSpace();
    std::size_t looked = 0;
    // The listing is read whole before the caller acts on it.
    for (;;) {
        const ssize_t got = getdents64(m_fd.Get(), space.data(), space.size());
        if (got < 0) {
            error = SystemErrorOf(errno);
            return {};
        }
        if (got == 0)
            return entries;
        for (ssize_t at = 0; at < got;) {
            // A cold folder of many entries takes seconds to look at.
            if (++looked % 64 == 0 && StopAsked(stop)) {
                error = {SystemError::Kind::Stopped, "stopped"};
                return {};
            }
            const auto* ent = reinterpret_cast<const dirent64*>(space.data() + at);
            at += ent->d_reclen;
            const std::string_view name = ent->d_name;
            if (name == "." || name == "..")
                continue;
            unsigned char type = ent->d_type;
            // A file the mask leaves out needs no stat; one it takes is matched once.
            const bool fileMatched = type == DT_REG && wanted.files && MatchesMask(name, mask);
            if (type == DT_REG && !fileMatched)
                continue;
            struct stat st {};
            if (type == DT_REG || type == DT_UNKNOWN) {
                if (fstatat(m_fd.Get(), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    // One gone since the listing is no loss; one that cannot
                    // be looked at is.
                    if (errno != ENOENT && !error)
                        error = SystemErrorOf(errno);
                    continue;
                }
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                if (wanted.directories)
                    entries.push_back({std::string(name), EntryKind::Directory, 0});
            } else if (type == DT_REG && wanted.files) {
                if (fileMatched || MatchesMask(name, mask))
                    entries.push_back({std::string(name), EntryKind::File,
                                       static_cast<std::uint64_t>(st.st_size),
                                       static_cast<std::uint64_t>(st.st_ino)});
            }
        }
    }
}

std::optional<FileStamp> FolderHandle::LookupFile(std::string_view name, SystemError* error) const {
    if (!IsPlainName(name)) {
        if (error)
            *error = RefusedName(name);
        return std::nullopt;
    }
    struct stat st {};
    if (fstatat(m_fd.Get(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (error)
            *error = SystemErrorOf(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = {SystemError::Kind::NotAllowed, "not an ordinary file"};
        return std::nullopt;
    }
    return StampOfStat(st);
}

FolderHandle::Removal FolderHandle::RemoveFileIfUnchanged(std::string_view name,
                                                          const FileStamp& expected,
                                                          SystemError& error) const {
    error = {};
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return Removal::Changed;
    }
    const std::string plain(name);
    struct stat st {};
    if (fstatat(m_fd.Get(), plain.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = SystemErrorOf(errno);
        return Removal::Changed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = {SystemError::Kind::NotAllowed, "not an ordinary file"};
        return Removal::Changed;
    }
    if (!(StampOfStat(st) == expected))
        return Removal::Changed;
    if ((st.st_mode & 0222) == 0)
        return Removal::ReadOnly;
    if (unlinkat(m_fd.Get(), plain.c_str(), 0) != 0) {
        error = SystemErrorOf(errno);
        return Removal::Failed;
    }
    error = {};
    return Removal::Removed;
}

} // namespace dupsweep
