// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"
#include "pass/SearchPass.h"
#include "platform/FileSystem.h"

#include <chrono>

namespace dupsweep::cli {

// The three commands, each run once its inputs are settled; each returns
// the exit status. A write to stdout or stderr that fails ends them with
// ExitFailure: find and a pass throw OutputError, a deletion stops before the
// file whose line could not be written.

// One pass; the list, or the JSON document, on stdout.
int RunFind(const CliOptions& o, const SearchInputs& inputs);

// One pass, then every listed file deleted, each path on stdout before its
// file is removed. SIGINT, SIGTERM and SIGHUP stop it: a pass at once with
// nothing deleted, a deletion once the file under way is done; a last line
// on stderr then counts the listed files not reached, as it does after a
// failure that ended the deletion early.
int RunDelete(const CliOptions& o, const SearchInputs& inputs, FileSystem& fs = SystemFileSystem());

// Until SIGINT, SIGTERM or SIGHUP: wait the interval, run a pass, delete what
// it listed.
int RunWatchCommand(const CliOptions& o, const SearchInputs& inputs,
                    std::chrono::milliseconds interval);

} // namespace dupsweep::cli
