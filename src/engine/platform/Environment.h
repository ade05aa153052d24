// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);

// The program's arguments as UTF-8 texts (bytes as they are on Linux; on
// Windows from the wide command line, so that no name is lost to the ANSI
// code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// True when the stream is a terminal, where output may redraw a line.
bool IsTerminal(std::FILE* stream);

// For the help: how a user of this system asks a running program to end in
// order ("SIGINT, SIGTERM or SIGHUP" where signals are the way), and where
// the whole manual is.
std::string_view StopRequestNames();
std::string_view ManualPlace();

} // namespace dupsweep
