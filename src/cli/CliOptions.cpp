// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"

#include "Output.h"
#include "Version.h"
#include "platform/ContentIndex.h"
#include "platform/Environment.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <sstream>

namespace dupsweep::cli {

namespace {

constexpr const char* kDescription =
    "dupsweep finds files with identical content in a set of folders and removes\n"
    "the surplus copies. Of each group of equal files the one whose path comes\n"
    "first in case-blind order is kept; the others are listed (find) or deleted.";

// The help or the version, as CLI11 words them, printed and checked like
// every other output.
int PrintedBy(const CLI::App& app, const CLI::Error& call) {
    std::ostringstream out;
    const int status = app.exit(call, out);
    if (const PrintFailure failure = TryPrint(stdout, out.str(), true)) {
        TryPrint(stderr, "dupsweep-cli: " + *failure + "\n");
        return ExitFailure;
    }
    return status;
}

void AddSearchOptions(CLI::App& sub, CliOptions& o) {
    sub.add_option("FOLDER", o.folders, "a folder to search, used as given")->type_name("FOLDER");
    sub.add_flag("-r,--subdirs,!--no-subdirs", o.subdirs,
                 "include subfolders at any depth (--no-subdirs: only the folders given)");
    sub.add_option("-m,--mask", o.masks,
                   "a file mask; repeatable, used in the order given; default *.*")
        ->type_name("MASK")
        ->allow_extra_args(false);
    sub.add_option("--masks-file", o.masksFile, "masks from FILE (read like Mask.txt)")
        ->type_name("FILE");
    sub.add_option("--folders-file", o.foldersFile, "folders from FILE (read like dir.txt)")
        ->type_name("FILE");
    sub.add_option("--options-file", o.optionsFile,
                   "subdirs, minutes and action from FILE (read like Options.txt); options "
                   "given win")
        ->type_name("FILE");
    sub.add_flag("-0,--null", o.nullTerminated, "end each printed path with NUL, not newline");
    sub.add_flag("--progress", o.everyProgressLine,
                 "print every progress text on its own line on stderr");
    sub.add_flag("--across-owners", o.acrossOwners,
                 "list a file against an equal file of another owner too (by default each "
                 "owner keeps a copy of its own)");
    // The two together are refused after parsing, in words of our own (the
    // parser's own would also mark both options in the help).
    sub.add_option("--index", o.index,
                   "keep what passes learned of files' contents in FILE (default: " +
                       std::string(DefaultIndexPlace()) +
                       "); it only ever shows files different, never equal")
        ->type_name("FILE");
    sub.add_flag("--no-index", o.noIndex, "use no content index: every candidate is read");
}

// The command is the first argument: said plainly when it is missing or
// none of ours, where the parser would only ask for a subcommand.
std::optional<std::string> UnknownCommand(int argc, char** argv) {
    if (argc < 2)
        return "name a command: find, delete or watch";
    const std::string first = argv[1];
    if (first.starts_with('-') || first == "find" || first == "delete" || first == "watch")
        return std::nullopt;
    return "unknown command '" + ShownOn(stderr, first) +
           "': the commands are find, delete and watch";
}

} // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, CliOptions& o) {
    CLI::App app{kDescription, "dupsweep-cli"};
    // An argument such as /data is a folder on every system, never an option
    // (CLI11 takes /x for an option on Windows unless told otherwise). Its
    // subcommands take this setting from it.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("dupsweep-cli ") + kVersion);
    app.require_subcommand(1);
    app.footer("Exit status: 0 done, 1 a failure that stopped the work (also a write to\n"
               "stdout or stderr that failed, and a delete stopped by a signal before\n"
               "the end of its list), 2 bad usage,\n"
               "3 the pass finished, but some folders or files could not be read\n"
               "(each is named on stderr: \"cannot read folder P: reason\").\n"
               "Give FOLDER arguments or --folders-file; stdout carries the paths,\n"
               "stderr the progress and, last, the summary line of each pass.\n"
               "More in " +
               std::string(ManualPlace()) + ".");

    CLI::App* find = app.add_subcommand("find", "one pass; print the listed duplicates");
    const std::string stopRequests(StopRequestNames());
    CLI::App* del =
        app.add_subcommand("delete", "one pass, then delete every listed duplicate; " +
                                         stopRequests + " stop it after the file under way");
    CLI::App* watch = app.add_subcommand(
        "watch", "every N minutes: a pass, then its deletion; ends on " + stopRequests);
    for (CLI::App* sub : {find, del, watch})
        AddSearchOptions(*sub, o);
    find->add_flag("--json", o.json,
                   "print one JSON document instead of the list (see the manual)");
    // delete and watch know the option only to refuse it in plain words:
    // their output is a stream of deletions, never one document.
    for (CLI::App* sub : {del, watch}) {
        sub->add_flag("--json", o.json)->group("");
        // An unknown name is bad usage, never a deletion.
        sub->add_option("--action", o.action,
                        "what becomes of each listed copy: delete (default), trash, hardlink "
                        "(a link to the copy kept) or reflink (a clone of it)")
            ->type_name("ACTION")
            ->check(CLI::IsMember({"delete", "trash", "hardlink", "reflink"}));
    }
    // Required unless an options file holds the minutes: checked after parsing.
    watch->add_option("--minutes", o.minutes, "minutes between passes")->type_name("N");
    watch->add_flag("--instant,!--no-instant", o.instant,
                    "also remove each copy as it arrives, once it is quiet; the passes go on "
                    "every N minutes");
    watch
        ->add_option("--settle", o.settle,
                     "with --instant: how long an arriving file must go unchanged, and unopened "
                     "for writing where the system can tell, before it is judged (default 2)")
        ->type_name("SECONDS");
    // Not shown in the help: lets the tests run whole cycles without waiting minutes.
    watch->add_option("--minute-ms", o.minuteMs)->check(CLI::Range(1LL, 60'000LL))->group("");

    if (const auto unknown = UnknownCommand(argc, argv)) {
        TryPrint(stderr, "dupsweep-cli: " + *unknown + "\nTry 'dupsweep-cli --help' for more.\n");
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return PrintedBy(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return PrintedBy(app, e);
    } catch (const CLI::CallForVersion& e) {
        return PrintedBy(app, e);
    } catch (const CLI::ParseError& e) {
        // Bad usage stays bad usage, also when stderr cannot say so.
        TryPrint(stderr, "dupsweep-cli: " + std::string(e.what()) +
                             "\nTry 'dupsweep-cli --help' for more.\n");
        return ExitUsage;
    }
    for (CLI::App* sub : {find, del, watch}) {
        if (!sub->parsed())
            continue;
        o.command = sub->get_name();
        o.subdirsGiven = sub->get_option("--subdirs")->count() > 0;
        o.indexGiven = sub->get_option("--index")->count() > 0;
        if (sub == watch) {
            o.minutesGiven = sub->get_option("--minutes")->count() > 0;
            o.instantGiven = sub->get_option("--instant")->count() > 0;
            o.settleGiven = sub->get_option("--settle")->count() > 0;
        }
        if (sub != find)
            o.actionGiven = sub->get_option("--action")->count() > 0;
    }
    return std::nullopt;
}

} // namespace dupsweep::cli
