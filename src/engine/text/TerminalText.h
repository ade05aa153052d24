// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace dupsweep {

// A name as it may be shown on a terminal: a name is bytes, and some bytes
// move the cursor, clear the screen, start an escape sequence or turn the
// rest of the line around. Controls (below 0x20, 0x7F, U+0080 to U+009F),
// the bidirectional controls (U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069) and bytes that are not part of valid UTF-8 are shown as backslash
// escapes (\n, \t, \r, \x1b, \xc2\x9b, \xff ...: a character by each of its
// bytes), and the backslash itself as "\\", so that what is shown can be
// read back to the bytes. Everything else, spaces and valid UTF-8 included,
// stays as it is.
std::string EscapeForTerminal(std::string_view bytes);

// True when the bytes are valid UTF-8 throughout.
bool IsValidUtf8(std::string_view bytes);

// A name for a JSON string: bytes that are not part of valid UTF-8 are
// written as "\x" and two hex digits, and the backslash as "\\"; every
// character, controls included, stays itself, for the JSON writer to escape
// (JsonControlsEscaped).
std::string EscapeForJson(std::string_view bytes);

// A JSON text with each control character that stands raw in it (C1, the
// bidirectional controls above, 0x7F) written as a \uXXXX escape, which
// decodes to the very character. The text must be valid UTF-8.
std::string JsonControlsEscaped(std::string_view json);

} // namespace dupsweep
