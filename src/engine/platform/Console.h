// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string_view>

namespace dupsweep {

// Writes UTF-8 text to an output stream: as bytes to a pipe or file, and on
// a Windows console as the characters they stand for (the console's own code
// page would garble every name outside it).
void WriteText(std::FILE* stream, std::string_view text);

} // namespace dupsweep
