// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dupsweep {

// `text` left-padded with `fill` to `width` characters; never cut.
std::string PadLeft(char fill, std::string_view text, int width);

// A file size as a decimal text padded with "0" to 12 characters.
std::string SizeKey(std::uint64_t size);

// The CRC-32 as decimal padded with "0" to 11 characters, then the SizeKey.
std::string ContentKey(std::uint32_t crc, std::uint64_t size);

// A blank before every complete group of three characters counted from the
// right, the leftmost group included: "1234567" -> "1 234 567", "123" -> " 123".
std::string GroupDigits(std::string_view text);

} // namespace dupsweep
