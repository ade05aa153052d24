// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace dupsweep {

// Paths and settings are bytes. To compare or match them as text we read them
// as UTF-8; a byte that is not part of a valid sequence becomes a code point of
// its own in the private use area, so two different byte strings never decode
// to the same text.
std::u32string DecodeLossless(std::string_view bytes);

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// The bytes that DecodeLossless read as this text: stray bytes come back
// as they were.
std::string EncodeLossless(std::u32string_view text);

// Whole-text simple case folding, code point by code point.
std::u32string FoldCase(std::u32string text);

// The lower-case form of one character, or the character itself.
char32_t LowerCase(char32_t cp);

} // namespace dupsweep
