// SPDX-License-Identifier: GPL-3.0-or-later
// Letter case by ICU's Unicode tables.
#include "platform/TextDecode.h"

#include <unicode/uchar.h>

namespace dupsweep {

char32_t LowerCase(char32_t cp) {
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
}

std::u32string FoldCase(std::u32string text) {
    for (auto& cp : text)
        cp = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
    return text;
}

} // namespace dupsweep
