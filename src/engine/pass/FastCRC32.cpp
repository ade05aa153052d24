// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/FastCRC32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define DUPSWEEP_X86 1
#endif

namespace dupsweep {

namespace {

using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table k advances a byte that has k further bytes after it in the step.
constexpr SliceTables MakeSliceTables() {
    SliceTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr SliceTables kSlice = MakeSliceTables();

std::uint32_t BytewiseCRC(std::uint32_t reg, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        reg = kSlice[0][(p[i] ^ reg) & 0xFF] ^ (reg >> 8);
    return reg;
}

std::uint32_t SlicingCRC(std::uint32_t reg, const unsigned char* p, std::size_t n) {
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8); // little-endian: the first byte is the lowest
        word ^= reg;
        reg = kSlice[7][word & 0xFF] ^ kSlice[6][(word >> 8) & 0xFF] ^
              kSlice[5][(word >> 16) & 0xFF] ^ kSlice[4][(word >> 24) & 0xFF] ^
              kSlice[3][(word >> 32) & 0xFF] ^ kSlice[2][(word >> 40) & 0xFF] ^
              kSlice[1][(word >> 48) & 0xFF] ^ kSlice[0][word >> 56];
        p += 8;
        n -= 8;
    }
    return BytewiseCRC(reg, p, n);
}

#if DUPSWEEP_X86

// x^n modulo the CRC polynomial, bit-reflected and shifted left by one: the
// factor that moves a 64-bit half of the reflected data n - 32 bits ahead.
constexpr std::uint64_t FoldConstant(unsigned n) {
    std::uint64_t v = 1; // x^0, bit i standing for x^i
    for (unsigned i = 0; i < n; ++i) {
        const bool carry = (v >> 31) & 1;
        v = (v << 1) & 0xFFFFFFFFu;
        if (carry)
            v ^= 0x04C11DB7u;
    }
    std::uint32_t r = 0;
    for (int b = 0; b < 32; ++b)
        if ((v >> b) & 1)
            r |= 1u << (31 - b);
    return static_cast<std::uint64_t>(r) << 1;
}

// The published constants of the reflected CRC-32 folds, as a check on the derivation.
static_assert(FoldConstant(544) == 0x154442BD4u && FoldConstant(480) == 0x1C6E41596u);
static_assert(FoldConstant(160) == 0x1751997D0u && FoldConstant(96) == 0x0CCAA009Eu);

// The pair that folds a 128-bit lane `bits` ahead: low half with x^(bits+32),
// high half with x^(bits-32).
constexpr std::array<std::uint64_t, 2> FoldPair(unsigned bits) {
    return {FoldConstant(bits + 32), FoldConstant(bits - 32)};
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load128(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Pair(std::array<std::uint64_t, 2> k) {
    return _mm_set_epi64x(static_cast<long long>(k[1]), static_cast<long long>(k[0]));
}

// Folds the 16-byte blocks that remain onto x, then reduces x and the last
// bytes. The folded value's CRC from a zero register is the register the
// bytes it stands for would have left.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FinishFold(__m128i x, const unsigned char* p,
                                                                  std::size_t n) {
    const __m128i k128 = Pair(FoldPair(128));
    while (n >= 16) {
        x = Fold(x, k128, Load128(p));
        p += 16;
        n -= 16;
    }
    alignas(16) unsigned char folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
    return SlicingCRC(SlicingCRC(0, folded, 16), p, n);
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t
Fold128CRC(std::uint32_t reg, const unsigned char* p, std::size_t n) {
    if (n < 64)
        return SlicingCRC(reg, p, n);
    // Four lanes of 16 bytes, each folded 64 bytes ahead per step.
    __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x1 = Load128(p + 16);
    __m128i x2 = Load128(p + 32);
    __m128i x3 = Load128(p + 48);
    p += 64;
    n -= 64;
    const __m128i k512 = Pair(FoldPair(512));
    while (n >= 64) {
        x0 = Fold(x0, k512, Load128(p));
        x1 = Fold(x1, k512, Load128(p + 16));
        x2 = Fold(x2, k512, Load128(p + 32));
        x3 = Fold(x3, k512, Load128(p + 48));
        p += 64;
        n -= 64;
    }
    const __m128i k128 = Pair(FoldPair(128));
    x1 = Fold(x0, k128, x1);
    x2 = Fold(x1, k128, x2);
    x3 = Fold(x2, k128, x3);
    return FinishFold(x3, p, n);
}

#define DUPSWEEP_AVX512 "avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"

__attribute__((target(DUPSWEEP_AVX512))) inline __m512i Fold(__m512i x, __m512i k, __m512i next) {
    const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
    const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, next, 0x96); // three-way exclusive or
}

__attribute__((target(DUPSWEEP_AVX512))) inline __m512i Load512(const unsigned char* at) {
    return _mm512_loadu_si512(at);
}

__attribute__((target(DUPSWEEP_AVX512))) inline __m512i Broadcast(std::array<std::uint64_t, 2> k) {
    const auto lo = static_cast<long long>(k[0]), hi = static_cast<long long>(k[1]);
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

__attribute__((target(DUPSWEEP_AVX512))) std::uint32_t
Fold512CRC(std::uint32_t reg, const unsigned char* p, std::size_t n) {
    if (n < 256)
        return Fold128CRC(reg, p, n);
    // Four vectors of 64 bytes, each folded 256 bytes ahead per step.
    __m512i z0 = _mm512_xor_si512(Load512(p),
                                  _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
    __m512i z1 = Load512(p + 64);
    __m512i z2 = Load512(p + 128);
    __m512i z3 = Load512(p + 192);
    p += 256;
    n -= 256;
    const __m512i k2048 = Broadcast(FoldPair(2048));
    while (n >= 256) {
        z0 = Fold(z0, k2048, Load512(p));
        z1 = Fold(z1, k2048, Load512(p + 64));
        z2 = Fold(z2, k2048, Load512(p + 128));
        z3 = Fold(z3, k2048, Load512(p + 192));
        p += 256;
        n -= 256;
    }
    const __m512i k512 = Broadcast(FoldPair(512));
    z1 = Fold(z0, k512, z1);
    z2 = Fold(z1, k512, z2);
    z3 = Fold(z2, k512, z3);
    while (n >= 64) {
        z3 = Fold(z3, k512, Load512(p));
        p += 64;
        n -= 64;
    }
    // The four lanes of z3 onto its last: lane i is 48 - 16 i bytes ahead of it.
    const auto a = FoldPair(384), b = FoldPair(256), c = FoldPair(128);
    const __m512i lanes =
        _mm512_set_epi64(0, 0, static_cast<long long>(c[1]), static_cast<long long>(c[0]),
                         static_cast<long long>(b[1]), static_cast<long long>(b[0]),
                         static_cast<long long>(a[1]), static_cast<long long>(a[0]));
    const __m512i last = _mm512_maskz_mov_epi64(0xC0, z3);
    alignas(64) __m128i part[4];
    _mm512_store_si512(part, Fold(z3, lanes, last));
    const __m128i x =
        _mm_xor_si128(_mm_xor_si128(part[0], part[1]), _mm_xor_si128(part[2], part[3]));
    return FinishFold(x, p, n);
}

#endif // DUPSWEEP_X86

} // namespace

bool CRC32KernelAvailable(CRC32Kernel kernel) {
    switch (kernel) {
    case CRC32Kernel::Slicing:
        return true;
#if DUPSWEEP_X86
    case CRC32Kernel::Fold128:
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    case CRC32Kernel::Fold512:
        return CRC32KernelAvailable(CRC32Kernel::Fold128) && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("vpclmulqdq");
#else
    default:
        return false;
#endif
    }
    return false;
}

CRC32Kernel BestCRC32Kernel() {
    static const CRC32Kernel best = [] {
        for (CRC32Kernel k : {CRC32Kernel::Fold512, CRC32Kernel::Fold128})
            if (CRC32KernelAvailable(k))
                return k;
        return CRC32Kernel::Slicing;
    }();
    return best;
}

void UpdateCRC32With(CRC32Kernel kernel, const void* data, std::size_t count, std::uint32_t& crc) {
    const auto* p = static_cast<const unsigned char*>(data);
    switch (kernel) {
#if DUPSWEEP_X86
    case CRC32Kernel::Fold512:
        crc = Fold512CRC(crc, p, count);
        return;
    case CRC32Kernel::Fold128:
        crc = Fold128CRC(crc, p, count);
        return;
#endif
    default:
        crc = SlicingCRC(crc, p, count);
        return;
    }
}

void UpdateCRC32Fast(const void* data, std::size_t count, std::uint32_t& crc) {
    UpdateCRC32With(BestCRC32Kernel(), data, count, crc);
}

} // namespace dupsweep
