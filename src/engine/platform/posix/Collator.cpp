// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Collator.h"

#include <stdexcept>
#include <unicode/ucol.h>

namespace dupsweep {

struct Collator::Impl {
    UCollator* collator = nullptr;
    ~Impl() {
        if (collator)
            ucol_close(collator);
    }
};

Collator::Collator() : m_impl(std::make_unique<Impl>()) {
    // The root order, never the user's locale: two runs under different
    // locales must keep the same copy of a group, or each could delete the
    // copy the other kept.
    UErrorCode status = U_ZERO_ERROR;
    m_impl->collator = ucol_open("", &status);
    if (U_FAILURE(status))
        throw std::runtime_error("text collation is not available");
    ucol_setStrength(m_impl->collator, UCOL_SECONDARY);
}

Collator::Collator(const Collator& other) : m_impl(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    m_impl->collator = ucol_clone(other.m_impl->collator, &status);
    if (U_FAILURE(status))
        throw std::runtime_error("text collation is not available");
}

Collator::~Collator() = default;

std::string Collator::Key(const std::u16string& utf16) const {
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

} // namespace dupsweep
