#include "Scan.h"

#include "platform/Wildcard.h"

namespace dupsweep {

namespace {

void AppendFile(const std::string& folder, const DirEntry& entry, ScanLists& lists,
                const ScanHost& host) {
    const auto n = static_cast<std::int32_t>(lists.ScannedFiles.size());
    lists.SizeKeys.push_back({entry.size, n});
    lists.ScannedFiles.push_back(folder + entry.name);
    host.ShowProgress("Scan =" + std::to_string(n + 1) + "  " + lists.ScannedFiles.back());
}

// Walks the subfolders of a folder whose whole listing is at hand. Each
// subfolder is listed once and that listing serves both for its own files and
// for its subfolders, so every entry is looked at once.
void WalkSubfolders(const std::string& folder, const std::vector<DirEntry>& listing,
                    const std::string& mask, ScanLists& lists, const ScanHost& host) {
    for (const DirEntry& entry : listing) {
        if (entry.kind != EntryKind::Directory || entry.name.front() == '.')
            continue;
        host.ShowProgress("dir " + folder);
        const std::string subfolder = folder + entry.name + "/";
        const std::vector<DirEntry> subListing = host.fs.FindEntries(subfolder, "*.*", true);
        for (const DirEntry& file : subListing) {
            if (file.kind == EntryKind::File && MatchesMask(file.name, mask))
                AppendFile(subfolder, file, lists, host);
        }
        WalkSubfolders(subfolder, subListing, mask, lists, host);
    }
}

} // namespace

void ScanFolder(const std::string& folder, const std::string& mask, ScanLists& lists,
                const ScanHost& host) {
    for (const DirEntry& entry : host.fs.FindEntries(folder, mask, false))
        AppendFile(folder, entry, lists, host);
}

void ScanSubfolders(const std::string& folder, const std::string& mask, ScanLists& lists,
                    const ScanHost& host) {
    WalkSubfolders(folder, host.fs.FindEntries(folder, "*.*", true), mask, lists, host);
}

} // namespace dupsweep
