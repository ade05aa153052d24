// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-number and minutes parsers against plain references: blanks,
// a sign, decimal digits in the signed range or up to 32 bits of hexadecimal
// ones after "$", "x" or "0x"; minutes whose seconds fit 32 bits.
#include "FuzzSupport.h"
#include "text/IntText.h"

#include <optional>

using namespace dupsweep;
using namespace dupsweep::fuzz;

namespace {

// Letters get 10 to 15 whatever the base, and the range test at the end turns them away in base
// 10; a character that is no digit stays at -1 and fails the same test.
std::optional<int> Digit(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    if (value < 0 || value >= base)
        return std::nullopt;
    return value;
}

// Digits of a base, as a value when it is no more than `limit`.
std::optional<std::uint64_t> Magnitude(std::string_view digits, int base, std::uint64_t limit) {
    if (digits.empty())
        return std::nullopt;
    // Leading zeros go first so that the length test counts significant digits; one digit stays,
    // so "000" is still 0.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    // Ten digits hold the largest limit, 4294967295, and even ten hexadecimal ones stay below
    // 2^40, so the sum cannot overflow before it meets the limit.
    if (digits.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto d = Digit(c, base);
        if (!d)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(*d);
    }
    return value <= limit ? std::optional(value) : std::nullopt;
}

// Blanks, sign and prefix are taken off in that order, and the rest must be digits to the end: a
// lone "-" leaves nothing and is refused, as is a trailing blank.
std::optional<std::int32_t> Reference(std::string_view text) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(at);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t hex = 0;
    if (text.starts_with("0x") || text.starts_with("0X"))
        hex = 2;
    else if (text.starts_with("$") || text.starts_with("x") || text.starts_with("X"))
        hex = 1;
    if (hex > 0) {
        const auto bits = Magnitude(text.substr(hex), 16, 0xFFFFFFFFu);
        if (!bits)
            return std::nullopt;
        // In 64 bits, "$FFFFFFFF" becomes 4294967295 - 4294967296 = -1, and "-$FFFFFFFF" becomes
        // 1; negating the lowest value, -2147483648, does not overflow here.
        const std::int64_t value =
            static_cast<std::int64_t>(*bits) - (*bits >= 0x80000000u ? (std::int64_t{1} << 32) : 0);
        const std::int64_t signedValue = negative ? -value : value;
        // Negating the 32 bits wraps, as the hexadecimal form means the bits.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(signedValue & 0xFFFFFFFF));
    }
    const auto magnitude = Magnitude(text, 10, negative ? 2147483648u : 2147483647u);
    if (!magnitude)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*magnitude)
                                              : static_cast<std::int64_t>(*magnitude));
}

// A ConvertError becomes an empty result, so a refusal can be compared like a value; another
// exception would escape.
template <typename Parse> std::optional<std::int32_t> Parsed(Parse parse) {
    try {
        return parse();
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = Bytes(data, size);
    const auto value = Parsed([&] { return StrToInt(text); });
    Check(value == Reference(text), "StrToInt agrees with the reference");

    const auto ticks = Parsed([&] { return CountdownTicks(text); });
    // 35791394 * 60 = 2147483640 still fits, while one minute more gives 2147483700.
    const bool fits = value && *value >= -35791394 && *value <= 35791394;
    Check(ticks.has_value() == fits, "minutes are refused exactly when their seconds do not fit");
    // Ticks imply a value here, because the check above aborts otherwise.
    if (ticks)
        Check(*ticks == *value * 60, "a minute is 60 ticks");
    return 0;
}
