// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTitle.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace dupsweep {

namespace {

// Lower-cases every character after the first; a byte that does not start a
// valid UTF-8 sequence is copied unchanged.
std::string LowerAfterFirst(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 cp = 0;
        // U8_NEXT moves i past the whole sequence, or past the ill-formed bytes with cp below 0,
        // so start to i marks exactly the bytes to copy.
        U8_NEXT(bytes, i, length, cp);
        if (cp < 0 || start == 0) {
            out.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        // The lower-case form may take a different number of bytes, so the character is encoded
        // afresh. The macro checks no bounds; U8_MAX_LENGTH is room for one code point.
        char encoded[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(encoded), n, u_tolower(cp));
        out.append(encoded, static_cast<std::size_t>(n));
    }
    return out;
}

} // namespace

// For example, /opt/DupSweep.Gui is cut to DupSweep and ends as Dupsweep; a name that starts with
// a dot gives an empty title.
std::string AppTitle(std::string_view executablePath) {
    std::string_view name = executablePath;
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return LowerAfterFirst(name);
}

} // namespace dupsweep
