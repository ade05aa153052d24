// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/SearchPass.h"

#include "pass/Candidates.h"
#include "pass/ContentPhase.h"
#include "pass/FolderHandles.h"
#include "pass/KnownGroups.h"
#include "pass/ListingReadAhead.h"
#include "pass/OrderPaths.h"
#include "pass/PassTexts.h"
#include "platform/FreedMemory.h"
#include "platform/Owners.h"
#include "text/CaseBlindSort.h"
#include "text/Keys.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace dupsweep {

namespace {

// Descriptors left free by the folders opened to learn file systems' ids.
constexpr std::size_t kFolderHandlesKeptFree = 128;
// Threads that ask the index of the size groups at once.
constexpr unsigned kKnownGroupThreads = 3;

// The scan, with its folders listed ahead on helper threads; it turns the
// listings into candidates and progress on this thread.
void ScanWithReadAhead(const SearchInputs& inputs, ScanLists& lists, const PassHost& host,
                       FailureLog& failures, FileSystem& fs, bool keepStamps) {
    const auto step = [&] {
        ThrowIfStopped(host);
        // Before the text, whose showing may repaint the window.
        if (host.ShowAmount)
            host.ShowAmount({PassAmount::Phase::Listing, lists.Folders.size(), 0, 0});
    };
    ProgressFn progress;
    if (host.ShowProgress) {
        progress = [&](const std::string& text) {
            step();
            host.ShowProgress(text);
        };
    }
    const FolderFailureFn reportFolder = [&](const std::string& folderText,
                                             const SystemError& error) {
        failures.Add(ReadFailure::What::Folder, folderText.substr(0, folderText.size() - 1), error);
        failures.Deliver();
    };
    ListingReadAhead listings(
        fs,
        [&](FolderWalker& lister) {
            // The same walk, followed by no one: it only lists.
            std::vector<FolderRecord> folders;
            WalkFollower none;
            WalkFolders(inputs, lister, folders, none);
        },
        host.StopRequested);
    ScanAll(inputs, lists,
            ScanHost{listings, progress, reportFolder,
                     [&fs](const FolderId& folder) { return fs.ReadsInInodeOrder(folder); }, step,
                     keepStamps});
    ThrowIfStopped(host); // a listing cut short by the stop may have seemed empty
}

// By file number, whether the file's size group (`keys` sorted by size,
// candidates of `candidateSize`) is one the index decides before anything
// is read; empty where the scan kept no stamps.
std::vector<bool> FilesKnownUnlike(const ScanLists& lists, const std::vector<SizeKeyEntry>& keys,
                                   const std::vector<std::uint64_t>& candidateSize,
                                   KnownContent& known) {
    if (lists.StampOfFile.empty())
        return {};
    std::vector<std::uint32_t> members;
    std::vector<std::uint32_t> ends;
    for (const SizeKeyEntry& key : keys) {
        const auto file = static_cast<std::uint32_t>(key.fileNumber);
        if (candidateSize[file] == std::numeric_limits<std::uint64_t>::max())
            continue;
        if (!members.empty() && candidateSize[members.back()] != key.size)
            ends.push_back(static_cast<std::uint32_t>(members.size()));
        members.push_back(file);
    }
    if (!members.empty())
        ends.push_back(static_cast<std::uint32_t>(members.size()));
    // A handle on one folder of each device, for its file system's id.
    FolderHandles handles(lists.Folders, kFolderHandlesKeptFree);
    const auto folderOf = [&](std::uint32_t file) { return lists.ScannedFiles.FolderOf(file); };
    const SizeGroups groups{
        members, ends,
        [&](std::uint32_t file) {
            return lists.StampOfFile[file].On(lists.Folders[folderOf(file)].id.device,
                                              candidateSize[file]);
        },
        // A stamp is kept only of a file on its folder's device.
        [&](std::uint32_t file, std::uint64_t device) -> std::optional<std::uint64_t> {
            const std::uint64_t system = known.FileSystemOf(device, [&]() -> std::uint64_t {
                SystemError error;
                const auto handle = handles.Get(folderOf(file), error);
                return handle ? handle->FileSystemId() : 0;
            });
            if (!known.MayKnow(system, device))
                return std::nullopt;
            return system;
        }};
    const std::vector<bool> byGroup = GroupsKnownUnlike(groups, known, kKnownGroupThreads);
    std::vector<bool> byFile(candidateSize.size(), false);
    for (std::uint32_t group = 0, k = 0; group < ends.size(); ++group) {
        for (; k < ends[group]; ++k)
            byFile[members[k]] = byGroup[group];
    }
    return byFile;
}

// Every path whose size occurs at least twice, sorted and without repeats.
// With `known`, the size groups it decides before anything is read are left
// out where nobody sees the candidates' turns (counted in decidedKnown),
// marked (knownUnlike) where someone does.
Candidates SizePhase(ScanLists& lists, SearchTotals& totals, const PassHost& host,
                     KnownContent* known) {
    auto& keys = lists.SizeKeys;
    std::sort(keys.begin(), keys.end(),
              [](const SizeKeyEntry& a, const SizeKeyEntry& b) { return a.size < b.size; });
    // Which files are candidates, found on the sorted keys; they go into the
    // table in scan order, where each folder's files come together.
    constexpr std::uint64_t kNotCandidate = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> candidateSize(lists.ScannedFiles.Count(), kNotCandidate);
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t end = i + 1;
        while (end < keys.size() && keys[end].size == keys[i].size)
            ++end;
        if (end - i >= 2) {
            for (std::size_t k = i; k < end; ++k)
                candidateSize[static_cast<std::size_t>(keys[k].fileNumber)] = keys[k].size;
        }
        i = end;
    }
    const std::vector<bool> knownFile =
        known ? FilesKnownUnlike(lists, keys, candidateSize, *known) : std::vector<bool>();
    const bool leaveOutKnown = !host.ShowProgress;
    Candidates c;
    c.table->SetFolders(std::move(lists.Folders));
    // The candidates' stamps take the places of the scan's, never held twice.
    c.stamps = std::move(lists.StampOfFile);
    std::size_t stamped = 0;
    for (std::uint32_t file = 0; file < candidateSize.size(); ++file) {
        if (candidateSize[file] != kNotCandidate) {
            if (!knownFile.empty()) {
                if (leaveOutKnown && knownFile[file]) {
                    ++c.decidedKnown;
                    continue;
                }
                if (!leaveOutKnown)
                    c.knownUnlike.push_back(knownFile[file]);
            }
            c.table->Add(lists.ScannedFiles.FolderOf(file), lists.ScannedFiles.Name(file));
            c.sizes.push_back(candidateSize[file]);
            if (!lists.InodeOfFile.empty())
                c.inodes.push_back(file < lists.InodeOfFile.size() ? lists.InodeOfFile[file] : 0);
            if (!c.stamps.empty())
                c.stamps[stamped++] = c.stamps[file];
        }
    }
    c.stamps.resize(stamped);
    totals.scannedCount = static_cast<std::int32_t>(keys.size());
    for (const SizeKeyEntry& key : keys)
        totals.scannedSize += key.size;
    lists = ScanLists{};
    c.table->Seal();
    ReturnFreedMemory(); // the scan's paths, before the sort keys are made on two threads
    c.sizes.shrink_to_fit();
    c.inodes.shrink_to_fit();
    c.stamps.shrink_to_fit();

    ThrowIfStopped(host);
    // Ordered by real paths, so that the kept copy of a group does not depend
    // on how the folders were spelled: two runs that kept different copies
    // could each delete the other's.
    const OrderPaths orderPaths(c.table->Folders());
    const auto number = [](std::size_t i) { return static_cast<std::uint32_t>(i); };
    const std::vector<std::size_t> order = CaseBlindUniqueOrder(
        c.table->Count(), [&](std::size_t i) { return c.table->Path(number(i)); },
        host.StopRequested, [&](std::size_t i) { return c.table->FolderOf(number(i)); },
        [&](std::size_t i) {
            return orderPaths.Path(c.table->FolderOf(number(i)), c.table->Name(number(i)));
        });
    ThrowIfStopped(host);
    c.order.assign(order.begin(), order.end());
    ReturnFreedMemory(); // the sort keys, before the content phase takes its own
    return c;
}

// Each owner keeps a copy of every content of its own.
void KeepOnePerOwner(SearchResult& result) {
    const OwnerSplit split = result.duplicates.KeepOnePerOwner(UnmappedOwner());
    result.totals.ownersDifferCount = static_cast<std::int32_t>(split.count);
    result.totals.duplicateSize -= split.bytes;
}

} // namespace

SearchResult RunSearchPass(const SearchInputs& inputs, const PassHost& host, FileSystem& fs) {
    SearchResult result;
    FailureLog failures(host.ReportFailure);
    Candidates candidates;
    // The index is asked of each file as its listing found it: the content
    // phase need not look at it again. Where a look is an open, the listing
    // tells no such stamp.
    const bool keepStamps = inputs.index && inputs.readContents && !fs.OpensOnceToLookAndRead() &&
                            inputs.index->MayKnowAny();
    if (inputs.index && inputs.readContents)
        inputs.index->Preload(); // read while the tree is scanned
    std::optional<KnownContent> known;
    const auto beginIndexPass = [&] {
        if (inputs.index && inputs.readContents && !known) {
            inputs.index->BeginPass();
            known.emplace(*inputs.index, inputs.index->ClockNs());
        }
    };
    {
        ScanLists lists;
        ScanWithReadAhead(inputs, lists, host, failures, fs, keepStamps);
        // The index is needed before the order only to decide groups from
        // the stamps kept; else its reading goes on during the sort.
        if (keepStamps)
            beginIndexPass();
        candidates = SizePhase(lists, result.totals, host, known ? &*known : nullptr);
    }
    result.totals.candidateCount =
        static_cast<std::int32_t>(candidates.Count() + candidates.decidedKnown);
    result.totals.knownCount = static_cast<std::int32_t>(candidates.decidedKnown);
    if (!inputs.readContents) {
        result.summary = SummaryText(result.totals);
        return result;
    }
    beginIndexPass();
    RunContentPhase(candidates, result, fs, host, failures, known ? &*known : nullptr);
    candidates = Candidates{};
    if (!inputs.acrossOwners)
        KeepOnePerOwner(result);
    result.duplicates.Compact();
    // A window or a watch holds the list until the next pass: what this one
    // took beyond it goes back to the system now.
    ReturnFreedMemory();
    // Written once the pass let go of its own memory.
    if (inputs.index)
        inputs.index->EndPass(inputs.index->ClockNs());
    result.totals.duplicateCount = static_cast<std::int32_t>(result.duplicates.size());
    result.summary = SummaryText(result.totals);
    // A new field at the end: scripts that read the old ones read them still.
    if (result.totals.knownCount > 0)
        result.summary += IndexUseText(result.totals);
    result.unreadableCount = failures.Count();
    return result;
}

SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs, const WaitingFn& WhileWaiting) {
    return RunSearchPass(inputs, PassHost{ShowProgress, {}, WhileWaiting, {}, {}}, fs);
}

} // namespace dupsweep
