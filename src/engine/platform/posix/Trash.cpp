// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trash.h"

#include "platform/Environment.h"
#include "platform/posix/Native.h"
#include "platform/posix/OwnedFd.h"
#include "platform/posix/PosixStat.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dupsweep {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

SystemError Refused(std::string text) {
    return {SystemError::Kind::NotAllowed, std::move(text)};
}

// The folder of this name in `at`, made for the user alone when missing;
// never a link.
OwnedFd OpenOrMake(int at, const char* name, SystemError& error) {
    if (mkdirat(at, name, 0700) != 0 && errno != EEXIST) {
        error = SystemErrorOf(errno);
        return {};
    }
    OwnedFd fd = OpenFd(at, name, kFolderFlags);
    if (fd.IsOpen())
        return fd;
    error = errno == ELOOP || errno == ENOTDIR
                ? Refused(std::string(name) + " is a link or no folder")
                : SystemErrorOf(errno);
    return fd;
}

// A trash folder must be the user's own and no one else's to write into.
bool IsOwnTrash(int fd, SystemError& error, const std::string& what) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = SystemErrorOf(errno);
        return false;
    }
    if (st.st_uid != geteuid()) {
        error = Refused(what + " belongs to another user");
        return false;
    }
    if ((st.st_mode & 022) != 0) {
        error = Refused(what + " may be written by others");
        return false;
    }
    return true;
}

// The trash folder's files/ and info/, each the user's own.
std::optional<std::pair<OwnedFd, OwnedFd>> Inside(OwnedFd trash, SystemError& error,
                                                  const std::string& what) {
    if (!trash.IsOpen() || !IsOwnTrash(trash.Get(), error, what))
        return std::nullopt;
    OwnedFd files = OpenOrMake(trash.Get(), "files", error);
    if (!files.IsOpen() || !IsOwnTrash(files.Get(), error, what + "/files"))
        return std::nullopt;
    OwnedFd info = OpenOrMake(trash.Get(), "info", error);
    if (!info.IsOpen() || !IsOwnTrash(info.Get(), error, what + "/info"))
        return std::nullopt;
    return std::make_pair(std::move(files), std::move(info));
}

dev_t DeviceOf(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
}

// The user's own trash, made when missing: $XDG_DATA_HOME/Trash, by
// default ~/.local/share/Trash.
std::string HomeTrashPath() {
    const auto data = EnvironmentValue("XDG_DATA_HOME");
    if (data && data->starts_with('/'))
        return *data + "/Trash";
    // Without a home of its own a run has no home trash: never one made
    // below the root folder by an empty HOME.
    const auto home = EnvironmentValue("HOME");
    if (!home || !home->starts_with('/') || *home == "/")
        return {};
    return *home + "/.local/share/Trash";
}

OwnedFd OpenHomeTrash(SystemError& error) {
    const std::string path = HomeTrashPath();
    if (path.empty()) {
        error = {SystemError::Kind::NotFound, "no home folder"};
        return {};
    }
    // Each missing folder of the chain is made for the user alone.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
    mkdir(path.c_str(), 0700);
    OwnedFd fd = OpenFd(AT_FDCWD, path.c_str(), kFolderFlags);
    if (!fd.IsOpen())
        error = SystemErrorOf(errno);
    return fd;
}

// The top folder of the file system `folder` lies on, walked up to by "..".
OwnedFd TopFolder(int folder, SystemError& error) {
    OwnedFd here = OpenFd(folder, ".", kFolderFlags & ~O_NOFOLLOW);
    struct stat now {};
    if (!here.IsOpen() || fstat(here.Get(), &now) != 0) {
        error = SystemErrorOf(errno);
        return {};
    }
    for (;;) {
        OwnedFd up = OpenFd(here.Get(), "..", kFolderFlags & ~O_NOFOLLOW);
        struct stat above {};
        if (!up.IsOpen() || fstat(up.Get(), &above) != 0) {
            error = SystemErrorOf(errno);
            return {};
        }
        if (above.st_dev != now.st_dev || above.st_ino == now.st_ino)
            return here;
        here = std::move(up);
        now = above;
    }
}

// .Trash/UID in the top folder, where .Trash is a real folder with the
// sticky bit (so that users cannot remove each other's), else .Trash-UID.
std::optional<std::pair<OwnedFd, OwnedFd>> TopTrash(int top, SystemError& error) {
    const std::string uid = std::to_string(geteuid());
    struct stat shared {};
    if (fstatat(top, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        OwnedFd common = OpenFd(top, ".Trash", kFolderFlags);
        if (common.IsOpen()) {
            SystemError why;
            if (auto inside =
                    Inside(OpenOrMake(common.Get(), uid.c_str(), why), why, ".Trash/" + uid))
                return inside;
        }
    }
    const std::string own = ".Trash-" + uid;
    return Inside(OpenOrMake(top, own.c_str(), error), error, own);
}

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string AbsolutePath(const std::string& path) {
    if (path.starts_with('/'))
        return path;
    std::string here(4096, '\0');
    if (!getcwd(here.data(), here.size()))
        return path;
    here.resize(here.find('\0'));
    return here + "/" + path;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The line that makes an info file ours. File managers read only the
// first line and the Path and DeletionDate keys, and ignore the others, as
// the trash's layout asks of them; X- is how desktop files name a key of a
// program's own. A name of our own form would show in the trash's view.
constexpr std::string_view kOursLine = "X-Dupsweep-Trashed=true\n";
constexpr std::string_view kInfoEnd = ".trashinfo";

// Whether the open info file is one of ours: its first line that of every
// info file, and our key among its lines.
bool IsOurs(int file) {
    std::string text(16 * 1024, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t read =
            pread(file, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    text.resize(got);
    return text.starts_with("[Trash Info]\n") &&
           text.find("\n" + std::string(kOursLine)) != std::string::npos;
}

// Info files of ours whose file never reached files/ (a run ended between
// the two): each is locked while its run moves the file in, so one that
// can be locked, is ours and has no file is left over, and goes. Anyone
// else's is never touched.
void DropOrphanedInfo(int files, int info) {
    OwnedFd listing = OpenFd(info, ".", kFolderFlags);
    DIR* dir = listing.IsOpen() ? fdopendir(listing.Get()) : nullptr;
    if (!dir)
        return;
    listing.Release();
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > kInfoEnd.size() && name.ends_with(kInfoEnd))
            names.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        OwnedFd file = OpenFd(info, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat opened {};
        if (!file.IsOpen() || fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || !IsOurs(file.Get()))
            continue;
        const std::string base = name.substr(0, name.size() - kInfoEnd.size());
        struct stat st {};
        if (fstatat(files, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            continue;
        // Still the file looked at, not one put in its place meanwhile.
        if (fstatat(info, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_dev == opened.st_dev && st.st_ino == opened.st_ino)
            unlinkat(info, name.c_str(), 0);
    }
}

// Once in a run for each trash it uses, before the first file goes in.
void DropOrphanedInfoOnce(int files, int info) {
    static std::mutex guard;
    static std::set<std::pair<dev_t, ino_t>> done;
    struct stat st {};
    if (fstat(info, &st) != 0)
        return;
    const std::lock_guard lock(guard);
    if (done.insert({st.st_dev, st.st_ino}).second)
        DropOrphanedInfo(files, info);
}

} // namespace

std::optional<Trash> Trash::For(const FolderHandle& folder, SystemError& error) {
    const int at = folder.m_native->fd.Get();
    const dev_t device = DeviceOf(at);
    std::optional<std::pair<OwnedFd, OwnedFd>> inside;
    SystemError homeError;
    OwnedFd home = OpenHomeTrash(homeError);
    if (home.IsOpen() && DeviceOf(home.Get()) == device) {
        inside = Inside(std::move(home), error, "the trash " + HomeTrashPath());
    } else {
        OwnedFd top = TopFolder(at, error);
        if (top.IsOpen())
            inside = TopTrash(top.Get(), error);
    }
    if (!inside)
        return std::nullopt;
    DropOrphanedInfoOnce(inside->first.Get(), inside->second.Get());
    auto files = std::make_unique<FolderHandle::Native>(
        FolderHandle::Native{std::move(inside->first), true});
    auto info = std::make_unique<FolderHandle::Native>(
        FolderHandle::Native{std::move(inside->second), true});
    return Trash(FolderHandle(std::move(files)), FolderHandle(std::move(info)));
}

bool Trash::Take(const FolderHandle& folder, const std::string& aside, const ReadOnlyFile& held,
                 const std::string& originalPath, SystemError& error) const {
    const int from = folder.m_native->fd.Get();
    const int files = m_files.m_native->fd.Get();
    const int info = m_info.m_native->fd.Get();
    const std::string absolute = AbsolutePath(originalPath);
    const std::string base = absolute.substr(absolute.rfind('/') + 1);
    const std::string record = "[Trash Info]\nPath=" + TrashInfoPath(absolute) +
                               "\nDeletionDate=" + LocalTimeNow() + "\n" + std::string(kOursLine);
    for (int tries = 1; tries <= 100; ++tries) {
        const std::string name = tries == 1 ? base : base + "." + std::to_string(tries);
        const std::string infoName = name + ".trashinfo";
        OwnedFd infoFile = OpenFd(info, infoName.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (!infoFile.IsOpen()) {
            if (errno == EEXIST)
                continue;
            error = SystemErrorOf(errno);
            return false;
        }
        const auto dropInfo = [&] { unlinkat(info, infoName.c_str(), 0); };
        // Held until the file is in: a run starting meanwhile sees it in use.
        if (flock(infoFile.Get(), LOCK_EX) != 0) {
            error = SystemErrorOf(errno);
            dropInfo();
            return false;
        }
        if (!WriteAll(infoFile.Get(), record) || fsync(infoFile.Get()) != 0) {
            error = SystemErrorOf(errno);
            dropInfo();
            return false;
        }
        // A move only: across file systems (a bind mount too) nothing is
        // copied, and the file stays.
        if (renameat2(from, aside.c_str(), files, name.c_str(), RENAME_NOREPLACE) != 0) {
            const int code = errno;
            dropInfo();
            if (code == EEXIST)
                continue;
            error = SystemErrorOf(code);
            if (code == EXDEV)
                error = {SystemError::Kind::Unsupported,
                         "its trash lies on another file system (" + error.text + ")"};
            return false;
        }
        struct stat st {};
        if (fstatat(files, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !StampOfStat(st).SameFile(held.Stamp())) {
            error = {SystemError::Kind::Replaced, "what reached the trash is another file"};
            return false;
        }
        return true;
    }
    error = {SystemError::Kind::Other, "the trash holds too many files of its name"};
    return false;
}

} // namespace dupsweep
