// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"

#include <cstdint>

namespace dupsweep {

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t ValidSequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The caller must pass at least one byte, since the lead byte is read before the size is
    // checked.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t cp = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong two-byte forms, so
    // the overlong check below needs no two-byte case.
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
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // E0 80 AF yields 0x2F, below the three-byte minimum, and is refused; ED A0 80 yields 0xD800,
    // a surrogate, and is refused too.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : length;
}

// Both hex digits are written even for small values, so the escape has a fixed width: 0x07 gives
// \x07.
void AppendHexEscape(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

} // namespace

std::string EscapeForTerminal(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) {
            const std::size_t length = ValidSequenceLength(bytes.substr(i));
            // Only one byte is passed over after a bad sequence, so a valid character right behind
            // it is still recognised.
            if (length == 0) {
                AppendHexEscape(out, byte);
                ++i;
            } else {
                out.append(bytes.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (byte) {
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

} // namespace dupsweep
