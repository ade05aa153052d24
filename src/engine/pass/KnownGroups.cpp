// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/KnownGroups.h"

#include "pass/SizeGroup.h"

#include <exception>
#include <system_error>
#include <thread>

namespace dupsweep {

namespace {

// Asked of the index at once: enough to read its rows in one sweep, little
// held.
constexpr std::size_t kAsksAtOnce = 1 << 12;
// Fewer files than this are not worth a thread.
constexpr std::size_t kMembersOnThreads = 1 << 15;

// Finds the groups whose members the index alone shows to begin unlike, so that they can be
// settled without a read. GroupsKnownUnlike cuts the groups into consecutive ranges of roughly
// equal member counts and runs one RangeJudge over each, then merges their answers. Within a
// range, Ask gathers the questions for whole groups until a batch is full, and JudgeBatch puts
// them to the index and writes one bit per group. A group that cannot be asked about in full keeps
// its initial false.
class RangeJudge {
  public:
    RangeJudge(const SizeGroups& groups, const KnownContent& known, std::vector<bool>& result)
        : m_groups(groups), m_known(known), m_result(result) {}

    void Judge(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t group = from; group < to; ++group) {
            if (!Ask(group))
                continue;
            m_batch.push_back(group);
            // Tested only after a whole group is in, so a batch may run past the limit but never
            // splits a group, whose answers are judged together.
            if (m_asks.size() >= kAsksAtOnce)
                JudgeBatch();
        }
        JudgeBatch();
    }

  private:
    std::uint32_t Begin(std::uint32_t group) const {
        // Ends run on from group to group: with ends {3, 5}, group 1 holds members 3 and 4.
        return group == 0 ? 0 : m_groups.ends[group - 1];
    }

    // Asks of every member of the group, where each has a stamp the index may know.
    bool Ask(std::uint32_t group) {
        const std::size_t before = m_asks.size();
        const std::uint32_t end = m_groups.ends[group];
        if (end - Begin(group) < 2)
            return false;
        for (std::uint32_t k = Begin(group); k < end; ++k) {
            const std::uint32_t member = m_groups.members[k];
            const std::optional<FileStamp> stamp = m_groups.stampOf(member);
            const std::optional<std::uint64_t> system =
                stamp ? FileSystemOf(member, *stamp) : std::nullopt;
            if (!system) {
                // One member without a stamp or file system rules out the group. Its earlier asks
                // are taken back, since JudgeBatch finds each group's answers by counting through
                // m_batch.
                m_asks.resize(before);
                return false;
            }
            m_asks.push_back({*system, *stamp, FirstBlockLength(stamp->size)});
        }
        return true;
    }

    // Asked once for each device.
    std::optional<std::uint64_t> FileSystemOf(std::uint32_t member, const FileStamp& stamp) {
        for (const auto& [device, system] : m_systems) {
            if (device == stamp.device)
                return system;
        }
        const std::optional<std::uint64_t> system = m_groups.fileSystemOf(member, stamp.device);
        // A device without a known file system is remembered too, so it is not asked about again.
        m_systems.emplace_back(stamp.device, system);
        return system;
    }

    void JudgeBatch() {
        // Entry i answers m_asks[i], and stays empty where the index reports nothing.
        std::vector<std::optional<KnownFile>> files(m_asks.size());
        m_known.RecallEach(m_asks, [&](std::size_t i, const KnownFile& file) { files[i] = file; });
        std::size_t first = 0;
        for (const std::uint32_t group : m_batch) {
            const std::size_t count = m_groups.ends[group] - Begin(group);
            // Groups of 2 and 3 members take answers 0-1 and 2-4. The members share one size, so
            // the first ask's size serves for all.
            m_result[group] =
                KnownToBeginUnlike(std::span(files).subspan(first, count), m_asks[first].now.size);
            first += count;
        }
        m_batch.clear();
        m_asks.clear();
    }

    const SizeGroups& m_groups;
    const KnownContent& m_known;
    std::vector<bool>& m_result; // this range's own, by group
    std::vector<std::uint32_t> m_batch;
    std::vector<KnownContent::Ask> m_asks; // of the batch's members, group after group
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> m_systems; // by device
};

} // namespace

std::vector<bool> GroupsKnownUnlike(const SizeGroups& groups, const KnownContent& known,
                                    unsigned threads) {
    const auto count = static_cast<std::uint32_t>(groups.ends.size());
    const std::size_t members = groups.members.size();
    if (members < kMembersOnThreads || threads < 2)
        threads = 1;
    std::vector<std::uint32_t> bounds{0};
    for (std::uint32_t group = 0; group + 1 < count && bounds.size() < threads; ++group) {
        // Cuts after the group that reaches the next equal share: 40000 members on 2 threads are
        // cut at the first end of 20000 or more. A huge group can pass several shares but makes
        // one cut, so there may be fewer ranges than threads.
        if (std::size_t{groups.ends[group]} * threads >= members * bounds.size())
            bounds.push_back(group + 1);
    }
    bounds.push_back(count);
    const std::size_t ranges = bounds.size() - 1;
    // One result for each range, merged after: the bits of a vector<bool>
    // share words, which two threads must not write at once.
    std::vector<std::vector<bool>> results(ranges, std::vector<bool>(count, false));
    std::vector<std::exception_ptr> failures(ranges);
    const auto judgeRange = [&](std::size_t range) {
        // An exception leaving a thread's function would end the program, so it is kept for the
        // calling thread.
        try {
            RangeJudge(groups, known, results[range]).Judge(bounds[range], bounds[range + 1]);
        } catch (...) {
            failures[range] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t range = 1; range < ranges; ++range) {
            try {
                helpers.emplace_back(judgeRange, range);
            } catch (const std::system_error&) {
                judgeRange(range); // no thread to be had: here
            }
        }
        // The calling thread takes the first range itself. Leaving this block joins the helpers,
        // so results and failures are complete before they are read below.
        judgeRange(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    std::vector<bool> result = std::move(results[0]);
    for (std::size_t range = 1; range < ranges; ++range) {
        for (std::uint32_t group = bounds[range]; group < bounds[range + 1]; ++group)
            result[group] = results[range][group];
    }
    return result;
}

} // namespace dupsweep
