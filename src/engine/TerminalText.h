// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace dupsweep {

// A name as it may be shown on a terminal: a name is bytes, and some bytes
// move the cursor, clear the screen or start an escape sequence. Bytes below
// 0x20, 0x7F and bytes that are not part of valid UTF-8 are shown as
// backslash escapes (\n, \t, \r, \x1b, \xff ...), and the backslash itself as
// "\\", so that what is shown can be read back to the bytes. Everything else,
// spaces and valid UTF-8 included, stays as it is.
std::string EscapeForTerminal(std::string_view bytes);

} // namespace dupsweep
