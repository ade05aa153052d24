// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/DuplicateList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace dupsweep {

// Keeps the duplicates a pass lists as small entries: two numbers into a table of paths, two
// stamps and an index into the kept reasons. ContentVerdicts calls UsePaths first and then Add
// with numbers of that table, while push_back takes whole paths and goes through AddPath and
// OwnPaths to store them. Reading turns the numbers back into text, so an entry means something
// only with the table it was numbered for, and Compact replaces both together. KeepOnePerOwner
// decides which entries leave the list and has EraseMarked remove them.
DuplicateList::DuplicateList(std::initializer_list<ListedDuplicate> entries) {
    for (const ListedDuplicate& listed : entries)
        push_back(listed);
}

void DuplicateList::UsePaths(std::shared_ptr<PathTable> paths) {
    // Numbers already stored would name other files in a different table, so a swap is allowed
    // only while the list is empty; passing the same table again is harmless.
    if (!m_entries.empty() && paths != m_paths)
        throw std::logic_error("the listed entries refer to another table");
    m_paths = std::move(paths);
}

void DuplicateList::Add(std::uint32_t number, const FileStamp& stamp, std::uint32_t retained,
                        const FileStamp& retainedStamp) {
    // Reason 0 is the empty text m_reasons starts with, so a new entry has no kept reason.
    m_entries.push_back({number, retained, 0, stamp, retainedStamp});
}

// The table is shared with the pass that made it until the list changes it.
PathTable& DuplicateList::OwnPaths() {
    if (!m_paths)
        m_paths = std::make_shared<PathTable>();
    else if (m_paths.use_count() > 1)
        m_paths = std::make_shared<PathTable>(*m_paths);
    return *m_paths;
}

std::uint32_t DuplicateList::AddPath(const std::string& path, const FilePlace& place) {
    PathTable& paths = OwnPaths();
    // The folder text is what precedes the name: for "/a/b.txt" with nameAt 3 it is "/a/".
    const std::string_view folderText = std::string_view(path).substr(0, place.nameAt);
    std::uint32_t folder = 0;
    // Only the last folder is compared, which is enough for runs of files from one folder and
    // needs no index. Its root length and id must match too, since the same text may have been
    // reached another way. A record with a parent is skipped because its part is not the whole
    // path.
    if (const auto& folders = paths.Folders();
        !folders.empty() && folders.back().parent == FolderRecord::kNoParent &&
        folders.back().part == folderText && folders.back().rootLength == place.rootLength &&
        folders.back().id == place.folder) {
        folder = static_cast<std::uint32_t>(folders.size() - 1);
    } else {
        folder = paths.AddFolder(
            {std::string(folderText), place.rootLength, FolderRecord::kNoParent, place.folder});
    }
    return paths.Add(folder, place.NameIn(path));
}

void DuplicateList::push_back(const ListedDuplicate& listed) {
    const std::uint32_t file = AddPath(listed.path, listed.place);
    const std::uint32_t retained = AddPath(listed.retainedPath, listed.retainedPlace);
    m_entries.push_back({file, retained, 0, listed.stamp, listed.retainedStamp});
    if (!listed.keptReason.empty())
        SetKeptReason(m_entries.size() - 1, listed.keptReason);
}

// A pass lists a few of its candidates; the others' paths need not outlive it.
void DuplicateList::Compact() {
    if (!m_paths)
        return;
    constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
    auto compact = std::make_shared<PathTable>();
    std::vector<std::uint32_t> newFolder(m_paths->Folders().size(), kUnused);
    std::vector<std::uint32_t> newNumber(m_paths->Count(), kUnused);
    // Gives each old number its new one on first use and remembers it, so a retained file shared
    // by many entries is added once. It reads the old table, which must therefore stay in m_paths
    // until every entry is renumbered.
    const auto renumber = [&](std::uint32_t number) {
        if (newNumber[number] == kUnused) {
            const std::uint32_t folder = m_paths->FolderOf(number);
            if (newFolder[folder] == kUnused) {
                // The table holds no chains: each folder the list names, whole.
                const FolderRecord& record = m_paths->Folder(folder);
                newFolder[folder] = compact->AddFolder({m_paths->FolderText(folder),
                                                        RootLengthOf(m_paths->Folders(), folder),
                                                        FolderRecord::kNoParent, record.id});
            }
            newNumber[number] = compact->Add(newFolder[folder], m_paths->Name(number));
        }
        return newNumber[number];
    };
    for (Entry& entry : m_entries) {
        entry.file = renumber(entry.file);
        entry.retained = renumber(entry.retained);
    }
    compact->Seal();
    m_paths = std::move(compact);
}

OwnerSplit DuplicateList::KeepOnePerOwner(std::optional<std::uint32_t> unmappedOwner) {
    const auto isUnmapped = [&](std::uint32_t owner) {
        return unmappedOwner && owner == *unmappedOwner;
    };
    const bool oneOwnerThroughout =
        std::all_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            return e.stamp.owner == e.retainedStamp.owner && !isUnmapped(e.stamp.owner);
        });
    // Each entry already has the owner of its retained file, so the loop below would change
    // nothing.
    if (oneOwnerThroughout)
        return {};

    struct Kept {
        std::uint32_t file;
        FileStamp stamp;
    };
    // By the path each entry was listed against: the copy kept for each owner.
    std::unordered_map<std::string, std::unordered_map<std::uint32_t, Kept>> keptOf;
    OwnerSplit split;
    std::vector<bool> unlisted(m_entries.size(), false);
    // With R of owner 1 retained for A and B of owner 2 and C of owner 1, in that order, A leaves
    // the list as owner 2's copy, B is then listed against A, and C stays against R; the split
    // counts one file, A.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        auto& kept = keptOf[m_paths->Path(entry.retained)];
        if (kept.empty())
            kept.emplace(entry.retainedStamp.owner, Kept{entry.retained, entry.retainedStamp});
        const std::uint32_t owner = entry.stamp.owner;
        const auto ownKept = kept.find(owner);
        if (!isUnmapped(owner) && ownKept != kept.end()) {
            entry.retained = ownKept->second.file;
            entry.retainedStamp = ownKept->second.stamp;
            continue;
        }
        // A file of the unmapped owner leaves the list too, but never stands as the kept copy for
        // another.
        if (!isUnmapped(owner))
            kept.emplace(owner, Kept{entry.file, entry.stamp});
        // Only marked here: erasing now would shift the entries still to be visited.
        unlisted[i] = true;
        ++split.count;
        split.bytes += entry.stamp.size;
    }
    EraseMarked(unlisted);
    return split;
}

ListedDuplicate DuplicateList::operator[](std::size_t index) const {
    // The index is not checked here; at() does that.
    const Entry& entry = m_entries[index];
    return {m_paths->Path(entry.file),     entry.stamp,         m_paths->Place(entry.file),
            m_paths->Path(entry.retained), entry.retainedStamp, m_paths->Place(entry.retained),
            m_reasons[entry.reason]};
}

ListedDuplicate DuplicateList::at(std::size_t index) const {
    if (index >= m_entries.size())
        throw std::out_of_range("no such listed duplicate");
    return (*this)[index];
}

std::string DuplicateList::Path(std::size_t index) const {
    return m_paths->Path(m_entries[index].file);
}

std::string DuplicateList::RetainedPath(std::size_t index) const {
    return m_paths->Path(m_entries[index].retained);
}

const std::string& DuplicateList::KeptReason(std::size_t index) const {
    return m_reasons[m_entries[index].reason];
}

void DuplicateList::SetKeptReason(std::size_t index, std::string reason) {
    Entry& entry = m_entries.at(index);
    // Each entry with a reason has a slot of its own, so overwriting it cannot alter another
    // entry's. Slot 0 is shared by all the rest and must stay empty.
    if (entry.reason == 0) {
        if (reason.empty())
            return;
        entry.reason = static_cast<std::uint32_t>(m_reasons.size());
        m_reasons.push_back(std::move(reason));
    } else {
        m_reasons[entry.reason] = std::move(reason);
    }
}

void DuplicateList::Erase(std::size_t index) {
    if (index >= m_entries.size())
        throw std::out_of_range("no such listed duplicate");
    // The reason's slot stays behind in m_reasons, which keeps the other entries' indexes right.
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void DuplicateList::EraseMarked(const std::vector<bool>& marked) {
    std::size_t staying = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Flags may be fewer than entries; those past the end stay. Five entries with only 1 and 3
        // marked move 2 and 4 down to 1 and 2, and the list is cut to three.
        if (i < marked.size() && marked[i])
            continue;
        if (staying != i)
            m_entries[staying] = m_entries[i];
        ++staying;
    }
    m_entries.resize(staying);
}

std::vector<std::string> DuplicateList::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        paths.push_back(Path(i));
    return paths;
}

} // namespace dupsweep
