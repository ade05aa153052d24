// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/AppTitle.h"

#include "platform/FileSystem.h"
#include "platform/TextDecode.h"

namespace dupsweep {

namespace {

// Lower-cases every character after the first; a byte that does not start a
// valid UTF-8 sequence is kept as it is.
std::string LowerAfterFirst(std::string_view text) {
    std::u32string chars = DecodeLossless(text);
    for (std::size_t i = 1; i < chars.size(); ++i)
        chars[i] = LowerCase(chars[i]);
    return EncodeLossless(chars);
}

} // namespace

std::string AppTitle(std::string_view executablePath) {
    std::string_view name = executablePath;
    if (const auto slash = name.find_last_of(kSeparator); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return LowerAfterFirst(name);
}

} // namespace dupsweep
