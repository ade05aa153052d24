// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string_view>

namespace dupsweep {

// Writes UTF-8 text to an output stream: as bytes to a pipe or file, and on
// a Windows console as the characters they stand for (the console's own code
// page would garble every name outside it). False when the stream did not
// take all of it; errno then says why.
[[nodiscard]] bool WriteText(std::FILE* stream, std::string_view text);

// A write to a pipe whose reader has gone then fails like any other write,
// instead of ending the program on the spot: a deletion whose record cannot
// be written must live to put its file back.
void FailWritesToClosedPipes();

} // namespace dupsweep
