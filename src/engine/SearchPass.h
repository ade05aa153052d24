#pragma once

#include "Scan.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/StopCheck.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace dupsweep {

// What a pass searches, taken once when it starts.
struct SearchInputs {
    std::vector<std::string> folders; // used unchanged; "/" is appended to each
    std::vector<std::string> masks;   // one file mask per entry
    bool subfolders = false;
};

struct SearchTotals {
    std::int32_t scannedCount = 0;
    std::uint64_t scannedSize = 0;
    std::int32_t candidateCount = 0;
    std::int32_t duplicateCount = 0;
    std::uint64_t duplicateSize = 0;
};

// A listed file, with what a later deletion must find unchanged before it may
// remove it: the file itself and the retained file it duplicates.
struct ListedDuplicate {
    std::string path;
    FileStamp stamp;
    FilePlace place; // where the search found it, to reach it again the same way
    std::string retainedPath;
    FileStamp retainedStamp;
    FilePlace retainedPlace;
    std::string keptReason; // why a deletion kept it, once one has
};

struct SearchResult {
    std::vector<ListedDuplicate> duplicates; // in list order
    SearchTotals totals;
    std::string summary;
    std::size_t unreadableCount = 0; // folders and files reported as not read

    std::vector<std::string> Paths() const;
};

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
};

using FailureFn = std::function<void(const ReadFailure&)>;

// How far a pass has come: while folders are listed, how many; then, in the
// content phase, the bytes of the candidates decided so far of the bytes of
// all of them (a candidate settled without being read counts as done).
struct PassAmount {
    enum class Phase { Listing, Content };
    Phase phase = Phase::Listing;
    std::uint64_t foldersListed = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

using AmountFn = std::function<void(const PassAmount&)>;

// What a pass talks to. Every progress text goes to ShowProgress, how far it
// has come to ShowAmount (with each progress text), and every failure, once
// per path, to ReportFailure, all on the thread that runs the pass; an
// exception they throw ends the pass. StopRequested is asked
// between files, entries and blocks, also from helper threads: once it says
// yes, the pass ends within a fraction of a second with PassStopped.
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

// One whole search pass: scan, size phase, content phase.
SearchResult RunSearchPass(const SearchInputs& inputs, const PassHost& host,
                           FileSystem& fs = PosixFileSystem::Instance());
// The same for a host that shows progress only.
SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs = PosixFileSystem::Instance(),
                           const WaitingFn& WhileWaiting = {});

// The line a host shows for a failure: "cannot read folder P: reason".
std::string FailureText(const ReadFailure& failure);

std::string SummaryText(const SearchTotals& totals);
std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path);

} // namespace dupsweep
