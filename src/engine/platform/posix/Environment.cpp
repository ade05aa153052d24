// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Environment.h"

#include <cstdlib>
#include <unistd.h>

namespace dupsweep {

// Reads the process's environment, arguments and terminal state, and supplies fixed wording for
// messages.
std::optional<std::string> EnvironmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // An unset variable gives nullopt; one set to nothing gives an empty string.
    if (!value)
        return std::nullopt;
    return value;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string_view StopRequestNames() {
    return "SIGINT, SIGTERM or SIGHUP";
}

std::string_view ManualPlace() {
    return "dupsweep-cli(1)";
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

} // namespace dupsweep
