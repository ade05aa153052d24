// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileCompare.h"

#include "ReadBuffer.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cstring>

namespace dupsweep {

Comparison CompareFiles(const FileLocation& fileA, const FileStamp& expectA,
                        const FileLocation& fileB, const FileStamp& expectB) {
    ReadOnlyFile a;
    ReadOnlyFile b;
    // The stamps come from the opened files and are checked before the sizes, so a stale file
    // gives Failed rather than Different.
    if (!fileA.open(a) || !fileB.open(b) || a.Stamp() != expectA || b.Stamp() != expectB)
        return Comparison::Failed;
    if (expectA.size != expectB.size)
        return Comparison::Different;
    a.AdviseSequential();
    b.AdviseSequential();
    const auto bufA = ReadBuffer();
    // Both blocks are held at once, and this buffer must be no smaller than bufA, which alone
    // bounds each read.
    const auto bufB = SecondReadBuffer();
    std::uint64_t left = expectA.size;
    // Two empty files skip the loop and are Same.
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, bufA.size()));
        // A short read leaves bytes uncompared, so it ends in Failed.
        if (a.Read(bufA.data(), want) != static_cast<long long>(want) ||
            b.Read(bufB.data(), want) != static_cast<long long>(want))
            return Comparison::Failed;
        if (std::memcmp(bufA.data(), bufB.data(), want) != 0)
            return Comparison::Different;
        left -= want;
    }
    return Comparison::Same;
}

} // namespace dupsweep
