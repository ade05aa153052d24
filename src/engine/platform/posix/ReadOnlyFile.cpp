// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReadOnlyFile.h"

#include "platform/posix/Native.h"
#include "platform/posix/PosixStat.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace dupsweep {

// Opens one ordinary file for reading, by path or by name in a folder, and reads it forward from
// its start. Both ways of opening end in Adopt, which drops the former file, resets the offset and
// error, and keeps the new descriptor only once fstat has shown a regular file. Read and
// ReadIfCached share the kernel's file position and m_offset, which must stay equal, so the two
// can be mixed freely.
ReadOnlyFile::ReadOnlyFile() : m_native(std::make_unique<Native>()) {}
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile::~ReadOnlyFile() = default;

namespace {

// O_NONBLOCK keeps the open of a named pipe without a writer from waiting forever; Adopt then
// turns the pipe away.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;

} // namespace

bool ReadOnlyFile::Open(const std::string& path) {
    OwnedFd fd = OpenFd(AT_FDCWD, path.c_str(), kOpenFlags);
    // Saved at once, before a later call can change errno. Adopt looks at it only when the
    // descriptor is not open.
    const int openError = errno;
    return Adopt(Native{std::move(fd)}, static_cast<unsigned long>(openError));
}

bool ReadOnlyFile::Open(const FolderHandle& folder, std::string_view name) {
    if (!IsPlainName(name)) {
        // Adopting nothing closes the former file and resets the offset; the error it sets is
        // replaced on the next line.
        Adopt(Native{}, 0);
        m_error = {SystemError::Kind::NotAllowed, "not a name in a folder"};
        return false;
    }
    OwnedFd fd = OpenFd(folder.m_native->fd.Get(), std::string(name).c_str(), kOpenFlags);
    const int openError = errno;
    if (Adopt(Native{std::move(fd)}, static_cast<unsigned long>(openError)))
        return true;
    // The name itself is a link: O_NOFOLLOW says so in terms of loops.
    if (m_error.kind == SystemError::Kind::NotAllowed)
        m_error.text = "not an ordinary file";
    return false;
}

// Here the descriptor does not remove the file (its folder does, by name):
// the same open serves.
bool ReadOnlyFile::OpenToRemove(const FolderHandle& folder, std::string_view name) {
    return Open(folder, name);
}

// Asks the descriptor, not the path, so a rename or a new file under the old name does not change
// which file is described. On failure the stamp and m_writable keep their values.
bool ReadOnlyFile::Refresh(SystemError& error) {
    struct stat st {};
    if (fstat(m_native->fd.Get(), &st) != 0) {
        error = SystemErrorOf(errno);
        return false;
    }
    m_stamp = StampOfStat(st);
    m_writable = (st.st_mode & 0222) != 0;
    return true;
}

// False has two meanings: with `error` set a stat failed, with `error` untouched the owner, group
// or mode differ. The mask 07777 takes in the set-ID and sticky bits, so 0755 and 4755 are not the
// same.
bool ReadOnlyFile::SameAccessAs(const ReadOnlyFile& other, SystemError& error) const {
    struct stat mine {};
    struct stat theirs {};
    if (fstat(m_native->fd.Get(), &mine) != 0 || fstat(other.m_native->fd.Get(), &theirs) != 0) {
        error = SystemErrorOf(errno);
        return false;
    }
    return mine.st_uid == theirs.st_uid && mine.st_gid == theirs.st_gid &&
           (mine.st_mode & 07777) == (theirs.st_mode & 07777);
}

// flock, not fcntl's record locks: those belong to the process, so one run
// could not hold two of them apart, and closing any descriptor of the file
// would drop them.
bool ReadOnlyFile::TryLock(SystemError& error) {
    for (;;) {
        if (flock(m_native->fd.Get(), LOCK_EX | LOCK_NB) == 0)
            return true;
        // Only an interrupted call is repeated. A lock held elsewhere fails at once because of
        // LOCK_NB.
        if (errno != EINTR)
            break;
    }
    error = SystemErrorOf(errno);
    return false;
}

bool ReadOnlyFile::Adopt(Native opened, unsigned long openError) {
    OwnedFd& fd = opened.fd;
    // Closed before the new file is checked: a failed open leaves no file open, not the former
    // one.
    m_native->fd.Close();
    m_offset = 0;
    m_error = {};
    if (!fd.IsOpen()) {
        m_error = SystemErrorOf(static_cast<int>(openError));
        return false;
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        m_error = SystemErrorOf(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = {SystemError::Kind::NotAllowed, "not an ordinary file"};
        return false;
    }
    m_native->fd = std::move(fd);
    m_stamp = StampOfStat(st);
    // True if owner, group or others have a write bit: 0444 gives false, 0464 true. It does not
    // tell whether this process may write.
    m_writable = (st.st_mode & 0222) != 0;
    return true;
}

long long ReadOnlyFile::Read(void* buffer, std::size_t count) {
    if (FailedBeforeReading())
        return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One read may return less than asked, so the loop goes on until the count or the end of the
    // file: with 60 bytes left, a request for 100 returns 60.
    while (done < count) {
        const ssize_t got = read(m_native->fd.Get(), out + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Fail(SystemErrorOf(errno));
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return Advance(done);
}

long long ReadOnlyFile::ReadIfCached(void* buffer, std::size_t count) {
    if (m_fault || StopAsked(m_stop))
        return -1; // the ordinary read says what happens
    // At the file's own position, which a part read moves: it is put back.
    iovec part{buffer, count};
    // Offset -1 means the current position, and RWF_NOWAIT returns only what needs no wait for the
    // disk.
    const ssize_t got = preadv2(m_native->fd.Get(), &part, 1, -1, RWF_NOWAIT);
    // All or nothing: if 1000 of 4096 bytes came, the position goes back to m_offset, and the next
    // Read gets them again.
    if (got != static_cast<ssize_t>(count)) {
        if (got > 0)
            lseek(m_native->fd.Get(), static_cast<off_t>(m_offset), SEEK_SET);
        return -1;
    }
    return Advance(count);
}

void ReadOnlyFile::AdviseWillNeed(std::size_t bytes) {
    // A length of 0 would mean up to the end of the file, so zero bytes are not passed on.
    if (m_native->fd.IsOpen() && bytes > 0)
        posix_fadvise(m_native->fd.Get(), 0, static_cast<off_t>(bytes), POSIX_FADV_WILLNEED);
}

void ReadOnlyFile::AdviseSequential() {
    if (m_native->fd.IsOpen())
        posix_fadvise(m_native->fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

} // namespace dupsweep
