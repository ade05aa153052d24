// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TerminalText.h"

#include <cstdint>

namespace dupsweep {

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t ValidSequenceLength(std::string_view bytes) {
    // Reads the first byte unchecked, so `bytes` must not be empty. An ASCII lead also gives 0,
    // which is why callers sort out bytes below 0x80 first.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t cp = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused here, before the loop reads its
    // continuation bytes.
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // The lead and continuation bits alone let some bad values through: E0 80 80 decodes to 0, ED
    // A0 80 to the surrogate D800, and F4 90 80 80 to 110000, past the last code point.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : length;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// The code point of a valid sequence of `length` bytes.
char32_t CodePoint(std::string_view sequence) {
    // Does no checking of its own. A single byte is returned as its own value, even one of 0x80 or
    // above.
    const auto lead = static_cast<unsigned char>(sequence[0]);
    char32_t cp = sequence.size() == 1   ? lead
                  : sequence.size() == 2 ? lead & 0x1F
                  : sequence.size() == 3 ? lead & 0x0F
                                         : lead & 0x07;
    for (std::size_t i = 1; i < sequence.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return cp;
}

// Characters beyond ASCII that a terminal takes as commands: the C1
// controls (U+009B is CSI) and those that reorder the text around them.
bool IsWideControl(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

std::string EscapeForTerminal(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) {
            const std::size_t length = ValidSequenceLength(bytes.substr(i));
            if (length == 0) {
                // Only the one bad byte is consumed, so reading resumes at the next: E2 followed
                // by "A" gives "\xe2A".
                AppendHexEscape(out, byte);
                ++i;
                continue;
            }
            const std::string_view sequence = bytes.substr(i, length);
            if (IsWideControl(CodePoint(sequence))) {
                // Each byte of the character is escaped separately, so U+009B, stored as C2 9B,
                // becomes "\xc2\x9b".
                for (const char b : sequence)
                    AppendHexEscape(out, static_cast<unsigned char>(b));
            } else {
                out.append(sequence);
            }
            i += length;
            continue;
        }
        switch (byte) {
        // Doubling a literal backslash keeps it distinct from the escapes written here: a text
        // that spells out "\x1b" comes out as "\\x1b", while the byte 1B gives "\x1b".
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                AppendHexEscape(out, byte);
            else
                out += static_cast<char>(byte);
        }
        ++i;
    }
    return out;
}

// Stops at the first byte that starts no valid sequence; an empty text counts as valid.
bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length =
            static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : ValidSequenceLength(bytes.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The result is always valid UTF-8, but not yet a JSON string: quotes and control characters pass
// through unchanged. Backslashes are doubled so that "\x" followed by two digits, standing for a
// bad byte, cannot be mistaken for the text's own characters.
std::string EscapeForJson(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = byte < 0x80 ? 1 : ValidSequenceLength(bytes.substr(i));
        if (length == 0) {
            AppendHexEscape(out, byte);
            ++i;
        } else if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string JsonControlsEscaped(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size();) {
        const auto byte = static_cast<unsigned char>(json[i]);
        std::size_t length = byte < 0x80 ? 1 : ValidSequenceLength(json.substr(i));
        length = length == 0 ? 1 : length; // not valid UTF-8: passed on as it is
        const std::string_view sequence = json.substr(i, length);
        const char32_t cp = CodePoint(sequence);
        // The length test matters for stray bytes: a lone 9B has the value 0x9B here, yet it is
        // not the character U+009B and must be passed on.
        if (cp == 0x7F || (length > 1 && IsWideControl(cp))) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(cp >> shift) & 0x0F];
        } else {
            out.append(sequence);
        }
        i += length;
    }
    return out;
}

} // namespace dupsweep
