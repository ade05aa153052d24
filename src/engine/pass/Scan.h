// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/Candidates.h"
#include "pass/PassHost.h"
#include "pass/PathTable.h"
#include "platform/ContentIndex.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// What a pass searches, taken once when it starts.
struct SearchInputs {
    std::vector<std::string> folders; // used unchanged; "/" is appended to each
    std::vector<std::string> masks;   // one file mask per entry
    bool subfolders = false;
    // Lists a file against an equal file of another owner too. Without it
    // each owner keeps a copy of its own.
    bool acrossOwners = false;
    // Empty, or one for each folder text: the folder it must still lead to
    // (FolderPins), or an unknown id where any will do. A text that leads
    // to another folder is reported, not searched.
    std::vector<FolderId> pinned = {};
    // What earlier passes learned of files' contents, used to tell files
    // apart without reading them, and told what this pass reads; none
    // where null.
    ContentIndex* index = nullptr;
    // Off only in the benchmark's peer of a pass that reads nothing: the
    // scan, the sizes and the order of the candidates, then no content
    // phase, so nothing is listed. No command sets it.
    bool readContents = true;
};

// What a walk tells the one who follows it. Nothing a follower does changes
// the walk (it may only throw, which ends it), so every walk of the same
// folders makes the same listings in the same order, whoever follows it.
class WalkFollower {
  public:
    virtual ~WalkFollower() = default;
    // A subfolder of folder `parent` (whose text is `parentText`) is about
    // to be listed.
    virtual void Entering(std::uint32_t parent, std::string_view parentText);
    // What a listing of folder `folder` found: the ordinary files its mask
    // matches and, below a given folder, the subfolders too.
    virtual void Listed(std::uint32_t folder, std::string_view folderText,
                        const std::vector<DirEntry>& entries);
    // A folder that could not be reached or listed. A folder below a given
    // one that vanished since its parent was listed is not reported.
    virtual void FolderFailed(std::uint32_t folder, std::string_view folderText,
                              const SystemError& error);
};

// The walk of a pass: for each given folder and each mask in turn, the
// folder's own files, then, with subfolders, those of every folder below it
// at any depth, depth first in listing order. Folders whose name begins
// with a dot are not entered, and no link is followed. Every folder listed
// is appended to `folders`, which the follower's folder numbers index. The
// walk holds the text of the folder it lists, and lends it to the follower;
// its records hold only their parts of it.
void WalkFolders(const SearchInputs& inputs, FolderWalker& walker,
                 std::vector<FolderRecord>& folders, WalkFollower& follower);

// One entry of SizeKeys: a file's size and the number of its ScannedFiles entry.
// The size stands for its SizeKey text: equal sizes are equal keys.
struct SizeKeyEntry {
    std::uint64_t size = 0;
    std::int32_t fileNumber = 0;
};

// The lists a scan appends to: each file's folder and name and its size, and
// the folders it listed, so that a file can be reached again the way the
// scan reached it. A file's path is its folder's text followed by its name
// (ScannedPath); each folder is recorded once, in Folders, which the table's
// folder numbers index, by its parent's number and its name.
struct ScanLists {
    PathTable ScannedFiles; // by file number; its own folders are not set
    std::vector<SizeKeyEntry> SizeKeys;
    std::vector<FolderRecord> Folders;
    // By file number, the inodes of files whose folder is best read in inode
    // order (0 for others); empty while there are none.
    std::vector<std::uint64_t> InodeOfFile;
    // By file number, each file's stamp as its listing found it, where the
    // host keeps them; empty otherwise.
    std::vector<ScannedStamp> StampOfFile;
};

// The path of file `file` of the lists.
std::string ScannedPath(const ScanLists& lists, std::uint32_t file);

// A folder that could not be opened or listed, with the reason.
using FolderFailureFn = std::function<void(const std::string& folderText, const SystemError&)>;

// Whether a folder's files are best read in the order of their inodes.
using InodeOrderFn = std::function<bool(const FolderId&)>;

// What the scan talks to: the folders, through one walker, the progress
// display, where folders that cannot be listed are reported, and which
// folders' files are to be read in inode order (none when not given). With
// no progress display no text is made: Stepped, when given, is called at
// each step in its place.
struct ScanHost {
    FolderWalker& walker;
    const ProgressFn& ShowProgress;
    const FolderFailureFn& ReportFolder;
    InodeOrderFn ReadsInInodeOrder = {};
    std::function<void()> Stepped = {};
    // Whether each file's stamp is kept (StampOfFile).
    bool keepStamps = false;
};

// The scan of a pass: ScanFolder and, with subfolders, ScanSubfolders for
// each given folder and mask in the order of WalkFolders, so that it makes
// the same listings as that walk.
void ScanAll(const SearchInputs& inputs, ScanLists& lists, const ScanHost& host);

// The scan of one given folder (its text followed by the separator) and one
// mask: its own files that the mask matches, each appended to the lists
// with a "Scan =" progress text. With a known `pin`, only while the text
// still leads to that folder.
void ScanFolder(const std::string& folder, const std::string& mask, ScanLists& lists,
                const ScanHost& host, const FolderId& pin = {});

// The same for every subfolder at any depth, not the folder itself, each
// announced with a "dir" progress text before it is listed.
void ScanSubfolders(const std::string& folder, const std::string& mask, ScanLists& lists,
                    const ScanHost& host, const FolderId& pin = {});

} // namespace dupsweep
