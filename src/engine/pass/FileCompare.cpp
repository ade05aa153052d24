// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/FileCompare.h"

#include "pass/ReadBuffer.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cstring>

namespace dupsweep {

// Decides whether two files hold the same bytes by reading both in step, a block at a time, into
// two separate buffers. CompareFiles opens the files itself, checks them against their stamps and
// reads exactly the stamped size; CompareOpenFiles takes files already open and reads on until a
// block comes back short. Both return at the first block that differs.
Comparison CompareFiles(const FileLocation& fileA, const FileStamp& expectA,
                        const FileLocation& fileB, const FileStamp& expectB) {
    ReadOnlyFile a;
    ReadOnlyFile b;
    if (!fileA.open(a) || !fileB.open(b) || a.Stamp() != expectA || b.Stamp() != expectB)
        return Comparison::Failed;
    // Both stamps have matched by now, so unequal sizes settle the answer without a read.
    if (expectA.size != expectB.size)
        return Comparison::Different;
    a.AdviseSequential();
    b.AdviseSequential();
    const auto bufA = ReadBuffer();
    const auto bufB = SecondReadBuffer();
    std::uint64_t left = expectA.size;
    while (left > 0) {
        // A 10-byte file with 4-byte buffers is read as 4, 4 and 2; an empty one skips the loop
        // and is Same.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, bufA.size()));
        if (a.Read(bufA.data(), want) != static_cast<long long>(want) ||
            b.Read(bufB.data(), want) != static_cast<long long>(want))
            return Comparison::Failed;
        if (std::memcmp(bufA.data(), bufB.data(), want) != 0)
            return Comparison::Different;
        left -= want;
    }
    return Comparison::Same;
}

Comparison CompareOpenFiles(ReadOnlyFile& a, ReadOnlyFile& b) {
    const auto bufA = ReadBuffer();
    const auto bufB = SecondReadBuffer();
    // A file of one block is read at once; advice would cost more than it saves.
    if (a.Stamp().size > bufA.size()) {
        a.AdviseSequential();
        b.AdviseSequential();
    }
    for (;;) {
        const long long gotA = a.Read(bufA.data(), bufA.size());
        const long long gotB = b.Read(bufB.data(), bufB.size());
        if (gotA < 0 || gotB < 0)
            return Comparison::Failed;
        // The counts are compared first, so memcmp covers only bytes both reads filled. Files
        // ending exactly on a block boundary take one more round, where 0 equals 0 and the answer
        // is Same.
        if (gotA != gotB ||
            std::memcmp(bufA.data(), bufB.data(), static_cast<std::size_t>(gotA)) != 0)
            return Comparison::Different;
        // A read gives less than asked only at the end of its file.
        if (static_cast<std::size_t>(gotA) < bufA.size())
            return Comparison::Same;
    }
}

} // namespace dupsweep
