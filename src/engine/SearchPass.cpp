#include "SearchPass.h"

#include "CRC32.h"
#include "CaseBlindSort.h"
#include "GroupReadAhead.h"
#include "Keys.h"
#include "ListingReadAhead.h"
#include "PathTable.h"
#include "SizeGroup.h"
#include "platform/FolderHandles.h"
#include "platform/FreedMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace dupsweep {

namespace {

// Two numbers mixed into one hash.
std::size_t PairHash(std::uint64_t spread, std::uint64_t other) {
    return std::hash<std::uint64_t>{}(spread * 0x9E3779B97F4A7C15ull ^ other);
}

// A ContentKey, held as the two numbers its text is made of: equal texts
// exactly when both numbers are equal.
struct ContentKeyValue {
    std::uint32_t crc;
    std::uint64_t size;
    bool operator==(const ContentKeyValue&) const = default;
};

struct ContentKeyHash {
    std::size_t operator()(const ContentKeyValue& k) const noexcept {
        return PairHash(k.size, k.crc);
    }
};

// Which file a file is, for telling whether it is listed already.
struct FileIdHash {
    std::size_t operator()(const FolderId& id) const noexcept {
        return PairHash(id.inode, id.device);
    }
};

using ContentKeySet =
    std::unordered_map<ContentKeyValue, std::vector<RetainedFile>, ContentKeyHash>;

// Failures met on any thread, handed to the host on the pass's own thread,
// once for each path.
class FailureLog {
  public:
    explicit FailureLog(const FailureFn& report) : m_report(report) {}

    // Threads: any thread.
    void Add(ReadFailure::What what, std::string path, const SystemError& error) {
        std::lock_guard lock(m_mutex);
        const char tag = what == ReadFailure::What::Folder ? 'd' : 'f';
        if (!m_seen.insert(tag + path).second)
            return;
        m_waiting.push_back({what, std::move(path), error.text});
        ++m_count;
        m_anyWaiting.store(true, std::memory_order_release);
    }

    // Reports what waits; on the pass's own thread only.
    void Deliver() {
        // Asked at every turn: most passes have nothing to say.
        if (!m_anyWaiting.load(std::memory_order_acquire))
            return;
        std::vector<ReadFailure> waiting;
        {
            std::lock_guard lock(m_mutex);
            waiting.swap(m_waiting);
            m_anyWaiting.store(false, std::memory_order_relaxed);
        }
        if (m_report) {
            for (const ReadFailure& failure : waiting)
                m_report(failure);
        }
    }

    std::size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

  private:
    const FailureFn& m_report;
    std::mutex m_mutex;
    std::vector<ReadFailure> m_waiting;
    std::unordered_set<std::string> m_seen;
    std::size_t m_count = 0;
    std::atomic<bool> m_anyWaiting{false};
};

void ThrowIfStopped(const PassHost& host) {
    if (StopAsked(host.StopRequested))
        throw PassStopped{};
}

void ScanPhase(const SearchInputs& inputs, ScanLists& lists, const ScanHost& host) {
    for (const std::string& folderText : inputs.folders) {
        // An empty text names no folder: with "/" after it, it would name the root.
        if (folderText.empty())
            continue;
        const std::string folder = folderText + "/";
        for (const std::string& mask : inputs.masks) {
            ScanFolder(folder, mask, lists, host);
            if (inputs.subfolders)
                ScanSubfolders(folder, mask, lists, host);
        }
    }
}

// The scan, with its folders listed ahead on helper threads; it turns the
// listings into candidates and progress on this thread.
void ScanWithReadAhead(const SearchInputs& inputs, ScanLists& lists, const PassHost& host,
                       FailureLog& failures, FileSystem& fs) {
    const ProgressFn progress = [&](const std::string& text) {
        ThrowIfStopped(host);
        // Before the text, whose showing may repaint the window.
        if (host.ShowAmount)
            host.ShowAmount({PassAmount::Phase::Listing, lists.Folders.size(), 0, 0});
        host.ShowProgress(text);
    };
    const FolderFailureFn reportFolder = [&](const std::string& folderText,
                                             const SystemError& error) {
        failures.Add(ReadFailure::What::Folder, folderText.substr(0, folderText.size() - 1), error);
        failures.Deliver();
    };
    static const ProgressFn kNoProgress = [](const std::string&) {};
    static const FolderFailureFn kNoReport = [](const std::string&, const SystemError&) {};
    ListingReadAhead listings(
        fs,
        [&](FolderWalker& lister) {
            ScanLists none;
            ScanPhase(inputs, none, ScanHost{lister, kNoProgress, kNoReport});
        },
        host.StopRequested);
    ScanPhase(inputs, lists, ScanHost{listings, progress, reportFolder});
    ThrowIfStopped(host); // a listing cut short by the stop may have seemed empty
}

// The candidates: their paths, held compactly, and the size the scan found for
// each; `order` gives the table number of each position of the list.
struct Candidates {
    PathTable table;
    std::vector<std::uint64_t> sizes; // by table number
    std::vector<std::uint32_t> order;

    std::size_t Count() const { return order.size(); }
    std::string PathAt(std::size_t position) const { return table.Path(order[position]); }
    std::uint64_t SizeAt(std::size_t position) const { return sizes[order[position]]; }
    std::uint32_t FolderAt(std::size_t position) const { return table.FolderOf(order[position]); }
    std::string_view NameAt(std::size_t position) const { return table.Name(order[position]); }
    FilePlace PlaceAt(std::size_t position) const { return table.Place(order[position]); }
};

// Every path whose size occurs at least twice, sorted and without repeats.
Candidates SizePhase(ScanLists& lists, SearchTotals& totals, const PassHost& host) {
    auto& keys = lists.SizeKeys;
    std::sort(keys.begin(), keys.end(),
              [](const SizeKeyEntry& a, const SizeKeyEntry& b) { return a.size < b.size; });
    // Which files are candidates, found on the sorted keys; they go into the
    // table in scan order, where each folder's files come together.
    constexpr std::uint64_t kNotCandidate = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> candidateSize(lists.ScannedFiles.size(), kNotCandidate);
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
    Candidates c;
    c.table.SetFolders(std::move(lists.Folders));
    for (std::size_t file = 0; file < candidateSize.size(); ++file) {
        std::string& path = lists.ScannedFiles[file];
        if (candidateSize[file] != kNotCandidate) {
            const std::uint32_t folder = lists.FolderOfFile[file];
            c.table.Add(folder, std::string_view(path).substr(c.table.Folder(folder).text.size()));
            c.sizes.push_back(candidateSize[file]);
        }
        std::string().swap(path); // held once, in the table
    }
    totals.scannedCount = static_cast<std::int32_t>(keys.size());
    for (const SizeKeyEntry& key : keys)
        totals.scannedSize += key.size;
    lists = ScanLists{};
    c.table.Seal();
    ReturnFreedMemory(); // the scan's paths, before the sort keys are made on two threads
    c.sizes.shrink_to_fit();

    ThrowIfStopped(host);
    const std::vector<std::size_t> order = CaseBlindUniqueOrder(
        c.table.Count(), [&](std::size_t i) { return c.table.Path(static_cast<std::uint32_t>(i)); },
        host.StopRequested);
    ThrowIfStopped(host);
    c.order.assign(order.begin(), order.end());
    return c;
}

// Decides one candidate on its own: checksummed, then matched against the
// retained files of its key. A match in checksum and size alone is not enough.
// `listDuplicate` records a duplicate and the retained file it duplicates;
// `number` is the candidate's, kept with it when it is retained.
template <class Listed>
void DecideAlone(const FileLocation& file, std::uint32_t number, const FileStamp& found,
                 ContentKeySet& contentKeys, const Listed& listDuplicate) {
    std::uint32_t crc = 0;
    std::int16_t readError = 0;
    FileStamp opened;
    FileCRC32(file, crc, readError, &opened);
    if (readError != 0 || !opened.SameFile(found) || opened.size != found.size)
        return; // unreadable, or changed between lookup and read

    auto& retained = contentKeys[ContentKeyValue{crc, found.size}];
    std::size_t sameAs = 0;
    switch (MatchRetained(file, opened, retained, sameAs)) {
    case Match::Duplicate:
        listDuplicate(opened, retained[sameAs]);
        break;
    case Match::NewContent:
        retained.push_back({file, opened, number});
        break;
    case Match::PassedOver:
        break;
    }
}

// The content phase. Candidates of one size are judged together when the
// first of them comes up (each file read once where it can be); the verdicts
// are applied in list order, each after the candidate's own lookup, exactly as
// checksumming them one by one would decide. Sizes shared by more candidates
// than a group may hold are decided one candidate at a time.
//
// Reading files is most of the work, so worker threads judge the groups ahead,
// in the order their first candidates come up. The calling thread looks up
// each candidate at its turn and reports its progress at once, so every
// progress text still comes from it; the decisions follow in list order, each
// as soon as its group's verdicts are in, a bounded number of turns behind.
//
// Files that cannot be opened or read are reported wherever that is found;
// files that are gone are not. When descriptors run out, the workers stop
// and close their files, and this thread goes on alone, trying again what
// failed for want of them.
class ContentPhase {
  public:
    ContentPhase(const Candidates& candidates, SearchResult& result, FileSystem& fs,
                 const PassHost& host, FailureLog& failures)
        : m_candidates(candidates), m_result(result), m_fs(fs), m_walker(fs.Walker()), m_host(host),
          m_failures(failures), m_thread(std::this_thread::get_id()),
          m_folderHandles(candidates.table.Folders(),
                          kGroupJudges * kMaxGroupOpenFiles + kOtherOpenFiles),
          m_groupOpenFiles(GroupOpenFiles()), m_verdicts(candidates.Count()) {
        GroupBySize();
    }

    ~ContentPhase() {
        m_readAheadOwner.reset(); // its workers write to the members below
    }

    void Run() {
        StartReadAhead();
        for (std::size_t at = 0; at < m_candidates.Count(); ++at)
            m_amount.bytesTotal += m_candidates.SizeAt(at);
        const auto count = static_cast<std::int32_t>(m_candidates.Count());
        for (std::int32_t i = 0; i < count; ++i) {
            ThrowIfStopped(m_host);
            const auto at = static_cast<std::uint32_t>(i);
            const Turn& turn = m_turns.emplace_back(Turn{at, LookupAtTurn(at)});
            m_failures.Deliver();
            if (turn.found) {
                m_host.ShowProgress(CandidateProgressText(count, i, m_candidates.PathAt(at)));
                if (m_host.ShowAmount)
                    m_host.ShowAmount(m_amount);
                m_lastHeard = std::chrono::steady_clock::now();
            }
            while (!m_turns.empty() &&
                   (m_turns.size() > kTurnsAhead || VerdictsIn(m_turns.front())))
                DecideNextTurn();
        }
        while (!m_turns.empty())
            DecideNextTurn();
        ThrowIfStopped(m_host); // a read cut short by the stop may have seemed to fail
        m_failures.Deliver();
        if (m_host.ShowAmount)
            m_host.ShowAmount(m_amount);
    }

  private:
    // A candidate's lookup at its turn, waiting for its decision.
    struct Turn {
        std::uint32_t at;
        std::optional<FileStamp> found;
    };

    // Whether deciding the turn would wait for the workers.
    bool VerdictsIn(const Turn& turn) const {
        const Group& group = m_groups[m_groupOf[turn.at]];
        return group.aheadJob == kNotAhead || m_members[group.first] != turn.at ||
               m_readAhead->IsDone(group.aheadJob);
    }

    void DecideNextTurn() {
        ThrowIfStopped(m_host); // a million turns may wait for their decision
        const Turn turn = m_turns.front();
        m_turns.pop_front();
        AddDecidedBytes(m_candidates.SizeAt(turn.at));
        TakeReadAhead(turn.at);
        if (!turn.found) {
            PassOver(turn.at);
            return;
        }
        try {
            WithDescriptorsFreedOnShortage([&] { Decide(turn.at, *turn.found); });
        } catch (...) {
            // A candidate that cannot be read was reported where it failed;
            // it is passed over.
        }
        m_failures.Deliver();
    }

    // The decisions trail the lookups, by up to a whole pass when the reading
    // is slow: the host hears of them as they come, each thousandth of the
    // bytes once.
    void AddDecidedBytes(std::uint64_t bytes) {
        m_amount.bytesDone += bytes;
        if (!m_host.ShowAmount || m_amount.bytesTotal == 0)
            return;
        const std::uint64_t permille = m_amount.bytesDone * 1000 / m_amount.bytesTotal;
        if (permille != m_shownPermille) {
            m_shownPermille = permille;
            m_host.ShowAmount(m_amount);
        }
    }

    // Runs a step of this thread. When it runs short of descriptors, the
    // workers stop and close their files, and the step runs again; short
    // again, the lookups' folders are closed too, and the step runs a last
    // time, when what still fails for want of descriptors is reported. A step
    // leaves through ThrowOnShortage before it changes anything.
    template <class Step> void WithDescriptorsFreedOnShortage(const Step& step) {
        m_lastResort = false;
        for (;;) {
            try {
                t_descriptorsRanOut = false;
                step();
                return;
            } catch (...) {
                // A file that could not be opened may end the step early.
                if (!t_descriptorsRanOut || m_lastResort)
                    throw;
            }
            if (m_readAheadOwner) {
                StopReadAhead();
            } else {
                m_walker = m_fs.Walker();
                m_lastResort = true;
            }
        }
    }

    void ThrowOnShortage() const {
        if (t_descriptorsRanOut && !m_lastResort)
            throw DescriptorsRanOut{};
    }

    // The candidate as it is now, in its folder reached again from its given
    // folder; consecutive candidates share the folders their paths share.
    std::optional<FileStamp> LookupAtTurn(std::size_t at) {
        const FolderRecord& folder = m_candidates.table.Folder(m_candidates.FolderAt(at));
        std::optional<FileStamp> found;
        WithDescriptorsFreedOnShortage([&] {
            SystemError error;
            found = m_walker->LookupFile(folder.Place(), m_candidates.NameAt(at), &error);
            if (!found)
                NoteFailure(at, error);
            ThrowOnShortage();
        });
        return found;
    }

    // The candidate opened by its name in its folder, as the search reached
    // it; a read that fails later is reported too. Called from the workers too.
    bool OpenCandidate(std::size_t at, ReadOnlyFile& file) {
        SystemError error;
        const auto folder = m_folderHandles.Get(m_candidates.FolderAt(at), error);
        if (!folder || !m_fs.OpenFile(*folder, m_candidates.NameAt(at), file)) {
            NoteFailure(at, folder ? file.Error() : error);
            return false;
        }
        file.SetStopCheck(m_host.StopRequested);
        file.SetFailureReport([this, at](const SystemError& failure) { NoteFailure(at, failure); });
        return true;
    }

    // A candidate that could not be reached, opened or read. One that is
    // gone, or whose folder is no longer the one listed, was removed or moved
    // since the scan: no failure. Running out of descriptors is one only
    // where nothing else holds any. Called from the workers too.
    void NoteFailure(std::size_t at, const SystemError& error) {
        using Kind = SystemError::Kind;
        switch (error.kind) {
        case Kind::None:
        case Kind::NotFound:
        case Kind::Replaced:
        case Kind::Stopped:
            return;
        case Kind::TooManyOpen:
            t_descriptorsRanOut = true;
            if (std::this_thread::get_id() != m_thread || !m_lastResort)
                return; // tried again once other files are closed
            break;
        default:
            break;
        }
        m_failures.Add(ReadFailure::What::File, m_candidates.PathAt(at), error);
    }

    FileLocation Location(std::size_t at) {
        return {m_candidates.PathAt(at),
                [this, at](ReadOnlyFile& file) { return OpenCandidate(at, file); }};
    }

    // Lists a duplicate unless its file is listed already: a file reached
    // under several paths is listed once.
    void List(std::size_t at, const FileStamp& opened, std::size_t retainedAt,
              const FileStamp& retainedOpened) {
        if (!m_listedFiles.insert({opened.device, opened.inode}).second)
            return;
        m_result.duplicates.push_back({m_candidates.PathAt(at),
                                       opened,
                                       m_candidates.PlaceAt(at),
                                       m_candidates.PathAt(retainedAt),
                                       retainedOpened,
                                       m_candidates.PlaceAt(retainedAt),
                                       {}});
        m_result.totals.duplicateSize += opened.size;
    }

    static constexpr std::uint32_t kNotAhead = std::numeric_limits<std::uint32_t>::max();
    // Groups judged ahead may be this many beyond the one the calling thread
    // last took: enough to keep the workers busy, little held open at once.
    static constexpr std::uint32_t kGroupsAhead = 64;
    static constexpr unsigned kReadAheadWorkers = 2;
    // Threads that may judge a group at once: the workers and this one.
    static constexpr unsigned kGroupJudges = kReadAheadWorkers + 1;
    // Descriptors left for all but folder handles and the files groups hold
    // open: a candidate checksummed on its own, the host's own files.
    static constexpr std::size_t kOtherOpenFiles = 128;
    // Turns looked up but not yet decided: room for the lookups to run well
    // ahead of the workers where new groups come up thick and fast.
    static constexpr std::size_t kTurnsAhead = 1 << 20;
    // How often the host hears from a pass that waits for the workers.
    static constexpr std::chrono::milliseconds kWaitingInterval{20};

    struct Group {
        std::uint32_t first = 0; // into m_members
        std::uint32_t count = 0;
        bool judged = false;
        std::uint32_t aheadJob = kNotAhead; // its place in the read-ahead order
    };

    // The groups the workers judge: those judged as a whole, in the order
    // their first candidate comes up.
    void StartReadAhead() {
        for (std::uint32_t g = 0; g < m_groups.size(); ++g) {
            const Group& group = m_groups[g];
            const std::uint64_t size = m_candidates.SizeAt(m_members[group.first]);
            if (group.count >= 2 && JudgedAsGroup(group.count, size, m_groupOpenFiles))
                m_aheadOrder.push_back(g);
        }
        std::sort(m_aheadOrder.begin(), m_aheadOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            return m_members[m_groups[a].first] < m_members[m_groups[b].first];
        });
        for (std::uint32_t job = 0; job < m_aheadOrder.size(); ++job)
            m_groups[m_aheadOrder[job]].aheadJob = job;
        if (m_aheadOrder.empty())
            return;
        m_readAheadOwner = std::make_unique<GroupReadAhead>(
            static_cast<std::uint32_t>(m_aheadOrder.size()), kGroupsAhead, kReadAheadWorkers,
            [this](std::uint32_t job, std::stop_token stop) { JudgeAhead(job, stop); });
        m_readAhead = m_readAheadOwner.get();
    }

    // Stops and joins the workers, which closes every file they hold; the
    // groups they had not handed over are judged here.
    void StopReadAhead() {
        m_readAheadOwner.reset();
        m_readAhead = nullptr;
        for (Group& group : m_groups)
            group.aheadJob = kNotAhead;
    }

    // On a worker: judges a whole group as it would be judged when its first
    // candidate is found. Only this worker touches the group's verdicts until
    // the calling thread takes it. A group that ran short of descriptors is
    // judged again by the calling thread.
    void JudgeAhead(std::uint32_t job, std::stop_token stop) {
        const Group& group = m_groups[m_aheadOrder[job]];
        t_descriptorsRanOut = false;
        const StopCheck stopped = [&] {
            return stop.stop_requested() || StopAsked(m_host.StopRequested);
        };
        std::vector<GroupVerdict> verdicts = JudgeSizeGroup(
            GroupFiles(group, 0), m_candidates.SizeAt(m_members[group.first]), stopped);
        if (stopped())
            return;
        if (t_descriptorsRanOut)
            throw DescriptorsRanOut{};
        for (std::uint32_t k = 0; k < group.count; ++k)
            m_verdicts[m_members[group.first + k]] = std::move(verdicts[k]);
    }

    // Waits for a job of the workers, handing control to the host whenever
    // it has not heard from the pass for a while: many short waits add up.
    void AwaitKeepingHostResponsive(std::uint32_t job) {
        for (;;) {
            const auto due = m_lastHeard + kWaitingInterval;
            const auto now = std::chrono::steady_clock::now();
            if (now >= due) {
                m_host.WhileWaiting();
                m_lastHeard = std::chrono::steady_clock::now();
            } else if (m_readAhead->WaitDone(
                           job, std::chrono::ceil<std::chrono::milliseconds>(due - now))) {
                return;
            }
        }
    }

    // At the decision of a group's first candidate, before anything of the
    // group is touched here: waits for the workers' verdicts. They are used only if
    // that candidate is found; a failure is kept to surface where the group
    // would have been judged.
    void TakeReadAhead(std::size_t at) {
        const std::uint32_t g = m_groupOf[at];
        const Group& group = m_groups[g];
        if (group.aheadJob == kNotAhead || m_members[group.first] != at)
            return;
        if (m_host.WhileWaiting)
            AwaitKeepingHostResponsive(group.aheadJob);
        m_judgedAhead = g;
        m_aheadFailure = nullptr;
        try {
            m_readAhead->Take(group.aheadJob);
        } catch (const DescriptorsRanOut&) {
            StopReadAhead(); // the group is judged here, when its candidate is decided
        } catch (...) {
            m_aheadFailure = std::current_exception();
        }
    }

    // How many files one group may hold open: all that judge groups at once
    // stay within the limit on open files, however low it is.
    static std::size_t GroupOpenFiles() {
        const std::size_t limit = OpenFileLimit();
        return limit > kOtherOpenFiles ? (limit - kOtherOpenFiles) / kGroupJudges : 0;
    }

    // The group's members from the `from`th on, to be opened through handles
    // on their folders. Whatever is read through them is checked against each
    // candidate's own lookup at its turn, so a handle on a folder that has been
    // moved since can never make a verdict count.
    std::vector<FileLocation> GroupFiles(const Group& group, std::uint32_t from) {
        std::vector<FileLocation> files;
        files.reserve(group.count - from);
        for (std::uint32_t k = from; k < group.count; ++k)
            files.push_back(Location(m_members[group.first + k]));
        return files;
    }

    void GroupBySize() {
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
            m_groups.push_back({k, end - k, false});
            k = end;
        }
    }

    void Decide(std::size_t at, const FileStamp& found) {
        Group& group = m_groups[m_groupOf[at]];
        if (group.count == 1 && found.size == m_candidates.SizeAt(at))
            return; // alone with its size (its twin was the same path): nothing to match
        if (!JudgedAsGroup(group.count, m_candidates.SizeAt(at), m_groupOpenFiles) ||
            found.size != m_candidates.SizeAt(at)) {
            // Short of descriptors, it decides nothing: every comparison failed.
            DecideAlone(Location(at), static_cast<std::uint32_t>(at), found, m_contentKeys,
                        [&](const FileStamp& opened, const RetainedFile& retained) {
                            List(at, opened, retained.number, retained.stamp);
                        });
            ThrowOnShortage();
            return;
        }
        if (!group.judged)
            Judge(group, at);
        GroupVerdict& verdict = m_verdicts[at];
        if (verdict.opened != found)
            PassOver(at); // changed since it was read
        if (verdict.kind != GroupVerdict::Kind::Duplicate)
            return;
        const std::uint32_t retainedAt = m_members[group.first + verdict.retained];
        List(at, verdict.opened, retainedAt, m_verdicts[retainedAt].opened);
    }

    // Judges the group when its first candidate that was found comes up; the
    // ones before it were not found at their turn and take no part.
    void Judge(Group& group, std::size_t at) {
        if (m_members[group.first] == at && m_groupOf[at] == m_judgedAhead &&
            group.aheadJob != kNotAhead) {
            if (m_aheadFailure)
                std::rethrow_exception(m_aheadFailure);
            group.judged = true;
            return;
        }
        std::uint32_t from = 0;
        while (m_members[group.first + from] < at)
            m_verdicts[m_members[group.first + from++]].kind = GroupVerdict::Kind::PassedOver;
        std::vector<GroupVerdict> verdicts =
            JudgeSizeGroup(GroupFiles(group, from), m_candidates.SizeAt(m_members[group.first]),
                           m_host.StopRequested);
        ThrowOnShortage();
        for (std::uint32_t k = from; k < group.count; ++k) {
            GroupVerdict& v = m_verdicts[m_members[group.first + k]];
            v = verdicts[k - from];
            v.retained += from;
        }
        group.judged = true;
    }

    // A candidate that is gone or changed at its own turn. When it was the
    // retained file of its content, the next duplicate of it takes its place,
    // as it would have had the file never been there.
    void PassOver(std::size_t at) {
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

    // A worker's group that ran short of descriptors.
    struct DescriptorsRanOut {};
    // Set on a thread whose open or read failed for want of descriptors.
    static thread_local bool t_descriptorsRanOut;

    const Candidates& m_candidates;
    SearchResult& m_result;
    FileSystem& m_fs;
    std::unique_ptr<FolderWalker> m_walker; // for the lookups at each turn
    const PassHost& m_host;
    FailureLog& m_failures;
    PassAmount m_amount{PassAmount::Phase::Content, 0, 0, 0};
    std::uint64_t m_shownPermille = 0;
    const std::thread::id m_thread; // the one that runs the pass
    bool m_lastResort = false;      // this thread's step holds no descriptor it could free
    std::chrono::steady_clock::time_point m_lastHeard; // the host's last progress or call
    FolderHandles m_folderHandles;                     // for the files the groups read
    std::size_t m_groupOpenFiles;                      // the most files one group may hold open
    std::vector<GroupVerdict> m_verdicts;              // by candidate
    std::vector<std::uint32_t> m_members; // candidates ordered by size, list order within
    std::vector<std::uint32_t> m_groupOf; // by candidate
    std::vector<Group> m_groups;
    std::vector<std::uint32_t> m_aheadOrder; // groups, in the order the workers take them
    std::uint32_t m_judgedAhead = kNotAhead; // the group last taken from the workers
    std::exception_ptr m_aheadFailure;       // and what judging it threw
    GroupReadAhead* m_readAhead = nullptr;   // while groups are judged ahead
    std::deque<Turn> m_turns;                // looked up, in list order, not yet decided
    ContentKeySet m_contentKeys;             // for candidates decided one at a time
    std::unordered_set<FolderId, FileIdHash> m_listedFiles; // device and inode, as for folders
    std::unique_ptr<GroupReadAhead> m_readAheadOwner; // last: its workers stop before the rest goes
};

thread_local bool ContentPhase::t_descriptorsRanOut = false;

} // namespace

std::vector<std::string> SearchResult::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(duplicates.size());
    for (const auto& d : duplicates)
        paths.push_back(d.path);
    return paths;
}

SearchResult RunSearchPass(const SearchInputs& inputs, const PassHost& host, FileSystem& fs) {
    SearchResult result;
    FailureLog failures(host.ReportFailure);
    Candidates candidates;
    {
        ScanLists lists;
        ScanWithReadAhead(inputs, lists, host, failures, fs);
        candidates = SizePhase(lists, result.totals, host);
    }
    result.totals.candidateCount = static_cast<std::int32_t>(candidates.Count());
    ContentPhase(candidates, result, fs, host, failures).Run();
    result.totals.duplicateCount = static_cast<std::int32_t>(result.duplicates.size());
    result.summary = SummaryText(result.totals);
    result.unreadableCount = failures.Count();
    return result;
}

SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs, const WaitingFn& WhileWaiting) {
    return RunSearchPass(inputs, PassHost{ShowProgress, {}, WhileWaiting, {}, {}}, fs);
}

std::string FailureText(const ReadFailure& failure) {
    const char* what = failure.what == ReadFailure::What::Folder ? "folder" : "file";
    return std::string("cannot read ") + what + " " + failure.path + ": " + failure.reason;
}

std::string SummaryText(const SearchTotals& t) {
    return "All scan files=" + std::to_string(t.scannedCount) +
           " All scan files size =" + GroupDigits(std::to_string(t.scannedSize)) +
           " All test=" + std::to_string(t.candidateCount) + " Dubl- " +
           std::to_string(t.duplicateCount) +
           " Size dubl= " + GroupDigits(std::to_string(t.duplicateSize));
}

std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path) {
    return "All=" + std::to_string(candidateCount - 1) + " Tek- " + std::to_string(index) +
           "Test " + path;
}

} // namespace dupsweep
