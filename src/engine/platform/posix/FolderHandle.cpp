// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderHandle.h"

#include "platform/ReadOnlyFile.h"
#include "platform/TextFile.h"
#include "platform/Wildcard.h"
#include "platform/posix/Native.h"
#include "platform/posix/OwnedFd.h"
#include "platform/posix/PosixStat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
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
    case EWOULDBLOCK:
        kind = Kind::Busy;
        break;
    case EOPNOTSUPP:
    case ENOLCK:
        kind = Kind::Unsupported;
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

FolderHandle::FolderHandle() : m_native(std::make_unique<Native>()) {}
FolderHandle::FolderHandle(std::unique_ptr<Native> native) : m_native(std::move(native)) {}
FolderHandle::FolderHandle(FolderHandle&& other) noexcept = default;
FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept = default;
FolderHandle::~FolderHandle() = default;

bool FolderHandle::IsOpen() const {
    return m_native && m_native->fd.IsOpen();
}

FolderHandle FolderHandle::OpenAsWritten(const std::string& text, SystemError& error) {
    bool listable = true;
    OwnedFd fd = OpenFolderAt(AT_FDCWD, text.c_str(), 0, listable);
    error = fd.IsOpen() ? SystemError{} : SystemErrorOf(errno);
    return FolderHandle(std::make_unique<Native>(Native{std::move(fd), listable}));
}

FolderHandle FolderHandle::OpenSubfolder(std::string_view name, SystemError& error) const {
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return {};
    }
    bool listable = true;
    OwnedFd fd = OpenFolderAt(m_native->fd.Get(), std::string(name).c_str(), O_NOFOLLOW, listable);
    error = fd.IsOpen() ? SystemError{} : SystemErrorOf(errno);
    return FolderHandle(std::make_unique<Native>(Native{std::move(fd), listable}));
}

FolderId FolderHandle::Id() const {
    if (!m_id.Known() && IsOpen()) {
        struct stat st {};
        if (fstat(m_native->fd.Get(), &st) == 0)
            m_id = FolderIdOfStat(st);
    }
    return m_id;
}

std::uint64_t FolderHandle::FileSystemId() const {
    struct statfs fs {};
    if (!IsOpen() || fstatfs(m_native->fd.Get(), &fs) != 0)
        return 0;
    std::uint32_t halves[2];
    static_assert(sizeof(halves) == sizeof(fs.f_fsid));
    std::memcpy(halves, &fs.f_fsid, sizeof(halves));
    return std::uint64_t{halves[0]} << 32 | halves[1];
}

namespace {

// An entry as the folder's listing gave it, before it is looked at.
struct ListedEntry {
    std::string name;
    std::uint64_t inode = 0;
    unsigned char type = DT_UNKNOWN; // as the listing says
    bool fileMatched = false;        // an ordinary file the mask takes
    // Filled when looked at.
    bool lookedAt = false;
    mode_t mode = 0;
    FileStamp stamp = {};
};

constexpr std::size_t kEntriesBetweenStopChecks = 64;

// The entries a listing may give, in the order the system lists them:
// directories when wanted, files the mask takes, and entries of unknown type.
// An empty list with `error` set when the listing fails or is stopped.
std::vector<ListedEntry> ReadEntries(int fd, std::string_view mask, Wanted wanted,
                                     SystemError& error, const StopCheck& stop) {
    std::vector<ListedEntry> entries;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        error = SystemErrorOf(errno);
        return {};
    }
    std::vector<char>& space = ListingSpace();
    std::size_t looked = 0;
    for (;;) {
        const ssize_t got = getdents64(fd, space.data(), space.size());
        if (got < 0) {
            error = SystemErrorOf(errno);
            return {};
        }
        if (got == 0)
            return entries;
        for (ssize_t at = 0; at < got;) {
            // A cold folder of many entries takes seconds to look at.
            if (++looked % kEntriesBetweenStopChecks == 0 && StopAsked(stop)) {
                error = {SystemError::Kind::Stopped, "stopped"};
                return {};
            }
            const auto* ent = reinterpret_cast<const dirent64*>(space.data() + at);
            at += ent->d_reclen;
            const std::string_view name = ent->d_name;
            if (name == "." || name == "..")
                continue;
            const unsigned char type = ent->d_type;
            // A file the mask leaves out needs no stat; one it takes is matched once.
            const bool fileMatched = type == DT_REG && wanted.files && MatchesMask(name, mask);
            const bool taken =
                fileMatched || type == DT_UNKNOWN || (type == DT_DIR && wanted.directories);
            if (taken)
                entries.push_back({std::string(name), ent->d_ino, type, fileMatched});
        }
    }
}

// Looks at the entries that need it (files, and entries of unknown type) in
// inode order, which on most file systems is the order their records lie
// in: a cold folder is read in one sweep, not at random. An entry that
// cannot be looked at sets `error`; one gone since the listing is no loss.
void LookAtEntries(int fd, std::vector<ListedEntry>& entries, SystemError& error,
                   const StopCheck& stop) {
    std::vector<ListedEntry*> pending;
    for (ListedEntry& entry : entries)
        if (entry.type == DT_REG || entry.type == DT_UNKNOWN)
            pending.push_back(&entry);
    std::sort(pending.begin(), pending.end(),
              [](const ListedEntry* a, const ListedEntry* b) { return a->inode < b->inode; });
    std::size_t looked = 0;
    for (ListedEntry* entry : pending) {
        if (++looked % kEntriesBetweenStopChecks == 0 && StopAsked(stop)) {
            error = {SystemError::Kind::Stopped, "stopped"};
            return;
        }
        struct stat st {};
        if (fstatat(fd, entry->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry->lookedAt = true;
            entry->mode = st.st_mode;
            entry->stamp = StampOfStat(st);
            entry->inode = entry->stamp.inode;
        } else if (errno != ENOENT && !error) {
            error = SystemErrorOf(errno);
        }
    }
}

} // namespace

std::vector<DirEntry> FolderHandle::List(std::string_view mask, Wanted wanted, SystemError& error,
                                         const StopCheck& stop) const {
    std::vector<DirEntry> result;
    error = {};
    // An empty mask leaves a pattern ending in the separator, which matches no file.
    if (mask.empty())
        wanted.files = false;
    if (!wanted.files && !wanted.directories)
        return result;
    if (!m_native->listable) {
        error = SystemErrorOf(EACCES);
        return result;
    }
    // The listing is read whole before the caller acts on it.
    std::vector<ListedEntry> entries = ReadEntries(m_native->fd.Get(), mask, wanted, error, stop);
    if (error)
        return {};
    LookAtEntries(m_native->fd.Get(), entries, error, stop);
    if (error.kind == SystemError::Kind::Stopped)
        return {};
    for (ListedEntry& entry : entries) {
        unsigned char type = entry.type;
        if (type == DT_REG || type == DT_UNKNOWN) {
            if (!entry.lookedAt)
                continue;
            type = S_ISREG(entry.mode) ? DT_REG : S_ISDIR(entry.mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (wanted.directories)
                result.push_back({std::move(entry.name), EntryKind::Directory, 0});
        } else if (type == DT_REG && wanted.files) {
            if (entry.fileMatched || MatchesMask(entry.name, mask))
                result.push_back({std::move(entry.name), EntryKind::File, entry.stamp.size,
                                  entry.inode, entry.stamp});
        }
    }
    return result;
}

std::optional<FileStamp> FolderHandle::LookupFile(std::string_view name, SystemError* error) const {
    if (!IsPlainName(name)) {
        if (error)
            *error = RefusedName(name);
        return std::nullopt;
    }
    struct stat st {};
    if (fstatat(m_native->fd.Get(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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

namespace {

// A name nobody else uses, of a fixed length whatever the file's own name:
// a random start for each thread, counted on from there.
std::string PrivateName() {
    thread_local std::uint64_t next = [] {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            random = static_cast<std::uint64_t>(now.tv_nsec) ^
                     (static_cast<std::uint64_t>(getpid()) << 32) ^
                     reinterpret_cast<std::uintptr_t>(&now);
        }
        return random;
    }();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(next++));
    return std::string(kAsidePrefix) + hex;
}

// Renames `from` to `to` in the folder only when nothing is called `to`.
// Where the file system cannot be asked that (EINVAL), `to` is looked up
// first: a private name nobody else knows.
bool RenameWithoutReplacing(int folder, const char* from, const char* to) {
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    struct stat st {};
    if (fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && renameat(folder, from, folder, to) == 0;
}

bool IsHeldFile(int folder, const char* name, const FileStamp& held) {
    struct stat st {};
    return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           StampOfStat(st).SameFile(held);
}

} // namespace

FolderHandle::Aside FolderHandle::SetAside(std::string_view name, const ReadOnlyFile& held,
                                           std::string& aside, SystemError& error) const {
    error = {};
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return Aside::Failed;
    }
    const std::string plain(name);
    for (int tries = 0;; ++tries) {
        aside = PrivateName();
        if (RenameWithoutReplacing(m_native->fd.Get(), plain.c_str(), aside.c_str()))
            break;
        if (errno != EEXIST || tries == 3) {
            error = SystemErrorOf(errno);
            return Aside::Failed;
        }
    }
    if (IsHeldFile(m_native->fd.Get(), aside.c_str(), held.Stamp()))
        return Aside::Done;
    // Another file had taken the name between the last check and the rename.
    error = {SystemError::Kind::Replaced, "another file took its name at the last moment"};
    SystemError back;
    if (PutBack(aside, name, back))
        return Aside::NotHeld;
    error.text += "; that file is left as " + aside + " (" + back.text + ")";
    return Aside::Stranded;
}

bool FolderHandle::RemoveSetAside(const std::string& aside, const ReadOnlyFile& held,
                                  SystemError& error) const {
    return RemoveMade(aside, held.Stamp(), error);
}

bool FolderHandle::RemoveMade(const std::string& made, const FileStamp& file,
                              SystemError& error) const {
    if (!IsHeldFile(m_native->fd.Get(), made.c_str(), file)) {
        error = {SystemError::Kind::Replaced, "the file set aside as " + made + " is another now"};
        return false;
    }
    if (unlinkat(m_native->fd.Get(), made.c_str(), 0) != 0) {
        error = SystemErrorOf(errno);
        return false;
    }
    return true;
}

namespace {

// A new name in `folder` for the file held open as `target`, made through
// its descriptor, not its name: whatever took that name since the last
// compare is never what gets linked. A file whose last name is gone cannot
// be linked again (ENOENT). On failure `error` is set and errno kept.
bool LinkHeldFile(int folder, int target, const std::string& name, SystemError& error) {
    const std::string source = "/proc/self/fd/" + std::to_string(target);
    if (linkat(AT_FDCWD, source.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int code = errno;
    error = SystemErrorOf(code);
    if (code == EXDEV)
        error.kind = SystemError::Kind::Unsupported;
    errno = code;
    return false;
}

// Whether the new name leads to the file linked; why not in `error`.
bool LinkLeadsToIt(int folder, const std::string& name, const FileStamp& target,
                   SystemError& error) {
    if (IsHeldFile(folder, name.c_str(), target))
        return true;
    error = {SystemError::Kind::Replaced, "the new link " + name + " leads to another file"};
    return false;
}

} // namespace

bool FolderHandle::LinkAside(const ReadOnlyFile& target, std::string& made,
                             SystemError& error) const {
    for (int tries = 0;; ++tries) {
        made = PrivateName();
        if (LinkHeldFile(m_native->fd.Get(), target.m_native->fd.Get(), made, error))
            break;
        if (errno != EEXIST || tries == 3)
            return false;
    }
    return LinkLeadsToIt(m_native->fd.Get(), made, target.Stamp(), error);
}

// A link made aside can be renamed here whoever holds its file open.
bool FolderHandle::LinksMadeAside() {
    return true;
}

bool FolderHandle::LinkAt(const ReadOnlyFile& target, std::string_view name,
                          SystemError& error) const {
    if (!IsPlainName(name)) {
        error = RefusedName(name);
        return false;
    }
    const std::string plain(name);
    return LinkHeldFile(m_native->fd.Get(), target.m_native->fd.Get(), plain, error) &&
           LinkLeadsToIt(m_native->fd.Get(), plain, target.Stamp(), error);
}

namespace {

// Why the system would not clone: where it cannot share blocks between the
// two files at all, that is no failure of this run.
SystemError CloneRefusal(int code) {
    switch (code) {
    case EOPNOTSUPP:
    case EINVAL:
    case EXDEV:
    case ENOTTY:
    case ENOSYS:
        return {SystemError::Kind::Unsupported, "the file system cannot share blocks between "
                                                "these files (" +
                                                    SystemErrorText(code) + ")"};
    default:
        return SystemErrorOf(code);
    }
}

SystemError FailedTo(const char* what) {
    const int code = errno;
    return {SystemErrorOf(code).kind, std::string("the clone could not be given ") + what + " (" +
                                          SystemErrorText(code) + ")"};
}

// Who may do what with a file is more than its permission bits where it
// has an access control list; the clone takes the bits only.
bool HasAccessList(int file) {
    return fgetxattr(file, "system.posix_acl_access", nullptr, 0) > 0;
}

// The clone's blocks are `source`'s; then it takes on `like`'s owner and
// group first (which clears the set-id bits), its permissions and its times.
bool CloneInto(int clone, int source, const struct stat& like, SystemError& error) {
    if (ioctl(clone, FICLONE, source) != 0) {
        error = CloneRefusal(errno);
        return false;
    }
    if (fchown(clone, like.st_uid, like.st_gid) != 0) {
        error = FailedTo("the owner and group of the copy it replaces");
        return false;
    }
    const timespec times[2] = {like.st_atim, like.st_mtim};
    if (fchmod(clone, like.st_mode & 07777) != 0 || futimens(clone, times) != 0) {
        error = FailedTo("the permissions and times of the copy it replaces");
        return false;
    }
    return true;
}

} // namespace

// Made anew (O_EXCL) through this folder's descriptor, so the clone is ours
// alone until it takes the copy's name; cloned from the open descriptor,
// never from a name that could have been swapped.
bool FolderHandle::CloneAside(const ReadOnlyFile& source, const ReadOnlyFile& like,
                              std::string& made, FileStamp& clone, SystemError& error) const {
    const int folder = m_native->fd.Get();
    struct stat wanted {};
    struct stat sourceNow {};
    if (fstat(like.m_native->fd.Get(), &wanted) != 0 ||
        fstat(source.m_native->fd.Get(), &sourceNow) != 0) {
        error = SystemErrorOf(errno);
        return false;
    }
    if (HasAccessList(like.m_native->fd.Get())) {
        error = {SystemError::Kind::NotAllowed,
                 "the copy has an access control list, which its clone would not carry"};
        return false;
    }
    OwnedFd file;
    for (int tries = 0;; ++tries) {
        made = PrivateName();
        file = OpenFd(folder, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (file.IsOpen())
            break;
        if (errno != EEXIST || tries == 3) {
            error = SystemErrorOf(errno);
            return false;
        }
    }
    struct stat st {};
    if (fstat(file.Get(), &st) != 0) {
        error = SystemErrorOf(errno);
        unlinkat(folder, made.c_str(), 0); // just made with O_EXCL: ours
        return false;
    }
    clone = StampOfStat(st);
    if (CloneInto(file.Get(), source.m_native->fd.Get(), wanted, error)) {
        if (fstat(file.Get(), &st) != 0)
            error = SystemErrorOf(errno);
        else if (st.st_size != sourceNow.st_size)
            error = {SystemError::Kind::Other,
                     "the clone is not as long as the file it was made of"};
        else if (!IsHeldFile(folder, made.c_str(), clone))
            error = {SystemError::Kind::Replaced,
                     "the clone's name " + made + " leads to another file"};
        else
            return true;
    }
    SystemError left;
    if (!RemoveMade(made, clone, left))
        error.text += "; the clone is left as " + made + " (" + left.text + ")";
    return false;
}

bool FolderHandle::Restore(const std::string& aside, std::string_view name, const ReadOnlyFile&,
                           SystemError& error) const {
    return PutBack(aside, name, error);
}

bool FolderHandle::PutBack(const std::string& aside, std::string_view name,
                           SystemError& error) const {
    if (RenameWithoutReplacing(m_native->fd.Get(), aside.c_str(), std::string(name).c_str()))
        return true;
    error = SystemErrorOf(errno);
    return false;
}

} // namespace dupsweep
