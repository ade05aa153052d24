// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace dupsweep {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);

// True when the stream is a terminal, where output may redraw a line.
bool IsTerminal(std::FILE* stream);

} // namespace dupsweep
