// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dupsweep::cli {

// Every text the program prints goes through here, so that no write goes
// unchecked: a list cut short by a full disk or a closed pipe must not look
// like a whole one.

// A write to stdout or stderr that failed; the message names the stream and
// the system's reason.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Why a write failed, as OutputError words it: "cannot write to standard
// output: No space left on device". Nothing when it all went.
using PrintFailure = std::optional<std::string>;

// The whole text on the stream, then on to the system when `flush`.
PrintFailure TryPrint(std::FILE* stream, std::string_view text, bool flush = false);

// As TryPrint, for output whose loss ends the work: throws OutputError.
void Print(std::FILE* stream, std::string_view text, bool flush = false);

// A text for `stream`: raw bytes to a pipe or file, and to a terminal with
// its control characters and stray bytes escaped, so that a name cannot
// rewrite the user's screen.
std::string ShownOn(std::FILE* stream, const std::string& text);

} // namespace dupsweep::cli
