// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"
#include "IntText.h"
#include "JsonReport.h"
#include "ListActions.h"
#include "ProgressPrinter.h"
#include "SearchPass.h"
#include "Settings.h"
#include "TerminalText.h"
#include "Watch.h"
#include "platform/Console.h"
#include "platform/Environment.h"
#include "platform/OpenFileLimit.h"
#include "platform/TerminationSignals.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace dupsweep;
using namespace dupsweep::cli;

namespace {

// Bad usage, found after the command line was parsed.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

int Usage(const char* message) {
    WriteText(stderr,
              "dupsweep-cli: " + std::string(message) + "\nTry 'dupsweep-cli --help' for more.\n");
    return ExitUsage;
}

// The window's switches from --options-file, read once; none without one.
WindowOptions OptionsFrom(const CliOptions& o) {
    if (o.optionsFile.empty())
        return {};
    return ReadOptions(ReadSettingsText(o.optionsFile));
}

// Folders and masks in the order the options promise: arguments first, then
// the files; *.* only when no mask was given in any way. -r or --no-subdirs
// win over the options file.
SearchInputs InputsFrom(const CliOptions& o, const WindowOptions& saved) {
    // An empty FOLDER is most often a script's unset variable: refused before
    // anything is searched rather than guessed at.
    if (std::any_of(o.folders.begin(), o.folders.end(),
                    [](const std::string& folder) { return folder.empty(); }))
        throw UsageError("an empty FOLDER would mean the root folder: name the folder");
    SearchInputs inputs;
    inputs.folders = o.folders;
    if (!o.foldersFile.empty()) {
        for (std::string& folder : ReadFolderListFile(o.foldersFile))
            inputs.folders.push_back(std::move(folder));
    } else if (o.folders.empty()) {
        throw UsageError("no folder given: name at least one FOLDER or a --folders-file");
    }
    inputs.masks = o.masks;
    if (!o.masksFile.empty()) {
        for (std::string& mask : MaskLines(ReadMaskFile(o.masksFile)))
            inputs.masks.push_back(std::move(mask));
    } else if (o.masks.empty()) {
        inputs.masks = {"*.*"};
    }
    inputs.subfolders = o.subdirsGiven ? o.subdirs : saved.subdirs.value_or(false);
    return inputs;
}

// A text for `stream`: raw bytes to a pipe or file, and to a terminal with
// its control characters and stray bytes escaped, so that a name cannot
// rewrite the user's screen.
std::string ShownOn(std::FILE* stream, const std::string& text) {
    static const bool stdoutIsTerminal = IsTerminal(stdout);
    static const bool stderrIsTerminal = IsTerminal(stderr);
    const bool terminal = stream == stdout ? stdoutIsTerminal : stderrIsTerminal;
    return terminal ? EscapeForTerminal(text) : text;
}

void PrintPath(const std::string& path, bool nullTerminated) {
    // -0 is the way for scripts: those bytes stay raw.
    const std::string shown = nullTerminated ? path : ShownOn(stdout, path);
    WriteText(stdout, shown + (nullTerminated ? '\0' : '\n'));
}

void PrintSummary(const SearchResult& result) {
    WriteText(stderr, result.summary + "\n");
}

// A folder or file the pass could not read: one line on stderr, on a line
// of its own also when a progress line is shown.
FailureFn ReportFailures(ProgressPrinter& printer) {
    return [&printer](const ReadFailure& failure) {
        printer.Finish();
        WriteText(stderr, "dupsweep-cli: " + ShownOn(stderr, FailureText(failure)) + "\n");
    };
}

// Done, or done with something left unread.
int PassStatus(const SearchResult& result) {
    return result.unreadableCount > 0 ? ExitUnreadable : ExitDone;
}

// Deleted files go to stdout as they go; a kept file is named on stderr with
// the reason it was kept.
DeletionReport ReportDeletions(const CliOptions& o) {
    return [&o](const DeletionOutcome& outcome) {
        if (outcome.deleted) {
            PrintPath(outcome.path, o.nullTerminated);
            std::fflush(stdout);
        } else {
            WriteText(stderr, "dupsweep-cli: kept " + ShownOn(stderr, outcome.path) + ": " +
                                  ShownOn(stderr, outcome.reason) + "\n");
        }
        return true;
    };
}

SearchResult RunPass(const CliOptions& o, const SearchInputs& inputs,
                     std::vector<ReadFailure>& failures) {
    ProgressPrinter printer(ChooseProgressStyle(o.everyProgressLine, stderr), stderr);
    PassHost host;
    host.ShowProgress = [&](const std::string& text) { printer.Show(text); };
    host.ShowAmount = [&](const PassAmount& amount) { printer.SetAmount(amount); };
    host.ReportFailure = [&, toStderr = ReportFailures(printer)](const ReadFailure& failure) {
        toStderr(failure);
        failures.push_back(failure);
    };
    SearchResult result = RunSearchPass(inputs, host);
    printer.Finish();
    return result;
}

SearchResult RunPass(const CliOptions& o, const SearchInputs& inputs) {
    std::vector<ReadFailure> named; // on stderr already
    return RunPass(o, inputs, named);
}

// The document goes out whole once the pass is done: a pass that fails
// prints none of it.
int RunFindJson(const CliOptions& o, const SearchInputs& inputs) {
    std::vector<ReadFailure> failures;
    const SearchResult result = RunPass(o, inputs, failures);
    const std::string document = FindReportJson(result, failures);
    WriteText(stdout, document);
    std::fflush(stdout);
    PrintSummary(result);
    return PassStatus(result);
}

int RunFind(const CliOptions& o, const SearchInputs& inputs) {
    if (o.json)
        return RunFindJson(o, inputs);
    const SearchResult result = RunPass(o, inputs);
    for (std::size_t i = 0; i < result.duplicates.size(); ++i)
        PrintPath(result.duplicates.Path(i), o.nullTerminated);
    std::fflush(stdout);
    PrintSummary(result);
    return PassStatus(result);
}

int RunDelete(const CliOptions& o, const SearchInputs& inputs) {
    SearchResult result = RunPass(o, inputs);
    const int status = PassStatus(result);
    DeleteAllDuplicates(result.duplicates, ReportDeletions(o));
    PrintSummary(result);
    return status;
}

// --minutes, or else the minutes of the options file, as the window would
// take them from its box.
std::chrono::milliseconds WatchInterval(const CliOptions& o, const WindowOptions& saved) {
    std::string minutes = o.minutes;
    std::string from = "--minutes";
    if (!o.minutesGiven) {
        if (!saved.minutes)
            throw UsageError(o.optionsFile.empty()
                                 ? "watch needs --minutes N"
                                 : "watch needs --minutes N: " + o.optionsFile + " has no minutes");
        minutes = *saved.minutes;
        from = "minutes in " + o.optionsFile;
    }
    std::int32_t ticks = 0;
    try {
        ticks = CountdownTicks(minutes);
    } catch (const ConvertError& e) {
        throw UsageError(from + ": " + e.what());
    }
    if (ticks <= 0)
        throw UsageError(from + " must be at least 1: with fewer no pass would ever run");
    return std::chrono::milliseconds(ticks / 60 * o.minuteMs);
}

int RunWatchCommand(const CliOptions& o, const SearchInputs& inputs,
                    std::chrono::milliseconds interval) {
    // SIGINT, SIGTERM and SIGHUP end the watch: a pass at once, a deletion
    // once the file under way is done.
    CatchTerminationSignals();
    ProgressPrinter printer(ChooseProgressStyle(o.everyProgressLine, stderr), stderr);
    WatchHost host;
    host.StopRequested = TerminationRequested;
    host.Wait = WaitUnlessTerminated;
    host.ShowProgress = [&](const std::string& text) { printer.Show(text); };
    host.ShowAmount = [&](const PassAmount& amount) { printer.SetAmount(amount); };
    host.ReportFailure = ReportFailures(printer);
    host.PassDone = [&](const SearchResult& result) {
        printer.Finish();
        PrintSummary(result);
    };
    host.Deleted = ReportDeletions(o);
    RunWatch(inputs, interval, host);
    printer.Finish();
    return ExitDone;
}

int Run(const CliOptions& o) {
    if (o.json && o.command != "find")
        throw UsageError("--json is for find only: " + o.command +
                         " reports each file as it deletes it, never as one document");
    if (o.json && o.nullTerminated)
        throw UsageError("--json and -0 do not go together: the document ends its own strings");
    const WindowOptions saved = OptionsFrom(o);
    if (o.command == "watch") {
        const auto interval = WatchInterval(o, saved);
        return RunWatchCommand(o, InputsFrom(o, saved), interval);
    }
    const SearchInputs inputs = InputsFrom(o, saved);
    if (o.command == "delete")
        return RunDelete(o, inputs);
    return RunFind(o, inputs);
}

} // namespace

int main(int argc, char** argv) {
    RaiseOpenFileLimit(); // a pass holds a handle on each folder it reads from
    std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::vector<char*> argumentTexts;
    for (std::string& argument : arguments)
        argumentTexts.push_back(argument.data());
    CliOptions options;
    if (auto status =
            ParseCommandLine(static_cast<int>(argumentTexts.size()), argumentTexts.data(), options))
        return *status;
    try {
        return Run(options);
    } catch (const UsageError& e) {
        return Usage(e.what());
    } catch (const std::exception& e) {
        WriteText(stderr, "dupsweep-cli: " + ShownOn(stderr, e.what()) + "\n");
        return ExitFailure;
    }
}
