// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaseBlindOrder.h"

#include "platform/TextDecode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace dupsweep {

struct CaseBlindOrder::Impl {
    UCollator* collator = nullptr;
    ~Impl() {
        if (collator)
            ucol_close(collator);
    }
};

CaseBlindOrder::CaseBlindOrder() : m_impl(std::make_unique<Impl>()) {
    // ICU reads the C and POSIX locales as en_US_POSIX, whose order keeps "A"
    // and "a" apart at every strength; the root order is the neutral one there.
    const char* locale = uloc_getDefault();
    if (std::strncmp(locale, "en_US_POSIX", 11) == 0 || std::strcmp(locale, "c") == 0)
        locale = "";
    UErrorCode status = U_ZERO_ERROR;
    m_impl->collator = ucol_open(locale, &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        m_impl->collator = ucol_open("", &status);
    }
    if (U_FAILURE(status))
        throw std::runtime_error("text collation is not available");
    ucol_setStrength(m_impl->collator, UCOL_SECONDARY);
}

CaseBlindOrder::CaseBlindOrder(const CaseBlindOrder& other) : m_impl(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    m_impl->collator = ucol_clone(other.m_impl->collator, &status);
    if (U_FAILURE(status))
        throw std::runtime_error("text collation is not available");
}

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

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string CaseBlindOrder::CollationKeyOf(const std::u16string& utf16) const {
    const auto* chars = reinterpret_cast<const UChar*>(utf16.data());
    const auto length = static_cast<int32_t>(utf16.size());
    std::string key(static_cast<std::size_t>(length) * 3 + 16, '\0');
    int32_t need =
        ucol_getSortKey(m_impl->collator, chars, length, reinterpret_cast<uint8_t*>(key.data()),
                        static_cast<int32_t>(key.size()));
    if (need > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(need));
        need = ucol_getSortKey(m_impl->collator, chars, length,
                               reinterpret_cast<uint8_t*>(key.data()), need);
    }
    key.resize(static_cast<std::size_t>(need)); // ends in the key's own 0 byte
    return key;
}

std::string CaseBlindOrder::CollationKey(std::string_view text) const {
    if (IsAscii(text))
        return CollationKeyOf(std::u16string(text.begin(), text.end()));
    return CollationKeyOf(ToUtf16(DecodeLossless(text)));
}

std::string CaseBlindOrder::SortKey(std::string_view text) const {
    // The locale's order at secondary strength (case ignored) comes first. On
    // Linux a name in other letter case is another file, and the collation
    // also ignores some characters outright (controls, joiners), so the text's
    // own bytes follow as a tie-break: only byte-identical texts are equal.
    std::string key = CollationKey(text);
    key.append(text);
    return key;
}

int CaseBlindOrder::Compare(std::string_view a, std::string_view b) const {
    return SortKey(a).compare(SortKey(b));
}

} // namespace dupsweep
