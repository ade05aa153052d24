// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"
#include "Commands.h"
#include "Output.h"
#include "platform/ContentIndex.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/OpenFileLimit.h"
#include "platform/TextFile.h"
#include "settings/Settings.h"
#include "text/IntText.h"

#include <algorithm>
#include <charconv>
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
    // Bad usage stays bad usage, also when stderr cannot say so.
    TryPrint(stderr,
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
    for (const std::string& folder : inputs.folders) {
        if (const auto why = MisleadingFolderText(folder))
            throw UsageError(*why);
    }
    inputs.masks = o.masks;
    if (!o.masksFile.empty()) {
        for (std::string& mask : MaskLines(ReadMaskFile(o.masksFile)))
            inputs.masks.push_back(std::move(mask));
    } else if (o.masks.empty()) {
        inputs.masks = {"*.*"};
    }
    inputs.subfolders = o.subdirsGiven ? o.subdirs : saved.subdirs.value_or(false);
    inputs.acrossOwners = o.acrossOwners;
    return inputs;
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

// --settle: seconds, fractions allowed, up to an hour.
double SettleSeconds(const std::string& text) {
    double seconds = -1;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || at != end || !(seconds >= 0 && seconds <= 3600))
        throw UsageError("--settle: '" + text + "' is no number of seconds from 0 to 3600");
    return seconds;
}

// --action, else the options file's action, else deletion. A name nobody
// knows is bad usage: a typing error must never end in a deletion.
RemovalAction ActionFrom(const CliOptions& o, const WindowOptions& saved) {
    const std::string* name = o.actionGiven ? &o.action : saved.action ? &*saved.action : nullptr;
    if (!name)
        return RemovalAction::Delete;
    if (const auto action = ActionNamed(*name))
        return *action;
    throw UsageError("action in " + o.optionsFile + ": '" + *name +
                     "' is none of delete, trash, hardlink, reflink");
}

// The content index: --index FILE, else the default place; none with
// --no-index. What goes wrong with it is told and the passes go on. Only
// watch makes more than one pass.
std::unique_ptr<ContentIndex> IndexFrom(const CliOptions& o) {
    if (o.noIndex && o.indexGiven)
        throw UsageError("--index and --no-index do not go together: one names the index, the "
                         "other uses none");
    if (o.noIndex)
        return nullptr;
    return OpenContentIndex(
        o.index.empty() ? DefaultIndexPath() : o.index,
        [](const std::string& line) {
            Print(stderr, "dupsweep-cli: " + ShownOn(stderr, line) + "\n");
        },
        kIndexPatience, o.command == "watch" ? IndexPasses::Many : IndexPasses::OnePass);
}

int Run(CliOptions& o) {
    if (o.json && o.command != "find")
        throw UsageError("--json is for find only: " + o.command +
                         " reports each file as it deletes it, never as one document");
    if (o.json && o.nullTerminated)
        throw UsageError("--json and -0 do not go together: the document ends its own strings");
    const WindowOptions saved = OptionsFrom(o);
    if (o.command != "find")
        o.removal = ActionFrom(o, saved);
    const std::unique_ptr<ContentIndex> index = IndexFrom(o);
    if (o.command == "watch") {
        const auto interval = WatchInterval(o, saved);
        if (!o.instantGiven)
            o.instant = saved.instant.value_or(false);
        if (o.settleGiven && !o.instant)
            throw UsageError("--settle is for watch --instant: without it nothing waits to settle");
        if (o.settleGiven)
            o.settleSeconds = SettleSeconds(o.settle);
        SearchInputs inputs = InputsFrom(o, saved);
        inputs.index = index.get();
        return RunWatchCommand(o, inputs, interval);
    }
    SearchInputs inputs = InputsFrom(o, saved);
    inputs.index = index.get();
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
        TryPrint(stderr, "dupsweep-cli: " + ShownOn(stderr, e.what()) + "\n");
        return ExitFailure;
    }
}
