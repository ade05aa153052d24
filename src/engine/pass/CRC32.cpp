// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/CRC32.h"

#include "pass/FastCRC32.h"
#include "pass/ReadBuffer.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <array>
#include <new>

namespace dupsweep {

namespace {

// Computes the CRC-32 of a buffer or a whole file. The file version reads block by block and
// carries one register through the fast update; a failed open or lack of memory throws, while a
// failed read sets errorFlag.
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // Index 128 shifts down to 1 in seven rounds, and the eighth makes it 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

// Built at compile time; constant data of the program.
const std::array<std::uint32_t, 256> CRC32Table = MakeTable();

// The register goes in and out raw, so data can be split over calls; starting at 0xFFFFFFFF and
// the final inversion are left to the caller.
void UpdateCRC32(const void* data, std::uint32_t count, std::uint32_t& crc) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t reg = crc;
    for (std::uint32_t i = 0; i < count; ++i)
        reg = CRC32Table[(p[i] ^ reg) & 0xFF] ^ (reg >> 8);
    crc = reg;
}

void FileCRC32(const std::string& fileName, std::uint32_t& checksum, std::int16_t& errorFlag,
               FileStamp* opened) {
    FileCRC32(GivenFile(fileName), checksum, errorFlag, opened);
}

void FileCRC32(const FileLocation& location, std::uint32_t& checksum, std::int16_t& errorFlag,
               FileStamp* opened) {
    errorFlag = 0;
    checksum = 0xFFFFFFFFu;
    ReadOnlyFile file;
    if (!location.open(file))
        throw ChecksumOpenError("cannot open " + location.Path());
    // Set before reading, so the stamp is there even when a read fails later.
    if (opened)
        *opened = file.Stamp();
    std::span<unsigned char> buffer;
    try {
        buffer = ReadBuffer();
    } catch (const std::bad_alloc&) {
        throw ChecksumMemoryError("no memory to read " + location.Path());
    }
    file.AdviseSequential();

    // Only the bytes the file had when it was opened count; a file that grew
    // since is checksummed over that length, one that shrank is a read error.
    std::uint64_t left = file.Stamp().size;
    std::uint32_t reg = 0xFFFFFFFFu;
    while (left > 0) {
        // The minimum is taken in 64 bits before the cast, so a size too big for size_t is not
        // cut.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        const long long got = file.Read(buffer.data(), want);
        if (got != static_cast<long long>(want)) {
            errorFlag = 1;
            // An empty file also gives 0, so only errorFlag tells a failure apart.
            checksum = 0;
            return;
        }
        UpdateCRC32Fast(buffer.data(), want, reg);
        left -= want;
    }
    checksum = reg ^ 0xFFFFFFFFu;
}

} // namespace dupsweep
