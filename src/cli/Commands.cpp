// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "JsonReport.h"
#include "Output.h"
#include "ProgressPrinter.h"
#include "actions/ListActions.h"
#include "pass/PassTexts.h"
#include "platform/Console.h"
#include "platform/FolderChanges.h"
#include "platform/TerminationSignals.h"
#include "text/SecondsText.h"
#include "timed/Watch.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dupsweep::cli {

namespace {

std::string PathLine(const std::string& path, bool nullTerminated) {
    // -0 is the way for scripts: those bytes stay raw.
    const std::string shown = nullTerminated ? path : ShownOn(stdout, path);
    return shown + (nullTerminated ? '\0' : '\n');
}

void PrintSummary(const SearchResult& result) {
    Print(stderr, result.summary + "\n");
    if (result.totals.ownersDifferCount > 0)
        Print(stderr, OwnersDifferText(result.totals) + " (--across-owners lists them)\n");
}

// A folder or file the pass could not read: one line on stderr, on a line
// of its own also when a progress line is shown.
FailureFn ReportFailures(ProgressPrinter& printer) {
    return [&printer](const ReadFailure& failure) {
        printer.Finish();
        Print(stderr, "dupsweep-cli: " + ShownOn(stderr, FailureText(failure)) + "\n");
    };
}

// Done, or done with something left unread.
int PassStatus(const SearchResult& result) {
    return result.unreadableCount > 0 ? ExitUnreadable : ExitDone;
}

SearchResult RunPass(const CliOptions& o, const SearchInputs& inputs,
                     std::vector<ReadFailure>& failures, FileSystem& fs = SystemFileSystem(),
                     const StopCheck& stop = {}) {
    ProgressPrinter printer(ChooseProgressStyle(o.everyProgressLine, stderr), stderr);
    PassHost host;
    if (printer.ShowsAny()) {
        host.ShowProgress = [&](const std::string& text) { printer.Show(text); };
        host.ShowAmount = [&](const PassAmount& amount) { printer.SetAmount(amount); };
    }
    host.ReportFailure = [&, toStderr = ReportFailures(printer)](const ReadFailure& failure) {
        toStderr(failure);
        failures.push_back(failure);
    };
    host.StopRequested = stop;
    SearchResult result = RunSearchPass(inputs, host, fs);
    printer.Finish();
    return result;
}

SearchResult RunPass(const CliOptions& o, const SearchInputs& inputs,
                     FileSystem& fs = SystemFileSystem(), const StopCheck& stop = {}) {
    std::vector<ReadFailure> named; // on stderr already
    return RunPass(o, inputs, named, fs, stop);
}

// Deleted files go to stdout as they go, each handed to the system before
// its file is removed; a kept file is named on stderr with the reason it was
// kept. A line that cannot be written answers false, so that the file stays
// and no further one is touched; the first such failure is kept for the
// last word.
class DeletionPrinter {
  public:
    DeletionPrinter(bool nullTerminated, RemovalAction action)
        : m_nullTerminated(nullTerminated), m_action(action) {}

    DeletionReport Report() {
        return [this](const DeletionOutcome& outcome) { return Record(outcome); };
    }
    // Threads: any thread (watch asks it as a stop, also from a pass's helpers).
    bool Failed() const { return m_failed.load(); }
    const std::string& Failure() const { return m_failure; }

  private:
    bool Record(const DeletionOutcome& outcome) {
        PrintFailure failure =
            outcome.deleted
                ? TryPrint(stdout, PathLine(outcome.path, m_nullTerminated), true)
                : TryPrint(stderr, "dupsweep-cli: kept " + ShownOn(stderr, outcome.path) + ": " +
                                       ShownOn(stderr, outcome.reason) + "\n");
        // stdout stays one path per line; what else was done is said beside it.
        if (!failure && outcome.deleted && m_action != RemovalAction::Delete)
            failure = TryPrint(stderr, "dupsweep-cli: " + std::string(ActionDone(m_action)) + " " +
                                           ShownOn(stderr, outcome.path) + "\n");
        if (!failure)
            return true;
        if (!m_failed) {
            m_failure = *failure;
            m_failed.store(true);
        }
        return false;
    }

    bool m_nullTerminated;
    RemovalAction m_action;
    std::string m_failure;
    std::atomic<bool> m_failed{false};
};

// For delete and watch, before their first line. A path line goes to the
// system whole before its file is removed, or not at all: a line left in a
// buffer by a failed write could otherwise go out later, naming a file that
// was put back. And a reader that went away makes a write fail rather than
// end the program between setting a file aside and putting it back.
// Standard error is never fully buffered either, as C has it: the Windows
// runtime buffers it when it goes to a file or a pipe, which would hold
// back what watch says until it ends.
void PrepareDeletionOutput() {
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fflush(stderr);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    FailWritesToClosedPipes();
}

std::chrono::milliseconds SettleTime(double seconds) {
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

std::string ListedFiles(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " listed file" : " listed files");
}

// After the summary of a pass whose files were trashed, linked or cloned:
// how many, and what space that gave back. Deletion keeps the summary alone,
// as it always had.
void PrintActionCounts(RemovalAction action, const DeletionCounts& counts) {
    if (action == RemovalAction::Delete)
        return;
    const std::string bytes =
        std::to_string(counts.bytes) + (counts.bytes == 1 ? " byte" : " bytes");
    Print(stderr, "dupsweep-cli: " + std::string(ActionDone(action)) + " " +
                      ListedFiles(counts.deleted) + ", " + bytes +
                      (action == RemovalAction::Trash ? " moved to the trash\n" : " freed\n"));
}

// The document goes out whole once the pass is done: a pass that fails
// prints none of it.
int RunFindJson(const CliOptions& o, const SearchInputs& inputs) {
    std::vector<ReadFailure> failures;
    const SearchResult result = RunPass(o, inputs, failures);
    Print(stdout, FindReportJson(result, failures), true);
    PrintSummary(result);
    return PassStatus(result);
}

} // namespace

int RunFind(const CliOptions& o, const SearchInputs& inputs) {
    if (o.json)
        return RunFindJson(o, inputs);
    const SearchResult result = RunPass(o, inputs);
    for (std::size_t i = 0; i < result.duplicates.size(); ++i)
        Print(stdout, PathLine(result.duplicates.Path(i), o.nullTerminated));
    Print(stdout, {}, true); // the last of the list may still wait in the buffer
    PrintSummary(result);
    return PassStatus(result);
}

int RunDelete(const CliOptions& o, const SearchInputs& inputs, FileSystem& fs) {
    CatchTerminationSignals();
    PrepareDeletionOutput();
    SearchResult result;
    try {
        result = RunPass(o, inputs, fs, TerminationRequested);
    } catch (const PassStopped&) {
        TryPrint(stderr, "dupsweep-cli: stopped during the search: nothing deleted\n");
        return ExitFailure;
    }
    DeletionPrinter printer(o.nullTerminated, o.removal);
    const DeletionCounts counts =
        RemoveAllListed(result.duplicates, printer.Report(), fs, TerminationRequested, o.removal);
    PrintSummary(result);
    PrintActionCounts(o.removal, counts);
    // A stop that came once every listed file was done changed nothing.
    if (counts.notReached == 0 && counts.failure.empty())
        return PassStatus(result);
    // A line that could not be written says more than the file it stopped at.
    std::string why;
    if (printer.Failed())
        why = " (" + printer.Failure() + ")";
    else if (!counts.failure.empty())
        why = " (" + ShownOn(stderr, counts.failure) + ")";
    TryPrint(stderr, "dupsweep-cli: stopped" + why + ": " + ListedFiles(counts.notReached) +
                         " not reached\n");
    return ExitFailure;
}

int RunWatchCommand(const CliOptions& o, const SearchInputs& inputs,
                    std::chrono::milliseconds interval) {
    // SIGINT, SIGTERM and SIGHUP end the watch: a pass at once, a deletion
    // once the file under way is done.
    CatchTerminationSignals();
    PrepareDeletionOutput();
    ProgressPrinter printer(ChooseProgressStyle(o.everyProgressLine, stderr), stderr);
    DeletionPrinter deletions(o.nullTerminated, o.removal);
    WatchHost host;
    // A deletion that could not be written ends the watch as a signal does,
    // but as the failure it is.
    host.Pass.StopRequested = [&deletions] { return TerminationRequested() || deletions.Failed(); };
    host.Wait = WaitUnlessTerminated;
    if (printer.ShowsAny()) {
        host.Pass.ShowProgress = [&](const std::string& text) { printer.Show(text); };
        host.Pass.ShowAmount = [&](const PassAmount& amount) { printer.SetAmount(amount); };
    }
    host.Pass.ReportFailure = ReportFailures(printer);
    host.PassDone = [&](const SearchResult& result) {
        printer.Finish();
        PrintSummary(result);
    };
    host.Deleted = deletions.Report();
    host.Action = o.removal;
    host.DeletionDone = [&](const DeletionCounts& counts) { PrintActionCounts(o.removal, counts); };
    std::unique_ptr<FolderChanges> changes;
    std::optional<InstantWatch> instant;
    if (o.instant) {
        std::string whyNot;
        changes = OpenFolderChanges(whyNot);
        if (!changes)
            throw std::runtime_error(whyNot);
        instant.emplace(InstantWatch{*changes, SettleTime(o.settleSeconds)});
        instant->wake = TerminationSignalPipe();
        instant->host.Tell = [&](const std::string& line) {
            printer.Finish();
            Print(stderr, "dupsweep-cli: " + ShownOn(stderr, line) + "\n");
        };
        instant->host.Following = [&](std::size_t folders) {
            Print(stderr, "dupsweep-cli: following " + std::to_string(folders) +
                              (folders == 1 ? " folder" : " folders") + " for arrivals\n");
        };
        instant->host.Removed = [&](const DeletionOutcome& outcome,
                                    std::chrono::milliseconds quiet) {
            TryPrint(stderr, "dupsweep-cli: removed on arrival, " + SecondsText(quiet) +
                                 " s after its last change: " + ShownOn(stderr, outcome.path) +
                                 "\n");
        };
        host.instant = &*instant;
    }
    RunWatch(inputs, interval, host);
    printer.Finish();
    if (deletions.Failed()) {
        TryPrint(stderr, "dupsweep-cli: stopped (" + deletions.Failure() + ")\n");
        return ExitFailure;
    }
    return ExitDone;
}

} // namespace dupsweep::cli
