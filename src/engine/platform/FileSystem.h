#pragma once

#include "platform/FileStamp.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

enum class EntryKind { File, Directory };

struct DirEntry {
    std::string name;
    EntryKind kind = EntryKind::File;
    std::uint64_t size = 0;
};

// Looks up the files of one folder by their names. The folder's path is
// walked once, when the lookup is made; each name is then found in the folder
// that path led to at that moment.
class FolderLookup {
  public:
    virtual ~FolderLookup() = default;
    // The ordinary file of this name in the folder (no link followed).
    virtual std::optional<FileStamp> LookupFile(const std::string& name) = 0;
};

// The directory services the engine needs. Only ordinary files and real
// directories ever come out of it: symlinks, FIFOs, sockets and devices count
// as "system" entries and are passed over, so nothing can follow a link or
// block on a pipe.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Entries of `folder` (a folder text ending in the separator) whose name
    // matches `mask`, in the order the system lists them. Directories come
    // through only when asked for. A folder that cannot be listed gives none.
    virtual std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view mask,
                                              bool includeDirectories) = 0;

    // The directories alone of that listing with directories included: what a
    // walk needs to go deeper, without looking at any file.
    virtual std::vector<DirEntry> FindFolders(const std::string& folder, std::string_view mask);

    // The ordinary file at exactly this path (no wildcards, no link followed).
    virtual std::optional<FileStamp> LookupFile(const std::string& path) = 0;

    // Lookups of several files of `folder` (a folder text ending in the
    // separator, or empty). This one walks the whole path for each name.
    virtual std::unique_ptr<FolderLookup> LookupFolder(const std::string& folder);

    // Removes the file; false when the system refused.
    virtual bool RemoveFile(const std::string& path) = 0;

    // True when the file has no write permission bit at all. Such a file
    // counts as read-only and is never removed. A file system without
    // permissions has no read-only files.
    virtual bool IsReadOnly(const std::string& path);
};

class PosixFileSystem final : public FileSystem {
  public:
    static PosixFileSystem& Instance();

    std::vector<DirEntry> FindEntries(const std::string& folder, std::string_view mask,
                                      bool includeDirectories) override;
    std::vector<DirEntry> FindFolders(const std::string& folder, std::string_view mask) override;
    std::optional<FileStamp> LookupFile(const std::string& path) override;
    // Holds the folder open, so a name costs one step instead of a walk.
    std::unique_ptr<FolderLookup> LookupFolder(const std::string& folder) override;
    bool RemoveFile(const std::string& path) override;
    bool IsReadOnly(const std::string& path) override;
};

// The folder part of a path: everything up to and including its last separator.
std::string FolderPart(const std::string& path);

// The folder of the running executable, ending in the separator; empty when
// the system does not tell.
std::string ExecutableFolder();

// True when something exists at exactly this path (no link followed).
bool PathExists(const std::string& path);

// True when the process may create files in this folder.
bool FolderIsWritable(const std::string& folder);

} // namespace dupsweep
