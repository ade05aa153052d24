#include "Scan.h"

#include "platform/Wildcard.h"

namespace dupsweep {

namespace {

void AppendFile(std::uint32_t folder, const DirEntry& entry, ScanLists& lists,
                const ScanHost& host) {
    const auto n = static_cast<std::int32_t>(lists.ScannedFiles.size());
    lists.SizeKeys.push_back({entry.size, n});
    lists.ScannedFiles.push_back(lists.Folders[folder].text + entry.name);
    lists.FolderOfFile.push_back(folder);
    host.ShowProgress("Scan =" + std::to_string(n + 1) + "  " + lists.ScannedFiles.back());
}

// Whether a listing's failure is one to report: a folder below a given one
// that is gone was removed since its parent was listed, which on a busy
// folder is no failure.
bool WorthReporting(const FolderRecord& record, const SystemError& error) {
    if (!error || error.kind == SystemError::Kind::Stopped)
        return false;
    return record.parent == FolderRecord::kNoParent || error.kind != SystemError::Kind::NotFound;
}

// Lists a folder and records it; its number is that of the record.
FolderListing ListAndRecord(FolderRecord record, std::string_view mask, Wanted wanted,
                            ScanLists& lists, const ScanHost& host, std::uint32_t& number) {
    FolderListing listing = host.walker.List(record.Place(), mask, wanted);
    if (WorthReporting(record, listing.error) && host.ReportFolder)
        host.ReportFolder(record.text, listing.error);
    record.id = listing.id;
    number = static_cast<std::uint32_t>(lists.Folders.size());
    lists.Folders.push_back(std::move(record));
    return listing;
}

// The given folder of a folder text ending in "/".
FolderRecord GivenFolder(const std::string& folder) {
    FolderRecord record;
    record.text = folder;
    record.rootLength = static_cast<std::uint32_t>(folder.empty() ? 0 : folder.size() - 1);
    return record;
}

// Walks the subfolders of a folder whose whole listing is at hand. Each
// subfolder is listed once and that listing serves both for its own files and
// for its subfolders, so every entry is looked at once.
void WalkSubfolders(std::uint32_t folder, const std::vector<DirEntry>& listing,
                    const std::string& mask, ScanLists& lists, const ScanHost& host) {
    for (const DirEntry& entry : listing) {
        if (entry.kind != EntryKind::Directory || entry.name.front() == '.')
            continue;
        const FolderRecord& parent = lists.Folders[folder];
        host.ShowProgress("dir " + parent.text);
        FolderRecord record{parent.text + entry.name + "/", parent.rootLength, folder, {}};
        std::uint32_t subfolder = 0;
        const FolderListing subListing =
            ListAndRecord(std::move(record), "*.*", Wanted{true, true}, lists, host, subfolder);
        for (const DirEntry& file : subListing.entries) {
            if (file.kind == EntryKind::File && MatchesMask(file.name, mask))
                AppendFile(subfolder, file, lists, host);
        }
        WalkSubfolders(subfolder, subListing.entries, mask, lists, host);
    }
}

} // namespace

void ScanFolder(const std::string& folder, const std::string& mask, ScanLists& lists,
                const ScanHost& host) {
    std::uint32_t number = 0;
    const FolderListing listing =
        ListAndRecord(GivenFolder(folder), mask, Wanted{true, false}, lists, host, number);
    for (const DirEntry& entry : listing.entries)
        AppendFile(number, entry, lists, host);
}

void ScanSubfolders(const std::string& folder, const std::string& mask, ScanLists& lists,
                    const ScanHost& host) {
    std::uint32_t number = 0;
    const FolderListing listing =
        ListAndRecord(GivenFolder(folder), "*.*", Wanted{true, true}, lists, host, number);
    WalkSubfolders(number, listing.entries, mask, lists, host);
}

} // namespace dupsweep
