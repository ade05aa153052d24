// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Keys.h"

namespace dupsweep {

// A text already as long as `width` or longer comes back whole, and a zero or negative width pads
// nothing.
std::string PadLeft(char fill, std::string_view text, int width) {
    std::string result;
    // The sign is tested before the cast, since a negative width would turn into a huge unsigned
    // one.
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        result.assign(static_cast<std::size_t>(width) - text.size(), fill);
    result.append(text);
    return result;
}

std::string SizeKey(std::uint64_t size) {
    return PadLeft('0', std::to_string(size), 12);
}

std::string ContentKey(std::uint32_t crc, std::uint64_t size) {
    return PadLeft('0', std::to_string(crc), 11) + SizeKey(size);
}

std::string GroupDigits(std::string_view text) {
    std::string reversed;
    reversed.reserve(text.size() + text.size() / 3);
    std::size_t taken = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        reversed.push_back(*it);
        // The blanks go in while the text is reversed: "1234567" gives "765 432 1", then "1 234
        // 567".
        if (++taken % 3 == 0)
            reversed.push_back(' ');
    }
    return {reversed.rbegin(), reversed.rend()};
}

} // namespace dupsweep
