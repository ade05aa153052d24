// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/Candidates.h"
#include "pass/SearchResult.h"
#include "pass/SizeGroup.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dupsweep {

// The rules of the content phase, apart from when and on which thread files
// are read. Candidates of one size form a group. A group judged as a whole
// (JudgedAsGroup) is judged when its first candidate found at its turn comes
// up, from that candidate on: the ones before it were not found and take no
// part. Other candidates are decided one at a time, checksummed and then
// matched byte for byte against the retained files of their checksum. Either
// way the outcome is the one checksumming every candidate in list order
// would give: the first of each content is retained, and every later one
// with the same bytes is listed as its duplicate, once for each file however
// many paths reach it.
//
// Threads: StoreJudged may be called from a helper thread for a group no
// other thread touches until it is offered; everything else from the thread
// that decides the turns.
class ContentVerdicts {
  public:
    // Where a candidate is read: its path and how to open it.
    using Locator = std::function<FileLocation(std::size_t at)>;
    // How a group's files are judged (JudgeSizeGroup in a pass). It may throw
    // to leave the decision before anything is changed.
    using GroupJudge = std::function<std::vector<GroupVerdict>(
        const std::vector<FileLocation>& files, std::uint64_t size)>;

    // Groups whose files one group may hold open: at most `groupOpenFiles`.
    // Duplicates are appended to `result`, with their bytes in its totals.
    ContentVerdicts(const Candidates& candidates, std::size_t groupOpenFiles, Locator locate,
                    GroupJudge judge, SearchResult& result);

    std::uint32_t GroupCount() const { return static_cast<std::uint32_t>(m_groups.size()); }
    std::uint32_t GroupOf(std::size_t at) const { return m_groupOf[at]; }
    // The group's candidate that comes first in the list.
    std::uint32_t FirstMember(std::uint32_t group) const {
        return m_members[m_groups[group].first];
    }
    std::uint64_t GroupSize(std::uint32_t group) const;
    std::uint32_t MemberCount(std::uint32_t group) const { return m_groups[group].count; }
    // Whether the group is judged as a whole, and so may be judged ahead.
    bool JudgedWhole(std::uint32_t group) const;
    // Every member of the group, in list order.
    std::vector<FileLocation> GroupFiles(std::uint32_t group) const { return FilesFrom(group, 0); }

    // Verdicts judged ahead for every member of a group.
    void StoreJudged(std::uint32_t group, std::vector<GroupVerdict> verdicts);
    // The stored verdicts of the group are in, or judging them failed with
    // `failure`: they are used (the failure thrown) if the group comes to be
    // judged from its first member.
    void Offer(std::uint32_t group, std::exception_ptr failure);

    // A group the index decided before anything was read (Candidates'
    // knownUnlike): judged, every member retained unread as the scan found it.
    void StoreKnown(std::uint32_t group);

    bool Offered(std::uint32_t group) const { return m_groups[group].offered; }
    // The candidate's stamp where the verdicts its decision will use are in
    // and show it unread, known from the content index to begin unlike every
    // other member of its group: nothing can be listed for it, so that stamp,
    // looked at in this pass, may stand for its look at its turn.
    std::optional<FileStamp> KnownUnread(std::size_t at) const;

    // The candidate, found at its turn as `found`, decided in list order.
    void Decide(std::size_t at, const FileStamp& found);
    // The candidate is gone or changed at its turn. When it was the retained
    // file of its content, the next duplicate of it takes its place, as it
    // would have had the file never been there.
    void PassOver(std::size_t at);

  private:
    struct Group {
        std::uint32_t first = 0; // into m_members
        std::uint32_t count = 0;
        bool judged = false;
        bool offered = false;
        std::exception_ptr offeredFailure;
    };

    void GroupBySize();
    void Judge(Group& group, std::size_t at);
    void DecideAlone(std::size_t at, const FileStamp& found);
    std::vector<FileLocation> FilesFrom(std::uint32_t group, std::uint32_t from) const;
    void List(std::size_t at, const FileStamp& opened, std::size_t retainedAt,
              const FileStamp& retainedOpened);

    // A ContentKey, held as the two numbers its text is made of: equal texts
    // exactly when both numbers are equal.
    struct ContentKeyValue {
        std::uint32_t crc;
        std::uint64_t size;
        bool operator==(const ContentKeyValue&) const = default;
    };
    struct ContentKeyHash {
        std::size_t operator()(const ContentKeyValue& k) const noexcept;
    };
    struct FileIdHash {
        std::size_t operator()(const FolderId& id) const noexcept;
    };

    const Candidates& m_candidates;
    const std::size_t m_groupOpenFiles;
    const Locator m_locate;
    const GroupJudge m_judge;
    SearchResult& m_result;
    std::vector<GroupVerdict> m_verdicts; // by candidate
    std::vector<std::uint32_t> m_members; // candidates ordered by size, list order within
    std::vector<std::uint32_t> m_groupOf; // by candidate
    std::vector<Group> m_groups;
    // The retained files of each content, for candidates decided one at a time.
    std::unordered_map<ContentKeyValue, std::vector<RetainedFile>, ContentKeyHash> m_contentKeys;
    std::unordered_set<FolderId, FileIdHash> m_listedFiles; // device and inode, as for folders
};

} // namespace dupsweep
