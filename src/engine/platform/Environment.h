// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <optional>
#include <string>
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

} // namespace dupsweep
