// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace dupsweep {

// Ways to run the CRC-32 register over a block, fastest last. Every one gives
// exactly the register of the table-driven UpdateCRC32 for the same bytes.
enum class CRC32Kernel {
    Slicing, // eight tables, eight bytes per step: any processor
    Fold128, // carry-less multiplication folding 16 bytes at a time (PCLMULQDQ)
    Fold512, // the same over 64-byte vectors (VPCLMULQDQ with AVX-512)
};

// Whether this processor (and its operating system) can run the kernel.
bool CRC32KernelAvailable(CRC32Kernel kernel);

// The fastest kernel available here, chosen once.
CRC32Kernel BestCRC32Kernel();

// Runs the register over `count` bytes with the given kernel, which must be available.
void UpdateCRC32With(CRC32Kernel kernel, const void* data, std::size_t count, std::uint32_t& crc);

// Runs the register over `count` bytes (0 allowed) with the best kernel.
void UpdateCRC32Fast(const void* data, std::size_t count, std::uint32_t& crc);

} // namespace dupsweep
