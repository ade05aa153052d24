// SPDX-License-Identifier: GPL-3.0-or-later
// Letter case by the system's own tables, as its file names use them.
#include "platform/TextDecode.h"

#include <windows.h>

namespace dupsweep {

namespace {

// Characters beyond the first 65536 have no case in the system's tables.
template <typename Map> char32_t MapOne(char32_t cp, Map map) {
    if (cp >= 0x10000 || (cp >= 0xD800 && cp <= 0xDFFF))
        return cp;
    wchar_t unit = static_cast<wchar_t>(cp);
    map(&unit, 1);
    return unit;
}

} // namespace

char32_t LowerCase(char32_t cp) {
    return MapOne(cp, CharLowerBuffW);
}

// Two texts are the same to Windows when their upper-case forms are.
std::u32string FoldCase(std::u32string text) {
    for (char32_t& cp : text)
        cp = MapOne(cp, CharUpperBuffW);
    return text;
}

} // namespace dupsweep
