// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/ContentVerdicts.h"

#include "pass/CRC32.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace dupsweep {

namespace {

// Two numbers mixed into one hash.
std::size_t PairHash(std::uint64_t spread, std::uint64_t other) {
    return std::hash<std::uint64_t>{}(spread * 0x9E3779B97F4A7C15ull ^ other);
}

} // namespace

std::size_t ContentVerdicts::ContentKeyHash::operator()(const ContentKeyValue& k) const noexcept {
    return PairHash(k.size, k.crc);
}

std::size_t ContentVerdicts::FileIdHash::operator()(const FolderId& id) const noexcept {
    return PairHash(id.inode, id.device);
}

ContentVerdicts::ContentVerdicts(const Candidates& candidates, std::size_t groupOpenFiles,
                                 Locator locate, GroupJudge judge, SearchResult& result)
    : m_candidates(candidates), m_groupOpenFiles(groupOpenFiles), m_locate(std::move(locate)),
      m_judge(std::move(judge)), m_result(result), m_verdicts(candidates.Count()) {
    m_result.duplicates.UsePaths(candidates.table);
    GroupBySize();
}

void ContentVerdicts::GroupBySize() {
    const auto size = [&](std::uint32_t at) { return m_candidates.SizeAt(at); };
    m_members.resize(m_candidates.Count());
    std::iota(m_members.begin(), m_members.end(), 0u);
    std::stable_sort(m_members.begin(), m_members.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return size(a) < size(b); });
    m_groupOf.resize(m_candidates.Count());
    for (std::uint32_t k = 0; k < m_members.size();) {
        std::uint32_t end = k + 1;
        while (end < m_members.size() && size(m_members[end]) == size(m_members[k]))
            ++end;
        for (std::uint32_t j = k; j < end; ++j)
            m_groupOf[m_members[j]] = static_cast<std::uint32_t>(m_groups.size());
        m_groups.push_back({k, end - k, false, false, nullptr});
        k = end;
    }
}

std::uint64_t ContentVerdicts::GroupSize(std::uint32_t group) const {
    return m_candidates.SizeAt(FirstMember(group));
}

bool ContentVerdicts::JudgedWhole(std::uint32_t group) const {
    return m_groups[group].count >= 2 &&
           JudgedAsGroup(m_groups[group].count, GroupSize(group), m_groupOpenFiles);
}

void ContentVerdicts::StoreJudged(std::uint32_t group, std::vector<GroupVerdict> verdicts) {
    const Group& g = m_groups[group];
    for (std::uint32_t k = 0; k < g.count; ++k)
        m_verdicts[m_members[g.first + k]] = std::move(verdicts[k]);
}

void ContentVerdicts::Offer(std::uint32_t group, std::exception_ptr failure) {
    m_groups[group].offered = true;
    m_groups[group].offeredFailure = std::move(failure);
}

void ContentVerdicts::StoreKnown(std::uint32_t group) {
    Group& g = m_groups[group];
    for (std::uint32_t k = 0; k < g.count; ++k) {
        const std::uint32_t at = m_members[g.first + k];
        const std::uint64_t device =
            m_candidates.table->Folder(m_candidates.FolderAt(at)).id.device;
        GroupVerdict& verdict = m_verdicts[at];
        verdict.kind = GroupVerdict::Kind::Retained;
        verdict.opened = m_candidates.ScannedStampAt(at, device).value_or(FileStamp{});
        verdict.known = true;
    }
    g.offered = g.judged = true;
}

std::optional<FileStamp> ContentVerdicts::KnownUnread(std::size_t at) const {
    const std::uint32_t number = m_groupOf[at];
    const Group& group = m_groups[number];
    if (!JudgedWhole(number))
        return std::nullopt;
    // Judged from an earlier member, or to be judged from this one with the
    // verdicts offered; judged again from here, it would be read anew.
    const bool inUse =
        group.judged || (group.offered && !group.offeredFailure && m_members[group.first] == at);
    const GroupVerdict& verdict = m_verdicts[at];
    if (!inUse || !verdict.known || verdict.kind != GroupVerdict::Kind::Retained)
        return std::nullopt;
    return verdict.opened;
}

void ContentVerdicts::Decide(std::size_t at, const FileStamp& found) {
    Group& group = m_groups[m_groupOf[at]];
    const std::uint64_t size = m_candidates.SizeAt(at);
    if (group.count == 1 && found.size == size)
        return; // alone with its size (its twin was the same path): nothing to match
    if (!JudgedAsGroup(group.count, size, m_groupOpenFiles) || found.size != size) {
        DecideAlone(at, found);
        return;
    }
    if (!group.judged)
        Judge(group, at);
    GroupVerdict& verdict = m_verdicts[at];
    if (verdict.known)
        ++m_result.totals.knownCount;
    else if (verdict.kind != GroupVerdict::Kind::PassedOver)
        ++m_result.totals.readCount;
    if (verdict.opened != found)
        PassOver(at); // changed since it was read
    if (verdict.kind != GroupVerdict::Kind::Duplicate)
        return;
    const std::uint32_t retainedAt = m_members[group.first + verdict.retained];
    List(at, verdict.opened, retainedAt, m_verdicts[retainedAt].opened);
}

// Judges the group when its first candidate that was found comes up; the
// ones before it were not found at their turn and take no part.
void ContentVerdicts::Judge(Group& group, std::size_t at) {
    if (group.offered && m_members[group.first] == at) {
        if (group.offeredFailure)
            std::rethrow_exception(group.offeredFailure);
        group.judged = true;
        return;
    }
    std::uint32_t from = 0;
    while (m_members[group.first + from] < at)
        m_verdicts[m_members[group.first + from++]].kind = GroupVerdict::Kind::PassedOver;
    const std::uint32_t number = m_groupOf[at];
    std::vector<GroupVerdict> verdicts = m_judge(FilesFrom(number, from), GroupSize(number));
    for (std::uint32_t k = from; k < group.count; ++k) {
        GroupVerdict& v = m_verdicts[m_members[group.first + k]];
        v = verdicts[k - from];
        v.retained += from;
    }
    group.judged = true;
}

// Decides one candidate on its own: checksummed, then matched against the
// retained files of its key. A match in checksum and size alone is not enough.
void ContentVerdicts::DecideAlone(std::size_t at, const FileStamp& found) {
    const FileLocation file = m_locate(at);
    std::uint32_t crc = 0;
    FileStamp opened;
    // The checksum the content index holds of a file unchanged since it was
    // read is its key: the file is read only when a retained file has it.
    const std::optional<KnownFile> known = file.recall ? file.recall(0) : std::nullopt;
    const bool unread = known && known->crc && known->stamp == found;
    if (unread) {
        crc = *known->crc;
        opened = known->stamp;
    } else {
        std::int16_t readError = 0;
        FileCRC32(file, crc, readError, &opened);
        if (readError != 0 || !opened.SameFile(found) || opened.size != found.size)
            return; // unreadable, or changed between lookup and read
        if (file.learn)
            file.learn(opened, 0, ContentDigest{}, nullptr, &crc);
    }

    auto& retained = m_contentKeys[ContentKeyValue{crc, found.size}];
    if (unread && retained.empty()) {
        ++m_result.totals.knownCount;
        retained.push_back({file, opened, static_cast<std::uint32_t>(at)});
        return;
    }
    ++m_result.totals.readCount;
    std::size_t sameAs = 0;
    switch (MatchRetained(file, opened, retained, sameAs)) {
    case Match::Duplicate:
        List(at, opened, retained[sameAs].number, retained[sameAs].stamp);
        break;
    case Match::NewContent:
        retained.push_back({file, opened, static_cast<std::uint32_t>(at)});
        break;
    case Match::PassedOver:
        break;
    }
}

void ContentVerdicts::PassOver(std::size_t at) {
    GroupVerdict& verdict = m_verdicts[at];
    const bool wasRetained = verdict.kind == GroupVerdict::Kind::Retained;
    verdict.kind = GroupVerdict::Kind::PassedOver;
    const Group& group = m_groups[m_groupOf[at]];
    if (!wasRetained || !group.judged)
        return;
    std::uint32_t self = 0;
    while (m_members[group.first + self] != at)
        ++self;
    std::optional<std::uint32_t> heir;
    for (std::uint32_t k = self + 1; k < group.count; ++k) {
        GroupVerdict& v = m_verdicts[m_members[group.first + k]];
        if (v.kind != GroupVerdict::Kind::Duplicate || v.retained != self)
            continue;
        if (!heir) {
            heir = k;
            v.kind = GroupVerdict::Kind::Retained;
        } else if (v.opened.SameFile(m_verdicts[m_members[group.first + *heir]].opened)) {
            v.kind = GroupVerdict::Kind::PassedOver;
        } else {
            v.retained = *heir;
        }
    }
}

// The group's members from the `from`th on. Whatever is read through them is
// checked against each candidate's own lookup at its turn, so a file reached
// in a folder that has been moved since can never make a verdict count.
std::vector<FileLocation> ContentVerdicts::FilesFrom(std::uint32_t group,
                                                     std::uint32_t from) const {
    const Group& g = m_groups[group];
    std::vector<FileLocation> files;
    files.reserve(g.count - from);
    for (std::uint32_t k = from; k < g.count; ++k)
        files.push_back(m_locate(m_members[g.first + k]));
    return files;
}

// Lists a duplicate unless its file is listed already: a file reached under
// several paths is listed once.
void ContentVerdicts::List(std::size_t at, const FileStamp& opened, std::size_t retainedAt,
                           const FileStamp& retainedOpened) {
    if (!m_listedFiles.insert({opened.device, opened.inode}).second)
        return;
    m_result.duplicates.Add(m_candidates.NumberAt(at), opened, m_candidates.NumberAt(retainedAt),
                            retainedOpened);
    m_result.totals.duplicateSize += opened.size;
}

} // namespace dupsweep
