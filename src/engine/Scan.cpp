#include "Scan.h"

namespace dupsweep {

void ScanFolder(const std::string& folder, const std::string& mask, ScanLists& lists,
                const ScanHost& host) {
    for (DirEntry& entry : host.fs.FindEntries(folder, mask, false)) {
        const auto n = static_cast<std::int32_t>(lists.ScannedFiles.size());
        lists.SizeKeys.push_back({entry.size, n});
        lists.ScannedFiles.push_back(folder + entry.name);
        host.ShowProgress("Scan =" + std::to_string(n + 1) + "  " + lists.ScannedFiles.back());
    }
}

void ScanSubfolders(const std::string& folder, const std::string& mask, ScanLists& lists,
                    const ScanHost& host) {
    for (const DirEntry& entry : host.fs.FindEntries(folder, "*.*", true)) {
        if (entry.kind != EntryKind::Directory || entry.name.front() == '.')
            continue;
        host.ShowProgress("dir " + folder);
        const std::string subfolder = folder + entry.name + "/";
        ScanFolder(subfolder, mask, lists, host);
        ScanSubfolders(subfolder, mask, lists, host);
    }
}

} // namespace dupsweep
