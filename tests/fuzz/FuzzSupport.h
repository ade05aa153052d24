// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep::fuzz {

// A property that failed: says which, and stops the fuzzer with a crash it
// keeps as a reproducer.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char* what) {
    if (!holds)
        Fail(what);
}

// The input cut into `count` texts at its NUL bytes; missing ones are empty.
// NUL bytes cannot be part of a path, and this keeps the cuts stable under
// the fuzzer's mutations.
inline std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size,
                                       std::size_t count) {
    std::vector<std::string> pieces(count);
    std::size_t piece = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && piece + 1 < count)
            ++piece;
        else
            pieces[piece].push_back(static_cast<char>(data[i]));
    }
    return pieces;
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace dupsweep::fuzz
