// SPDX-License-Identifier: GPL-3.0-or-later
// The case-blind order from the system's sort keys for the invariant locale,
// the order CompareStringEx with NORM_IGNORECASE gives there: the same for
// every user, whatever locale each has chosen.
#include "platform/Collator.h"

#include <stdexcept>
#include <windows.h>

namespace dupsweep {

struct Collator::Impl {};

Collator::Collator() : m_impl(std::make_unique<Impl>()) {}

Collator::Collator(const Collator&) : m_impl(std::make_unique<Impl>()) {}

Collator::~Collator() = default;

namespace {

constexpr DWORD kSortKeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE;

} // namespace

std::string Collator::Key(const std::u16string& utf16) const {
    // The system's key ends in its only 0 byte, as the one of an empty text does.
    if (utf16.empty())
        return std::string(1, '\0');
    const auto* chars = reinterpret_cast<const wchar_t*>(utf16.data());
    const int length = static_cast<int>(utf16.size());
    const int need = LCMapStringEx(LOCALE_NAME_INVARIANT, kSortKeyFlags, chars, length, nullptr, 0,
                                   nullptr, nullptr, 0);
    if (need <= 0)
        throw std::runtime_error("text collation is not available");
    std::string key(static_cast<std::size_t>(need), '\0');
    const int got =
        LCMapStringEx(LOCALE_NAME_INVARIANT, kSortKeyFlags, chars, length,
                      reinterpret_cast<wchar_t*>(key.data()), need, nullptr, nullptr, 0);
    if (got <= 0)
        throw std::runtime_error("text collation is not available");
    key.resize(static_cast<std::size_t>(got));
    if (key.empty() || key.back() != '\0')
        key.push_back('\0');
    return key;
}

} // namespace dupsweep
