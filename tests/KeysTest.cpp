// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

using namespace dupsweep;

TEST(Keys, PadLeft) {
    EXPECT_EQ(PadLeft('0', "12", 5), "00012");
    EXPECT_EQ(PadLeft('0', "12345", 5), "12345");
    EXPECT_EQ(PadLeft('0', "123456", 5), "123456");
    EXPECT_EQ(PadLeft('x', "ab", 0), "ab");
    EXPECT_EQ(PadLeft('x', "ab", -3), "ab");
    EXPECT_EQ(PadLeft('x', "", 2), "xx");
}

TEST(Keys, SizeKey) {
    EXPECT_EQ(SizeKey(0), "000000000000");
    EXPECT_EQ(SizeKey(1234), "000000001234");
    EXPECT_EQ(SizeKey(999'999'999'999ULL), "999999999999");
    EXPECT_EQ(SizeKey(1'000'000'000'000ULL), "1000000000000");
}

TEST(Keys, ContentKey) {
    EXPECT_EQ(ContentKey(891568578u, 3), "00891568578000000000003");
    EXPECT_EQ(ContentKey(0xFFFFFFFFu, 0), "04294967295000000000000");
    EXPECT_EQ(ContentKey(0, 1'000'000'000'000ULL).size(), 24u);
}

TEST(Keys, GroupDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"1", "1"},
        {"12", "12"},
        {"123", " 123"},
        {"1234", "1 234"},
        {"123456", " 123 456"},
        {"1234567", "1 234 567"},
        {"6000000000", "6 000 000 000"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GroupDigits(in), out) << in;
}

// The pass sorts and groups by the numbers themselves; the texts, as the
// list shows them, must agree with that: equal texts for equal numbers at any
// size, and the same order below 10^12 bytes, where a size key stops being
// 12 digits wide (and text order would put 10^12 before 999,999,999,999).
TEST(Keys, TheTextKeysAgreeWithTheNumbersThePassUses) {
    const std::uint64_t sizes[] = {0,
                                   1,
                                   9,
                                   10,
                                   99,
                                   100,
                                   4096,
                                   65'536,
                                   999'999,
                                   1'000'000,
                                   4'294'967'295ULL,
                                   4'294'967'296ULL,
                                   999'999'999'999ULL};
    const std::uint32_t crcs[] = {0, 1, 10, 891568578u, 0xFFFFFFFFu};
    for (const std::uint64_t a : sizes) {
        for (const std::uint64_t b : sizes) {
            EXPECT_EQ(SizeKey(a) < SizeKey(b), a < b) << a << " " << b;
            EXPECT_EQ(SizeKey(a) == SizeKey(b), a == b) << a << " " << b;
        }
    }
    for (const std::uint32_t c : crcs) {
        for (const std::uint32_t d : crcs) {
            for (const std::uint64_t a : {std::uint64_t{7}, std::uint64_t{1'000'000}}) {
                for (const std::uint64_t b : {std::uint64_t{7}, std::uint64_t{1'000'000}}) {
                    const bool numeric = std::pair(c, a) < std::pair(d, b);
                    EXPECT_EQ(ContentKey(c, a) < ContentKey(d, b), numeric) << c << " " << d;
                    EXPECT_EQ(ContentKey(c, a) == ContentKey(d, b), c == d && a == b);
                }
            }
        }
    }
    // Equal only when equal, past 10^12 too: a key is never cut.
    EXPECT_NE(SizeKey(1'000'000'000'000ULL), SizeKey(100'000'000'000ULL));
    EXPECT_NE(ContentKey(1, 10'000'000'000'000ULL), ContentKey(1, 1'000'000'000'000ULL));
}
