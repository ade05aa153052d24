// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/IntText.h"

#include <limits>
#include <optional>
#include <string>

namespace dupsweep {

namespace {

constexpr std::int64_t kMostMinutes = std::numeric_limits<std::int32_t>::max() / 60;

[[noreturn]] void ThrowInvalid(std::string_view text) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::optional<int> HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// The length of a hexadecimal prefix at the start of `rest`, 0 when none.
std::size_t HexPrefixLength(std::string_view rest) {
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        return 1;
    if (rest.starts_with("0x") || rest.starts_with("0X"))
        return 2;
    return 0;
}

// The magnitude of the digits, or nothing when they are absent, not all
// digits of the base, or beyond `limit`.
std::optional<std::uint64_t> DigitsValue(std::string_view digits, unsigned base,
                                         std::uint64_t limit) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto digit = HexDigitValue(c);
        if (!digit || static_cast<unsigned>(*digit) >= base)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(*digit);
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

std::int32_t StrToInt(std::string_view text) {
    std::string_view rest = text;
    while (rest.starts_with(' '))
        rest.remove_prefix(1);
    bool negative = false;
    if (rest.starts_with('+') || rest.starts_with('-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (const std::size_t prefix = HexPrefixLength(rest)) {
        const auto value = DigitsValue(rest.substr(prefix), 16, 0xFFFFFFFFu);
        if (!value)
            ThrowInvalid(text);
        // Hexadecimal digits give the 32 bits themselves, then the sign applies.
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
        return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bits)) : bits;
    }
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    const auto value = DigitsValue(rest, 10, limit);
    if (!value)
        ThrowInvalid(text);
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*value)
                                              : static_cast<std::int64_t>(*value));
}

std::int32_t CountdownTicks(std::string_view minutesText) {
    const std::int32_t minutes = StrToInt(minutesText);
    // A number, only one whose seconds do not fit 32 bits: said so, not that
    // it is no number.
    if (minutes > kMostMinutes)
        throw ConvertError("'" + std::string(minutesText) + "' is too large: the most is " +
                           std::to_string(kMostMinutes) + " minutes");
    if (minutes < -kMostMinutes)
        throw ConvertError("'" + std::string(minutesText) + "' is too small: the least is " +
                           std::to_string(-kMostMinutes) + " minutes");
    return minutes * 60;
}

} // namespace dupsweep
