// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CaseBlindOrder.h"

#include "platform/TextDecode.h"

#include <algorithm>

namespace dupsweep {

namespace {

std::u16string ToUtf16(const std::u32string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

const CaseBlindOrder& CaseBlindOrder::Instance() {
    static const CaseBlindOrder instance;
    return instance;
}

std::string CaseBlindOrder::CollationKey(std::string_view text) const {
    if (IsAscii(text))
        return m_collator.Key(std::u16string(text.begin(), text.end()));
    return m_collator.Key(ToUtf16(DecodeLossless(text)));
}

std::string CaseBlindOrder::SortKey(std::string_view text) const {
    // The case-blind order comes first. The text's own bytes follow
    // as a tie-break, so that only byte-identical texts are equal: on Linux a
    // name in other letter case is another file, and the collation also
    // ignores some characters outright (controls, joiners); on Windows, where
    // such names are one file, the file's identity merges one file reached
    // under two texts.
    std::string key = CollationKey(text);
    key.append(text);
    return key;
}

int CaseBlindOrder::Compare(std::string_view a, std::string_view b) const {
    return SortKey(a).compare(SortKey(b));
}

} // namespace dupsweep
