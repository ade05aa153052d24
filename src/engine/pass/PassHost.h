// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StopCheck.h"
#include "platform/SystemError.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace dupsweep {

// The host's progress display, called for every step of a pass. It may throw
// to end the pass at that point.
using ProgressFn = std::function<void(const std::string&)>;

// Called over and over, a few times a second, while a pass waits for its
// helper threads to read files, so that the host can stay responsive. It may
// throw to end the pass.
using WaitingFn = std::function<void()>;

// A folder the pass could not open or list, or a file it could not read.
// Files that vanish while the pass runs are not failures and are not reported.
struct ReadFailure {
    enum class What { Folder, File };
    What what = What::File;
    std::string path;   // a folder's without its final separator
    std::string reason; // in the system's words
    // A given folder pinned by an earlier pass (FolderPins) whose text now
    // leads to another folder: not searched.
    bool replaced = false;
};

using FailureFn = std::function<void(const ReadFailure&)>;

// How far a pass has come: while folders are listed, how many; then, in the
// content phase, the bytes of the candidates decided so far of the bytes of
// all of them (a candidate settled without being read counts as done), and
// the bytes read of them so far, each candidate's once however often it is
// read. The reads run ahead of the decisions and move during one large file.
struct PassAmount {
    enum class Phase { Listing, Content };
    Phase phase = Phase::Listing;
    std::uint64_t foldersListed = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::uint64_t bytesRead = 0;
    // Of the candidates decided so far, those read and those the content
    // index showed different unread.
    std::uint64_t filesRead = 0;
    std::uint64_t filesKnown = 0;

    // What a host shows of the content phase: the further of the two, never
    // beyond the total (a file may have grown since the scan).
    std::uint64_t BytesReached() const;
};

using AmountFn = std::function<void(const PassAmount&)>;

// What a pass talks to. Every progress text goes to ShowProgress (none is
// made where it is empty: nobody shows them), how far it
// has come to ShowAmount (with each progress text, and a few times a second
// while files are read), and every failure, once
// per path, to ReportFailure; an exception they throw ends the pass.
// StopRequested is asked between files, entries and blocks: once it says
// yes, the pass ends within a fraction of a second with PassStopped.
//
// Threads: ShowProgress, ShowAmount, WhileWaiting and ReportFailure are
// called on the thread that runs the pass only; StopRequested from helper
// threads too, several at once.
struct PassHost {
    ProgressFn ShowProgress;
    AmountFn ShowAmount;
    WaitingFn WhileWaiting;
    FailureFn ReportFailure;
    StopCheck StopRequested;
};

// How a pass ends when its host asked it to stop.
struct PassStopped : std::exception {
    const char* what() const noexcept override { return "the pass was stopped"; }
};

// Ends the pass when its host asked it to stop.
void ThrowIfStopped(const PassHost& host);

// The line a host shows for a failure: "cannot read folder P: reason", or
// "folder P is no longer the folder searched at the first pass".
std::string FailureText(const ReadFailure& failure);

// Failures met on any thread of a pass, handed to the host on the pass's own
// thread, once for each path.
//
// Threads: Add and Count may be called from any thread, Deliver only from the
// one that runs the pass.
class FailureLog {
  public:
    explicit FailureLog(const FailureFn& report) : m_report(report) {}

    void Add(ReadFailure::What what, std::string path, const SystemError& error);
    // Reports what waits.
    void Deliver();
    std::size_t Count();

  private:
    const FailureFn& m_report;
    std::mutex m_mutex;
    std::vector<ReadFailure> m_waiting;
    std::unordered_set<std::string> m_seen;
    std::size_t m_count = 0;
    std::atomic<bool> m_anyWaiting{false};
};

} // namespace dupsweep
