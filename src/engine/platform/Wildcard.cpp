// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Wildcard.h"

#include "platform/TextDecode.h"

#include <algorithm>
#include <cctype>

namespace dupsweep {

namespace {

// A mask holding one of these names a path, never a name.
#ifdef _WIN32
constexpr std::string_view kMaskSeparators = "\\/";
#else
constexpr std::string_view kMaskSeparators = "/";
#endif

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Greedy matching with one backtrack point: linear in practice, never exponential.
template <typename Text, typename Same>
bool MatchFolded(const Text& name, const Text& mask, Same same) {
    std::size_t n = 0, m = 0;
    // The last star met (npos while there is none) and the place in the name where the text after
    // it is being tried.
    std::size_t starMask = Text::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask != Text::npos) {
            // The last star takes one more character and the mask resumes just after it. With
            // "*ab" on "aab", "b" fails against the second "a"; the star then holds the first "a"
            // and the rest matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, and a star may stand for nothing: "a*" matches "a", while "a?" does
    // not.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask.empty() || mask.find_first_of(kMaskSeparators) != std::string_view::npos)
        return false;
    // Matched literally, "*.*" would demand a dot in the name.
    if (mask == "*.*" || mask == "*")
        return true;
    // Bytes are characters only when both sides are ASCII; otherwise "?" would match a single byte
    // of a longer character.
    if (IsAscii(name) && IsAscii(mask)) {
        return MatchFolded(name, mask, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    }
    const std::u32string foldedName = FoldCase(DecodeLossless(name));
    const std::u32string foldedMask = FoldCase(DecodeLossless(mask));
    return MatchFolded(foldedName, foldedMask, [](char32_t a, char32_t b) { return a == b; });
}

} // namespace dupsweep
