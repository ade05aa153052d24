// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/ContentPhase.h"

#include "pass/CRC32.h"
#include "pass/ContentVerdicts.h"
#include "pass/FolderHandles.h"
#include "pass/HeldFiles.h"
#include "pass/InOrderJobs.h"
#include "pass/PassTexts.h"
#include "platform/OpenFileLimit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

namespace dupsweep {

namespace {

// Candidates looked up at their turn and not yet decided: consecutive ones,
// in list order, each with its stamp when it was found. A million may wait,
// so a turn takes 41 bytes and names its candidate by its place in the queue.
class PendingTurns {
  public:
    struct Turn {
        std::uint32_t at;
        std::optional<FileStamp> found;
    };
    void Push(const std::optional<FileStamp>& found) {
        m_stamps.push_back(found.value_or(FileStamp{}));
        m_found.push_back(found.has_value());
    }
    Turn PopFront() {
        Turn turn{m_front++, std::nullopt};
        if (m_found.front())
            turn.found = m_stamps.front();
        m_stamps.pop_front();
        m_found.pop_front();
        return turn;
    }
    std::uint32_t FrontAt() const { return m_front; }
    std::size_t size() const { return m_stamps.size(); }
    bool empty() const { return m_stamps.empty(); }

  private:
    std::deque<FileStamp> m_stamps;
    std::deque<bool> m_found;
    std::uint32_t m_front = 0;
};

// When each candidate is looked up, read and decided, and on which thread.
// The rules of the decisions are ContentVerdicts'.
class ContentPhase {
  public:
    ContentPhase(const Candidates& candidates, SearchResult& result, FileSystem& fs,
                 const PassHost& host, FailureLog& failures, KnownContent* known)
        : m_candidates(candidates), m_totals(result.totals), m_fs(fs), m_walker(fs.Walker()),
          m_host(host), m_failures(failures), m_known(known), m_thread(std::this_thread::get_id()),
          m_folderHandles(candidates.table->Folders(),
                          kGroupJudges * kMaxGroupOpenFiles + kOtherOpenFiles),
          m_verdicts(
              candidates, GroupOpenFiles(), [this](std::size_t at) { return Location(at); },
              [this](const std::vector<FileLocation>& files, std::uint64_t size) {
                  return JudgeHere(files, size);
              },
              result),
          m_aheadJob(m_verdicts.GroupCount(), kNotAhead), m_openAhead(OpenAhead(GroupOpenFiles())),
          m_readCounted(candidates.Count()), m_opensOnce(fs.OpensOnceToLookAndRead()),
          m_held(m_opensOnce ? kMostHeld : 0), m_sparesKnownLooks(known && !m_opensOnce) {}

    ~ContentPhase() {
        m_readAheadOwner.reset(); // its workers write to the members below
    }

    void Run() {
        JudgeKnownGroups();
        StartReadAhead();
        for (std::size_t at = 0; at < m_candidates.Count(); ++at)
            m_amount.bytesTotal += m_candidates.SizeAt(at);
        const auto count = static_cast<std::int32_t>(m_candidates.Count());
        for (std::int32_t i = 0; i < count; ++i) {
            ThrowIfStopped(m_host);
            const auto at = static_cast<std::uint32_t>(i);
            const std::optional<FileStamp> found = TurnStamp(at);
            m_turnsLooked.store(at + 1, std::memory_order_relaxed);
            m_turns.Push(found);
            m_failures.Deliver();
            if (found) {
                if (m_host.ShowProgress) // a path made for every candidate costs
                    m_host.ShowProgress(CandidateProgressText(count, i, m_candidates.PathAt(at)));
                ShowAmount();
                m_lastHeard = std::chrono::steady_clock::now();
            }
            while (!m_turns.empty() &&
                   (m_turns.size() > kTurnsAhead || VerdictsIn(m_turns.FrontAt())))
                DecideNextTurn();
        }
        while (!m_turns.empty())
            DecideNextTurn();
        ThrowIfStopped(m_host); // a read cut short by the stop may have seemed to fail
        m_failures.Deliver();
        ShowAmount();
    }

  private:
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
    // Files opened ahead of the one whose first block a group reads: enough
    // for a disk to serve many reads together.
    static constexpr std::size_t kMaxOpenAhead = 32;
    // How often the host hears from a pass that waits for the workers.
    static constexpr std::chrono::milliseconds kWaitingInterval{20};
    // Files held open between their look and their read, where each is
    // opened once: well below the descriptors a Wine server is commonly
    // given, and a few megabytes. A tree with more waiting opens the rest
    // twice, as before.
    static constexpr std::size_t kMostHeld = 1 << 14;

    // The candidate at its turn. Where every turn before it is decided and
    // its group's verdicts are in, a file they show known unread (nothing
    // can be listed for it) is not looked at again: its look on a worker in
    // this pass stands for it. A turn whose text is shown never waits for
    // them, so that text comes as soon as before; one whose text nobody sees
    // waits rather than look while the turns before were spared so. Where
    // files are read, the looks run ahead of the reads again.
    std::optional<FileStamp> TurnStamp(std::uint32_t at) {
        if (m_sparesKnownLooks && m_turns.empty() &&
            (VerdictsIn(at) || (!m_host.ShowProgress && m_lastSpared))) {
            // Rather than wait, judge groups ahead here too.
            while (!VerdictsIn(at) && m_readAhead->RunOneHere()) {
            }
            TakeReadAhead(at); // in order: the turns before it took theirs
            if (const std::optional<FileStamp> known = m_verdicts.KnownUnread(at)) {
                m_lastSpared = true;
                return known;
            }
        }
        m_lastSpared = false;
        return LookupAtTurn(at);
    }

    // Whether deciding the turn would wait for the workers.
    bool VerdictsIn(std::uint32_t at) const {
        const std::uint32_t group = m_verdicts.GroupOf(at);
        return m_aheadJob[group] == kNotAhead || m_verdicts.FirstMember(group) != at ||
               m_readAhead->IsDone(m_aheadJob[group]);
    }

    void DecideNextTurn() {
        ThrowIfStopped(m_host); // a million turns may wait for their decision
        const PendingTurns::Turn turn = m_turns.PopFront();
        // Decided once its group's verdicts are in: until then its bytes
        // count as far as they were read.
        TakeReadAhead(turn.at);
        if (!turn.found) {
            DropHeld(turn.at);
            m_verdicts.PassOver(turn.at);
            AddDecidedBytes(m_candidates.SizeAt(turn.at));
            return;
        }
        try {
            WithDescriptorsFreedOnShortage([&] {
                m_verdicts.Decide(turn.at, *turn.found);
                ThrowOnShortage();
            });
        } catch (const ChecksumOpenError&) {
            // A candidate that cannot be opened was reported where it
            // failed; it is passed over.
        }
        DropHeld(turn.at);
        // Counted once decided, so that the files read and known shown with
        // it take this one in.
        AddDecidedBytes(m_candidates.SizeAt(turn.at));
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
            ShowAmount();
        }
    }

    void ShowAmount() {
        if (!m_host.ShowAmount)
            return;
        m_amount.bytesRead = m_bytesRead.load(std::memory_order_relaxed);
        m_amount.filesRead = static_cast<std::uint64_t>(m_totals.readCount);
        m_amount.filesKnown = static_cast<std::uint64_t>(m_totals.knownCount);
        m_host.ShowAmount(m_amount);
        m_lastAmount = std::chrono::steady_clock::now();
    }

    // Bytes read of a candidate, on whichever thread read them. A large file
    // read here holds up every other word to the host: its reads are shown
    // as they come, a few times a second.
    void TallyRead(std::size_t bytes) {
        m_bytesRead.fetch_add(bytes, std::memory_order_relaxed);
        if (std::this_thread::get_id() == m_thread)
            ShowReadIfDue();
    }

    void ShowReadIfDue() {
        if (m_host.ShowAmount &&
            std::chrono::steady_clock::now() - m_lastAmount >= kWaitingInterval &&
            m_bytesRead.load(std::memory_order_relaxed) != m_amount.bytesRead)
            ShowAmount();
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

    // A group judged on this thread, when its first found candidate is decided.
    std::vector<GroupVerdict> JudgeHere(const std::vector<FileLocation>& files,
                                        std::uint64_t size) {
        // Where nothing else holds a descriptor, none is held ahead either.
        std::vector<GroupVerdict> verdicts =
            JudgeSizeGroup(files, size, m_host.StopRequested, m_lastResort ? 0 : m_openAhead);
        ThrowOnShortage();
        return verdicts;
    }

    // The candidate as it is now, in its folder reached again from its given
    // folder; consecutive candidates share the folders their paths share.
    std::optional<FileStamp> LookupAtTurn(std::size_t at) {
        const FolderPlace folder =
            PlaceOf(m_candidates.table->Folders(), m_candidates.FolderAt(at));
        std::optional<FileStamp> found;
        WithDescriptorsFreedOnShortage([&] {
            SystemError error;
            found = m_opensOnce ? LookOpening(static_cast<std::uint32_t>(at), folder, error)
                                : m_walker->LookupFile(folder, m_candidates.NameAt(at), &error);
            if (!found)
                NoteFailure(at, error);
            ThrowOnShortage();
        });
        return found;
    }

    // The look at a candidate's turn where each file is opened once: through
    // the file its read held open, which nobody could write, rename or remove
    // meanwhile, as it is now; else opened as its read opens it, and held for
    // that read when one is still to come. Its folder is reached as any look
    // reaches it. One that cannot be opened so is looked at by its name,
    // which says why or finds it (its read then fails as it would have).
    std::optional<FileStamp> LookOpening(std::uint32_t at, const FolderPlace& place,
                                         SystemError& error) {
        const FolderHandle* folder = m_walker->Reach(place, error);
        if (!folder)
            return std::nullopt;
        std::unique_ptr<ReadOnlyFile> file = m_held.Take(at, HeldFiles::Use::Turn);
        if (file)
            return file->Refresh(error) ? std::optional<FileStamp>(file->Stamp()) : std::nullopt;
        file = std::make_unique<ReadOnlyFile>();
        const std::string_view name = m_candidates.NameAt(at);
        if (!m_fs.OpenFile(*folder, name, *file)) {
            if (file->Error().kind == SystemError::Kind::TooManyOpen) {
                error = file->Error();
                return std::nullopt;
            }
            return folder->LookupFile(name, &error);
        }
        const FileStamp found = file->Stamp();
        if (ReadFollows(at))
            m_held.Keep(at, HeldFiles::Use::Read, std::move(file));
        return found;
    }

    // A decided candidate is read no more.
    void DropHeld(std::uint32_t at) {
        if (m_opensOnce)
            m_held.Drop(at);
    }

    // Whether a candidate looked at now is still to be read: it has others
    // of its size, and their group is not read already.
    bool ReadFollows(std::uint32_t at) const {
        const std::uint32_t group = m_verdicts.GroupOf(at);
        if (m_verdicts.MemberCount(group) < 2)
            return false;
        const std::uint32_t job = m_aheadJob[group];
        return job == kNotAhead || !m_readAhead || !m_readAhead->IsDone(job);
    }

    // The candidate opened by its name in its folder, as the search reached
    // it; a read that fails later is reported too. Called from the workers too.
    bool OpenCandidate(std::size_t at, ReadOnlyFile& file) {
        SystemError error;
        if (std::unique_ptr<ReadOnlyFile> looked =
                m_opensOnce ? m_held.Take(static_cast<std::uint32_t>(at), HeldFiles::Use::Read)
                            : nullptr) {
            // Held since its look: as it is now, as a new open would find it.
            file = std::move(*looked);
            if (!file.Refresh(error)) {
                NoteFailure(at, error);
                return false;
            }
        } else {
            const auto folder = m_folderHandles.Get(m_candidates.FolderAt(at), error);
            if (!folder || !m_fs.OpenFile(*folder, m_candidates.NameAt(at), file)) {
                NoteFailure(at, folder ? file.Error() : error);
                return false;
            }
        }
        file.SetStopCheck(m_host.StopRequested);
        // Counted at its first reading only: a comparison that reads it
        // again is not further on.
        if (!m_readCounted[at].exchange(true, std::memory_order_relaxed))
            file.SetReadTally([this](std::size_t bytes) { TallyRead(bytes); });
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
            m_held.Release();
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
        FileLocation location{{},
                              [this, at](ReadOnlyFile& file) { return OpenCandidate(at, file); },
                              m_candidates.InodeAt(at)};
        location.pathOf = [this, at] { return m_candidates.PathAt(at); };
        if (m_opensOnce) {
            // Read ahead of its turn: held for the look there.
            location.keep = [this, at](std::unique_ptr<ReadOnlyFile> file) {
                if (at >= m_turnsLooked.load(std::memory_order_relaxed))
                    m_held.Keep(static_cast<std::uint32_t>(at), HeldFiles::Use::Turn,
                                std::move(file));
            };
        }
        if (m_known) {
            if (m_known->MayKnowAny()) {
                location.recall = [this, at](std::uint32_t firstLength) {
                    return Recall(at, firstLength);
                };
            }
            location.learn = [this, at](const FileStamp& opened, std::uint32_t firstLength,
                                        const ContentDigest& first, const ContentDigest* whole,
                                        const std::uint32_t* crc) {
                const std::optional<std::uint64_t> fileSystem = FileSystemOf(at, opened);
                if (fileSystem)
                    m_known->Learn(*fileSystem, opened, firstLength, first, whole, crc);
            };
        }
        return location;
    }

    // The candidate's file system: that of its device where this pass knows
    // it already, else its folder's, when its stamp says it lies on its
    // folder's device (a file mounted over a name may not). Called from the
    // workers too.
    std::optional<std::uint64_t> FileSystemOf(std::size_t at, const FileStamp& stamp) {
        if (const std::optional<std::uint64_t> known = m_known->KnownFileSystemOf(stamp.device))
            return known; // the candidate's folder is not looked up: far from the file's data
        const std::uint32_t number = m_candidates.FolderAt(at);
        const FolderId folder = m_candidates.table->Folder(number).id;
        if (!folder.Known() || folder.device != stamp.device)
            return std::nullopt;
        return m_known->FileSystemOf(folder.device, [&]() -> std::uint64_t {
            SystemError error;
            const auto handle = m_folderHandles.Get(number, error);
            return handle ? handle->FileSystemId() : 0;
        });
    }

    // What the index knows of the candidate as the scan found it, or else as
    // it is now: looked at (not opened) in its folder. Called from the
    // workers too.
    std::optional<KnownFile> Recall(std::size_t at, std::uint32_t firstLength) {
        // A first pass over a folder looks at nothing more than it did.
        const FolderId folderId = m_candidates.table->Folder(m_candidates.FolderAt(at)).id;
        FileStamp onFolder;
        onFolder.device = folderId.device;
        const std::optional<std::uint64_t> folderSystem = FileSystemOf(at, onFolder);
        if (!folderSystem || !m_known->MayKnow(*folderSystem, folderId.device))
            return std::nullopt;
        if (const std::optional<FileStamp> scanned =
                m_candidates.ScannedStampAt(at, folderId.device))
            return m_known->Recall(*folderSystem, *scanned, firstLength);
        SystemError error;
        const auto folder = m_folderHandles.Get(m_candidates.FolderAt(at), error);
        if (!folder)
            return std::nullopt;
        const std::optional<FileStamp> now = folder->LookupFile(m_candidates.NameAt(at), &error);
        // On its folder's device, on its folder's file system.
        if (!now || now->device != folderId.device)
            return std::nullopt;
        return m_known->Recall(*folderSystem, *now, firstLength);
    }

    // Groups the index decided before the candidates were put in order (kept
    // among them where their turns are shown) are judged from it: nothing of
    // them is opened, looked at or read, and the workers never take them.
    void JudgeKnownGroups() {
        if (m_candidates.knownUnlike.empty())
            return;
        for (std::uint32_t group = 0; group < m_verdicts.GroupCount(); ++group) {
            const std::uint32_t first = m_verdicts.FirstMember(group);
            if (m_verdicts.JudgedWhole(group) &&
                m_candidates.knownUnlike[m_candidates.NumberAt(first)])
                m_verdicts.StoreKnown(group);
        }
    }

    // The groups the workers judge: those judged as a whole, in the order
    // their first candidate comes up.
    void StartReadAhead() {
        for (std::uint32_t group = 0; group < m_verdicts.GroupCount(); ++group) {
            if (m_verdicts.JudgedWhole(group) && !m_verdicts.Offered(group))
                m_aheadOrder.push_back(group);
        }
        std::sort(m_aheadOrder.begin(), m_aheadOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            return m_verdicts.FirstMember(a) < m_verdicts.FirstMember(b);
        });
        for (std::uint32_t job = 0; job < m_aheadOrder.size(); ++job)
            m_aheadJob[m_aheadOrder[job]] = job;
        if (m_aheadOrder.empty())
            return;
        m_readAheadOwner = std::make_unique<InOrderJobs>(
            static_cast<std::uint32_t>(m_aheadOrder.size()), kGroupsAhead, kReadAheadWorkers,
            [this](std::uint32_t job, std::stop_token stop) { JudgeAhead(job, stop); });
        m_readAhead = m_readAheadOwner.get();
    }

    // Stops and joins the workers, which closes every file they hold; the
    // groups they had not handed over are judged here.
    void StopReadAhead() {
        m_readAheadOwner.reset();
        m_readAhead = nullptr;
        std::fill(m_aheadJob.begin(), m_aheadJob.end(), kNotAhead);
    }

    // On a worker: judges a whole group as it would be judged when its first
    // candidate is found. Only this worker touches the group's verdicts until
    // the calling thread takes it. A group that ran short of descriptors is
    // judged again by the calling thread.
    void JudgeAhead(std::uint32_t job, std::stop_token stop) {
        const std::uint32_t group = m_aheadOrder[job];
        t_descriptorsRanOut = false;
        const StopCheck stopped = [&] {
            return stop.stop_requested() || StopAsked(m_host.StopRequested);
        };
        std::vector<GroupVerdict> verdicts = JudgeSizeGroup(
            m_verdicts.GroupFiles(group), m_verdicts.GroupSize(group), stopped, m_openAhead);
        if (stopped())
            return;
        if (t_descriptorsRanOut)
            throw DescriptorsRanOut{};
        m_verdicts.StoreJudged(group, std::move(verdicts));
    }

    // Waits for a job of the workers, handing control to the host whenever
    // it has not heard from the pass for a while: many short waits add up.
    void AwaitKeepingHostResponsive(std::uint32_t job) {
        for (;;) {
            const auto due = m_lastHeard + kWaitingInterval;
            const auto now = std::chrono::steady_clock::now();
            if (now >= due) {
                ShowReadIfDue();
                if (m_host.WhileWaiting)
                    m_host.WhileWaiting();
                m_lastHeard = std::chrono::steady_clock::now();
            } else if (m_readAhead->WaitDone(
                           job, std::chrono::ceil<std::chrono::milliseconds>(due - now))) {
                return;
            }
        }
    }

    // At the decision of a group's first candidate, before anything of the
    // group is touched here: waits for the workers' verdicts and offers them
    // to the rules, which use them only if that candidate is found. A
    // failure is kept to surface where the group would have been judged.
    void TakeReadAhead(std::size_t at) {
        const std::uint32_t group = m_verdicts.GroupOf(at);
        const std::uint32_t job = m_aheadJob[group];
        if (job == kNotAhead || m_verdicts.FirstMember(group) != at || m_verdicts.Offered(group))
            return; // taken once, at its turn or its decision
        if (m_host.WhileWaiting || m_host.ShowAmount)
            AwaitKeepingHostResponsive(job);
        try {
            m_readAhead->Take(job);
            m_verdicts.Offer(group, nullptr);
        } catch (const DescriptorsRanOut&) {
            StopReadAhead(); // the group is judged here, when its candidate is decided
        } catch (...) {
            m_verdicts.Offer(group, std::current_exception());
        }
    }

    // How many files one group may hold open: all that judge groups at once
    // stay within the limit on open files, however low it is.
    static std::size_t GroupOpenFiles() {
        const std::size_t limit = OpenFileLimit();
        return limit > kOtherOpenFiles ? (limit - kOtherOpenFiles) / kGroupJudges : 0;
    }

    // How many files a group opens ahead of the one it reads: from the room
    // a group has, as far as it leaves some for the files a group keeps open.
    static std::size_t OpenAhead(std::size_t groupOpenFiles) {
        return std::min(kMaxOpenAhead, groupOpenFiles / 4);
    }

    // A worker's group that ran short of descriptors.
    struct DescriptorsRanOut {};
    // Set on a thread whose open or read failed for want of descriptors.
    static thread_local bool t_descriptorsRanOut;

    const Candidates& m_candidates;
    const SearchTotals& m_totals; // the verdicts count what was read and known there
    FileSystem& m_fs;
    std::unique_ptr<FolderWalker> m_walker; // for the lookups at each turn
    const PassHost& m_host;
    FailureLog& m_failures;
    KnownContent* m_known; // null without an index
    PassAmount m_amount{PassAmount::Phase::Content, 0, 0, 0, 0, 0, 0};
    std::atomic<std::uint64_t> m_bytesRead{0};          // by every thread that reads
    std::chrono::steady_clock::time_point m_lastAmount; // when the host last heard it
    std::uint64_t m_shownPermille = 0;
    const std::thread::id m_thread; // the one that runs the pass
    bool m_lastResort = false;      // this thread's step holds no descriptor it could free
    std::chrono::steady_clock::time_point m_lastHeard; // the host's last progress or call
    FolderHandles m_folderHandles;                     // for the files the groups read
    ContentVerdicts m_verdicts;
    std::vector<std::uint32_t> m_aheadJob;   // by group: its place in the read-ahead order
    std::vector<std::uint32_t> m_aheadOrder; // groups, in the order the workers take them
    std::size_t m_openAhead;                 // files a group opens ahead of the one it reads
    InOrderJobs* m_readAhead = nullptr;      // while groups are judged ahead
    PendingTurns m_turns;
    std::vector<std::atomic<bool>> m_readCounted;  // by candidate: its reads are counted
    const bool m_opensOnce;                        // a file's look and read share one open
    HeldFiles m_held;                              // files between their look and their read
    const bool m_sparesKnownLooks;                 // a turn known unread is not looked at
    bool m_lastSpared = true;                      // the last turn was not looked at
    std::atomic<std::uint32_t> m_turnsLooked{0};   // candidates before it were looked at
    std::unique_ptr<InOrderJobs> m_readAheadOwner; // last: its workers stop before the rest goes
};

thread_local bool ContentPhase::t_descriptorsRanOut = false;

} // namespace

void RunContentPhase(const Candidates& candidates, SearchResult& result, FileSystem& fs,
                     const PassHost& host, FailureLog& failures, KnownContent* known) {
    ContentPhase(candidates, result, fs, host, failures, known).Run();
}

} // namespace dupsweep
