#include "platform/ReadOnlyFile.h"

#include "platform/PosixStat.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dupsweep {

ReadOnlyFile::~ReadOnlyFile() {
    if (m_fd >= 0)
        close(m_fd);
}

bool ReadOnlyFile::Open(const std::string& path) {
    return Open(FileLocation{path});
}

bool ReadOnlyFile::Open(const FileLocation& file) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = file.folder >= 0 ? openat(file.folder, file.path.c_str() + file.nameAt, kFlags)
                                    : open(file.path.c_str(), kFlags);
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
