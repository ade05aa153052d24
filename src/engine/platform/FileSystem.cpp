#include "platform/FileSystem.h"

#include "platform/PosixStat.h"
#include "platform/Wildcard.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace dupsweep {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::optional<FileStamp> RegularFileStamp(int folder, const char* name) {
    struct stat st {};
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampOfStat(st);
}

class PathWalkLookup final : public FolderLookup {
  public:
    PathWalkLookup(FileSystem& fs, std::string folder) : m_fs(fs), m_folder(std::move(folder)) {}
    std::optional<FileStamp> LookupFile(const std::string& name) override {
        return m_fs.LookupFile(m_folder + name);
    }

  private:
    FileSystem& m_fs;
    std::string m_folder;
};

class OpenFolderLookup final : public FolderLookup {
  public:
    explicit OpenFolderLookup(int fd) : m_fd(fd) {}
    ~OpenFolderLookup() override { close(m_fd); }
    OpenFolderLookup(const OpenFolderLookup&) = delete;
    OpenFolderLookup& operator=(const OpenFolderLookup&) = delete;
    std::optional<FileStamp> LookupFile(const std::string& name) override {
        return RegularFileStamp(m_fd, name.c_str());
    }

  private:
    int m_fd;
};

// What a listing takes: the files the mask matches, the directories it
// matches, or both.
struct Wanted {
    bool files = true;
    bool directories = false;
};

std::vector<DirEntry> ListFolder(const std::string& folder, std::string_view mask, Wanted wanted) {
    std::vector<DirEntry> entries;
    // An empty mask leaves a pattern ending in the separator, which matches nothing.
    if (mask.empty())
        return entries;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return entries;
    const int dirFd = dirfd(dir.get());
    // The listing is read whole before the caller acts on it, so a deep walk
    // holds no more than one directory open at a time.
    for (errno = 0; dirent* ent = readdir(dir.get()); errno = 0) {
        const std::string_view name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = ent->d_type;
        // A file the mask leaves out needs no stat; one it takes is matched once.
        const bool fileMatched = type == DT_REG && wanted.files && MatchesMask(name, mask);
        if (type == DT_REG && !fileMatched)
            continue;
        struct stat st {};
        const bool wantSize = type == DT_REG || type == DT_UNKNOWN;
        if (wantSize) {
            if (fstatat(dirFd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the listing
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (wanted.directories && MatchesMask(name, mask))
                entries.push_back({std::string(name), EntryKind::Directory, 0});
        } else if (type == DT_REG && wanted.files) {
            if (fileMatched || MatchesMask(name, mask))
                entries.push_back(
                    {std::string(name), EntryKind::File, static_cast<std::uint64_t>(st.st_size)});
        }
    }
    return entries;
}

} // namespace

PosixFileSystem& PosixFileSystem::Instance() {
    static PosixFileSystem instance;
    return instance;
}

std::vector<DirEntry> FileSystem::FindFolders(const std::string& folder, std::string_view mask) {
    std::vector<DirEntry> folders = FindEntries(folder, mask, true);
    std::erase_if(folders, [](const DirEntry& e) { return e.kind != EntryKind::Directory; });
    return folders;
}

std::vector<DirEntry> PosixFileSystem::FindEntries(const std::string& folder, std::string_view mask,
                                                   bool includeDirectories) {
    return ListFolder(folder, mask, Wanted{true, includeDirectories});
}

std::vector<DirEntry> PosixFileSystem::FindFolders(const std::string& folder,
                                                   std::string_view mask) {
    return ListFolder(folder, mask, Wanted{false, true});
}

std::optional<FileStamp> PosixFileSystem::LookupFile(const std::string& path) {
    return RegularFileStamp(AT_FDCWD, path.c_str());
}

std::unique_ptr<FolderLookup> FileSystem::LookupFolder(const std::string& folder) {
    return std::make_unique<PathWalkLookup>(*this, folder);
}

std::unique_ptr<FolderLookup> PosixFileSystem::LookupFolder(const std::string& folder) {
    // The walk fails exactly where a lookup of a name inside would fail at
    // the folder; the per-name walk then gives the same answer.
    const int fd = folder.empty() ? -1 : open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FileSystem::LookupFolder(folder);
    return std::make_unique<OpenFolderLookup>(fd);
}

bool PosixFileSystem::RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool FileSystem::IsReadOnly(const std::string&) {
    return false;
}

bool PosixFileSystem::IsReadOnly(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return FolderPart(path);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool FolderIsWritable(const std::string& folder) {
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace dupsweep
