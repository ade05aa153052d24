#include "platform/ReadOnlyFile.h"

#include "platform/PosixStat.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace dupsweep {

ReadOnlyFile::~ReadOnlyFile() {
    if (m_fd >= 0)
        close(m_fd);
}

namespace {

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

} // namespace

bool ReadOnlyFile::Open(const std::string& path) {
    return Adopt(open(path.c_str(), kOpenFlags));
}

bool ReadOnlyFile::Open(const FolderHandle& folder, std::string_view name) {
    if (!IsPlainName(name))
        return false;
    return Adopt(openat(folder.m_fd, std::string(name).c_str(), kOpenFlags));
}

FileLocation GivenFile(const std::string& path) {
    return {path, [path](ReadOnlyFile& file) { return file.Open(path); }};
}

bool ReadOnlyFile::Adopt(int fd) {
    if (m_fd >= 0)
        close(std::exchange(m_fd, -1));
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_stamp = StampOfStat(st);
    return true;
}

long long ReadOnlyFile::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = read(m_fd, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

void ReadOnlyFile::AdviseSequential() {
    if (m_fd >= 0)
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

} // namespace dupsweep
