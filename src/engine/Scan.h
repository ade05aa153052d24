#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dupsweep {

// The host's progress display, called for every step of a pass. It may throw
// to end the pass at that point.
using ProgressFn = std::function<void(const std::string&)>;

// One entry of SizeKeys: a file's size and the number of its ScannedFiles entry.
// The size stands for its SizeKey text: equal sizes are equal keys.
struct SizeKeyEntry {
    std::uint64_t size = 0;
    std::int32_t fileNumber = 0;
};

// The lists a scan appends to: each file's path and size, and the folders it
// listed, with the folder each file was found in, so that the file can be
// reached again the way the scan reached it.
struct ScanLists {
    std::vector<std::string> ScannedFiles;
    std::vector<SizeKeyEntry> SizeKeys;
    std::vector<FolderRecord> Folders;
    std::vector<std::uint32_t> FolderOfFile; // by file number, into Folders
};

// A folder that could not be opened or listed, with the reason.
using FolderFailureFn = std::function<void(const std::string& folderText, const SystemError&)>;

// What the scan talks to: the folders, through one walker, the progress
// display, and where folders that cannot be listed are reported (a folder
// below a given one that vanished since its parent was listed is not).
struct ScanHost {
    FolderWalker& walker;
    const ProgressFn& ShowProgress;
    const FolderFailureFn& ReportFolder;
};

// Appends every ordinary file of `folder` (a given folder's text followed by
// "/") whose name matches `mask`, reporting "Scan =" progress for each.
void ScanFolder(const std::string& folder, const std::string& mask, ScanLists& lists,
                const ScanHost& host);

// The same for every subfolder at any depth, not the folder itself; folders
// whose name begins with a dot are not entered, and no link is followed.
void ScanSubfolders(const std::string& folder, const std::string& mask, ScanLists& lists,
                    const ScanHost& host);

} // namespace dupsweep
