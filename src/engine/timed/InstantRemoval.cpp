// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/InstantRemoval.h"

#include "pass/ContentDigest.h"
#include "pass/FileCompare.h"
#include "platform/Owners.h"
#include "platform/ReadOnlyFile.h"
#include "platform/RealFolderPath.h"
#include "platform/Wildcard.h"
#include "text/CaseBlindOrder.h"

#include <algorithm>
#include <array>

namespace dupsweep {

namespace {

// How much of a file is read to tell it apart from its twins cheaply.
constexpr std::size_t kHeadSize = 4096;

// The digest of the file's first bytes; none when it cannot be read.
std::optional<ContentDigest> HeadDigest(ReadOnlyFile& file) {
    std::array<unsigned char, kHeadSize> head{};
    std::size_t got = 0;
    while (got < head.size()) {
        const long long read = file.Read(head.data() + got, head.size() - got);
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return DigestOf(head.data(), got);
}

// The same file with the same bytes as far as its stamp tells: a rename
// moves only its change time.
bool SameContentStamp(const FileStamp& a, const FileStamp& b) {
    return a.SameFile(b) && a.size == b.size && a.mtimeNs == b.mtimeNs;
}

std::string WithoutSeparator(std::string text) {
    if (!text.empty() && text.back() == kSeparator)
        text.pop_back();
    return text;
}

} // namespace

InstantRemoval::InstantRemoval(FolderChanges& changes, FileSystem& fs, InstantHost host,
                               std::chrono::milliseconds settle, RemovalAction action)
    : m_changes(changes), m_fs(fs), m_host(std::move(host)), m_settle(settle), m_action(action) {
    if (!m_host.Now)
        m_host.Now = InstantClock::now;
}

bool InstantRemoval::Matches(std::string_view name) const {
    // Our own removals' private names come and go as they work.
    if (name.empty() || name.starts_with(kAsidePrefix))
        return false;
    return std::any_of(m_inputs.masks.begin(), m_inputs.masks.end(),
                       [&](const std::string& mask) { return MatchesMask(name, mask); });
}

void InstantRemoval::Forget() {
    m_known = {};
    m_added = {};
    m_names = {};
    m_headOf = {};
    m_keptAsIs = {};
}

void InstantRemoval::PassedOver(InstantClock::time_point passBegan) {
    // A full pass judged every file it found, quiet or not: what last
    // changed before it began needs no second look. What changes later is
    // told again.
    std::erase_if(m_waiting,
                  [&](const auto& waiting) { return waiting.second.lastChange < passBegan; });
}

void InstantRemoval::Survey(const SearchInputs& inputs, const StopCheck& stop) {
    Forget();
    m_inputs = inputs;
    m_inputs.index = nullptr;
    m_folders.clear();
    m_givenOf.clear();
    m_realRootOf.clear();
    const auto followedBefore = std::move(m_folderOfWatch);
    m_folderOfWatch = {};
    m_fullPassDue = false;
    m_unfollowed = 0;
    m_surveying = true;
    // What waits was noticed before the pass and is judged as it is now.
    const auto walker = m_fs.Walker();
    std::vector<std::uint32_t> toWalk;
    for (std::size_t i = 0; i < inputs.folders.size(); ++i) {
        const std::string& text = inputs.folders[i];
        const FolderId pin = i < inputs.pinned.size() ? inputs.pinned[i] : FolderId{};
        const auto given = static_cast<std::uint32_t>(m_folders.size());
        m_folders.push_back({text + kSeparator, static_cast<std::uint32_t>(text.size()),
                             FolderRecord::kNoParent, pin, 0});
        m_givenOf.push_back(given);
        m_realRootOf.emplace_back();
        toWalk.assign(1, given);
        while (!toWalk.empty() && !StopAsked(stop)) {
            const std::uint32_t folder = toWalk.back();
            toWalk.pop_back();
            SystemError error;
            const FolderHandle* handle = walker->Reach(PlaceOf(m_folders, folder), error);
            if (!handle)
                continue; // the pass reports what it cannot read
            if (!m_folders[folder].id.Known())
                m_folders[folder].id = handle->Id();
            if (folder == given)
                m_realRootOf[given] = WithoutSeparator(RealFolderPath(text, m_folders[given].id));
            FollowAndList(folder, *handle, false, toWalk);
        }
    }
    m_surveying = false;
    std::sort(m_known.begin(), m_known.end(),
              [](const Known& a, const Known& b) { return a.size < b.size; });
    m_known.shrink_to_fit();
    m_names.shrink_to_fit();
    for (const auto& [watch, folder] : followedBefore)
        if (!m_folderOfWatch.contains(watch))
            m_changes.Unfollow(watch);
    if (m_host.Following)
        m_host.Following(m_folderOfWatch.size());
    // The first is named as it comes; the full passes still search them all.
    if (m_unfollowed > 1 && m_host.Tell)
        m_host.Tell(std::to_string(m_unfollowed) +
                    " folders are not followed for arrivals; the full passes search them");
}

void InstantRemoval::FollowAndList(std::uint32_t number, const FolderHandle& handle, bool arrivals,
                                   std::vector<std::uint32_t>& toWalk) {
    SystemError error;
    // Followed before it is listed: what arrives meanwhile is told, not missed.
    const int watch = m_changes.Follow(handle, error);
    if (watch < 0) {
        const std::string why = "cannot follow folder " +
                                WithoutSeparator(FolderText(m_folders, number)) + ": " + error.text;
        if (arrivals)
            MakeFullPassDue(why + ": a full pass now");
        else if (++m_unfollowed == 1 && m_host.Tell)
            m_host.Tell(why);
    } else if (arrivals) {
        m_folderOfWatch[watch] = number; // a folder moved here is found here now
    } else {
        m_folderOfWatch.try_emplace(watch, number);
    }
    const std::vector<DirEntry> entries =
        handle.List("*.*", Wanted{true, m_inputs.subfolders}, error);
    const auto now = m_host.Now();
    for (const DirEntry& entry : entries) {
        if (entry.kind == EntryKind::Directory) {
            if (entry.name.starts_with('.'))
                continue; // as the walk of a pass
            const auto below = static_cast<std::uint32_t>(m_folders.size());
            m_folders.push_back(
                {entry.name + kSeparator, 0, number, {}, m_folders[number].depth + 1});
            m_givenOf.push_back(m_givenOf[number]);
            m_realRootOf.emplace_back();
            toWalk.push_back(below);
        } else if (Matches(entry.name)) {
            if (!arrivals)
                Remember(entry.size, number, entry.name);
            else if (watch >= 0)
                m_waiting[{watch, entry.name}] = {now, now + m_settle};
        }
    }
}

void InstantRemoval::FolderArrived(std::uint32_t parent, const std::string& name) {
    if (!m_inputs.subfolders || name.starts_with('.'))
        return;
    const auto walker = m_fs.Walker();
    SystemError error;
    const FolderHandle* at = walker->Reach(PlaceOf(m_folders, parent), error);
    if (!at)
        return;
    FolderHandle made = at->OpenSubfolder(name, error);
    if (!made.IsOpen())
        return; // gone again, or no folder: nothing arrived
    const auto number = static_cast<std::uint32_t>(m_folders.size());
    m_folders.push_back({name + kSeparator, 0, parent, made.Id(), m_folders[parent].depth + 1});
    m_givenOf.push_back(m_givenOf[parent]);
    m_realRootOf.emplace_back();
    std::vector<std::uint32_t> toWalk;
    FollowAndList(number, made, true, toWalk);
    while (!toWalk.empty()) {
        const std::uint32_t folder = toWalk.back();
        toWalk.pop_back();
        const FolderHandle* handle = walker->Reach(PlaceOf(m_folders, folder), error);
        if (!handle)
            continue;
        m_folders[folder].id = handle->Id();
        FollowAndList(folder, *handle, true, toWalk);
    }
}

void InstantRemoval::Take(const std::vector<FolderChange>& changes) {
    using Kind = FolderChange::Kind;
    const auto now = m_host.Now();
    for (const FolderChange& change : changes) {
        if (change.kind == Kind::Lost) {
            MakeFullPassDue("changes were lost (the system's queue of them overflowed): a full "
                            "pass now");
            continue;
        }
        const auto followed = m_folderOfWatch.find(change.watch);
        if (followed == m_folderOfWatch.end())
            continue;
        const std::uint32_t folder = followed->second;
        const bool given = m_folders[folder].parent == FolderRecord::kNoParent;
        switch (change.kind) {
        case Kind::File:
            if (Matches(change.name))
                m_waiting[{change.watch, change.name}] = {now, now + m_settle};
            break;
        case Kind::Written: {
            // Still being written: it waits longer, if it waits at all.
            const auto waiting = m_waiting.find({change.watch, change.name});
            if (waiting != m_waiting.end())
                waiting->second = {now, now + m_settle};
            break;
        }
        case Kind::Folder:
            FolderArrived(folder, change.name);
            break;
        case Kind::Gone:
            if (given)
                MakeFullPassDue("given folder " + WithoutSeparator(FolderText(m_folders, folder)) +
                                " is gone: a full pass now");
            m_folderOfWatch.erase(followed);
            break;
        case Kind::Moved:
            if (given)
                MakeFullPassDue("given folder " + WithoutSeparator(FolderText(m_folders, folder)) +
                                " was moved away: a full pass now");
            break;
        case Kind::FolderLeft:
        case Kind::Lost:
            break;
        }
    }
}

std::optional<InstantClock::time_point> InstantRemoval::NextDue() const {
    std::optional<InstantClock::time_point> next;
    for (const auto& [key, waiting] : m_waiting)
        if (!next || waiting.due < *next)
            next = waiting.due;
    return next;
}

void InstantRemoval::JudgeQuiet(const StopCheck& stop) {
    const auto now = m_host.Now();
    const auto walker = m_fs.Walker();
    const auto other = m_fs.Walker();
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (StopAsked(stop))
            return;
        if (it->second.due > now) {
            ++it;
            continue;
        }
        bool requeue = false;
        Judge(it->first, it->second, *walker, *other, requeue);
        if (requeue) {
            it->second.due = now + m_settle;
            ++it;
        } else {
            it = m_waiting.erase(it);
        }
    }
}

void InstantRemoval::Judge(const WaitingKey& key, const Arrival& waiting, FolderWalker& walker,
                           FolderWalker& other, bool& requeue) {
    const auto followed = m_folderOfWatch.find(key.first);
    if (followed == m_folderOfWatch.end())
        return;
    const std::uint32_t folder = followed->second;
    const std::string& name = key.second;
    SystemError error;
    const FolderHandle* here = walker.Reach(PlaceOf(m_folders, folder), error);
    if (!here)
        return;
    const std::optional<FileStamp> stamp = here->LookupFile(name, &error);
    if (!stamp)
        return; // moved on or removed: where it went, it is told again
    // A copy kept when its removal failed may come back under its name,
    // which is told as an arrival: unchanged, it was judged already, and the
    // next full pass tries again.
    if (const auto kept = m_keptAsIs.find(key);
        kept != m_keptAsIs.end() && SameContentStamp(kept->second, *stamp))
        return;
    // Quiet is not enough while someone still has it open for writing.
    if (m_changes.WritersOf(*here, name) == Writers::Some) {
        requeue = true;
        return;
    }
    const auto unmapped = UnmappedOwner();
    const bool ownerUnknown = unmapped && stamp->owner == *unmapped;
    const std::string order = OrderPath(folder, name);
    const CaseBlindOrder& orderOf = CaseBlindOrder::Instance();

    // Its first bytes, to pass over the twins that begin otherwise without
    // opening each again for every arrival of their size.
    std::optional<ContentDigest> head;
    {
        ReadOnlyFile arriving;
        if (!m_fs.OpenFile(*here, name, arriving) || arriving.Stamp() != *stamp)
            return;
        head = HeadDigest(arriving);
        if (!head)
            return;
    }

    // The first twin before it in the pass's order with the same bytes.
    const auto equalBefore = [&](const Known& twin) -> std::optional<FileStamp> {
        const std::string_view twinName = NameOf(twin);
        if (twin.folder == folder && twinName == name)
            return std::nullopt;
        // A twin's first bytes as read before only ever pass it over: if it
        // changed since, the next full pass judges it.
        const auto known = m_headOf.find(&twin);
        if (known != m_headOf.end() && known->second != *head)
            return std::nullopt;
        // One that comes after it would be the copy in a pass, not this one.
        if (orderOf.Compare(OrderPath(twin.folder, twinName), order) >= 0)
            return std::nullopt;
        const FolderHandle* there = other.Reach(PlaceOf(m_folders, twin.folder), error);
        if (!there)
            return std::nullopt;
        const std::optional<FileStamp> twinStamp = there->LookupFile(twinName, &error);
        if (!twinStamp || twinStamp->SameFile(*stamp) || twinStamp->size != stamp->size)
            return std::nullopt;
        if (!m_inputs.acrossOwners && (ownerUnknown || twinStamp->owner != stamp->owner))
            return std::nullopt;
        if (known == m_headOf.end()) {
            ReadOnlyFile twinFile;
            if (!m_fs.OpenFile(*there, twinName, twinFile) || twinFile.Stamp() != *twinStamp)
                return std::nullopt;
            const std::optional<ContentDigest> twinHead = HeadDigest(twinFile);
            if (!twinHead)
                return std::nullopt;
            m_headOf.emplace(&twin, *twinHead);
            if (*twinHead != *head)
                return std::nullopt;
        }
        ReadOnlyFile arriving;
        ReadOnlyFile kept;
        if (!m_fs.OpenFile(*here, name, arriving) || arriving.Stamp() != *stamp ||
            !m_fs.OpenFile(*there, twinName, kept) || kept.Stamp() != *twinStamp)
            return std::nullopt;
        if (CompareOpenFiles(arriving, kept) != Comparison::Same)
            return std::nullopt;
        return twinStamp;
    };
    std::optional<FileStamp> keptStamp;
    const Known* kept = nullptr;
    const auto [from, to] =
        std::equal_range(m_known.begin(), m_known.end(), Known{stamp->size, 0, 0},
                         [](const Known& a, const Known& b) { return a.size < b.size; });
    for (auto twin = from; twin != to && !keptStamp; ++twin)
        if ((keptStamp = equalBefore(*twin)))
            kept = &*twin;
    const auto [addedFrom, addedTo] = m_added.equal_range(stamp->size);
    for (auto twin = addedFrom; twin != addedTo && !keptStamp; ++twin)
        if ((keptStamp = equalBefore(twin->second)))
            kept = &twin->second;
    if (!keptStamp) {
        // Alone, or first of its content: later arrivals are judged against it.
        Remember(stamp->size, folder, name);
        return;
    }

    ListedDuplicate listed;
    listed.path = FolderText(m_folders, folder) + name;
    listed.stamp = *stamp;
    listed.place = {RootLengthOf(m_folders, folder),
                    static_cast<std::uint32_t>(FolderTextLength(m_folders, folder)),
                    m_folders[folder].id};
    listed.retainedPath = FolderText(m_folders, kept->folder) + std::string(NameOf(*kept));
    listed.retainedStamp = *keptStamp;
    listed.retainedPlace = {RootLengthOf(m_folders, kept->folder),
                            static_cast<std::uint32_t>(FolderTextLength(m_folders, kept->folder)),
                            m_folders[kept->folder].id};
    PairWalkers walkers{walker, other};
    bool stopRun = false;
    const auto quiet =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_host.Now() - waiting.lastChange);
    // Its record says it went on arrival, and how long after its last change.
    DeletionReport record;
    if (m_host.Deleted)
        record = [&](const DeletionOutcome& told) {
            DeletionOutcome arrived = told;
            arrived.sinceLastChange = quiet;
            return m_host.Deleted(arrived);
        };
    const DeletionOutcome outcome =
        DeleteListedDuplicate(listed, m_fs, walkers, record, stopRun, m_action);
    if (!outcome.deleted) {
        // A deletion was told before the file went; a kept file is told now.
        if (m_host.Deleted)
            m_host.Deleted(outcome);
        Remember(stamp->size, folder, name);
        m_keptAsIs.insert_or_assign(key, *stamp);
        return;
    }
    if (m_host.Removed)
        m_host.Removed(outcome, quiet);
}

std::string InstantRemoval::OrderPath(std::uint32_t folder, std::string_view name) const {
    // As a pass orders its files: the real path of the given folder, then
    // the names below it.
    const std::uint32_t given = m_givenOf[folder];
    std::string path = m_realRootOf[given];
    if (path.empty())
        path = WithoutSeparator(m_folders[given].part);
    AppendFolderText(m_folders, folder, path, true, name.size());
    path.append(name);
    return path;
}

std::string_view InstantRemoval::NameOf(const Known& known) const {
    return std::string_view(m_names.data() + known.nameAt);
}

void InstantRemoval::Remember(std::uint64_t size, std::uint32_t folder, std::string_view name) {
    const Known known{size, folder, static_cast<std::uint32_t>(m_names.size())};
    m_names.append(name);
    m_names.push_back('\0');
    if (m_surveying)
        m_known.push_back(known);
    else
        m_added.emplace(size, known);
}

void InstantRemoval::MakeFullPassDue(const std::string& why) {
    if (!m_fullPassDue && m_host.Tell)
        m_host.Tell(why);
    m_fullPassDue = true;
}

} // namespace dupsweep
