// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderChanges.h"

#include "platform/posix/Native.h"
#include "platform/posix/OwnedFd.h"
#include "platform/posix/PosixStat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace dupsweep {

namespace {

// Files: what arrives whole (a close after writing, a move, a link or an
// O_TMPFILE file made visible, which come without a close) and what is still
// being written. Folders: what is made or moved in and out, and the followed
// folder itself going.
constexpr std::uint32_t kFollowed = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY |
                                    IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_ONLYDIR | IN_EXCL_UNLINK;

// A lease held for a moment is broken by a writer's open with SIGIO, whose
// default would end the program.
void IgnoreLeaseBreaks() {
    static const bool done = [] {
        struct sigaction now {};
        if (sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            std::signal(SIGIO, SIG_IGN);
        return true;
    }();
    (void)done;
}

std::optional<FolderChange::Kind> KindOf(std::uint32_t mask) {
    using Kind = FolderChange::Kind;
    if (mask & IN_Q_OVERFLOW)
        return Kind::Lost;
    if (mask & IN_DELETE_SELF)
        return Kind::Gone;
    if (mask & IN_MOVE_SELF)
        return Kind::Moved;
    if (mask & IN_UNMOUNT)
        return Kind::Gone;
    const bool folder = (mask & IN_ISDIR) != 0;
    if (folder) {
        if (mask & (IN_CREATE | IN_MOVED_TO))
            return Kind::Folder;
        if (mask & (IN_MOVED_FROM | IN_DELETE))
            return Kind::FolderLeft;
        return std::nullopt;
    }
    if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE))
        return Kind::File;
    if (mask & IN_MODIFY)
        return Kind::Written;
    return std::nullopt; // a file moved out or removed: nothing to judge
}

} // namespace

class SystemFolderChanges final : public FolderChanges {
  public:
    explicit SystemFolderChanges(OwnedFd fd) : m_fd(std::move(fd)) {}

    int Follow(const FolderHandle& folder, SystemError& error) override {
        // Through the descriptor: the folder the handle holds, whatever its
        // path leads to by now.
        const std::string path = "/proc/self/fd/" + std::to_string(folder.m_native->fd.Get());
        const int watch = inotify_add_watch(m_fd.Get(), path.c_str(), kFollowed);
        if (watch >= 0)
            return watch;
        if (errno == ENOSPC)
            error = {SystemError::Kind::TooManyOpen,
                     "the system's limit of followed folders is reached "
                     "(fs.inotify.max_user_watches)"};
        else
            error = SystemErrorOf(errno);
        return -1;
    }

    void Unfollow(int watch) override { inotify_rm_watch(m_fd.Get(), watch); }

    std::vector<FolderChange> Wait(std::chrono::milliseconds timeout, int wake) override {
        pollfd fds[2] = {{m_fd.Get(), POLLIN, 0}, {wake, POLLIN, 0}};
        const int waitMs = static_cast<int>(std::clamp<long long>(timeout.count(), 0, INT_MAX));
        std::vector<FolderChange> changes;
        if (poll(fds, wake >= 0 ? 2 : 1, waitMs) <= 0 || !(fds[0].revents & POLLIN))
            return changes;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(m_fd.Get(), buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto kind = KindOf(event->mask);
                if (!kind)
                    continue;
                changes.push_back({*kind, event->wd, event->len ? std::string(event->name) : ""});
            }
        }
        return changes;
    }

    Writers WritersOf(const FolderHandle& folder, std::string_view name) override {
        IgnoreLeaseBreaks();
        const OwnedFd file = OpenFd(folder.m_native->fd.Get(), std::string(name).c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (!file.IsOpen())
            return Writers::Unknown;
        // Refused while anyone has the file open for writing; let go at
        // once, so that a writer who comes now is not held up.
        if (fcntl(file.Get(), F_SETLEASE, F_RDLCK) == 0) {
            fcntl(file.Get(), F_SETLEASE, F_UNLCK);
            return Writers::None;
        }
        return errno == EAGAIN ? Writers::Some : Writers::Unknown;
    }

  private:
    OwnedFd m_fd;
};

std::unique_ptr<FolderChanges> OpenFolderChanges(std::string& whyNot) {
    OwnedFd fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd.IsOpen()) {
        whyNot = std::string("cannot follow folders for changes: ") + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<SystemFolderChanges>(std::move(fd));
}

} // namespace dupsweep
