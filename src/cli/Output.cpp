// SPDX-License-Identifier: GPL-3.0-or-later
#include "Output.h"

#include "platform/Console.h"
#include "platform/Environment.h"
#include "text/TerminalText.h"

#include <cerrno>
#include <system_error>

namespace dupsweep::cli {

namespace {

std::string StreamName(std::FILE* stream) {
    if (stream == stdout)
        return "standard output";
    if (stream == stderr)
        return "standard error";
    return "the output";
}

} // namespace

PrintFailure TryPrint(std::FILE* stream, std::string_view text, bool flush) {
    // Cleared first, so that a reason left by some earlier call is not reported for this write; a
    // failure that sets none gives a message without a reason.
    errno = 0;
    if (WriteText(stream, text) && (!flush || std::fflush(stream) == 0))
        return std::nullopt;
    // Kept before the strings below are built, since their allocations may change errno.
    const int error = errno;
    std::string failure = "cannot write to " + StreamName(stream);
    if (error != 0)
        failure += ": " + std::generic_category().message(error);
    return failure;
}

void Print(std::FILE* stream, std::string_view text, bool flush) {
    if (auto failure = TryPrint(stream, text, flush))
        throw OutputError(*failure);
}

std::string ShownOn(std::FILE* stream, const std::string& text) {
    // Each stream is asked about once, at the first call, and the answer holds for the rest of the
    // run. A stream other than stdout follows the answer for stderr.
    static const bool stdoutIsTerminal = IsTerminal(stdout);
    static const bool stderrIsTerminal = IsTerminal(stderr);
    const bool terminal = stream == stdout ? stdoutIsTerminal : stderrIsTerminal;
    return terminal ? EscapeForTerminal(text) : text;
}

} // namespace dupsweep::cli
