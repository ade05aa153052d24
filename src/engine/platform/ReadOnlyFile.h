#pragma once

#include "platform/FileStamp.h"

#include <cstddef>
#include <string>

namespace dupsweep {

// A file to open: its path and, where the caller holds one, an open handle on
// the folder it is in, through which it is opened by its name alone.
struct FileLocation {
    std::string path;
    int folder = -1;        // a folder handle, or -1 to open by path
    std::size_t nameAt = 0; // where the name begins in `path`
};

// A regular file opened for reading. Opening never follows a symlink and never
// blocks on a FIFO; anything but an ordinary file is refused.
class ReadOnlyFile {
  public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // False when the path is missing, unreadable or not an ordinary file.
    bool Open(const std::string& path);
    bool Open(const FileLocation& file);
    // The file as it was when opened.
    const FileStamp& Stamp() const { return m_stamp; }
    // Reads up to `count` bytes; fewer only at the end of the file. -1 on error.
    long long Read(void* buffer, std::size_t count);
    // Tells the system we read the file once from start to end.
    void AdviseSequential();

  private:
    int m_fd = -1;
    FileStamp m_stamp;
};

} // namespace dupsweep
