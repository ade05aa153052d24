// SPDX-License-Identifier: GPL-3.0-or-later
// The case-blind order from the system's sort keys for the user's locale,
// the order CompareStringEx with NORM_IGNORECASE gives.
#include "CaseBlindOrder.h"

#include "platform/TextDecode.h"

#include <algorithm>
#include <stdexcept>
#include <windows.h>

namespace dupsweep {

struct CaseBlindOrder::Impl {};

CaseBlindOrder::CaseBlindOrder() : m_impl(std::make_unique<Impl>()) {}

CaseBlindOrder::CaseBlindOrder(const CaseBlindOrder&) : m_impl(std::make_unique<Impl>()) {}

CaseBlindOrder::~CaseBlindOrder() = default;

const CaseBlindOrder& CaseBlindOrder::Instance() {
    static const CaseBlindOrder instance;
    return instance;
}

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

constexpr DWORD kSortKeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

} // namespace

std::string CaseBlindOrder::CollationKeyOf(const std::u16string& utf16) const {
    // The system's key ends in its only 0 byte, as the one of an empty text does.
    if (utf16.empty())
        return std::string(1, '\0');
    const auto* chars = reinterpret_cast<const wchar_t*>(utf16.data());
    const int length = static_cast<int>(utf16.size());
    const int need = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kSortKeyFlags, chars, length, nullptr,
                                   0, nullptr, nullptr, 0);
    if (need <= 0)
        throw std::runtime_error("text collation is not available");
    std::string key(static_cast<std::size_t>(need), '\0');
    const int got =
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kSortKeyFlags, chars, length,
                      reinterpret_cast<wchar_t*>(key.data()), need, nullptr, nullptr, 0);
    if (got <= 0)
        throw std::runtime_error("text collation is not available");
    key.resize(static_cast<std::size_t>(got));
    if (key.empty() || key.back() != '\0')
        key.push_back('\0');
    return key;
}

std::string CaseBlindOrder::CollationKey(std::string_view text) const {
    return CollationKeyOf(ToUtf16(DecodeLossless(text)));
}

std::string CaseBlindOrder::SortKey(std::string_view text) const {
    // Two names that differ only in letter case are one file here, but the
    // text's own bytes still follow the key, as on Linux, so that only
    // byte-identical texts are equal; the file's identity merges one file
    // reached under two texts.
    std::string key = CollationKey(text);
    key.append(text);
    return key;
}

int CaseBlindOrder::Compare(std::string_view a, std::string_view b) const {
    return SortKey(a).compare(SortKey(b));
}

} // namespace dupsweep
