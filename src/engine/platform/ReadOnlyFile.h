#pragma once

#include "platform/FileStamp.h"
#include "platform/FolderHandle.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dupsweep {

// A regular file opened for reading. Opening never follows a symlink and never
// blocks on a FIFO; anything but an ordinary file is refused.
class ReadOnlyFile {
  public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // A file at a path given as it stands (links in the folders before its
    // name are followed). False when it is missing, unreadable or not an
    // ordinary file.
    bool Open(const std::string& path);
    // The file of this name in an open folder (no link followed). Callers
    // open only names that a listing or a lookup found to be ordinary files.
    bool Open(const FolderHandle& folder, std::string_view name);
    // The file as it was when opened.
    const FileStamp& Stamp() const { return m_stamp; }
    // Reads up to `count` bytes; fewer only at the end of the file. -1 on error.
    long long Read(void* buffer, std::size_t count);
    // Tells the system we read the file once from start to end.
    void AdviseSequential();

  private:
    bool Adopt(int fd);

    int m_fd = -1;
    FileStamp m_stamp;
};

// Opens one file into the object handed to it, the way its caller reaches
// it; false when it cannot.
using FileOpener = std::function<bool(ReadOnlyFile&)>;

// A file to read: its path, for what is recorded and said of it, and how to open it.
struct FileLocation {
    std::string path;
    FileOpener open;
};

// A file at a path given as it stands (a user's own argument, a test's file).
FileLocation GivenFile(const std::string& path);

} // namespace dupsweep
