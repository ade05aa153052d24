// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/FastCRC32.h"
#include "pass/CRC32.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace dupsweep;

namespace {

// Works on the raw register, with no inversion at either end, so its result compares directly with
// the one a kernel leaves. The register is passed by value and the caller's start stays as it was.
// The cast limits n to 32 bits; the longest input here is 3 MiB.
std::uint32_t Reference(const unsigned char* p, std::size_t n, std::uint32_t reg) {
    if (n > 0)
        UpdateCRC32(p, static_cast<std::uint32_t>(n), reg);
    return reg;
}

// A fixed seed yields the same bytes on every run, so a failing length or offset can be
// reproduced.
std::vector<unsigned char> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

// The kernels this processor can run: each is held to the reference on its own.
std::vector<CRC32Kernel> AvailableKernels() {
    std::vector<CRC32Kernel> kernels;
    // A kernel missing from this list is never tested; one the processor lacks is left out rather
    // than run. A new kernel needs an entry here and in KernelName.
    for (auto k : {CRC32Kernel::Slicing, CRC32Kernel::Fold128, CRC32Kernel::Fold512})
        if (CRC32KernelAvailable(k))
            kernels.push_back(k);
    return kernels;
}

class FastCRC32 : public testing::TestWithParam<CRC32Kernel> {};

// Test names must be unique and alphanumeric, so two kernels falling through to "Unknown" would
// clash.
std::string KernelName(const testing::TestParamInfo<CRC32Kernel>& info) {
    switch (info.param) {
    case CRC32Kernel::Slicing:
        return "Slicing";
    case CRC32Kernel::Fold128:
        return "Fold128";
    case CRC32Kernel::Fold512:
        return "Fold512";
    }
    return "Unknown";
}

} // namespace

TEST_P(FastCRC32, CheckValues) {
    const std::string digits = "123456789";
    std::uint32_t reg = 0xFFFFFFFFu;
    UpdateCRC32With(GetParam(), digits.data(), digits.size(), reg);
    // The kernel leaves the register uninverted; the final XOR turns it into the standard CRC-32
    // check value for these nine digits.
    EXPECT_EQ(reg ^ 0xFFFFFFFFu, 0xCBF43926u);
    reg = 0x12345678u;
    UpdateCRC32With(GetParam(), digits.data(), 0, reg);
    EXPECT_EQ(reg, 0x12345678u) << "no bytes leave the register alone";
}

// Every length up to a few hundred bytes crosses each block size of the
// kernels (8, 16, 64, 256) and their remainders; each at odd alignments and
// from a register that is not the usual start.
TEST_P(FastCRC32, EqualsTheReferenceForEveryLengthAndAlignment) {
    // The 64 spare bytes cover the offsets: the furthest read ends at 33 + 4096 = 4129, within
    // 4160.
    const auto bytes = RandomBytes(4096 + 64, 7);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 600; ++n)
        lengths.push_back(n);
    // Longer runs with full and ragged ends: 1087 is 16 blocks of 64 plus 63 bytes.
    for (std::size_t n : {1023u, 1024u, 1087u, 2048u, 4095u, 4096u})
        lengths.push_back(n);
    for (std::size_t offset : {0u, 1u, 3u, 7u, 13u, 33u}) {
        for (std::size_t n : lengths) {
            for (std::uint32_t start : {0xFFFFFFFFu, 0x0u, 0xA5C3F00Du}) {
                std::uint32_t reg = start;
                UpdateCRC32With(GetParam(), bytes.data() + offset, n, reg);
                ASSERT_EQ(reg, Reference(bytes.data() + offset, n, start))
                    << "length " << n << " offset " << offset << " start " << start;
            }
        }
    }
}

TEST_P(FastCRC32, EqualsTheReferenceOverRandomBlockSplits) {
    const auto bytes = RandomBytes(3 << 20, 11);
    const std::uint32_t whole = Reference(bytes.data(), bytes.size(), 0xFFFFFFFFu);
    std::mt19937 rng(5);
    for (int trial = 0; trial < 20; ++trial) {
        std::uint32_t reg = 0xFFFFFFFFu;
        std::size_t at = 0;
        while (at < bytes.size()) {
            // Mostly small pieces, now and then a large one.
            const std::size_t cap = rng() % 8 == 0 ? (1 << 20) : 700;
            // A piece may be empty, and the last is cut to what remains: with 300 bytes left, a
            // draw of 650 gives 300. The register carries over from piece to piece.
            const std::size_t n = std::min<std::size_t>(rng() % cap, bytes.size() - at);
            UpdateCRC32With(GetParam(), bytes.data() + at, n, reg);
            at += n;
        }
        ASSERT_EQ(reg, whole) << "trial " << trial;
    }
}

TEST_P(FastCRC32, RunsOfZerosAndOnes) {
    // Uniform data makes every folded product cancel or carry the same way.
    for (unsigned char fill : {0x00, 0xFF}) {
        const std::vector<unsigned char> bytes(100'000, fill);
        // From a zero register, zero bytes would leave zero and prove little, so the start is all
        // ones.
        std::uint32_t reg = 0xFFFFFFFFu;
        UpdateCRC32With(GetParam(), bytes.data(), bytes.size(), reg);
        EXPECT_EQ(reg, Reference(bytes.data(), bytes.size(), 0xFFFFFFFFu)) << int(fill);
    }
}

// Runs every TEST_P above once for each available kernel, with KernelName supplying the suffix.
INSTANTIATE_TEST_SUITE_P(Kernels, FastCRC32, testing::ValuesIn(AvailableKernels()), KernelName);

TEST(FastCRC32Choice, TheBestKernelIsAvailable) {
    EXPECT_TRUE(CRC32KernelAvailable(BestCRC32Kernel()));
}
