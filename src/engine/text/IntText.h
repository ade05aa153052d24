// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace dupsweep {

// A text that is not a whole number; the message names the whole text.
class ConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A 32-bit signed whole number: blanks before it are skipped, one "+" or "-"
// may follow, then decimal digits or hexadecimal ones after "$", "x" or "0x"
// (either case), and nothing after the digits. Decimal values must fit the
// signed range; hexadecimal ones may use all 32 bits (so "$FFFFFFFF" is -1).
std::int32_t StrToInt(std::string_view text);

// The ticks (seconds) of a countdown of the given minutes text. Refused like
// an invalid number when the minutes are invalid; a number whose product
// with 60 does not fit 32 bits is refused as too large or too small.
std::int32_t CountdownTicks(std::string_view minutesText);

} // namespace dupsweep
