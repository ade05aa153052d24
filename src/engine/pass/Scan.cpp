// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/Scan.h"

#include "pass/PassTexts.h"

#include <stdexcept>

namespace dupsweep {

void WalkFollower::Entering(std::uint32_t, std::string_view) {}
void WalkFollower::Listed(std::uint32_t, std::string_view, const std::vector<DirEntry>&) {}
void WalkFollower::FolderFailed(std::uint32_t, std::string_view, const SystemError&) {}

std::string ScannedPath(const ScanLists& lists, std::uint32_t file) {
    return FolderText(lists.Folders, lists.ScannedFiles.FolderOf(file)) +
           std::string(lists.ScannedFiles.Name(file));
}

namespace {

// Whether a listing's failure is one to report: a folder below a given one
// that is gone was removed since its parent was listed, which on a busy
// folder is no failure.
bool WorthReporting(const FolderRecord& record, const SystemError& error) {
    if (!error || error.kind == SystemError::Kind::Stopped)
        return false;
    return record.parent == FolderRecord::kNoParent || error.kind != SystemError::Kind::NotFound;
}

// One walk over the folders: every listing of it goes through here.
class Walk {
  public:
    Walk(FolderWalker& walker, std::vector<FolderRecord>& folders, WalkFollower& follower)
        : m_walker(walker), m_folders(folders), m_follower(follower) {}

    // A given folder's own files; with a known `pin`, only while it is that folder.
    void GivenFiles(const std::string& folder, const std::string& mask, const FolderId& pin = {}) {
        const std::uint32_t number = Record(GivenFolder(folder, pin));
        const FolderListing listing = List(number, mask, Wanted{true, false});
        m_follower.Listed(number, m_text, listing.entries);
    }

    // The files of every folder below a given one.
    void Below(const std::string& folder, const std::string& mask, const FolderId& pin = {}) {
        const std::uint32_t number = Record(GivenFolder(folder, pin));
        const FolderListing listing = List(number, mask, Wanted{false, true});
        Subfolders(number, listing.entries, mask);
    }

  private:
    // The given folder of a folder text ending in "/". A walker refuses it
    // when its id is known and another folder is found there.
    FolderRecord GivenFolder(const std::string& folder, const FolderId& pin) {
        m_text = folder;
        m_rootLength = folder.empty() ? 0 : folder.size() - 1;
        FolderRecord record;
        record.part = folder;
        record.rootLength = static_cast<std::uint32_t>(m_rootLength);
        record.id = pin;
        return record;
    }

    // Records a folder before it is listed, so that a walker finds it by its
    // record; its number is that of the record.
    std::uint32_t Record(FolderRecord record) {
        if (m_folders.size() >= FolderRecord::kNoParent)
            throw std::length_error("too many folders for one pass");
        m_folders.push_back(std::move(record));
        return static_cast<std::uint32_t>(m_folders.size() - 1);
    }

    // Lists recorded folder `number`, whose text m_text holds.
    FolderListing List(std::uint32_t number, std::string_view mask, Wanted wanted) {
        FolderPlace place = PlaceOf(m_folders, number);
        place.text = m_text;
        place.rootLength = m_rootLength;
        FolderListing listing = m_walker.List(place, mask, wanted);
        if (WorthReporting(m_folders[number], listing.error))
            m_follower.FolderFailed(number, m_text, listing.error);
        m_folders[number].id = listing.id;
        return listing;
    }

    // The subfolders of a folder whose listing is at hand, depth first. Each
    // subfolder is listed once, and that listing serves both for its own files
    // and for its subfolders, so every entry is looked at once. The folders
    // still to enter wait on a stack of their own, one level per folder of the
    // chain, so depth costs no room on the thread's stack.
    void Subfolders(std::uint32_t folder, const std::vector<DirEntry>& listing,
                    const std::string& mask) {
        std::vector<Level> chain;
        chain.push_back({folder, SubfolderNames(listing), 0, m_text.size()});
        while (!chain.empty()) {
            Level& level = chain.back();
            if (level.next == level.names.size()) {
                chain.pop_back();
                continue;
            }
            const std::uint32_t parentNumber = level.folder;
            const std::string name = std::move(level.names[level.next++]);
            m_text.resize(level.textEnd);
            m_follower.Entering(parentNumber, m_text);
            const std::uint32_t depth = m_folders[parentNumber].depth + 1;
            m_text.append(name).push_back(kSeparator);
            const std::uint32_t subfolder = Record({name + kSeparator, 0, parentNumber, {}, depth});
            const FolderListing subListing = List(subfolder, mask, Wanted{true, true});
            m_follower.Listed(subfolder, m_text, subListing.entries);
            chain.push_back({subfolder, SubfolderNames(subListing.entries), 0, m_text.size()});
        }
    }

    // A folder of the chain being walked: the names of its subfolders to
    // enter, in listing order, and the next of them.
    struct Level {
        std::uint32_t folder = 0;
        std::vector<std::string> names;
        std::size_t next = 0;
        std::size_t textEnd = 0; // of the folder's text in m_text
    };

    // The subfolders a listing names that the walk enters.
    static std::vector<std::string> SubfolderNames(const std::vector<DirEntry>& listing) {
        std::vector<std::string> names;
        for (const DirEntry& entry : listing)
            if (entry.kind == EntryKind::Directory && entry.name.front() != '.')
                names.push_back(entry.name);
        return names;
    }

    FolderWalker& m_walker;
    std::vector<FolderRecord>& m_folders;
    WalkFollower& m_follower;
    std::string m_text; // of the folder being listed
    std::size_t m_rootLength = 0;
};

// Follows a walk into the scan's lists and progress texts.
class ScanFollower final : public WalkFollower {
  public:
    ScanFollower(ScanLists& lists, const ScanHost& host) : m_lists(lists), m_host(host) {}

    void Entering(std::uint32_t, std::string_view parentText) override {
        Step([&] { return EnteringFolderText(parentText); });
    }
    void Listed(std::uint32_t folder, std::string_view folderText,
                const std::vector<DirEntry>& entries) override {
        const FolderId folderId = m_lists.Folders[folder].id;
        const bool byInode = m_host.ReadsInInodeOrder && m_host.ReadsInInodeOrder(folderId);
        for (const DirEntry& entry : entries) {
            if (entry.kind != EntryKind::File)
                continue;
            if (byInode)
                RecordInode(entry.inode);
            if (m_host.keepStamps)
                RecordStamp(entry, folderId);
            AppendFile(folder, folderText, entry);
        }
    }
    void FolderFailed(std::uint32_t, std::string_view folderText,
                      const SystemError& error) override {
        if (m_host.ReportFolder)
            m_host.ReportFolder(std::string(folderText), error);
    }

  private:
    // Of the file about to be appended; the files before it that were not
    // recorded read as 0.
    void RecordInode(std::uint64_t inode) {
        m_lists.InodeOfFile.resize(m_lists.ScannedFiles.Count(), 0);
        m_lists.InodeOfFile.push_back(inode);
    }
    // Of the file about to be appended.
    void RecordStamp(const DirEntry& entry, const FolderId& folder) {
        ScannedStamp kept;
        if (entry.stamp && folder.Known() && entry.stamp->device == folder.device)
            kept = {entry.inode, entry.stamp->mtimeNs, entry.stamp->ctimeNs, entry.stamp->owner,
                    true};
        m_lists.StampOfFile.push_back(kept);
    }
    void AppendFile(std::uint32_t folder, std::string_view folderText, const DirEntry& entry) {
        const auto n = static_cast<std::int32_t>(m_lists.ScannedFiles.Add(folder, entry.name));
        m_lists.SizeKeys.push_back({entry.size, n});
        Step([&] { return ScannedFileText(n + 1, folderText, entry.name); });
    }

    // A text is made only for a display that shows it.
    template <class Text> void Step(const Text& text) {
        if (m_host.ShowProgress)
            m_host.ShowProgress(text());
        else if (m_host.Stepped)
            m_host.Stepped();
    }

    ScanLists& m_lists;
    const ScanHost& m_host;
};

// The order of every walk of a pass: each given folder (its text followed by
// the separator, with its pin) and, for it, each mask in turn; `Visit` walks
// the folder's own files and, with subfolders, those below it.
template <typename Visit>
void ForEachGivenFolderAndMask(const SearchInputs& inputs, Visit&& visit) {
    for (std::size_t i = 0; i < inputs.folders.size(); ++i) {
        const std::string& folderText = inputs.folders[i];
        // An empty text names no folder: with "/" after it, it would name the root.
        if (folderText.empty())
            continue;
        const std::string folder = folderText + kSeparator;
        const FolderId pin = i < inputs.pinned.size() ? inputs.pinned[i] : FolderId{};
        for (const std::string& mask : inputs.masks)
            visit(folder, mask, pin);
    }
}

} // namespace

void WalkFolders(const SearchInputs& inputs, FolderWalker& walker,
                 std::vector<FolderRecord>& folders, WalkFollower& follower) {
    Walk walk(walker, folders, follower);
    ForEachGivenFolderAndMask(
        inputs, [&](const std::string& folder, const std::string& mask, const FolderId& pin) {
            walk.GivenFiles(folder, mask, pin);
            if (inputs.subfolders)
                walk.Below(folder, mask, pin);
        });
}

void ScanAll(const SearchInputs& inputs, ScanLists& lists, const ScanHost& host) {
    ForEachGivenFolderAndMask(
        inputs, [&](const std::string& folder, const std::string& mask, const FolderId& pin) {
            ScanFolder(folder, mask, lists, host, pin);
            if (inputs.subfolders)
                ScanSubfolders(folder, mask, lists, host, pin);
        });
}

void ScanFolder(const std::string& folder, const std::string& mask, ScanLists& lists,
                const ScanHost& host, const FolderId& pin) {
    ScanFollower follower(lists, host);
    Walk(host.walker, lists.Folders, follower).GivenFiles(folder, mask, pin);
}

void ScanSubfolders(const std::string& folder, const std::string& mask, ScanLists& lists,
                    const ScanHost& host, const FolderId& pin) {
    ScanFollower follower(lists, host);
    Walk(host.walker, lists.Folders, follower).Below(folder, mask, pin);
}

} // namespace dupsweep
