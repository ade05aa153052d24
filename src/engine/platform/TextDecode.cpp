// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextDecode.h"

namespace dupsweep {

namespace {

constexpr char32_t kStrayByteBase = 0xF700; // U+F780..U+F7FF for stray bytes 0x80..0xFF

// The length a lead byte announces, or 0 where it can begin no sequence: 0x80..0xBF only continue
// one, 0xC0 and 0xC1 could begin only overlong forms, and 0xF5 upwards would pass U+10FFFF. ASCII
// gives 0 too, so the caller handles it first.
int SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool StandsForStrayByte(char32_t cp) {
    return cp >= kStrayByteBase + 0x80 && cp <= kStrayByteBase + 0xFF;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

std::u32string DecodeLossless(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        const int len = SequenceLength(lead);
        // A sequence cut short by the end of the input is invalid; checking here keeps the loop
        // below from reading past it.
        bool valid = len > 0 && i + len <= n;
        char32_t cp = 0;
        if (valid) {
            // Drops the length marker from the lead byte. For three bytes the mask is 0xFF >> 4 =
            // 0x0F, so E2 82 AC starts with 2 and ends as U+20AC.
            cp = lead & (0xFF >> (len + 1));
            for (int k = 1; k < len && valid; ++k) {
                valid = IsContinuation(p[i + k]);
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not text.
            // Nor are the code points that stand for stray bytes: decoded as
            // such, "\xEF\x9E\x80" would be the same text as a stray "\x80".
            valid = valid && !(len == 3 && cp < 0x800) && !(len == 4 && cp < 0x10000) &&
                    !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF && !StandsForStrayByte(cp);
        }
        if (valid) {
            out.push_back(cp);
            i += static_cast<std::size_t>(len);
        } else {
            // Only the lead byte is given up, and decoding resumes at the very next one: C3 41
            // becomes U+F7C3 and then a plain "A".
            out.push_back(kStrayByteBase + lead);
            ++i;
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9 splits into 3 and 0x29, giving the bytes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeLossless(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t cp : text) {
        // DecodeLossless yields these code points for stray bytes alone, so U+F780 can go back to
        // the single byte 0x80 without touching text that was valid UTF-8.
        if (StandsForStrayByte(cp))
            out.push_back(static_cast<char>(cp - kStrayByteBase));
        else
            AppendUtf8(out, cp);
    }
    return out;
}

} // namespace dupsweep
