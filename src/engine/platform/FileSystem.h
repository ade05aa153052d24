// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/FolderHandle.h"
#include "platform/ReadOnlyFile.h"
#include "platform/StopCheck.h"
#include "platform/SystemError.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// What ends every folder text: "\\" on Windows, "/" elsewhere.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

struct FolderRecord;

// A folder as the search names it: a folder text ending in the separator,
// made of the given folder's text as the user wrote it, the separator, and
// the names of the folders below it, each followed by the separator. The
// given folder is opened as written; each name below it is opened in the
// folder before it, never through a link.
//
// A folder the search recorded may be named by its record instead
// (`records` and `number`), and then its text may be left empty: a walker
// that goes by records finds the chain by their numbers, so a folder costs
// the same however long its text, and one that goes by text makes the text.
struct FolderPlace {
    std::string_view text;
    std::size_t rootLength = 0; // the given folder's text: text[0, rootLength)
    FolderId id;                // the folder found there at the search, when known
    const std::vector<FolderRecord>* records = nullptr;
    std::uint32_t number = 0; // of `records`, when given

    std::string_view Root() const { return text.substr(0, rootLength); }
    // The names below the given folder, each ending in the separator.
    std::string_view Below() const {
        return rootLength < text.size() ? text.substr(rootLength + 1) : std::string_view();
    }
};

// Where a listed file lies: path[0, rootLength) is its given folder,
// path[0, nameAt) its folder text, path[nameAt, end) its name.
struct FilePlace {
    std::uint32_t rootLength = 0;
    std::uint32_t nameAt = 0;
    FolderId folder; // its folder at the search

    FolderPlace FolderOf(std::string_view path) const {
        return {path.substr(0, nameAt), rootLength, folder};
    }
    std::string_view NameIn(std::string_view path) const { return path.substr(nameAt); }
};

// A folder listed by a search, recorded so that it can be reached again:
// the given folder itself (no parent) or a folder below another one. A
// record holds only its own part of the folder text, so that a folder
// costs the same at any depth: a given folder's is its text as written and
// the separator (`rootLength` of it the text as written), one below
// another's its name and the separator. A folder's text is the parts of
// its chain, from its given folder down (FolderText).
struct FolderRecord {
    static constexpr std::uint32_t kNoParent = std::numeric_limits<std::uint32_t>::max();
    std::string part;
    std::uint32_t rootLength = 0; // of a given folder's part
    std::uint32_t parent = kNoParent;
    FolderId id;
    std::uint32_t depth = 0; // below its given folder

    // Of a folder below another: its name without the separator.
    std::string_view Name() const {
        return std::string_view(part).substr(0, part.empty() ? 0 : part.size() - 1);
    }
};

// The place of folder `number` of `records`, by its record.
FolderPlace PlaceOf(const std::vector<FolderRecord>& records, std::uint32_t number);
// The folder text of folder `number` of `records`, made from its chain.
std::string FolderText(const std::vector<FolderRecord>& records, std::uint32_t number);
// Its length, and the length of its given folder's text as written.
std::size_t FolderTextLength(const std::vector<FolderRecord>& records, std::uint32_t number);
std::uint32_t RootLengthOf(const std::vector<FolderRecord>& records, std::uint32_t number);
// Appends that text to `out`; without its given folder's text as written
// when `belowOnly`. `room` more is reserved for what the caller appends.
void AppendFolderText(const std::vector<FolderRecord>& records, std::uint32_t number,
                      std::string& out, bool belowOnly = false, std::size_t room = 0);

struct FolderListing {
    std::vector<DirEntry> entries;
    FolderId id;       // the folder that was listed
    SystemError error; // it could not be reached or listed: no entries
};

// Reaches folders by their places, one name at a time from the given folder,
// keeping the chain of folders it last reached open so that a neighbour
// costs only the names that differ. A folder whose id is known must still be
// that folder, or it is not reached.
//
// Threads: one walker serves one thread at a time.
class FolderWalker {
  public:
    virtual ~FolderWalker() = default;

    // The folder reached (Reach) and listed through its handle, unless a
    // walker lists another way.
    virtual FolderListing List(const FolderPlace& folder, std::string_view mask, Wanted wanted);
    // The open folder at that place, or nullptr with the error. It stays
    // valid until the next call.
    virtual const FolderHandle* Reach(const FolderPlace& folder, SystemError& error) = 0;

    // The ordinary file of this name in that folder (no link followed).
    std::optional<FileStamp> LookupFile(const FolderPlace& folder, std::string_view name,
                                        SystemError* error = nullptr);
    // Asked between the entries of a listing: a listing it stops has the
    // error Stopped and no entries.
    void SetStopCheck(StopCheck stop) { m_stop = std::move(stop); }

  protected:
    const StopCheck& Stop() const { return m_stop; }

  private:
    StopCheck m_stop;
};

// The file system as the engine sees it: folders reached by walkers, and
// files opened by their name in an open folder.
//
// Threads: Walker and OpenFile may be called from any thread.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<FolderWalker> Walker() = 0;
    // Opens the file of this name in the folder (no link followed); false
    // with the reason in `file.Error()`.
    virtual bool OpenFile(const FolderHandle& folder, std::string_view name, ReadOnlyFile& file);
    // Whether a pass opens each file it reads once, for its look at its turn
    // and its read alike, holding it open in between: where a look costs as
    // much as an open and the held file can be neither written, renamed nor
    // removed (Windows). Elsewhere a look by name costs less than an open.
    virtual bool OpensOnceToLookAndRead();
    // Whether the files of this folder are best read in the order of their
    // inode numbers: where the system says the folder lies on a rotating
    // disk. Unknown folders are not.
    virtual bool ReadsInInodeOrder(const FolderId& folder);

    // The steps of one removal that touch the file system, in order.
    // Replace makes what takes the copy's place (a link, a clone) under a
    // private name; Remove then gives the copy's name to it, or to the
    // trash, or removes the copy.
    enum class RemovalStep { Lock, Compare, Replace, SetAside, Remove };
    // Told before each step of a removal, with the listed file's folder
    // text and name: a test changes the tree there, or gives an error that
    // fails the step as the system would. The system's own does neither.
    virtual std::optional<SystemError> BeforeRemovalStep(RemovalStep step, std::string_view folder,
                                                         std::string_view name);
    // How long a removal waits for another dupsweep process to let go of
    // a file of its pair before the copy is kept.
    virtual std::chrono::milliseconds LockPatience();
};

// The file system of the machine the program runs on.
FileSystem& SystemFileSystem();

// The entries of a folder given as it stands (the folder chooser's listing).
std::vector<DirEntry> ListGivenFolder(const std::string& folder, std::string_view mask,
                                      Wanted wanted);

// Why a folder text, used as given with the separator after it, would lead
// somewhere else than its user most likely means; none for a plain one. On
// Windows a bare drive ("Z:") is such a text: every Windows program reads it
// as the drive's current folder, while "Z:" and the separator is its root.
std::optional<std::string> MisleadingFolderText(std::string_view text);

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
