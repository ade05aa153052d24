// SPDX-License-Identifier: GPL-3.0-or-later
// dupsweep-crcfile FILE: prints the CRC-32 of the file as the search pass
// computes it, so that scripts can time it against other readers.

#include "pass/CRC32.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dupsweep-crcfile FILE\n");
        return 2;
    }
    try {
        std::uint32_t crc = 0;
        std::int16_t readError = 0;
        dupsweep::FileCRC32(argv[1], crc, readError);
        if (readError != 0) {
            std::fprintf(stderr, "dupsweep-crcfile: read error\n");
            return 1;
        }
        std::printf("%08x\n", static_cast<unsigned>(crc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dupsweep-crcfile: %s\n", e.what());
        return 1;
    }
    return 0;
}
