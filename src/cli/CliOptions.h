// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "actions/RemovalAction.h"

#include <optional>
#include <string>
#include <vector>

namespace dupsweep::cli {

struct CliOptions {
    std::string command; // find, delete or watch
    std::vector<std::string> folders;
    std::vector<std::string> masks;
    std::string masksFile;
    std::string foldersFile;
    std::string optionsFile; // the window's Options.txt: subdirs, minutes, action
    std::string action;      // --action as given: delete and watch
    bool actionGiven = false;
    // What delete and watch do to each listed file: --action, else the
    // options file's, else deletion.
    RemovalAction removal = RemovalAction::Delete;
    std::string minutes;
    bool minutesGiven = false;
    // watch: arrivals removed as they settle, between the passes; --instant
    // or --no-instant win over an options file's instant=.
    bool instant = false;
    bool instantGiven = false;
    std::string settle; // --settle as given: seconds, checked once the command is known
    bool settleGiven = false;
    double settleSeconds = 2.0;
    // The length of a minute in milliseconds; shorter only in tests of watch.
    long long minuteMs = 60'000;
    bool subdirs = false;
    bool subdirsGiven = false; // -r or --no-subdirs, which win over an options file
    bool json = false;
    bool nullTerminated = false;
    bool everyProgressLine = false;
    bool acrossOwners = false;
    std::string index; // --index FILE: the content index; the default place when empty
    bool indexGiven = false;
    bool noIndex = false;
};

// Exit status of the program's contract.
enum ExitStatus { ExitDone = 0, ExitFailure = 1, ExitUsage = 2, ExitUnreadable = 3 };

// Fills `options` from the command line. Returns an exit status when the
// command line alone ends the program: --help, --version or bad usage.
std::optional<int> ParseCommandLine(int argc, char** argv, CliOptions& options);

} // namespace dupsweep::cli
